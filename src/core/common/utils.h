// Small text helpers, and the reading of ffmpeg's progress lines.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace mezzanine {

// `text` without the line break that ends it, for printing as one message.
QString without_final_line_break(const QString& text);

// How a path is handed to ffprobe and ffmpeg: absolute, behind the "file:" protocol, so
// that a name beginning with "-" or holding a ":" is never read as an option or protocol.
QString media_path_argument(const QString& path);

// `text` with control characters written as \n, \t, \r or \xNN, so that a name with a
// line break in it keeps a message on one line, and a name's bytes that are not UTF-8 as \xNN
// (readable_name).
QString escape_control_characters(const QString& text);

// The last `count` lines of `text`, each keeping its own line break.
QString last_lines(const QString& text, int count);

// The system's words for errno `error` (strerror's, in the locale's language), safe to ask for
// on any thread.
QString system_error_text(int error);

// Reads a text file whole, with "\r\n" and "\r" taken as line breaks. Empty and an
// error text in `error` when it cannot be read.
std::optional<QString> read_text_file(const QString& path, QString* error = nullptr);

// A file of the program's own state (the window's kept list, a watch's memory), read whole:
// never through a symbolic link and never waited on (a FIFO, a device or a folder at its name
// is refused), and at most `most` bytes. Nothing, with `problem` said, where it cannot be read;
// nothing and no problem where there is no such file.
std::optional<QByteArray> read_state_file(const QString& path, qint64 most, QString* problem = nullptr);
// Such a file opened to append to (made 0600 where missing), on the same terms: its
// descriptor, or -1 with `problem` said.
int open_state_file_to_append(const QString& path, QString* problem);

// A folder of this user's alone (0700), made with any missing folders above it (those 0700
// too): for logs and the watch's memory, which name the user's files.
bool make_private_dir(const QString& dir);

// The value of an "out_time_ms" line in seconds: the text after the first "=" (up to a
// second "=") as a decimal integer of microseconds.
std::optional<double> parse_out_time_ms(const QByteArray& line);

// The fraction of `duration` reached at `position`, limited to 0..1.
double progress_fraction(double position, double duration);

// "1:02:03" or "2:03".
QString format_clock(double seconds);

// Follows the key=value blocks that ffmpeg's "-progress" writes, a line at a time.
class ProgressParser {
public:
    // True when the line ends a block: the time to report what the block said.
    bool take_line(const QByteArray& line);

    std::optional<double> out_time_seconds() const { return out_time_; }
    // How many seconds of media ffmpeg makes in one second ("speed=2.5x"), when known.
    std::optional<double> speed() const { return speed_; }
    bool ended() const { return ended_; }

private:
    std::optional<double> out_time_;
    std::optional<double> speed_;
    bool ended_ = false;
};

}  // namespace mezzanine
