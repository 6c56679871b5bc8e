// The finish command (--on-finish): a program of the user's run on each file once it has its
// finished name, with that file's path as its one argument. It runs as any tool does (no
// shell, a process group of its own, ended with the program), its output goes into the
// conversion's log, and it has a time limit. Its failure is a warning: the file is finished.
#pragma once

#include "tool_runner.h"

#include <QString>

#include <chrono>
#include <optional>

namespace mezzanine {

// Why `program` cannot be run as a finish command (not found, not a program), or nothing.
std::optional<QString> finish_command_problem(const QString& program);

// Runs `program` on `file` (made absolute) and waits for it, at most `limit`; its standard
// output and error are appended to `log_path` (when not empty) under a line that names it.
// The warning to give when it did not end with status 0, or nothing.
std::optional<QString> run_finish_command(const QString& program, const QString& file, const QString& log_path,
                                          std::chrono::milliseconds limit, const StopToken* stop);

}  // namespace mezzanine
