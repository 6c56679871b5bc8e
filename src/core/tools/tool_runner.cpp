#include "tool_runner.h"

#include "tool_child.h"
#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace mezzanine {
namespace {

// A bare name is looked up on PATH as the system would, passing over files that cannot be
// run; a path is taken as it stands.
bool program_exists(const QString& program)
{
    if (program.isEmpty())
        return false;
    if (program.contains(QLatin1Char('/')))
        return QFileInfo::exists(program);
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString decode(const QByteArray& bytes)
{
    QString text = QString::fromLocal8Bit(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString signal_name(int signal_number)
{
    const char* abbrev = sigabbrev_np(signal_number);
    if (abbrev)
        return QStringLiteral("SIG") + QString::fromLatin1(abbrev);
    return QString::number(signal_number);
}

ToolOutcome not_found(const QString& program)
{
    ToolOutcome outcome;
    outcome.status = ToolStatus::NotFound;
    // A fixed text rather than the system's, which follows the locale.
    outcome.description = Words::tr("No such file or directory: '%1'").arg(program);
    return outcome;
}

QString quote_argument(const QString& argument)
{
    static const QString plain = QStringLiteral("-_=+/.,:@%^");
    bool needs_quotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (!c.isLetterOrNumber() && !plain.contains(c))
            needs_quotes = true;
    }
    if (!needs_quotes)
        return argument;
    QString quoted = argument;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

const Lifeline& lifeline()
{
    static Lifeline line;
    static std::once_flag made;
    std::call_once(made, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            line.read_end = ends[0];
            line.write_end = ends[1];
        }
    });
    return line;
}

// What is kept of a stream that a tool floods: its newest `limit` bytes, where the error
// that ended it stands.
void keep_bounded(QByteArray& kept, const QByteArray& more, qsizetype limit)
{
    kept += more;
    if (kept.size() > limit)
        kept.remove(0, kept.size() - limit);
}

// Hands complete lines of `chunk` to `take`, keeping an unfinished one in `partial`.
void split_lines(QByteArray& partial, const QByteArray& chunk,
                 const std::function<void(const QByteArray&)>& take)
{
    partial += chunk;
    qsizetype start = 0;
    for (qsizetype end; (end = partial.indexOf('\n', start)) >= 0; start = end + 1) {
        QByteArray line = partial.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        take(line);
    }
    partial.remove(0, start);
}

// Takes what the program wrote as it comes: hands standard output over (in pieces or in
// lines) or collects it, and keeps the end of standard error.
struct OutputTaker {
    OutputTaker(QProcess& process, const ToolOptions& options)
        : process(process), options(options), streamed(options.on_stdout_line || options.on_stdout_data)
    {
    }
    void take()
    {
        const QByteArray data = process.readAllStandardOutput();
        if (options.on_stdout_data) {
            if (!data.isEmpty())
                options.on_stdout_data(data);
        } else if (options.on_stdout_line) {
            split_lines(partial_line, data, options.on_stdout_line);
            // A line that never ends is no line: it is not held without bound.
            if (partial_line.size() > options.max_output_bytes) {
                partial_line.clear();
                flooded = true;
            }
        } else {
            collected_out += data;
            if (collected_out.size() > options.max_output_bytes)
                flooded = true;
        }
        if (options.stderr_file.isEmpty())
            keep_bounded(collected_err, process.readAllStandardError(), options.max_error_bytes);
    }

    QProcess& process;
    const ToolOptions& options;
    const bool streamed;
    QByteArray partial_line;
    QByteArray collected_out;
    QByteArray collected_err;
    bool flooded = false;
};

QList<QByteArray> stat_fields(qint64 pid);

// Holds a tool's group for a pause (SIGSTOP) or lets it go on (SIGCONT). The group's guard
// is let go on at once: held, it could not end the group were this process to die during
// the pause.
void hold_group(pid_t group, bool hold)
{
    ::kill(-group, hold ? SIGSTOP : SIGCONT);
    if (!hold)
        return;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = stat_fields(pid);
        // From the state on: state, parent, group.
        if (fields.size() > 2 && fields[2].toLongLong() == group) {
            QFile command_line(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (command_line.open(QIODevice::ReadOnly) && command_line.readAll().startsWith(QByteArray(GUARD_NAME) + '\0'))
                ::kill(pid_t(pid), SIGCONT);
        }
    }
}

struct Ending {
    bool stop_sent = false;
    bool timed_out = false;
    bool idle = false;
    bool abandoned = false;
};

// Tells a program that works, however slowly, from one that does nothing: looked at once a
// second, it counts the time since the program's tree last used CPU or wrote a byte, and
// not the time while it was paused.
class IdleWatch {
public:
    IdleWatch(pid_t pid, std::chrono::milliseconds limit) : pid_(pid), limit_(limit) { since_work_.start(); }
    bool exceeded()
    {
        if (since_look_.isValid() && since_look_.elapsed() < 1000)
            return false;
        since_look_.start();
        const auto work = process_tree_work(pid_);
        if (!work)
            return false;  // gone: its end is on the way
        if (work->stopped || !last_ || work->cpu_ticks != last_->cpu_ticks || work->bytes_written != last_->bytes_written)
            since_work_.restart();
        last_ = work;
        return since_work_.elapsed() >= limit_.count();
    }

private:
    const pid_t pid_;
    const std::chrono::milliseconds limit_;
    QElapsedTimer since_look_;
    QElapsedTimer since_work_;
    std::optional<ProcessWork> last_;
};

// Waits for the program on this thread's event loop: its output and its end come as the
// process's signals. A timer looks at the stop, the time limit and the caller's watches
// every 50 ms; when one asks, the group gets SIGINT (ffmpeg then writes its trailer, so
// what it wrote stays playable), SIGKILL after the grace, and a program still there after
// kill_wait is abandoned to the kernel.
Ending wait_for_end(QEventLoop& loop, QProcess& process, pid_t group, const ToolOptions& options, OutputTaker& output)
{
    Ending ending;
    QElapsedTimer running;
    running.start();
    QTimer watch;
    QTimer settle;
    QTimer grace;
    QTimer kill_wait;
    settle.setSingleShot(true);
    grace.setSingleShot(true);
    kill_wait.setSingleShot(true);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&output] { output.take(); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&output] { output.take(); });
    QObject::connect(&process, &QProcess::finished, &loop, [&loop] { loop.quit(); });
    std::optional<IdleWatch> idle;
    if (options.idle_limit)
        idle.emplace(group, *options.idle_limit);
    // The pause: whether the group is held, since when, and for how long it was before.
    bool held = false;
    QElapsedTimer held_for;
    qint64 held_before = 0;
    const auto hold = [&](bool on) {
        if (on == held)
            return;
        held = on;
        hold_group(group, on);
        if (on)
            held_for.start();
        else
            held_before += held_for.elapsed();
    };
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        const bool stopping = options.stop && options.stop->stop_requested();
        hold(!stopping && options.stop && options.stop->paused());
        const qint64 ran = running.elapsed() - held_before - (held ? held_for.elapsed() : 0);
        ending.timed_out = options.time_limit && ran >= options.time_limit->count();
        ending.idle = !ending.timed_out && idle && idle->exceeded();
        ending.timed_out = ending.timed_out || ending.idle;
        if (!ending.timed_out && !output.flooded && !(options.stop && options.stop->stop_requested())
            && !(options.should_stop && options.should_stop()))
            return;
        watch.stop();
        ending.stop_sent = true;
        // The same signal may be on its way to the program already: a second one would cut
        // its trailer short.
        if (!ending.timed_out && !output.flooded && options.stop && options.stop->stopped_after_signal()) {
            settle.start(options.settle_after_signal);
            return;
        }
        ::kill(-group, SIGINT);
        grace.start(options.grace);
    });
    QObject::connect(&settle, &QTimer::timeout, &loop, [&] {
        ::kill(-group, SIGINT);
        grace.start(options.grace);
    });
    QObject::connect(&grace, &QTimer::timeout, &loop, [&] {
        ::kill(-group, SIGKILL);
        kill_wait.start(options.kill_wait);
    });
    // Killed, and still there: it waits in the kernel for a disk or a mount that does not
    // answer. Nothing here can end it; the caller goes on without it.
    QObject::connect(&kill_wait, &QTimer::timeout, &loop, [&] {
        ending.abandoned = true;
        loop.quit();
    });
    watch.start(50);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    return ending;
}

