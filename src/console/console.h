// The console of the programs: progress notes on standard output, errors and warnings on
// standard error, one whole line at a time from any thread. Every line goes out with its
// control characters escaped, so that no name can move the cursor or end a line early.
#pragma once

#include "report.h"

#include <QString>

#include <functional>

namespace mezzanine {

// The line a message makes: "Warning: " or "Error: " before it by its level, escaped.
QString message_line(const Message& message);
// Notes on standard output, the rest on standard error.
void print_message(const Message& message);
inline void print_note(const QString& text) { print_message({Level::Note, text}); }
inline void print_warning(const QString& text) { print_message({Level::Warning, text}); }
inline void print_error(const QString& text) { print_message({Level::Error, text}); }

// A sink replaces both streams: a front end that draws on the terminal itself, or a test
// that reads what was said. It is called under the console's lock.
using ConsoleSink = std::function<void(bool is_error, const QString& line)>;
void set_console_sink(ConsoleSink sink);

// Writes one line to standard output or standard error as print_message does without a
// sink; a sink that only decorates the terminal calls it.
void write_line(bool is_error, const QString& line);

// Called once, from the thread that found out, when standard output can no longer be
// written (its reader went: `| head`); later lines for it are dropped.
void set_output_lost_handler(std::function<void()> handler);
bool output_lost();

// Runs `write` under the console's lock, so that it never lands inside another line.
void with_console(const std::function<void()>& write);

// Keeps Qt's notice that it switched a non-UTF-8 locale to C.UTF-8 (Qt 6.5 and later) off
// standard error, where scripts read the program's own lines; every other message of Qt's
// goes where it went. Called before the application object is made.
void quiet_qt_locale_notice();

}  // namespace mezzanine
