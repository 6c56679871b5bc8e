/*
 * Turns a program named by the user into one run on one file, and the ways that run can go wrong
 * into a sentence for the caller. finish_command_problem() looks only at the program, so it can be
 * asked before there is a file. run_finish_command() announces the run in the log, sends the
 * program's output to that same log, notes how it ended, and maps that end to a warning or to
 * nothing.
 */
#include "finish_command.h"

#include "translations.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace mezzanine {

namespace {

// Opened and closed for each line, because the program's stderr is directed at the same file while
// it runs. A log that cannot be opened costs only the line.
void append_line(const QString& log_path, const QByteArray& line)
{
    if (log_path.isEmpty())
        return;
    QFile log(log_path);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(line + '\n');
}

}  // namespace

std::optional<QString> finish_command_problem(const QString& program)
{
    // A name without a folder is looked for on PATH, as a shell would; it is never handed to
    // one.
    const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    const QFileInfo info(found);
    // Folders can carry the execute bit too, hence the test for a plain file.
    if (program.trimmed().isEmpty() || found.isEmpty() || !info.isFile() || !info.isExecutable())
        return QStringLiteral("The finish command '%1' is not a program that can be run.").arg(program);
    return std::nullopt;
}

std::optional<QString> run_finish_command(const QString& program, const QString& file, const QString& log_path,
                                          std::chrono::milliseconds limit, const StopToken* stop)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    append_line(log_path, QStringLiteral("mezzanine: the finish command: %1 %2").arg(program, path).toUtf8());
    ToolOptions options;
    options.stop = stop;
    options.time_limit = limit;
    if (!log_path.isEmpty())
        options.stderr_file = log_path;
    options.on_stdout_line = [&log_path](const QByteArray& line) { append_line(log_path, line); };
    ToolOutcome outcome;
    try {
        // A ToolError is folded into a Failed outcome, so the log still gets its closing line.
        outcome = run_tool({program, path}, options);
    } catch (const ToolError& error) {
        outcome.status = ToolStatus::Failed;
        outcome.description = QString::fromLocal8Bit(error.what());
    }
    append_line(log_path, QStringLiteral("mezzanine: the finish command ended: %1")
                              .arg(outcome.status == ToolStatus::Completed ? QStringLiteral("status 0") : outcome.description)
                              .toUtf8());
    switch (outcome.status) {
    case ToolStatus::Completed:
        return std::nullopt;
    case ToolStatus::Stopped:
        return Words::tr("The finish command on '%1' was stopped.").arg(path);
    case ToolStatus::TimedOut:
        return Words::tr("The finish command on '%1' ran past its time limit of %2 s and was stopped.")
            .arg(path)
            .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    default:
        return Words::tr("The finish command on '%1' failed: %2").arg(path, outcome.description);
    }
}

}  // namespace mezzanine