// One process's line in /proc/PID/stat, from its state on: the command name before it, in
// parentheses, may hold spaces.
QList<QByteArray> stat_fields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : text.mid(end + 2).split(' ');
}

qint64 bytes_written_by(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

QList<qint64> children_of(qint64 pid)
{
    QList<qint64> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : file.readAll().split(' ')) {
            bool ok = false;
            const qint64 number = child.trimmed().toLongLong(&ok);
            if (ok && number > 0)
                children << number;
        }
    }
    return children;
}

}  // namespace

std::optional<ProcessWork> process_tree_work(qint64 pid)
{
    ProcessWork work;
    bool any = false;
    QList<qint64> pending{pid};
    // A tree is small; the bound only keeps a loop of pids given again from running on.
    for (int seen = 0; !pending.isEmpty() && seen < 4096; ++seen) {
        const qint64 each = pending.takeFirst();
        const QList<QByteArray> fields = stat_fields(each);
        // state, then (from field 14 of the whole line) utime, stime, cutime, cstime.
        if (fields.size() < 15)
            continue;
        const char state = fields[0].isEmpty() ? '?' : fields[0][0];
        if (!any)
            work.stopped = state == 'T' || state == 't';
        any = true;
        for (int i = 11; i <= 14; ++i)
            work.cpu_ticks += fields[i].toLongLong();
        work.bytes_written += bytes_written_by(each);
        pending += children_of(each);
    }
    if (!any)
        return std::nullopt;
    return work;
}

QString describe_command(const QStringList& command)
{
    QStringList parts;
    for (const QString& argument : command)
        parts << quote_argument(argument);
    return parts.join(QLatin1Char(' '));
}

