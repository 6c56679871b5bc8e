// Runs outside programs (ffprobe, ffmpeg, yt-dlp) as child processes: an argument
// vector, never a shell, and an outcome the caller can tell apart.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace mezzanine {

// Lets another thread (or a signal handler) ask a running tool to stop.
class StopToken {
public:
    void request_stop() noexcept { stop_.store(true); }
    bool stop_requested() const noexcept { return stop_.load(); }

private:
    std::atomic<bool> stop_{false};
};

enum class ToolStatus {
    Completed,  // exit status 0
    Failed,     // any other exit status, or ended by a signal
    NotFound,   // the program does not exist
    Stopped,    // ended because a stop was requested
};

struct ToolOutcome {
    ToolStatus status = ToolStatus::Completed;
    int exit_code = 0;
    QString stdout_text;
    QString stderr_text;
    // Failed: names the command and its exit status or signal. Not found: the
    // system's text for the missing program.
    QString description;
};

struct ToolOptions {
    // When set, the program's standard output and standard error both go into this
    // file, appended; the caller creates or truncates it beforehand.
    QString output_file;
    const StopToken* stop = nullptr;
    // How long a stopped program has to finish after SIGINT before it is killed.
    std::chrono::milliseconds grace{5000};
};

// A failure to start other than a missing program, or a command that is not one.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `command` (program first) in this process's working directory and environment,
// with standard input from the null device, and waits for it without a time limit.
// The program runs in a process group of its own so that a stop reaches the helpers
// it starts too. Throws ToolError when the program exists but cannot be started.
ToolOutcome run_tool(const QStringList& command, const ToolOptions& options = {});

// The command as one line for messages, with arguments quoted where needed.
QString describe_command(const QStringList& command);

}  // namespace mezzanine
