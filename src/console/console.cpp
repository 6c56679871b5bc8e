/*
 * Builds escaped lines from messages and passes each to the installed sink or, without one, to
 * write_line for standard output or standard error. One lock guards the sink, the handler and the
 * lost flag, and is held while a line goes out. The first failed write to standard output sets
 * that flag for good and calls the handler.
 */
#include "console.h"

#include "file_names.h"
#include "utils.h"

#include <QtGlobal>

#include <cstdio>
#include <mutex>

namespace mezzanine {
namespace {

// Recursive because a sink or the handler runs with the lock held and may call write_line or
// output_lost on the same thread.
std::recursive_mutex console_mutex;
ConsoleSink console_sink;
std::function<void()> lost_handler;
bool lost = false;

void print_line(bool is_error, const QString& line)
{
    std::lock_guard lock(console_mutex);
    if (console_sink) {
        console_sink(is_error, line);
        return;
    }
    write_line(is_error, line);
}

}  // namespace

void write_line(bool is_error, const QString& line)
{
    std::lock_guard lock(console_mutex);
    if (!is_error && lost)
        return;
    std::FILE* stream = is_error ? stderr : stdout;
    const QByteArray bytes = line.toUtf8() + '\n';
    // Without the flush, a closed pipe could stay hidden in the stream's buffer past this line.
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream)
                             == static_cast<size_t>(bytes.size())
                         && std::fflush(stream) == 0;
    if (!written && !is_error) {
        // Set before the handler runs, so that a note written from inside it is dropped instead of
        // calling it again.
        lost = true;
        if (lost_handler)
            lost_handler();
    }
}

void set_output_lost_handler(std::function<void()> handler)
{
    std::lock_guard lock(console_mutex);
    lost_handler = std::move(handler);
}

bool output_lost()
{
    std::lock_guard lock(console_mutex);
    return lost;
}

QString message_line(const Message& message)
{
    const QString text = escape_control_characters(with_paths_shown(message.text));
    switch (message.level) {
    case Level::Warning:
        return QStringLiteral("Warning: ") + text;
    case Level::Error:
        return QStringLiteral("Error: ") + text;
    case Level::Note:
    case Level::Detail:
        break;
    }
    return text;
}

void print_message(const Message& message) { print_line(message.level != Level::Note, message_line(message)); }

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

namespace {
// Kept outside the lambda, which converts to Qt's plain function pointer only without captures.
QtMessageHandler qt_handler = nullptr;
}  // namespace

void quiet_qt_locale_notice()
{
    qt_handler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && text.startsWith(QLatin1String("Detected locale \"")) && text.contains(QLatin1String("UTF-8")))
            return;
        qt_handler(type, context, text);
    });
}

}  // namespace mezzanine
