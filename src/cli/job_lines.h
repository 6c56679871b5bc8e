// What the command line makes of a job's reports: the live progress line on a terminal, the
// line each source's outcome makes, and the words for a signal that stopped it.
#pragma once

#include "job.h"
#include "report.h"

#include <QString>

#include <optional>

namespace mezzanine {

// One line on a terminal with the percentage, speed and time left, redrawn in place.
// A message clears it first, so that the message starts a line of its own.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void draw(const JobProgress& progress, const QString& prefix);
    void clear();

private:
    void clear_unlocked();

    const bool enabled_;
    bool shown_ = false;
};

// "Interrupted." for SIGINT, and so on.
QString signal_message(int signal_number);

// One line per source that ran, by how it ended; nothing for a cancelled one.
std::optional<Message> outcome_line(const Outcome& outcome);
// That line, and one for each subtitle file written.
void print_outcome(const Outcome& outcome);

// How the sources of a run ended.
struct Tally {
    int converted = 0;  // written by this run
    // Passed over, nothing written for them: Resolve reads them as they are, or their output
    // is there from an earlier run (--skip-existing).
    int usable = 0;
    int already = 0;
    int failed = 0;
    int cancelled = 0;
    // Of the failed: those that may well convert when tried again later (no room, the output
    // folder missing, the source being converted on another host).
    int failed_for_now = 0;
    void count(const Outcome& outcome);
    // The exit status a scheduler can act on: 0 all converted (or passed over), 75
    // (EX_TEMPFAIL) when every failure is one for now, 1 for any other.
    int status() const;
};

// Exit statuses besides 0, 1 and 2 (a usage error) and 128 + a signal.
inline constexpr int EXIT_TEMPORARY_FAILURE = 75;

// The run's last lines ("Terminated.", "Done: …") and its exit status: 128 + the signal after
// one (a closed standard output counts as a hangup), else `status`.
int end_of_run(const Tally& tally, int signal_received, bool output_gone, int status);

}  // namespace mezzanine
