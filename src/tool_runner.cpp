/*
 * Runs one child program to its end and turns what happened into a ToolOutcome. run_tool checks
 * that the program exists, starts it in its own process group, then wakes every 100 ms to look at
 * the stop token until the program is gone. A missing program, a failure and a stop come back as
 * statuses; an empty command, or an existing program that will not start, throws ToolError. Output
 * is either captured and decoded or written straight to the caller's file. describe_command only
 * builds text for messages and plays no part in starting the program.
 */
#include "tool_runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <signal.h>
#include <unistd.h>

namespace mezzanine {
namespace {

// A bare name is looked up on PATH as the system would; a path is taken as it stands.
bool program_exists(const QString& program)
{
    if (program.isEmpty())
        return false;
    if (program.contains(QLatin1Char('/')))
        return QFileInfo::exists(program);
    const QStringList dirs = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& dir : dirs) {
        // Only presence is tested, not permission to run: if such a file then fails to start,
        // run_tool throws instead of returning NotFound.
        if (QFileInfo(QDir(dir).filePath(program)).isFile())
            return true;
    }
    return false;
}

// The pair "\r\n" goes first, or it would turn into two line breaks. A lone "\r", as progress
// output uses to redraw a line, then becomes a break of its own.
QString decode(const QByteArray& bytes)
{
    QString text = QString::fromLocal8Bit(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// sigabbrev_np leaves out the prefix: 9 gives "KILL", shown as "SIGKILL". It returns null for an
// unknown number, which is then shown as digits.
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
    outcome.description = QStringLiteral("%1: '%2'").arg(QString::fromLocal8Bit(std::strerror(ENOENT)), program);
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
    // Backslashes are doubled before quotes are escaped; the other way round, the backslashes
    // added for the quotes would be doubled too.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QString describe_command(const QStringList& command)
{
    QStringList parts;
    for (const QString& argument : command)
        parts << quote_argument(argument);
    return parts.join(QLatin1Char(' '));
}

ToolOutcome run_tool(const QStringList& command, const ToolOptions& options)
{
    if (command.isEmpty())
        throw ToolError("No program given to run");

    ToolOutcome outcome;
    const QString& program = command.first();
    if (!program_exists(program))
        return not_found(program);
    // A stop requested beforehand means nothing is started at all.
    if (options.stop && options.stop->stop_requested()) {
        outcome.status = ToolStatus::Stopped;
        return outcome;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(command.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    if (!options.output_file.isEmpty()) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(options.output_file, QIODevice::Append);
    }
    // Its own process group: a stop signals the program and the helpers it starts
    // (yt-dlp runs ffmpeg to merge), and a terminal's Ctrl-C does not reach it directly.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(-1)) {
        // It may have gone between the check and the start.
        if (!program_exists(program))
            return not_found(program);
        throw ToolError(QStringLiteral("Could not start '%1': %2").arg(program, process.errorString()).toStdString());
    }

    // The child leads its group, so its pid is also the group's id, and a negative id signals the
    // whole group. It is kept here because processId() returns 0 once the process has ended.
    const pid_t group = static_cast<pid_t>(process.processId());
    bool stop_sent = false;
    bool kill_sent = false;
    QElapsedTimer since_stop;
    while (process.state() != QProcess::NotRunning) {
        // The short wait bounds how late a stop is noticed, and it also lets QProcess take in
        // piped output while the program runs.
        if (process.waitForFinished(100))
            break;
        if (!options.stop || !options.stop->stop_requested())
            continue;
        if (!stop_sent) {
            // SIGINT lets ffmpeg write the trailer, so what it wrote stays playable.
            ::kill(-group, SIGINT);
            stop_sent = true;
            since_stop.start();
        } else if (!kill_sent && since_stop.elapsed() >= options.grace.count()) {
            ::kill(-group, SIGKILL);
            kill_sent = true;
        }
    }

    if (options.output_file.isEmpty()) {
        outcome.stdout_text = decode(process.readAllStandardOutput());
        outcome.stderr_text = decode(process.readAllStandardError());
    }
    outcome.exit_code = process.exitCode();
    const bool crashed = process.exitStatus() == QProcess::CrashExit;

    // A stop outranks the exit status: a program that ends with 0 after SIGINT is still reported
    // as Stopped.
    if (stop_sent) {
        // Helpers that outlived their parent go too.
        ::kill(-group, SIGKILL);
        outcome.status = ToolStatus::Stopped;
    } else if (!crashed && outcome.exit_code == 0) {
        outcome.status = ToolStatus::Completed;
    } else {
        outcome.status = ToolStatus::Failed;
        if (crashed) {
            // For a crash on Unix, QProcess gives the signal number as the exit code, hence
            // signal_name here.
            outcome.description = QStringLiteral("Command '%1' died with %2.")
                                      .arg(describe_command(command), signal_name(outcome.exit_code));
        } else {
            outcome.description = QStringLiteral("Command '%1' returned non-zero exit status %2.")
                                      .arg(describe_command(command))
                                      .arg(outcome.exit_code);
        }
    }
    return outcome;
}

}  // namespace mezzanine
