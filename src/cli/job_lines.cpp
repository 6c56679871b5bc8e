/*
 * Turns a job's progress and results into console lines and a process exit status. ProgressLine
 * keeps one line on standard error that is redrawn in place, and its sink erases that line before
 * writing a message, so the two don't run together. Finished sources are worded by outcome_line
 * and counted by Tally. At the end, end_of_run prints the counts and lets a signal or a closed
 * output override the status it was handed.
 */
#include "job_lines.h"

#include "console.h"
#include "downloader.h"
#include "utils.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace mezzanine {

// Unless standard error is a terminal, no sink is installed and draw and clear do nothing, so logs
// and pipes get no control sequences.
ProgressLine::ProgressLine() : enabled_(::isatty(STDERR_FILENO) == 1)
{
    if (!enabled_)
        return;
    set_console_sink([this](bool is_error, const QString& line) {
        clear_unlocked();
        write_line(is_error, line);
    });
}

ProgressLine::~ProgressLine()
{
    // The sink captures this, so it has to go before the object does. A disabled line never set
    // one and leaves the current sink alone.
    if (enabled_)
        set_console_sink({});
}

void ProgressLine::draw(const JobProgress& progress, const QString& prefix)
{
    if (!enabled_)
        return;
    QString line = prefix;
    if (progress.download) {
        line += describe_download_progress(*progress.download);
    } else if (progress.fraction) {
        // Padded to three places so the text after it stays put: 0.424 gives " 42%", 1.0 gives
        // "100%".
        line += QStringLiteral("%1%").arg(qRound(*progress.fraction * 100), 3);
        if (progress.speed && *progress.speed > 0)
            line += QStringLiteral("  %1x").arg(*progress.speed, 0, 'f', 2);
        if (progress.seconds_left)
            line += QStringLiteral("  %1 left").arg(format_clock(*progress.seconds_left));
    } else {
        // With no fraction to show, the position reached stands in for a percentage.
        line += format_clock(progress.position_seconds);
        if (progress.speed)
            line += QStringLiteral("  %1x").arg(*progress.speed, 0, 'f', 2);
    }
    with_console([&] {
        // Return to column one and erase to the line's end first, or a shorter text would leave
        // the tail of a longer one.
        const QByteArray bytes = "\r\033[K" + line.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
        shown_ = true;
    });
}

void ProgressLine::clear()
{
    if (enabled_)
        with_console([this] { clear_unlocked(); });
}

// Leaves with_console to the caller; the sink calls it directly. Without shown_, it would wipe a
// line that holds no progress.
void ProgressLine::clear_unlocked()
{
    if (!shown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

QString signal_message(int signal_number)
{
    switch (signal_number) {
    case SIGINT:
        return QStringLiteral("Interrupted.");
    case SIGTERM:
        return QStringLiteral("Terminated.");
    case SIGHUP:
        return QStringLiteral("Hangup.");
    case SIGPIPE:
        return QStringLiteral("Standard output was closed.");
    default:
        return QStringLiteral("Stopped by signal %1.").arg(signal_number);
    }
}

// One line per source that ran, by how it ended; nothing for a cancelled one.
std::optional<Message> outcome_line(const Outcome& outcome)
{
    if (outcome.kind == Outcome::Kind::Failed)
        return Message{Level::Error, outcome.cause};
    if (outcome.kind == Outcome::Kind::Cancelled)
        return std::nullopt;
    const QString proxy = outcome.proxy_path.isEmpty() ? QString() : QStringLiteral("; its proxy is '%1'").arg(outcome.proxy_path);
    if (outcome.already_compatible)
        return Message{Level::Note, QStringLiteral("'%1' is already compatible with DaVinci Resolve%2.").arg(outcome.source, proxy)};
    if (outcome.already_converted)
        return Message{Level::Note, QStringLiteral("Already converted: '%1'%2").arg(outcome.output_path, proxy)};
    const QString notes = outcome.notes.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(outcome.notes.join(QLatin1String("; ")));
    const QString and_proxy = outcome.proxy_path.isEmpty() ? QString() : QStringLiteral(" and its proxy");
    // The four-argument arg() fills all places in one pass, so a file name containing "%2" is not
    // itself expanded.
    return Message{Level::Note, QStringLiteral("Converted '%1' to '%2'%3%4").arg(outcome.source, outcome.output_path, and_proxy, notes)};
}

void print_outcome(const Outcome& outcome)
{
    if (const auto line = outcome_line(outcome))
        print_message(*line);
    for (const QString& path : outcome.subtitle_paths)
        print_note(QStringLiteral("Subtitles written to '%1'").arg(path));
}

// Tests already_compatible before already_converted, as outcome_line does, so the counts agree
// with the printed lines. Temporary failures are counted in failed as well.
void Tally::count(const Outcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::Kind::Converted:
        if (outcome.already_compatible)
            ++usable;
        else if (outcome.already_converted)
            ++already;
        else
            ++converted;
        break;
    case Outcome::Kind::Failed:
        ++failed;
        if (outcome.temporary())
            ++failed_for_now;
        break;
    case Outcome::Kind::Cancelled:
        ++cancelled;
        break;
    }
}

int Tally::status() const
{
    if (failed == 0 && cancelled == 0)
        return 0;
    // Temporary only if every failure was: 2 failed, both temporary, gives EXIT_TEMPORARY_FAILURE;
    // 3 failed with 2 temporary, or any cancellation, gives 1.
    return cancelled == 0 && failed_for_now == failed ? EXIT_TEMPORARY_FAILURE : 1;
}

int end_of_run(const Tally& tally, int signal_received, bool output_gone, int status)
{
    // A signal actually received takes precedence over the closed output when choosing the
    // message.
    const int signal_number = signal_received != 0 ? signal_received : output_gone ? SIGPIPE : 0;
    if (signal_number != 0)
        print_message({Level::Detail, signal_message(signal_number)});
    // Those passed over follow the three counts, only when there are any: a script that reads
    // the line's start reads it as before.
    QString done = QStringLiteral("Done: %1 converted, %2 failed, %3 cancelled")
                       .arg(tally.converted)
                       .arg(tally.failed)
                       .arg(tally.cancelled);
    if (tally.usable > 0)
        done += QStringLiteral(", %1 already usable").arg(tally.usable);
    if (tally.already > 0)
        done += QStringLiteral(", %1 already converted").arg(tally.already);
    done += QLatin1Char('.');
    // With standard output gone, the summary still reaches someone.
    print_message({output_gone ? Level::Detail : Level::Note, done});
    if (output_gone && signal_received == 0)
        return 128 + SIGHUP;
    // The shell's convention for death by signal: SIGINT, number 2, gives 130.
    if (signal_number != 0)
        return 128 + signal_number;
    return status;
}

}  // namespace mezzanine
