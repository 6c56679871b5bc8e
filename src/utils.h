// Probes, output naming, console messages and the reading of ffmpeg's progress file.
#pragma once

#include "config.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace mezzanine {

// Progress notes go to standard output, errors and warnings to standard error, one
// line at a time. A sink replaces both, for tests that read what was said.
void print_out(const QString& line);
void print_err(const QString& line);
using ConsoleSink = std::function<void(bool is_error, const QString& line)>;
void set_console_sink(ConsoleSink sink);

// ffprobe printed something that is not the JSON object it was asked for.
class ProbeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `text` without the line break that ends it, for printing as one message.
QString without_final_line_break(const QString& text);

// A stream document ("streams": [...]) for the first video or audio stream, or nothing.
std::optional<QJsonObject> get_video_info(const QString& file_path);
std::optional<QJsonObject> get_audio_info(const QString& file_path);
// The container duration in seconds, or nothing.
std::optional<double> get_video_duration(const QString& file_path);

// How a path is handed to ffprobe and ffmpeg: absolute, behind the "file:" protocol, so
// that a name beginning with "-" or holding a ":" is never read as an option or protocol.
QString media_path_argument(const QString& path);

// Splits at the last dot of the last component; leading dots do not start an extension.
std::pair<QString, QString> split_extension(const QString& path);

QString generate_output_path(const QString& input_file_path, const QString& output_dir,
                             const QString& suffix = config::OUTPUT_SUFFIX,
                             const QString& prefix = config::OUTPUT_PREFIX,
                             const QString& new_extension = config::DEFAULT_CONTAINER);

// True when anything at all stands at the path, a dangling symbolic link included.
bool path_taken(const QString& path);

// `base` when it is not taken, else the first free of base_1, base_2, ... (the number
// before the extension). `on_taken` hears of each numbered candidate tried.
QString first_free_path(const QString& base, const std::function<void(const QString&)>& on_taken = {},
                        const std::function<bool(const QString&)>& taken = path_taken);

// The last `count` lines of `text`, each keeping its own line break.
QString last_lines(const QString& text, int count);

// Reads a text file whole, with "\r\n" and "\r" taken as line breaks. Empty and an
// error text in `error` when it cannot be read.
std::optional<QString> read_text_file(const QString& path, QString* error = nullptr);

// Follows ffmpeg's "-progress" file, reading only what was appended since the last
// poll. A line still being written is kept until its line break arrives.
class ProgressReader {
public:
    explicit ProgressReader(QString path);

    // Reads what is new; true when a new output position was seen.
    bool poll();

    std::optional<double> out_time_seconds() const { return out_time_; }
    std::optional<double> speed() const { return speed_; }
    bool ended() const { return ended_; }

private:
    void take_line(const QByteArray& line, bool* position_seen);

    QString path_;
    qint64 offset_ = 0;
    QByteArray partial_;
    std::optional<double> out_time_;
    std::optional<double> speed_;
    bool ended_ = false;
};

// The value of an "out_time_ms" line in seconds: the text after the first "=" (up to a
// second "=") as a decimal integer of microseconds.
std::optional<double> parse_out_time_ms(const QByteArray& line);

// The fraction of `duration` reached at `position`, limited to 0..1.
double progress_fraction(double position, double duration);

// "1:02:03" or "2:03".
QString format_clock(double seconds);

}  // namespace mezzanine
