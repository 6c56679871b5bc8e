// Runs outside programs (ffprobe, ffmpeg, yt-dlp) as child processes: an argument
// vector, never a shell, and an outcome the caller can tell apart.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace mezzanine {

// Lets another thread ask a running tool to stop. A token with a parent (one source's,
// within its job's) is stopped by its own request or by the parent's; the parent outlives it.
class StopToken {
public:
    explicit StopToken(const StopToken* parent = nullptr) noexcept : parent_(parent) {}
    void request_stop() noexcept { stop_.store(true); }
    // A stop because this program received a signal that its tools may have received too:
    // a scheduler (Slurm's scancel or time limit) signals every process of a task. ffmpeg
    // gives up writing its trailer at a second signal, so a tool is first given a moment to
    // end by itself before it is signalled.
    void request_stop_after_signal() noexcept
    {
        after_signal_.store(true);
        stop_.store(true);
    }
    bool stop_requested() const noexcept { return stop_.load() || (parent_ && parent_->stop_requested()); }
    bool stopped_after_signal() const noexcept
    {
        return after_signal_.load() || (parent_ && parent_->stopped_after_signal());
    }
    // A pause: the running tools are held (SIGSTOP) until it is lifted (SIGCONT); the time
    // held counts towards neither the time limit nor the idle limit. A stop ends a pause.
    void set_paused(bool paused) noexcept { paused_.store(paused); }
    bool paused() const noexcept { return paused_.load() || (parent_ && parent_->paused()); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> after_signal_{false};
    std::atomic<bool> paused_{false};
    const StopToken* parent_ = nullptr;
};

enum class ToolStatus {
    Completed,  // exit status 0
    Failed,     // any other exit status, or ended by a signal
    NotFound,   // the program does not exist
    Stopped,    // ended because a stop was requested
    TimedOut,   // ended because it ran past its time limit
};

struct ToolOutcome {
    ToolStatus status = ToolStatus::Completed;
    int exit_code = 0;
    QString stdout_text;  // empty when it went to on_stdout_line or on_stdout_data
    QString stderr_text;  // empty when it went to stderr_file
    // Failed and timed out: names the command and its exit status, signal or limit.
    // Not found: names the missing program.
    QString description;
    // Stopped by idle_limit: it did no work (no CPU time, no byte written) for that long.
    bool idle = false;
    // Killed, and still not ended after kill_wait: the program waits in the kernel (a disk
    // or a network mount that stopped answering). It was left to the kernel; the status
    // says why it was stopped (Stopped or TimedOut).
    bool abandoned = false;
};

struct ToolOptions {
    // When set, the program's standard error is appended to this file, which the caller
    // has created.
    QString stderr_file;
    // When set, standard output is handed over line by line (without the line break) as
    // it arrives, on the calling thread, instead of being collected.
    std::function<void(const QByteArray& line)> on_stdout_line;
    // Or, when set instead, standard output as it arrives, in whatever pieces it comes.
    std::function<void(const QByteArray& data)> on_stdout_data;
    // Descriptors of this process that the program gets too, at the same numbers (for
    // files this run created, handed over as /dev/fd/N).
    QList<int> inherit_fds;
    // The program's working directory; this process's own when empty.
    QString working_directory;
    // Its stop, and its pause (see StopToken::set_paused).
    const StopToken* stop = nullptr;
    // Past this the program is stopped as if asked to, and the outcome is TimedOut; the time
    // it was paused does not count.
    std::optional<std::chrono::milliseconds> time_limit;
    // Past this without work, the program is stopped as stalled and the outcome is
    // TimedOut with `idle` set. Work is CPU time used by the program and the processes it
    // started, or bytes they wrote (a progress line counts): a program starved of CPU on a
    // busy machine still works, one waiting on a mount that stopped answering does not.
    // While the program is stopped (SIGSTOP: a pause), the time does not count.
    std::optional<std::chrono::milliseconds> idle_limit;
    // Asked about every 50 ms while the program runs; true stops it as a stop request
    // would (the outcome is Stopped, and the caller knows why).
    std::function<bool()> should_stop;
    // How long a stopped program has to finish after SIGINT before it is killed.
    std::chrono::milliseconds grace{5000};
    // After a stop that follows a signal (StopToken::request_stop_after_signal): how long the
    // program may take to end by itself before it gets SIGINT.
    std::chrono::milliseconds settle_after_signal{3000};
    // How long a killed program may take to go before it is left to the kernel.
    std::chrono::milliseconds kill_wait{3000};
    // Collected or line-wise standard output past this size stops the program (Failed):
    // a tool that floods its output is not held whole in memory.
    qsizetype max_output_bytes = 256 * 1024 * 1024;
    // Of collected standard error, only the last this many bytes are kept.
    qsizetype max_error_bytes = 1024 * 1024;
};

// A failure to start other than a missing program, or a command that is not one.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `command` (program first) with standard input from the null device and waits for
// it. The program runs in a process group of its own, so that a stop reaches the helpers
// it starts too, with every signal at its default disposition and none blocked, whatever
// this process inherited. The group dies with this process, however it dies: the program
// by its parent-death signal, its own children by a guard in the group that kills the
// group when this process's lifeline closes. When the program has ended, whatever is left
// of its group is killed. Throws ToolError when the program exists but cannot be started.
ToolOutcome run_tool(const QStringList& command, const ToolOptions& options = {});

// What a process and the processes below it have done so far: CPU time in clock ticks
// (its children that ended included) and bytes written, read from /proc. Nothing when the
// process is gone.
struct ProcessWork {
    qint64 cpu_ticks = 0;
    qint64 bytes_written = 0;
    // The process itself is stopped (SIGSTOP to its group: paused, not stalled).
    bool stopped = false;
};
std::optional<ProcessWork> process_tree_work(qint64 pid);

// The command as one line for messages, with arguments quoted where needed.
QString describe_command(const QStringList& command);

}  // namespace mezzanine
