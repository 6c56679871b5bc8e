/*
 * Turns what a running job reports into what the user sees: the state of each source's row, the
 * status line, the bar and the closing messages. Reports come with a job index; the batch maps it
 * to an id and the sources model maps that id to a row, so rows may move or go while the job runs.
 * With one source the line and the bar follow that source, with several they show the batch's
 * counts and overall fraction. The status noted at the opening is kept so that the end can tell
 * whether anything else has been said since.
 */
#include "job_report.h"

#include "batch.h"
#include "conversion.h"
#include "desktop.h"
#include "estimate.h"
#include "job_panel.h"
#include "opening.h"
#include "presentation.h"
#include "queue_panel.h"
#include "sources_model.h"
#include "utils.h"

#include <QFileInfo>
#include <QWidget>
#include <QtMath>

#include <algorithm>

namespace mezzanine {

JobReport::JobReport(const Panels& panels, QObject* parent) : QObject(parent), panels_(panels) {}

// Has to run before the job writes its own status, since tell_end compares the line with this text
// to decide on "Ready".
void JobReport::note_opening() { opening_status_ = panels_.job->status(); }

// The count shown while several sources are checked becomes the new opening status. Otherwise
// tell_end would take it for a message worth keeping and leave it standing when nothing was
// converted.
void JobReport::checking(int done, int total)
{
    panels_.conversion->batch().checking(done, total);
    if (panels_.conversion->size() > 1) {
        show_batch_status();
        opening_status_ = panels_.job->status();
    }
}

void JobReport::show_batch_status() { panels_.job->set_status(batch_status(panels_.conversion->batch().counts())); }

void JobReport::show_batch_fraction()
{
    const Batch& batch = panels_.conversion->batch();
    // Ends the moving bar first: set_bar_fraction shows text only while the bar's maximum is above
    // 0.
    panels_.job->set_bar_moving(false);
    panels_.job->set_bar_fraction(batch.fraction());
    panels_.job->show_bar_text(batch.bar_text());
}

void JobReport::on_stage(int index, Stage stage)
{
    Batch& batch = panels_.conversion->batch();
    SourcesModel* sources = panels_.queue->model();
    const int row = sources->row_of(batch.id_at(index));
    // Read again on each report, because a source added during the run joins the job and can turn
    // a single one into a batch.
    const bool several = panels_.conversion->size() > 1;
    // The batch hears of each stage, Converting included, before the early return below.
    batch.stage(index, stage);
    // A download, or the probe that begins a conversion, starts the source's row.
    if (stage == Stage::Converting)
        return;
    const bool downloading = stage == Stage::Downloading;
    sources->set_state(row, downloading ? SourcesModel::State::Downloading : SourcesModel::State::Converting);
    panels_.queue->follow_running_row(row);
    if (several) {
        show_batch_status();
        show_batch_fraction();
        return;
    }
    panels_.job->set_status(downloading ? tr("Downloading video...") : tr("Converting video..."));
    // A download's size is not known yet, so the bar moves without a value until on_progress
    // brings a fraction; a conversion starts from an empty bar.
    panels_.job->set_bar_moving(downloading);
    if (!downloading)
        panels_.job->set_bar_fraction(0);
}

void JobReport::on_progress(int index, const JobProgress& reported)
{
    Batch& batch = panels_.conversion->batch();
    SourcesModel* sources = panels_.queue->model();
    JobPanel* job = panels_.job;
    const int row = sources->row_of(batch.id_at(index));
    const bool several = panels_.conversion->size() > 1;
    // Only a conversion's fraction goes to the batch here; a download's fraction reaches the bar
    // of a single source and no further.
    if (reported.fraction && !reported.download)
        batch.progress(index, *reported.fraction, reported.seconds_left);
    if (reported.download) {
        // The status line keeps "Downloading video..."; the bar fills when the size is known.
        const QString detail = describe_download_progress(*reported.download);
        sources->set_state(row, SourcesModel::State::Downloading, detail);
        if (several) {
            show_batch_fraction();
            return;
        }
        if (!reported.fraction) {
            job->set_bar_moving(true);
            return;
        }
        job->set_bar_moving(false);
        job->set_bar_fraction(*reported.fraction);
        job->show_bar_text(detail);
        return;
    }
    // Without a fraction there is no percentage to give, so the row shows the position reached as
    // a clock time.
    if (!reported.fraction) {
        sources->set_state(row, SourcesModel::State::Converting, format_clock(reported.position_seconds));
        if (several)
            show_batch_fraction();
        else
            job->set_bar_moving(true);
        return;
    }
    sources->set_state(row, SourcesModel::State::Converting, converting_detail(*reported.fraction, reported.seconds_left));
    if (several) {
        show_batch_fraction();
        return;
    }
    job->set_bar_moving(false);
    job->set_bar_fraction(*reported.fraction);
    // At 0 the bar stays without text, as set_bar_fraction left it; show_progress_text would turn
    // "0%" on.
    if (*reported.fraction > 0)
        job->show_progress_text(*reported.fraction, reported.seconds_left);
}

QString JobReport::converting_detail(double fraction, std::optional<double> seconds_left)
{
    // Rounded down, so 0.999 gives "99%" and "100%" appears only at a full fraction.
    QString detail = tr("%1%").arg(qFloor(fraction * 100));
    if (seconds_left)
        detail += tr(" · %1 left").arg(format_clock(*seconds_left));
    return detail;
}

void JobReport::on_item_finished(int index, const Outcome& outcome)
{
    Batch& batch = panels_.conversion->batch();
    SourcesModel* sources = panels_.queue->model();
    const int id = batch.id_at(index);
    const int row = sources->row_of(id);
    // A row the user removed meanwhile stays gone.
    if (id < 0)
        return;
    batch.finished(index, id, outcome);
    sources->set_result(row, outcome.output_path, outcome.log_path, outcome.cause, outcome.details);
    switch (outcome.kind) {
    case Outcome::Kind::Converted:
        // Already compatible wins over converted before, and the proxy is added to whichever text
        // was chosen, as in "converted before: clip.mov and its proxy".
        sources->set_state(row, SourcesModel::State::Done,
                           (outcome.already_compatible  ? tr("already compatible with DaVinci Resolve")
                            : outcome.already_converted ? tr("converted before: ") + QFileInfo(outcome.output_path).fileName()
                                                        : QFileInfo(outcome.output_path).fileName())
                               + (outcome.proxy_path.isEmpty() ? QString() : tr(" and its proxy")));
        for (const QString& note : outcome.notes)
            sources->add_warning(row, note);
        break;
    case Outcome::Kind::Failed:
        sources->set_state(row, SourcesModel::State::Failed, outcome.cause);
        break;
    case Outcome::Kind::Cancelled:
        // A stopped conversion's playable part, under its incomplete name.
        sources->set_state(row, SourcesModel::State::Cancelled,
                           outcome.output_path.isEmpty() ? QString() : QFileInfo(outcome.output_path).fileName());
        break;
    }
    if (panels_.conversion->size() > 1) {
        show_batch_fraction();
        // After a stop request the line keeps "Cancellation requested..." instead of going back to
        // the counts. The job is tested for null before it is asked.
        const Job* running = panels_.conversion->job();
        if (!running || !running->stop_requested())
            show_batch_status();
    }
}

// The first case that fits decides the line: a failure, then a cancellation, then a job that fell
// short, then success. With 2 converted and 1 failed it reads "Error: 1 of 3 sources failed."
void JobReport::tell_end()
{
    const Batch& batch = panels_.conversion->batch();
    JobPanel* job = panels_.job;
    const QList<Outcome> outcomes = batch.told_outcomes();
    const auto count = [&outcomes](Outcome::Kind kind) {
        return std::count_if(outcomes.cbegin(), outcomes.cend(), [kind](const Outcome& o) { return o.kind == kind; });
    };
    const auto converted = count(Outcome::Kind::Converted);
    const auto failed = count(Outcome::Kind::Failed);
    // Full only when there are outcomes and each one is Converted; 2 of 3, or none at all, empties
    // the bar.
    job->set_bar_fraction(!outcomes.isEmpty() && converted == outcomes.size() ? 1 : 0);
    if (failed > 0) {
        const auto first_failure = std::find_if(outcomes.cbegin(), outcomes.cend(),
                                                [](const Outcome& o) { return o.kind == Outcome::Kind::Failed; });
        job->set_status(outcomes.size() == 1 ? tr("Error: ") + first_failure->cause
                                             : tr("Error: %1 of %2 sources failed.").arg(failed).arg(outcomes.size()));
    } else if (count(Outcome::Kind::Cancelled) > 0 || (converted == 0 && batch.any_cancelled_alone())) {
        job->set_status(tr("Conversion cancelled."));
    } else if (const auto short_of = ended_short_of(outcomes, int(passed_over_.size()), batch.cancelled_one_by_one());
               converted > 0 && short_of) {
        // Not a success: some listed sources could not be read, or were cancelled one by one.
        job->set_status(*short_of + QLatin1Char('.'));
    } else if (converted > 0) {
        job->set_status(tr("Conversion successful!"));
    } else if (job->status() == opening_status_) {
        // Reached when nothing was converted, failed or cancelled. A status that has changed since
        // the opening is left in place.
        job->set_status(tr("Ready"));
    }
}

void JobReport::notify_if_inactive()
{
    const Batch& batch = panels_.conversion->batch();
    // Silent when there is nothing to tell, when the window is active and the user sees the result
    // there, or when no notify hook is set.
    if (batch.outcomes().isEmpty() || panels_.master->isActiveWindow() || !panels_.hooks->notify)
        return;
    const auto [title, body] = notification_of(batch.outcomes().values(), int(passed_over_.size()), batch.cancelled_one_by_one());
    panels_.hooks->notify(title, body);
}

void JobReport::report_outcomes()
{
    const Batch& batch = panels_.conversion->batch();
    const auto final = final_message(
        batch.told_outcomes(), [](const QString& path, QString* error) { return read_text_file(path, error); },
        passed_over_, batch.cancelled_one_by_one());
    if (!final)
        return;
    // A negative open_folder_button stands for a message without that button, so an equal negative
    // answer from show_message must not open a folder.
    if (panels_.hooks->show_message(panels_.master, final->message) == final->open_folder_button
        && final->open_folder_button >= 0)
        open_or_say(panels_, this, QUrl::fromLocalFile(final->folder), tr("the folder"));
}

}  // namespace mezzanine
