// The console: progress notes on standard output, errors and warnings on standard error,
// one whole line at a time from any thread.
#pragma once

#include <QString>

#include <functional>

namespace mezzanine {

void print_out(const QString& line);
void print_err(const QString& line);

// A sink replaces both streams: a front end that draws on the terminal itself, or a test
// that reads what was said. It is called under the console's lock.
using ConsoleSink = std::function<void(bool is_error, const QString& line)>;
void set_console_sink(ConsoleSink sink);

// Writes one line to standard output or standard error as print_out and print_err do
// without a sink; a sink that only decorates the terminal calls it.
void write_line(bool is_error, const QString& line);

// Called once, from the thread that found out, when standard output can no longer be
// written (its reader went: `| head`); later lines for it are dropped.
void set_output_lost_handler(std::function<void()> handler);
bool output_lost();

// Runs `write` under the console's lock, so that it never lands inside another line.
void with_console(const std::function<void()>& write);

}  // namespace mezzanine
