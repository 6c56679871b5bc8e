/*
 * Asks ffprobe about a media file and answers questions from the JSON it returns. probe_media runs
 * the tool and yields a ProbeResult, holding either the parsed document or a cause in words; the
 * stream and duration functions then only read that document and run nothing themselves. Choosing
 * the picture goes through is_still_picture, so cover art is not taken for video.
 */
#include "probe.h"

#include "console.h"
#include "naming.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace mezzanine {
namespace {

void print_probe_stderr(const QStringList& lines)
{
    if (!lines.isEmpty())
        print_err(QStringLiteral("ffprobe Stderr: ") + lines.join(QLatin1Char('\n')));
}

// The result has the shape of ffprobe's own document, a "streams" array holding one stream at
// most. With no stream of that type the array is empty, not missing.
QJsonObject first_stream_of(const MediaProbe& probe, const QString& codec_type)
{
    QJsonArray streams;
    for (const QJsonValue& stream : probe.document.value(QLatin1String("streams")).toArray()) {
        if (stream.toObject().value(QLatin1String("codec_type")).toString() == codec_type) {
            streams.append(stream);
            break;
        }
    }
    return QJsonObject{{QStringLiteral("streams"), streams}};
}

// ffprobe names the file in front of its complaint; the caller names it already.
QString complaint(const QStringList& lines, const QString& media_path)
{
    if (lines.isEmpty())
        return QString();
    // The last line is the one used. For media path `clip.mov`, `clip.mov: Invalid data found`
    // becomes `Invalid data found`; the 2 skips the colon and the space.
    QString line = lines.last().trimmed();
    if (line.startsWith(media_path + QLatin1String(": ")))
        line = line.mid(media_path.size() + 2);
    return line;
}

}  // namespace

// Lines are dropped by the two markers wherever they stand in the line. Blank lines between kept
// ones remain; empty text gives an empty list, which print_probe_stderr and complaint both take as
// nothing said.
QStringList without_platform_notices(const QString& stderr_text)
{
    QStringList kept;
    for (const QString& line : stderr_text.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("mpp_soc")) && !line.contains(QLatin1String("mpp_platform")))
            kept << line;
    }
    // A trailing line break leaves one empty piece; it says nothing.
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    return kept;
}

// Each failure comes back as a status with a cause fit to show, and `probe` is filled only when
// the answer parsed as a JSON object. `quiet` silences the printing alone; status, cause and
// details are set all the same.
ProbeResult probe_media(const QString& file_path, const StopToken* stop, std::chrono::milliseconds time_limit,
                        bool quiet)
{
    const QString media_path = media_path_argument(file_path);
    const QStringList command = QStringList{config::FFPROBE_PATH} + config::FFPROBE_GLOBAL_OPTIONS
                                + QStringList{QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
                                              QStringLiteral("-of"), QStringLiteral("json"), media_path};
    ToolOptions options;
    options.stop = stop;
    options.time_limit = time_limit;
    ToolOutcome outcome;
    try {
        outcome = run_tool(command, options);
    } catch (const ToolError& error) {
        // A program that is there but cannot be run: a failure like any other.
        ProbeResult result;
        result.status = ToolStatus::Failed;
        result.cause = QString::fromLocal8Bit(error.what()) + QLatin1Char('.');
        return result;
    }

    ProbeResult result;
    result.status = outcome.status;
    // Filtered before the switch, so the printed text and the cause drawn from it below both lack
    // the platform's lines.
    result.details = without_platform_notices(outcome.stderr_text);
    switch (outcome.status) {
    case ToolStatus::Completed: {
        if (!quiet)
            print_probe_stderr(result.details);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(outcome.stdout_text.toUtf8(), &error);
        // A run that ended well can still give a useless answer, so Completed is turned into
        // Failed here. Valid JSON that is, say, an array has no parse error to quote and is
        // reported as "not an object".
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            result.status = ToolStatus::Failed;
            result.cause = QStringLiteral("ffprobe gave an answer on '%1' that could not be read: %2.")
                               .arg(file_path, error.error != QJsonParseError::NoError ? error.errorString()
                                                                                        : QStringLiteral("not an object"));
            return result;
        }
        result.probe = MediaProbe{document.object()};
        return result;
    }
    case ToolStatus::NotFound:
        result.cause = QStringLiteral("ffprobe not found. Please ensure FFmpeg is installed and in your PATH.");
        return result;
    case ToolStatus::Stopped:
        result.cause = QStringLiteral("Stopped.");
        return result;
    case ToolStatus::TimedOut:
        // Dividing by 1000.0 keeps fractions: a limit of 1500 ms reads as 1.5 s.
        result.cause = QStringLiteral("ffprobe did not answer on '%1' within %2 s.")
                           .arg(file_path)
                           .arg(time_limit.count() / 1000.0);
        return result;
    // The one status that leaves the switch; the code after it deals with this case only.
    case ToolStatus::Failed:
        break;
    }
    if (!quiet) {
        print_err(QStringLiteral("Error running ffprobe: ") + outcome.description);
        print_probe_stderr(result.details);
    }
    const QString said = complaint(result.details, media_path);
    result.cause = said.isEmpty() ? QStringLiteral("ffprobe could not read '%1'.").arg(file_path)
                                  : QStringLiteral("ffprobe could not read '%1': %2.").arg(file_path, said);
    return result;
}

