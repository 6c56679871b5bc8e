/*
 * Hands each line to the installed sink or, without one, to stdout or stderr, under one lock that
 * also covers replacing the sink.
 */
#include "console.h"

#include <cstdio>
#include <mutex>

namespace mezzanine {
namespace {

// Recursive, so that a with_console callback, which runs with it held, can itself print without
// deadlock.
std::recursive_mutex console_mutex;
ConsoleSink console_sink;

void print_line(bool is_error, const QString& line)
{
    std::lock_guard lock(console_mutex);
    if (console_sink) {
        console_sink(is_error, line);
        return;
    }
    std::FILE* stream = is_error ? stderr : stdout;
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // Without this, a piped stdout would hold lines back in its buffer.
    std::fflush(stream);
}

}  // namespace

void print_out(const QString& line) { print_line(false, line); }
void print_err(const QString& line) { print_line(true, line); }

void set_console_sink(ConsoleSink sink)
{
    std::lock_guard lock(console_mutex);
    console_sink = std::move(sink);
}

void with_console(const std::function<void()>& write)
{
    std::lock_guard lock(console_mutex);
    write();
}

}  // namespace mezzanine