namespace {

// How a tool that ended went: completed, stopped (by a stop, its time limit or its idle
// watch) or failed (too much output, a crash, a status other than 0), and the sentence that
// says so.
void judge_end(ToolOutcome& outcome, const QProcess& process, const Ending& ending, bool flooded, const QStringList& command,
               const ToolOptions& options)
{
    const bool stop_sent = ending.stop_sent;
    const bool timed_out = ending.timed_out;
    outcome.exit_code = process.exitCode();
    const bool crashed = process.exitStatus() == QProcess::CrashExit;

    if (flooded) {
        outcome.status = ToolStatus::Failed;
        outcome.description = Words::tr("Command '%1' wrote more than %2 MB of output and was stopped.")
                                  .arg(describe_command(command))
                                  .arg(options.max_output_bytes / 1'000'000);
    } else if (stop_sent) {
        outcome.status = timed_out ? ToolStatus::TimedOut : ToolStatus::Stopped;
        outcome.idle = ending.idle;
        if (ending.idle)
            outcome.description = Words::tr("Command '%1' did no work for %2 s and was stopped.")
                                      .arg(describe_command(command))
                                      .arg(options.idle_limit->count() / 1000.0);
        else if (timed_out)
            outcome.description = Words::tr("Command '%1' did not finish within %2 s and was stopped.")
                                      .arg(describe_command(command))
                                      .arg(options.time_limit->count() / 1000.0);
    } else if (!crashed && outcome.exit_code == 0) {
        outcome.status = ToolStatus::Completed;
    } else {
        outcome.status = ToolStatus::Failed;
        if (crashed) {
            outcome.description = Words::tr("Command '%1' died with %2.")
                                      .arg(describe_command(command), signal_name(outcome.exit_code));
        } else {
            outcome.description = Words::tr("Command '%1' returned non-zero exit status %2.")
                                      .arg(describe_command(command))
                                      .arg(outcome.exit_code);
        }
    }
}

}  // namespace

ToolOutcome run_tool(const QStringList& command, const ToolOptions& options)
{
    if (command.isEmpty())
        throw ToolError("No program given to run");
    if (!QCoreApplication::instance())
        throw ToolError("A tool is waited for on an event loop: make the application object first");

    ToolOutcome outcome;
    const QString& program = command.first();
    if (!program_exists(program))
        return not_found(program);
    if (options.stop && options.stop->stop_requested()) {
        outcome.status = ToolStatus::Stopped;
        return outcome;
    }

    // Made before the process, so that a thread not started by Qt has its event dispatcher
    // when the process sets up the notifiers that tell its output and its end.
    QEventLoop loop;
    // On the heap: a process that not even SIGKILL ends (it waits in the kernel on a disk
    // or mount that stopped answering) is left to the kernel, and its QProcess with it.
    auto owned = std::make_unique<QProcess>();
    QProcess& process = *owned;
    process.setProgram(program);
    process.setArguments(command.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    if (!options.stderr_file.isEmpty())
        process.setStandardErrorFile(options.stderr_file, QIODevice::Append);
    if (!options.working_directory.isEmpty())
        process.setWorkingDirectory(options.working_directory);
    process.setChildProcessModifier(ChildSetup(options.inherit_fds, lifeline()));
    process.start();
    if (!process.waitForStarted(-1)) {
        // It may have gone between the check and the start.
        if (!program_exists(program))
            return not_found(program);
        throw ToolError(Words::tr("Could not start '%1': %2").arg(program, process.errorString()).toStdString());
    }

    const pid_t group = static_cast<pid_t>(process.processId());
    OutputTaker output(process, options);
    const Ending ending = wait_for_end(loop, process, group, options, output);
    outcome.abandoned = ending.abandoned;
    const bool timed_out = ending.timed_out;
    const bool& flooded = output.flooded;
    if (!outcome.abandoned)
        output.take();
    if (options.on_stdout_line && !output.partial_line.isEmpty())
        options.on_stdout_line(output.partial_line);
    // Whatever is left of the group goes: helpers that outlived the tool, and its guard.
    ::kill(-group, SIGKILL);

    if (!output.streamed)
        outcome.stdout_text = decode(output.collected_out.left(options.max_output_bytes));
    if (options.stderr_file.isEmpty())
        outcome.stderr_text = decode(output.collected_err);
    if (outcome.abandoned) {
        QProcess* const left = owned.release();
#if defined(__SANITIZE_ADDRESS__)
        // Kept on purpose, and what it holds with it: LeakSanitizer is told so.
        __lsan_ignore_object(left);
#else
        (void)left;
#endif
        outcome.status = timed_out ? ToolStatus::TimedOut : ToolStatus::Stopped;
        outcome.idle = ending.idle;
        outcome.exit_code = -1;
        outcome.description = Words::tr("Command '%1' did not end when it was killed.").arg(describe_command(command));
        return outcome;
    }
    judge_end(outcome, process, ending, flooded, command, options);
    return outcome;
}

}  // namespace mezzanine