// Tests run from the surest evidence to the weakest: the attached_pic flag, the codec, the frame
// count, then the length against one frame's duration. A codec outside the list is never a still
// unless flagged.
bool is_still_picture(const QJsonObject& stream)
{
    if (stream.value(QLatin1String("disposition")).toObject().value(QLatin1String("attached_pic")).toInt() == 1)
        return true;
    // Cover art some muxers store as a plain stream: an image codec with a single frame.
    // Motion JPEG or PNG video has many; a container that does not count them (Matroska)
    // still tells the stream's length.
    static const QStringList image_codecs{QStringLiteral("mjpeg"), QStringLiteral("png"), QStringLiteral("bmp"),
                                          QStringLiteral("gif"),   QStringLiteral("webp"), QStringLiteral("tiff")};
    if (!image_codecs.contains(stream.value(QLatin1String("codec_name")).toString()))
        return false;
    // ffprobe gives the count as text. A missing one converts to 0 and falls through to the
    // length.
    const qint64 frames = stream.value(QLatin1String("nb_frames")).toString().toLongLong();
    if (frames > 0)
        return frames == 1;
    std::optional<double> length;
    bool ok = false;
    const double seconds = stream.value(QLatin1String("duration")).toString().toDouble(&ok);
    if (ok && seconds >= 0)
        length = seconds;
    const QJsonObject tags = stream.value(QLatin1String("tags")).toObject();
    // Read only when the stream has no usable duration field. A tag of `00:01:02.500` gives 0 + 60
    // + 2.5 = 62.5 seconds.
    for (auto it = tags.begin(); !length && it != tags.end(); ++it) {
        const QStringList parts = it.value().toString().split(QLatin1Char(':'));
        if (it.key().compare(QLatin1String("DURATION"), Qt::CaseInsensitive) == 0 && parts.size() == 3)
            length = parts[0].toDouble() * 3600 + parts[1].toDouble() * 60 + parts[2].toDouble();
    }
    if (!length)
        return true;  // neither counted nor timed: a picture, as far as can be told
    const QString rate = stream.value(QLatin1String("avg_frame_rate")).toString();
    const double num = rate.section(QLatin1Char('/'), 0, 0).toDouble();
    const double den = rate.contains(QLatin1Char('/')) ? rate.section(QLatin1Char('/'), 1, 1).toDouble() : 1.0;
    // An absent rate or `0/0` falls back to 0.04 s, a frame at 25 per second.
    const double frame = num > 0 && den > 0 ? den / num : 0.04;
    // Half a frame of slack absorbs rounding in the stated length. At 25/1 the limit is 0.06 s: a
    // length of 0.04 is a still, while two frames, 0.08, are video.
    return *length <= 1.5 * frame;
}

// The first match in ffprobe's order wins, so cover art stored ahead of the real picture is passed
// over.
std::optional<QJsonObject> chosen_video_stream(const MediaProbe& probe)
{
    for (const QJsonValue& value : probe.document.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QLatin1String("codec_type")).toString() == QLatin1String("video") && !is_still_picture(stream))
            return stream;
    }
    return std::nullopt;
}

QList<QJsonObject> audio_streams(const MediaProbe& probe)
{
    QList<QJsonObject> streams;
    for (const QJsonValue& value : probe.document.value(QLatin1String("streams")).toArray()) {
        if (value.toObject().value(QLatin1String("codec_type")).toString() == QLatin1String("audio"))
            streams << value.toObject();
    }
    return streams;
}

// Unlike get_audio_info, this cannot use first_stream_of, which would accept a still picture. The
// array is empty when the file has no moving picture.
QJsonObject get_video_info(const MediaProbe& probe)
{
    QJsonArray streams;
    if (const auto stream = chosen_video_stream(probe))
        streams.append(*stream);
    return QJsonObject{{QStringLiteral("streams"), streams}};
}

QJsonObject get_audio_info(const MediaProbe& probe) { return first_stream_of(probe, QStringLiteral("audio")); }

// This is the container's length, from "format", not the video stream's own.
std::optional<double> get_video_duration(const MediaProbe& probe)
{
    const QJsonValue value = probe.document.value(QLatin1String("format")).toObject().value(QLatin1String("duration"));
    // ffprobe gives the number as text; one it does not know is left out or "N/A".
    const QString text = value.isUndefined() ? QStringLiteral("N/A") : value.toVariant().toString().trimmed();
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (ok && std::isfinite(seconds))
        return seconds;
    print_err(QStringLiteral("Error getting video duration: could not read '%1' as a number of seconds").arg(text));
    return std::nullopt;
}

}  // namespace mezzanine
