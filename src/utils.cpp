/*
 * Asks ffprobe about media files and holds the helpers for console lines, output names, text files
 * and ffmpeg's progress. The probing functions build their command with probe_command and run it
 * through run_tool; a failed run is printed and returned as nullopt, while stream output that is
 * not a JSON object throws ProbeError. Printed lines pass through one mutex, which also guards the
 * sink that can replace stdout and stderr. ProgressReader keeps state between calls: each poll
 * reads only what was added since the last and carries an unfinished line over.
 */
#include "utils.h"

#include "tool_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace mezzanine {
namespace {

// Guards console_sink and the writing itself, so lines from several threads do not mix. The sink
// is called with the mutex held and the mutex is not recursive: a sink that calls print_out,
// print_err or set_console_sink would deadlock.
std::mutex console_mutex;
ConsoleSink console_sink;

void print_line(bool is_error, const QString& line)
{
    std::lock_guard lock(console_mutex);
    if (console_sink) {
        console_sink(is_error, line);
        return;
    }
    std::FILE* stream = is_error ? stderr : stdout;
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // Flushed per line, so that output sent to a pipe or file shows up at once.
    std::fflush(stream);
}

// The input comes last, after the global options and the caller's own.
QStringList probe_command(const QStringList& arguments, const QString& file_path)
{
    return QStringList{config::FFPROBE_PATH} + config::FFPROBE_GLOBAL_OPTIONS + arguments
           + QStringList{media_path_argument(file_path)};
}

// Drops each line that contains one of the two markers and keeps the rest in order. Text made up
// of such lines alone becomes empty, and print_probe_stderr then prints nothing.
QString without_platform_notices(const QString& stderr_text)
{
    QStringList kept;
    for (const QString& line : stderr_text.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("mpp_soc")) && !line.contains(QLatin1String("mpp_platform")))
            kept << line;
    }
    // A trailing line break leaves one empty piece; it says nothing.
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    return kept.join(QLatin1Char('\n'));
}

void print_probe_stderr(const QString& stderr_text)
{
    const QString filtered = without_platform_notices(stderr_text);
    if (!filtered.isEmpty())
        print_err(QStringLiteral("ffprobe Stderr: ") + filtered);
}

// Empty output counts as a parse error, and valid JSON such as an array is refused too, so callers
// can rely on getting an object.
QJsonObject parse_stream_document(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw ProbeError(QStringLiteral("Could not parse ffprobe output: %1").arg(error.errorString()).toStdString());
    if (!document.isObject())
        throw ProbeError("Could not parse ffprobe output: not a JSON object");
    return document.object();
}

const QString not_found_message =
    QStringLiteral("Error: ffprobe not found. Please ensure FFmpeg is installed and in your PATH.");

// Works on the text of the path alone: "/a/b/../c" becomes "/a/c", symbolic links are not resolved
// and the path need not exist. An empty path stands for the current directory.
QString absolute_clean(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path.isEmpty() ? QStringLiteral(".") : path));
}

}  // namespace

QString without_final_line_break(const QString& text)
{
    return text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text;
}

void print_out(const QString& line) { print_line(false, line); }
void print_err(const QString& line) { print_line(true, line); }

// An empty sink sends lines back to stdout and stderr. The call waits for a line that is just
// being printed.
void set_console_sink(ConsoleSink sink)
{
    std::lock_guard lock(console_mutex);
    console_sink = std::move(sink);
}

// Asks for the first video stream only. The returned object is ffprobe's whole document, and
// whether it lists a stream is left to the caller to check.
std::optional<QJsonObject> get_video_info(const QString& file_path)
{
    const ToolOutcome outcome = run_tool(probe_command(
        {QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_name,width,height,avg_frame_rate,duration_ts,bit_rate,pix_fmt"),
         QStringLiteral("-of"), QStringLiteral("json")},
        file_path));
    switch (outcome.status) {
    case ToolStatus::Completed:
        print_probe_stderr(outcome.stderr_text);
        return parse_stream_document(outcome.stdout_text);
    case ToolStatus::NotFound:
        print_err(not_found_message);
        return std::nullopt;
    case ToolStatus::Failed:
    // No stop token is passed to run_tool, so this status does not arise here; it is listed to
    // keep the switch complete.
    case ToolStatus::Stopped:
        break;
    }
    print_err(QStringLiteral("Error running ffprobe: ") + outcome.description);
    print_probe_stderr(outcome.stderr_text);
    return std::nullopt;
}

