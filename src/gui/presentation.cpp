// How the window tells a job, as plain functions of what the job reported: the rows' facts,
// the status line, and the message and the notification that close a batch.
#include "presentation.h"

#include "estimate.h"
#include "naming.h"
#include "plan.h"
#include "source_probe.h"
#include "sources_model.h"
#include "translations.h"
#include "utils.h"
#include "window.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QtMath>

#include <algorithm>

namespace mezzanine {

namespace {

// This file's words, in the user's language where a translation is installed.
struct PresentationWords {
    // Gives the free functions below a tr() without a QObject. Translations are looked up under
    // the context "Presentation", not under the struct's own name, so a changed argument here
    // would leave all these texts untranslated.
    Q_DECLARE_TR_FUNCTIONS(Presentation)
};

}  // namespace

namespace {

// How many written files the Success dialog names before "and N more".
constexpr int files_named = 5;

// The warnings of the outcomes, under the message: "Notes:" and a line each.
QString notes_of(const QList<Outcome>& outcomes, bool named)
{
    // `named` puts the source before each line; the caller sets it when the job had more than one
    // outcome, since a single source needs no telling apart. Within one outcome its notes come
    // before its warnings.
    QStringList lines;
    for (const Outcome& outcome : outcomes) {
        for (const QString& warning : outcome.notes + outcome.warnings)
            lines << (named ? QStringLiteral("%1: %2").arg(shown_name(outcome.source), warning) : warning);
    }
    // The text brings its own blank line and heading, or is empty, so callers can append it
    // without asking whether there was anything to note.
    return lines.isEmpty() ? QString() : PresentationWords::tr("\n\nNotes:\n") + lines.join(QLatin1Char('\n'));
}

// A file this job wrote (not a source that was ready already, nor one from an earlier run).
bool wrote(const Outcome& outcome)
{
    // The kind alone is not enough: sources that were ready already and those converted by an
    // earlier run also count as Converted. The failure message uses this to decide whether there
    // is a folder worth opening.
    return outcome.kind == Outcome::Kind::Converted && !outcome.already_compatible && !outcome.already_converted
           && !outcome.output_path.isEmpty();
}

// "clip_DR_compatible.mov", "… and its proxy", or for a source Resolve reads as it is, the
// proxy alone: "Proxy/graded.mov".
QString written_name(const Outcome& outcome)
{
    // A source that was ready already got no new clip, so its proxy is the file to name. The
    // folder's name goes in front because written_folder gives the folder above it: for
    // /v/Proxy/graded.mov the message names "Proxy/graded.mov" in /v.
    if (outcome.already_compatible && !outcome.proxy_path.isEmpty())
        return QFileInfo(outcome.proxy_path).dir().dirName() + QLatin1Char('/') + QFileInfo(outcome.proxy_path).fileName();
    return QFileInfo(outcome.output_path).fileName()
           + (outcome.proxy_path.isEmpty() ? QString() : PresentationWords::tr(" and its proxy"));
}

// The folder a written name is in: a proxy alone is in "Proxy/" inside it.
QString written_folder(const Outcome& outcome)
{
    // Two steps up: the first absolutePath() takes /v/Proxy/graded.mov to /v/Proxy, the second
    // takes that to /v. The condition has to stay the same as in written_name, or the name and the
    // folder would no longer add up to the real path.
    if (outcome.already_compatible && !outcome.proxy_path.isEmpty())
        return QFileInfo(QFileInfo(outcome.proxy_path).absolutePath()).absolutePath();
    return QFileInfo(outcome.output_path).absolutePath();
}

// What the batch left out: the rows that can't be read, and those cancelled one by one.
QString left_out(const QStringList& passed_over, int cancelled)
{
    // Each part starts with a blank line of its own and is dropped when its count is zero, so the
    // result can follow any message text, and is empty when nothing was left out.
    QString text;
    if (!passed_over.isEmpty())
        text += PresentationWords::tr("\n\nPassed over, as they can't be read:\n") + passed_over.join(QLatin1Char('\n'));
    if (cancelled == 1)
        text += PresentationWords::tr("\n\n1 source was cancelled.");
    else if (cancelled > 1)
        text += PresentationWords::tr("\n\n%1 sources were cancelled.").arg(cancelled);
    return text;
}

}  // namespace

QString shown_name(const QString& source)
{
    return is_web_address(source) ? source : QFileInfo(source).fileName();
}

QString row_facts(const ConversionPlan& plan, const QString& output_path)
{
    QStringList parts;
    if (plan.timing.duration)
        parts << format_clock(*plan.timing.duration);
    if (plan.width > 0 && plan.height > 0)
        parts << QStringLiteral("%1×%2").arg(plan.width).arg(plan.height);
    if (plan.ready_already && plan.proxy)
        parts << PresentationWords::tr("only its proxy")
                     + (plan.proxy->projected_bytes ? PresentationWords::tr(" · about ") + format_bytes(*plan.proxy->projected_bytes) : QString());
    else if (plan.ready_already)
        parts << PresentationWords::tr("nothing to write");
    else
        parts << (plan.copies_video() ? Words::tr("%1 kept").arg(plan.profile_name()) : plan.profile_name());
    if (!plan.ready_already && plan.projected_bytes)
        parts << PresentationWords::tr("about ") + format_bytes(*plan.projected_bytes);
    // The sound tracks chosen, and their channels split.
    if (!plan.tracks.numbers.isEmpty())
        parts << (plan.tracks.numbers.size() == 1 ? PresentationWords::tr("track %1").arg(plan.tracks.numbers.first())
                                                  : PresentationWords::tr("tracks %1").arg(track_numbers_text(plan.tracks.numbers)));
    if (plan.tracks.split_channels)
        parts << (plan.audio.size() == 1 ? PresentationWords::tr("1 mono track")
                                         : PresentationWords::tr("%1 mono tracks").arg(plan.audio.size()));
    QString facts = parts.join(QStringLiteral(" · "));
    if (!output_path.isEmpty())
        facts += QStringLiteral(" → ") + QFileInfo(output_path).fileName();
    return facts;
}

QString batch_status(const BatchCounts& counts)
{
    // Zero is a valid count here, shown as "Checking 0 of 40…" before the first probe is done;
    // only a negative value means that no check is running. While one runs, the other counts are
    // not shown.
    if (counts.checking_done >= 0)
        return PresentationWords::tr("Checking %1 of %2…").arg(counts.checking_done).arg(counts.checking_total);
    // How many run now, then how far the batch is: "2 converting · 8 of 17 done" (a count
    // first, so that it is not read as the place of one item in the list).
    QStringList parts;
    if (counts.converting > 0)
        parts << PresentationWords::tr("%1 converting").arg(counts.converting);
    if (counts.downloading > 0)
        parts << PresentationWords::tr("%1 downloading").arg(counts.downloading);
    // Added even at zero, unlike the parts around it, so the status line is never empty outside
    // the check.
    parts << PresentationWords::tr("%1 of %2 done").arg(counts.done).arg(counts.total);
    // What ended otherwise is counted apart: it is not done.
    if (counts.failed > 0)
        parts << PresentationWords::tr("%1 failed").arg(counts.failed);
    if (counts.cancelled > 0)
        parts << PresentationWords::tr("%1 cancelled").arg(counts.cancelled);
    return parts.join(QStringLiteral(" · "));
}

namespace {

using LogReader = std::function<std::optional<QString>(const QString&, QString*)>;

// A batch in which a source failed: each failure with its cause, its log's last lines under
// "Show Details...", and what was written a click away.
FinalMessage failure_message(const QList<Outcome>& outcomes, const QList<Outcome>& converted,
                             const QList<Outcome>& failed, const LogReader& read_log, const QStringList& passed_over,
                             int cancelled)
{
    const auto details_of = [&read_log](const Outcome& outcome) {
        QStringList lines = outcome.details;
        if (!outcome.log_path.isEmpty()) {
            // The log of this very conversion, never one of an earlier run.
            QString read_error;
            const auto log = read_log(outcome.log_path, &read_error);
            lines = QStringList{PresentationWords::tr("Log: ") + outcome.log_path, QString(),
                                PresentationWords::tr("Last 10 lines of log:")};
            lines << (log ? without_final_line_break(last_lines(*log, 10))
                          : PresentationWords::tr("Could not read log file: ") + read_error);
        }
        return lines.join(QLatin1Char('\n'));
    };
    FinalMessage result;
    MessageBox& message = result.message;
    message.kind = MessageBox::Kind::Error;
    message.title = PresentationWords::tr("Error");
    if (outcomes.size() == 1) {
        message.text = PresentationWords::tr("An error occurred: ") + failed.first().cause;
        message.details = details_of(failed.first());
    } else {
        QStringList text{PresentationWords::tr("Converted %1 of %2 sources.").arg(converted.size()).arg(outcomes.size()),
                         QString(), PresentationWords::tr("Failed:")};
        QStringList details;
        for (const Outcome& outcome : failed) {
            text << QStringLiteral("%1: %2").arg(shown_name(outcome.source), outcome.cause);
            details << outcome.source + QLatin1Char(':') << details_of(outcome) << QString();
        }
        message.text = text.join(QLatin1Char('\n'));
        message.details = without_final_line_break(details.join(QLatin1Char('\n')));
    }
    message.text += notes_of(outcomes, outcomes.size() > 1) + left_out(passed_over, cancelled);
    message.buttons = QStringList{PresentationWords::tr("&OK")};
    // What was written is a click away, failures or not.
    const auto written = std::find_if(outcomes.cbegin(), outcomes.cend(), wrote);
    if (written != outcomes.cend()) {
        result.folder = QFileInfo(written->output_path).absolutePath();
        result.open_folder_button = 1;
        message.buttons << PresentationWords::tr("Open &Folder");
    }
    return result;
}

// "Wrote 2 clips and 2 proxies in /out:" and the first names, of the files written now.
QString wrote_text(const QList<Outcome>& now, const QString& folder)
{
    QStringList names;
    for (qsizetype i = 0; i < now.size() && i < files_named; ++i)
        names << written_name(now[i]);
    if (now.size() > files_named)
        names << PresentationWords::tr("and %1 more").arg(now.size() - files_named);
    // The files as written: clips and proxies apart.
    const auto proxies = std::count_if(now.cbegin(), now.cend(), [](const Outcome& o) { return !o.proxy_path.isEmpty(); });
    const auto clips = std::count_if(now.cbegin(), now.cend(), [](const Outcome& o) {
        return !(o.already_compatible && !o.proxy_path.isEmpty());
    });
    QString files = PresentationWords::tr("%1 files").arg(now.size());
    if (proxies > 0) {
        const QString proxies_text = proxies == 1 ? PresentationWords::tr("1 proxy")
                                                  : PresentationWords::tr("%1 proxies").arg(proxies);
        files = clips == 0   ? proxies_text
                : clips == 1 ? PresentationWords::tr("1 clip and %1").arg(proxies_text)
                             : PresentationWords::tr("%1 clips and %2").arg(clips).arg(proxies_text);
    }
    return now.size() == 1
               ? PresentationWords::tr("Conversion completed successfully!\n\nWrote %1 in %2.").arg(names.first(), folder)
               : PresentationWords::tr("Conversion completed successfully!\n\nWrote %1 in %2:\n%3")
                     .arg(files, folder, names.join(QLatin1Char('\n')));
}

// A batch in which every source it ran converted: what was written where, and what an
// earlier run wrote already.
FinalMessage success_message(const QList<Outcome>& outcomes, const QList<Outcome>& converted,
                             const QStringList& passed_over, int cancelled)
{
    // Files written now, apart from those an earlier run wrote (passed over by "Skip files
    // converted before"): only the first are "written".
    QList<Outcome> now;
    int before = 0;
    for (const Outcome& outcome : converted) {
        if (outcome.already_converted)
            ++before;
        else
            now << outcome;
    }
    const QString earlier = before == 0 ? QString()
                            : before == 1 ? PresentationWords::tr("\n\n1 source was converted already; it was passed over.")
                                          : PresentationWords::tr("\n\n%1 sources were converted already; they were passed over.").arg(before);
    const QString folder = written_folder((now.isEmpty() ? converted : now).first());
    // "Success" only when every source listed converted.
    const std::optional<QString> short_of = ended_short_of(outcomes, int(passed_over.size()), cancelled);
    FinalMessage result;
    MessageBox& message = result.message;
    message.title = short_of ? *short_of : PresentationWords::tr("Success");
    if (now.isEmpty()) {
        message.text = (before == 1 ? PresentationWords::tr("The source was converted already, in %1; nothing new was written.")
                                    : PresentationWords::tr("All %1 sources were converted already, in %2; nothing new was written.").arg(before))
                           .arg(folder);
    } else {
        message.text = wrote_text(now, folder) + earlier;
        if (short_of)
            message.text.replace(PresentationWords::tr("Conversion completed successfully!"), *short_of + QLatin1Char('.'));
    }
    message.text += notes_of(converted, outcomes.size() > 1) + left_out(passed_over, cancelled);
    message.buttons = QStringList{PresentationWords::tr("&OK"), PresentationWords::tr("Open &Folder")};
    result.folder = folder;
    result.open_folder_button = 1;
    return result;
}

}  // namespace

std::optional<FinalMessage> final_message(const QList<Outcome>& outcomes, const LogReader& read_log,
                                          const QStringList& passed_over, int cancelled)
{
    QList<Outcome> converted;
    QList<Outcome> failed;
    for (const Outcome& outcome : outcomes) {
        if (outcome.kind == Outcome::Kind::Converted)
            converted << outcome;
        else if (outcome.kind == Outcome::Kind::Failed)
            failed << outcome;
    }
    if (!failed.isEmpty())
        return failure_message(outcomes, converted, failed, read_log, passed_over, cancelled);
    if (converted.isEmpty() || converted.size() != outcomes.size())
        return std::nullopt;
    return success_message(outcomes, converted, passed_over, cancelled);
}

std::optional<QString> ended_short_of(const QList<Outcome>& outcomes, int unreadable, int cancelled)
{
    const auto count = [&outcomes](Outcome::Kind kind) {
        return int(std::count_if(outcomes.cbegin(), outcomes.cend(), [kind](const Outcome& o) { return o.kind == kind; }));
    };
    const int failed = count(Outcome::Kind::Failed);
    // Adds the cancelled outcomes to those the caller counted outside the list. The two groups
    // must not overlap, or a source would be counted twice.
    cancelled += count(Outcome::Kind::Cancelled);
    if (failed == 0 && cancelled == 0 && unreadable == 0)
        return std::nullopt;
    // Present even at zero, as in "0 converted, 1 failed"; the other parts appear only when they
    // have something to count.
    QStringList parts{PresentationWords::tr("%1 converted").arg(count(Outcome::Kind::Converted))};
    if (failed > 0)
        parts << PresentationWords::tr("%1 failed").arg(failed);
    if (unreadable > 0)
        parts << PresentationWords::tr("%1 could not be read").arg(unreadable);
    if (cancelled > 0)
        parts << PresentationWords::tr("%1 cancelled").arg(cancelled);
    return parts.join(QStringLiteral(", "));
}

std::pair<QString, QString> notification_of(const QList<Outcome>& outcomes, int unreadable, int cancelled_alone)
{
    // Sources outside `outcomes` have to enter the total here. Three converted outcomes, one
    // unreadable and one cancelled alone give the title "3 converted, 1 could not be read, 1
    // cancelled" and the text "3 of 5 sources converted."
    if (unreadable > 0 || cancelled_alone > 0) {
        if (const auto short_of = ended_short_of(outcomes, unreadable, cancelled_alone))
            return {*short_of, PresentationWords::tr("%1 of %2 sources converted.")
                                   .arg(std::count_if(outcomes.cbegin(), outcomes.cend(),
                                                      [](const Outcome& o) { return o.kind == Outcome::Kind::Converted; }))
                                   .arg(outcomes.size() + unreadable + cancelled_alone)};
    }
    const auto count = [&outcomes](Outcome::Kind kind) {
        return int(std::count_if(outcomes.cbegin(), outcomes.cend(), [kind](const Outcome& o) { return o.kind == kind; }));
    };
    const int converted = count(Outcome::Kind::Converted);
    const int failed = count(Outcome::Kind::Failed);
    const int cancelled = count(Outcome::Kind::Cancelled);
    // A batch's title says what most happened: "16 of 18 converted", not "failed".
    if (outcomes.size() > 1 && (failed > 0 || cancelled > 0)) {
        // For 18 outcomes with one failed and one cancelled, the title is "16 of 18 converted" and
        // this becomes the text "1 failed, 1 cancelled."
        QStringList rest;
        if (failed > 0)
            rest << PresentationWords::tr("%1 failed").arg(failed);
        if (cancelled > 0)
            rest << PresentationWords::tr("%1 cancelled").arg(cancelled);
        return {PresentationWords::tr("%1 of %2 converted").arg(converted).arg(outcomes.size()),
                rest.join(QStringLiteral(", ")) + QLatin1Char('.')};
    }
    // Larger batches with a failure have returned above, so there is exactly one outcome here and
    // first() is the failed one.
    if (failed > 0)
        return {PresentationWords::tr("Conversion failed"), outcomes.first().cause};
    if (cancelled > 0)
        return {PresentationWords::tr("Conversion cancelled"),
                PresentationWords::tr("%1 of %2 sources converted.").arg(converted).arg(outcomes.size())};
    return {PresentationWords::tr("Conversion successful"),
            outcomes.size() == 1 ? QFileInfo(outcomes.first().output_path).fileName()
                                 : PresentationWords::tr("%1 sources converted.").arg(converted)};
}

}  // namespace mezzanine