// Unlike get_video_info, this prints nothing from stderr when ffprobe succeeds, and shows it
// unfiltered when it fails.
std::optional<QJsonObject> get_audio_info(const QString& file_path)
{
    const ToolOutcome outcome = run_tool(probe_command(
        {QStringLiteral("-select_streams"), QStringLiteral("a:0"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate"), QStringLiteral("-of"),
         QStringLiteral("json")},
        file_path));
    switch (outcome.status) {
    case ToolStatus::Completed:
        return parse_stream_document(outcome.stdout_text);
    case ToolStatus::NotFound:
        print_err(not_found_message);
        return std::nullopt;
    case ToolStatus::Failed:
    case ToolStatus::Stopped:
        break;
    }
    print_err(QStringLiteral("Error running ffprobe: ") + outcome.description);
    print_err(QStringLiteral("Stderr: ") + without_final_line_break(outcome.stderr_text));
    return std::nullopt;
}

std::optional<double> get_video_duration(const QString& file_path)
{
    const ToolOutcome outcome = run_tool(probe_command(
        {QStringLiteral("-show_entries"), QStringLiteral("format=duration"), QStringLiteral("-of"),
         QStringLiteral("default=noprint_wrappers=1:nokey=1")},
        file_path));
    // For a completed run the description is empty, so the text is replaced below if the number
    // cannot be read.
    QString error = outcome.description;
    if (outcome.status == ToolStatus::Completed) {
        const QString value = outcome.stdout_text.trimmed();
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        // "N/A" fails the conversion, while "inf" and "nan" convert and are held back by isfinite.
        if (ok && std::isfinite(seconds))
            return seconds;
        error = QStringLiteral("could not read '%1' as a number of seconds").arg(value);
    }
    print_err(QStringLiteral("Error getting video duration: ") + error);
    return std::nullopt;
}

// The "file:" prefix and the absolute path keep a name from being read as something else:
// "-a:b.mp4" in /v becomes "file:/v/-a:b.mp4", neither an option nor a protocol.
QString media_path_argument(const QString& path)
{
    return QStringLiteral("file:") + absolute_clean(path);
}

// Splits at the last dot of the file name, the dot staying with the extension: "/v/a.tar.gz" gives
// "/v/a.tar" and ".gz". The two parts joined always give the path back.
std::pair<QString, QString> split_extension(const QString& path)
{
    const qsizetype name_start = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Covers a path without a dot, a dot that belongs to a directory as in "/a.b/clip", and a
    // single leading dot as in ".clip".
    if (dot <= name_start)
        return {path, QString()};
    // Dots that lead the name do not start an extension: "..a" has none.
    for (qsizetype i = name_start; i < dot; ++i) {
        if (path.at(i) != QLatin1Char('.'))
            return {path.left(dot), path.mid(dot)};
    }
    return {path, QString()};
}

QString generate_output_path(const QString& input_file_path, const QString& output_dir, const QString& suffix,
                             const QString& prefix, const QString& new_extension)
{
    const QString file_name = input_file_path.section(QLatin1Char('/'), -1);
    QString name = split_extension(file_name).first + suffix + new_extension;

    const QString input_dir = QFileInfo(input_file_path).path();
    // The prefix is added only when the output lands beside its input. Both sides are cleaned
    // first, so "/in/" and "/in/." match "/in", and an empty output_dir matches an input in the
    // current directory.
    if (absolute_clean(output_dir) == absolute_clean(input_dir))
        name = prefix + name;

    if (output_dir.isEmpty() || output_dir.endsWith(QLatin1Char('/')))
        return output_dir + name;
    return output_dir + QLatin1Char('/') + name;
}

// exists() follows links and is false for one whose target is gone; isSymLink() makes such a name
// count as taken as well.
bool path_taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Each number is put on the original stem: "a.mov", then "a_1.mov", then "a_2.mov". on_taken hears
// the next candidate before that one has been tested, and the loop ends only when taken returns
// false.
QString first_free_path(const QString& base, const std::function<void(const QString&)>& on_taken,
                        const std::function<bool(const QString&)>& taken)
{
    QString candidate = base;
    const auto [stem, extension] = split_extension(base);
    for (int counter = 1; taken(candidate); ++counter) {
        candidate = stem + QLatin1Char('_') + QString::number(counter) + extension;
        if (on_taken)
            on_taken(candidate);
    }
    return candidate;
}

// Walks back one line break per line. For "a\nb\nc\n" and a count of 2 it starts at index 5, finds
// the breaks at 3 and 1, and returns "b\nc\n". Text with fewer lines comes back whole.
QString last_lines(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    // The final line break belongs to the last line; it does not start an empty one.
    qsizetype line_start = text.endsWith(QLatin1Char('\n')) ? text.size() - 1 : text.size();
    for (int i = 0; i < count; ++i) {
        // At 0 there is nothing further to the left, and a start of -1 would make lastIndexOf
        // search from the end again.
        const qsizetype line_break = line_start > 0 ? text.lastIndexOf(QLatin1Char('\n'), line_start - 1) : -1;
        if (line_break < 0)
            return text;
        line_start = line_break;
    }
    return text.mid(line_start + 1);
}

std::optional<QString> read_text_file(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QString text = QString::fromLocal8Bit(file.readAll());
    // readAll() returns whatever it got even when reading fails, so only the error state tells a
    // partial text from a full one.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The value is in microseconds, whatever the key says: "out_time_ms=1500000" gives 1.5 seconds.
// Only the text between the first and a second "=" is read, and "N/A" gives nullopt.
std::optional<double> parse_out_time_ms(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    QByteArray value = line.mid(equals + 1);
    const qsizetype second = value.indexOf('=');
    if (second >= 0)
        value.truncate(second);
    bool ok = false;
    const qlonglong microseconds = value.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return static_cast<double>(microseconds) / 1'000'000.0;
}

double progress_fraction(double position, double duration)
{
    // Written as a negation so that NaN is caught along with zero and negative durations.
    if (!(duration > 0))
        return 0.0;
    return std::clamp(position / duration, 0.0, 1.0);
}

QString format_clock(double seconds)
{
    // Rounded before it is split, so 59.6 shows as "1:00" and not "0:60"; 3725.4 shows as
    // "1:02:05". Negative input shows as "0:00".
    const qint64 total = std::max<qint64>(0, std::llround(seconds));
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 secs = total % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

ProgressReader::ProgressReader(QString path) : path_(std::move(path)) {}

// Returns true only if this call read a new position. False can mean no file yet, nothing added,
// or lines without a position, so it does not tell that the run has ended.
bool ProgressReader::poll()
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < offset_) {
        // ffmpeg created the file anew: start over.
        offset_ = 0;
        partial_.clear();
    }
    if (size == offset_ || !file.seek(offset_))
        return false;
    const QByteArray chunk = file.read(size - offset_);
    // Advances by what was really read, so the rest of a short read is fetched by the next poll.
    offset_ += chunk.size();

    bool position_seen = false;
    qsizetype line_start = 0;
    for (;;) {
        const qsizetype line_end = chunk.indexOf('\n', line_start);
        if (line_end < 0)
            break;
        if (partial_.isEmpty()) {
            take_line(chunk.mid(line_start, line_end - line_start), &position_seen);
        } else {
            partial_ += chunk.mid(line_start, line_end - line_start);
            take_line(partial_, &position_seen);
            partial_.clear();
        }
        line_start = line_end + 1;
    }
    // The tail without a line break waits for the next poll. Parsed now, "out_time_ms=15" cut from
    // "out_time_ms=1500000" would pass for a valid but far too small position.
    partial_ += chunk.mid(line_start);
    return position_seen;
}

void ProgressReader::take_line(const QByteArray& line, bool* position_seen)
{
    if (line.contains("out_time_ms")) {
        // An unreadable position leaves the last good one in place, whereas an unreadable speed
        // below clears the old value. "speed=1.5x" is stored as 1.5.
        if (const auto seconds = parse_out_time_ms(line)) {
            out_time_ = seconds;
            *position_seen = true;
        }
    } else if (line.startsWith("speed=")) {
        QByteArray text = line.mid(6).trimmed();
        if (text.endsWith('x'))
            text.chop(1);
        bool ok = false;
        const double value = text.toDouble(&ok);
        speed_ = ok ? std::optional<double>(value) : std::nullopt;
    } else if (line.startsWith("progress=end")) {
        ended_ = true;
    }
}

}  // namespace mezzanine
