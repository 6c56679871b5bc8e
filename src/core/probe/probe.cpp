#include "probe.h"
#include "file_names.h"
#include "utils.h"

#include "clip_files.h"
#include "probe_clock.h"
#include "sound_start.h"
#include "translations.h"

#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace mezzanine {

std::optional<MediaProbe> still_valid(const EarlierProbe& earlier, const QString& path)
{
    const QFileInfo info(openable_path(path));
    if (earlier.size < 0 || !info.isFile() || info.size() != earlier.size || info.lastModified() != earlier.modified)
        return std::nullopt;
    return earlier.probe;
}

EarlierProbe remembered(const MediaProbe& probe, const QString& path)
{
    const QFileInfo info(openable_path(path));
    return EarlierProbe{probe, info.isFile() ? info.size() : -1, info.lastModified()};
}

namespace {

void say_probe_stderr(const Report& report, const QStringList& lines)
{
    say_lines(report, Words::tr("ffprobe Stderr: "), lines);
}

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
    QString line = lines.last().trimmed();
    if (line.startsWith(media_path + QLatin1String(": ")))
        line = line.mid(media_path.size() + 2);
    return line;
}

// Whether the file's first box is one an MP4 or QuickTime file begins with.
bool begins_as_quicktime(const QString& path)
{
    QFile file(openable_path(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(8);
    static const QList<QByteArray> first_boxes{"ftyp", "mdat", "free", "wide", "skip", "moof", "pnot"};
    return head.size() == 8 && first_boxes.contains(head.mid(4, 4));
}

// "00:01:02.500000000", as Matroska stores a stream's length in its tags.
std::optional<double> clock_seconds(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok_h = false;
    bool ok_m = false;
    bool ok_s = false;
    const double seconds = parts[0].toDouble(&ok_h) * 3600 + parts[1].toDouble(&ok_m) * 60 + parts[2].toDouble(&ok_s);
    if (!ok_h || !ok_m || !ok_s || !(seconds >= 0))
        return std::nullopt;
    return seconds;
}

}  // namespace

std::optional<double> positive_number(const QJsonValue& value)
{
    bool ok = false;
    const double number = value.isDouble() ? value.toDouble() : value.toString().toDouble(&ok);
    if ((value.isDouble() || ok) && number > 0 && std::isfinite(number))
        return number;
    return std::nullopt;
}

std::optional<double> frame_rate_of(const QString& text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    bool ok_num = false;
    bool ok_den = true;
    const double num = text.left(slash < 0 ? text.size() : slash).toDouble(&ok_num);
    const double den = slash < 0 ? 1.0 : text.mid(slash + 1).toDouble(&ok_den);
    if (!ok_num || !ok_den || !(den > 0) || !(num > 0))
        return std::nullopt;
    return num / den;
}

// A stream's own length: ffprobe's figure, or the one its container keeps in a tag.
std::optional<double> stream_length(const QJsonObject& stream)
{
    if (const auto seconds = positive_number(stream.value(QLatin1String("duration"))))
        return seconds;
    const QJsonObject tags = stream.value(QLatin1String("tags")).toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        if (it.key().compare(QLatin1String("DURATION"), Qt::CaseInsensitive) == 0)
            return clock_seconds(it.value().toString());
    }
    return std::nullopt;
}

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

namespace {

// Whether the streams leave a question that only decoded frames answer: a video stream that
// does not say its field order, or one whose frame count and length disagree (cut by an
// edit list, or of a variable rate), whose frames' true durations tell which.
bool frames_needed(const QJsonObject& document)
{
    for (const QJsonValue& value : document.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QLatin1String("codec_type")).toString() != QLatin1String("video") || is_still_picture(stream))
            continue;
        const QString order = stream.value(QLatin1String("field_order")).toString();
        if (order.isEmpty() || order == QLatin1String("unknown"))
            return true;
        const qint64 frames = stream.value(QLatin1String("nb_frames")).toString().toLongLong();
        const auto length = stream_length(stream);
        const auto rate = frame_rate_of(stream.value(QLatin1String("avg_frame_rate")).toString());
        if (frames > 0 && length && rate && std::abs(double(frames) - *length * *rate) > std::max(2.0, 0.01 * double(frames)))
            return true;
        if (stream.value(QLatin1String("r_frame_rate")).toString() != stream.value(QLatin1String("avg_frame_rate")).toString())
            return true;
        // NTSC MPEG-2 may be film flagged for pulldown, which only its frames tell.
        if (stream.value(QLatin1String("codec_name")).toString() == QLatin1String("mpeg2video") && rate
            && std::abs(*rate - 30000.0 / 1001) < 0.01)
            return true;
    }
    return false;
}

// A 29.97 interlaced picture may be film with its fields repeated in the 3:2 pattern (a
// hard-telecined DVD): ffmpeg's idet counts the repeated fields of its first frames, kept in
// the answer as "repeated_fields". False when the run was stopped.
bool count_repeated_fields(QJsonObject& answer, const QString& media_path, const ToolOptions& options)
{
    const auto video = chosen_video_stream(MediaProbe{answer});
    if (!video)
        return true;
    static const QStringList interlaced{QStringLiteral("tt"), QStringLiteral("bb"), QStringLiteral("tb"), QStringLiteral("bt")};
    const auto rate = frame_rate_of(video->value(QLatin1String("r_frame_rate")).toString());
    if (!rate || std::abs(*rate - 30000.0 / 1001) >= 0.01 || !interlaced.contains(video->value(QLatin1String("field_order")).toString()))
        return true;
    const QStringList idet{config::FFMPEG_PATH, QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                           QStringLiteral("-nostdin"), QStringLiteral("-i"), media_path,
                           QStringLiteral("-map"), QStringLiteral("0:%1").arg(video->value(QLatin1String("index")).toInt()),
                           QStringLiteral("-frames:v"), QStringLiteral("60"), QStringLiteral("-vf"),
                           QStringLiteral("idet"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
    try {
        const ToolOutcome counted = run_tool(idet, options);
        if (counted.status == ToolStatus::Stopped)
            return false;
        // Each filter graph ffmpeg builds says its own counts as it is freed, and ffmpeg 7 builds
        // the graph again when the decoded frames differ from what the stream said (the first
        // then counted none): the counts of all of them are the frames'.
        static const QRegularExpression repeated(
            QStringLiteral("Repeated Fields: Neither:\\s*(\\d+) Top:\\s*(\\d+) Bottom:\\s*(\\d+)"));
        std::array<int, 3> fields{};
        bool said = false;
        for (auto match = repeated.globalMatch(counted.stderr_text); match.hasNext();) {
            const auto counts = match.next();
            for (int i = 0; i < 3; ++i)
                fields[i] += counts.captured(i + 1).toInt();
            said = true;
        }
        if (said)
            answer.insert(QStringLiteral("repeated_fields"),
                          QJsonObject{{QStringLiteral("neither"), fields[0]},
                                      {QStringLiteral("top"), fields[1]},
                                      {QStringLiteral("bottom"), fields[2]}});
    } catch (const ToolError&) {
    }
    return true;
}

// JPEGs one after another (a camera's or a capture tool's raw Motion JPEG) are read as a
// stream at 25 fps, and only their packets tell how many pictures there are: counted, they
// give the stream its frames and length ("raw_pictures"). False when the run was stopped.
bool count_raw_pictures(QJsonObject& answer, const QString& media_path, const ToolOptions& options)
{
    if (answer.value(QLatin1String("format")).toObject().value(QLatin1String("format_name")).toString() != QLatin1String("jpeg_pipe"))
        return true;
    const QStringList count_command = QStringList{config::FFPROBE_PATH} + config::FFPROBE_GLOBAL_OPTIONS
                                      + QStringList{QStringLiteral("-count_packets"), QStringLiteral("-select_streams"),
                                                    QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                                    QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"),
                                                    QStringLiteral("json"), media_path};
    try {
        const ToolOutcome counted = run_tool(count_command, options);
        if (counted.status == ToolStatus::Stopped)
            return false;
        const qint64 pictures = QJsonDocument::fromJson(counted.stdout_text.toUtf8()).object()
                                    .value(QLatin1String("streams")).toArray().at(0).toObject()
                                    .value(QLatin1String("nb_read_packets")).toString().toLongLong();
        QJsonArray streams = answer.value(QLatin1String("streams")).toArray();
        if (pictures > 1 && !streams.isEmpty()) {
            QJsonObject stream = streams.at(0).toObject();
            const double rate = frame_rate_of(stream.value(QLatin1String("avg_frame_rate")).toString()).value_or(25.0);
            const QString length = QString::number(double(pictures) / rate, 'f', 6);
            stream.insert(QStringLiteral("nb_frames"), QString::number(pictures));
            stream.insert(QStringLiteral("duration"), length);
            stream.insert(QStringLiteral("raw_pictures"), true);
            streams.replace(0, stream);
            answer.insert(QStringLiteral("streams"), streams);
            QJsonObject format = answer.value(QLatin1String("format")).toObject();
            format.insert(QStringLiteral("duration"), length);
            answer.insert(QStringLiteral("format"), format);
        }
    } catch (const ToolError&) {
    }
    return true;
}

// A reader that gives its clock as a stream's average rate (ffmpeg 7's DV reader: 60000/1 for
// 25 fps DV, its time base 1/60000) tells no average: the stream's own rate stands for it.
void average_rate_not_the_clock(QJsonObject& answer)
{
    QJsonArray streams = answer.value(QLatin1String("streams")).toArray();
    bool changed = false;
    for (qsizetype i = 0; i < streams.size(); ++i) {
        QJsonObject stream = streams.at(i).toObject();
        const QString base_text = stream.value(QLatin1String("r_frame_rate")).toString();
        const auto average = frame_rate_of(stream.value(QLatin1String("avg_frame_rate")).toString());
        const auto base = frame_rate_of(base_text);
        const auto ticks = frame_rate_of(stream.value(QLatin1String("time_base")).toString());
        if (stream.value(QLatin1String("codec_type")).toString() != QLatin1String("video") || !average || !base || !ticks
            || *average < 2 * *base || std::abs(*average * *ticks - 1.0) > 1e-9)
            continue;
        stream.insert(QStringLiteral("avg_frame_rate"), base_text);
        streams.replace(i, stream);
        changed = true;
    }
    if (changed)
        answer.insert(QStringLiteral("streams"), streams);
}

// The first decoded frames, kept in the answer as "frames". False when the run was stopped.
bool read_first_frames(QJsonObject& answer, const QStringList& frames_command, const ToolOptions& options)
{
    try {
        const ToolOutcome frames = run_tool(frames_command, options);
        if (frames.status == ToolStatus::Stopped)
            return false;
        // Frames that cannot be read leave the questions to the streams' own words.
        if (frames.status == ToolStatus::Completed)
            answer.insert(QStringLiteral("frames"),
                          QJsonDocument::fromJson(frames.stdout_text.toUtf8()).object().value(QLatin1String("frames")));
    } catch (const ToolError&) {
    }
    return true;
}

}  // namespace

ProbeResult probe_media(const QString& file_path, const StopToken* stop, std::chrono::milliseconds idle_limit,
                        const Report& report, ProbeFrames frames_wanted)
{
    const QString media_path = media_path_argument(file_path);
    const QStringList command = QStringList{config::FFPROBE_PATH} + config::FFPROBE_GLOBAL_OPTIONS
                                + QStringList{QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
                                              QStringLiteral("-show_programs"), QStringLiteral("-of"),
                                              QStringLiteral("json"), media_path};
    // The first decoded frames of the pictures, asked for only where the streams leave a
    // question (the sound's packets between them are not counted).
    const QStringList frames_command = QStringList{config::FFPROBE_PATH} + config::FFPROBE_GLOBAL_OPTIONS
                                       + QStringList{QStringLiteral("-select_streams"), QStringLiteral("v"),
                                                     QStringLiteral("-show_frames"), QStringLiteral("-read_intervals"),
                                                     QStringLiteral("%+#12"), QStringLiteral("-show_entries"),
                                                     QStringLiteral("frame=stream_index,pts_time,interlaced_frame,top_field_first,repeat_pict,width,height,duration_time,pkt_duration_time"),
                                                     QStringLiteral("-of"), QStringLiteral("json"), media_path};
    ToolOptions options;
    options.stop = stop;
    options.idle_limit = idle_limit;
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
    result.details = without_platform_notices(outcome.stderr_text);
    switch (outcome.status) {
    case ToolStatus::Completed: {
        say_probe_stderr(report, result.details);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(outcome.stdout_text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            result.status = ToolStatus::Failed;
            result.cause = Words::tr("ffprobe gave an answer on '%1' that could not be read: %2.")
                               .arg(file_path, error.error != QJsonParseError::NoError ? error.errorString()
                                                                                        : Words::tr("not an object"));
            return result;
        }
        QJsonObject answer = document.object();
        average_rate_not_the_clock(answer);
        const auto stopped = [&result] {
            result.status = ToolStatus::Stopped;
            result.cause = Words::tr("Stopped.");
            return result;
        };
        if (frames_wanted == ProbeFrames::WhereNeeded && frames_needed(answer)
            && !read_first_frames(answer, frames_command, options))
            return stopped();
        if (frames_wanted == ProbeFrames::WhereNeeded && !count_repeated_fields(answer, media_path, options))
            return stopped();
        if (frames_wanted == ProbeFrames::WhereNeeded && !read_sound_frames(answer, media_path, options))
            return stopped();
        if (!count_raw_pictures(answer, media_path, options))
            return stopped();
        if (frames_wanted == ProbeFrames::WhereNeeded && !read_clock(answer, media_path, options))
            return stopped();
        if (frames_wanted == ProbeFrames::WhereNeeded && !gather_clip_sound(answer, file_path, options))
            return stopped();
        result.probe = MediaProbe{answer};
        return result;
    }
    case ToolStatus::NotFound:
        result.cause = Words::tr("ffprobe not found. Please ensure FFmpeg is installed and in your PATH.");
        return result;
    case ToolStatus::Stopped:
        result.cause = Words::tr("Stopped.");
        return result;
    case ToolStatus::TimedOut:
        result.cause = outcome.abandoned ? Words::tr("'%1' stopped answering (a stalled disk or network mount?).")
                                               .arg(escape_control_characters(file_path))
                                         : Words::tr("ffprobe did no work on '%1' for %2 s: a stalled disk or network mount?")
                                               .arg(escape_control_characters(file_path))
                                               .arg(idle_limit.count() / 1000.0);
        return result;
    case ToolStatus::Failed:
        break;
    }
    say(report, Level::Detail, Words::tr("Error running ffprobe: ") + outcome.description);
    say_probe_stderr(report, result.details);
    const QString said = complaint(result.details, media_path);
    // An MP4 or QuickTime file whose index was never written: what happened, not what ffprobe
    // made of it. The file must begin as one does (ffprobe takes any file named .mp4 for one):
    // ffprobe has just read it, so its first box is read here without waiting.
    const bool no_index = std::any_of(result.details.cbegin(), result.details.cend(),
                                      [](const QString& line) { return line.contains(QLatin1String("moov atom not found")); })
                          && begins_as_quicktime(file_path);
    if (no_index)
        result.cause = Words::tr("'%1' cannot be read: its index (the moov atom) is missing, as in a recording cut short "
                                 "before it was closed.")
                           .arg(file_path);
    else
        result.cause = said.isEmpty() ? Words::tr("ffprobe could not read '%1'.").arg(file_path)
                                      : Words::tr("ffprobe could not read '%1': %2.").arg(file_path, said);
    return result;
}

bool is_image_codec(const QString& codec)
{
    static const QStringList image_codecs{QStringLiteral("mjpeg"), QStringLiteral("png"), QStringLiteral("bmp"),
                                          QStringLiteral("gif"),   QStringLiteral("webp"), QStringLiteral("tiff")};
    return image_codecs.contains(codec);
}

bool is_still_picture(const QJsonObject& stream)
{
    if (stream.value(QLatin1String("disposition")).toObject().value(QLatin1String("attached_pic")).toInt() == 1)
        return true;
    // Cover art some muxers store as a plain stream: an image codec with one or two frames.
    // Motion JPEG or PNG video has many; a container that does not count them (Matroska)
    // still tells the stream's length.
    if (!is_image_codec(stream.value(QLatin1String("codec_name")).toString()))
        return false;
    const qint64 frames = stream.value(QLatin1String("nb_frames")).toString().toLongLong();
    if (frames > 0)
        return frames <= 2;
    const auto length = stream_length(stream);
    if (!length)
        return true;  // neither counted nor timed: a picture, as far as can be told
    const auto rate = frame_rate_of(stream.value(QLatin1String("avg_frame_rate")).toString());
    return *length <= 2.5 / rate.value_or(25.0);
}

QString no_video_cause(const MediaProbe& probe, const QString& source)
{
    // A picture stream ffmpeg knows but cannot decode (an animated WebP) has no size.
    for (const QJsonValue& value : probe.document.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QLatin1String("codec_type")).toString() == QLatin1String("video")
            && stream.value(QLatin1String("width")).toInt() <= 0)
            return Words::tr("ffmpeg cannot decode the video of '%1' (%2).")
                .arg(source, stream.value(QLatin1String("codec_name")).toString());
    }
    return Words::tr("Source '%1' has no video stream.").arg(source);
}

std::optional<QJsonObject> chosen_video_stream(const MediaProbe& probe)
{
    QList<QJsonObject> videos;
    for (const QJsonValue& value : probe.document.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QLatin1String("codec_type")).toString() == QLatin1String("video") && !is_still_picture(stream))
            videos << stream;
    }
    if (videos.isEmpty())
        return std::nullopt;
    // An image stream beside a timed one is a picture stored as a track (a cover); of the
    // rest, the longest is the video.
    const auto timed = [](const QJsonObject& stream) { return stream_length(stream).has_value(); };
    const bool any_timed_movie = std::any_of(videos.cbegin(), videos.cend(), [&](const QJsonObject& stream) {
        return timed(stream) && !is_image_codec(stream.value(QLatin1String("codec_name")).toString());
    });
    std::optional<QJsonObject> best;
    for (const QJsonObject& stream : videos) {
        if (any_timed_movie && is_image_codec(stream.value(QLatin1String("codec_name")).toString())
            && stream_length(stream).value_or(0.0) < 1.0)
            continue;
        if (!best || stream_length(stream).value_or(0.0) > stream_length(*best).value_or(0.0) + 0.5)
            best = stream;
    }
    return best ? best : std::optional<QJsonObject>(videos.first());
}

namespace {

// A decoded frame's length: duration_time to ffprobe 7.1, pkt_duration_time to 5.1 (each
// passes over the name it does not know).
std::optional<double> frame_length(const QJsonObject& frame)
{
    return positive_number(
        frame.value(QLatin1String(frame.contains(QLatin1String("duration_time")) ? "duration_time" : "pkt_duration_time")));
}

// The lengths of the stream's decoded frames the probe read, in order; a frame whose length
// is not told (a stream with B-frames) is given the time to the next one's when `from_times`.
QList<std::optional<double>> frame_lengths(const MediaProbe& probe, int stream_index, bool from_times = false)
{
    QList<std::optional<double>> lengths;
    QList<std::optional<double>> times;
    for (const QJsonValue& value : probe.document.value(QLatin1String("frames")).toArray()) {
        const QJsonObject frame = value.toObject();
        if (frame.value(QLatin1String("stream_index")).toInt(-1) != stream_index)
            continue;
        lengths << frame_length(frame);
        bool timed = false;
        const double at = frame.value(QLatin1String("pts_time")).toString().toDouble(&timed);
        times << (timed ? std::optional<double>(at) : std::nullopt);
    }
    for (qsizetype i = 0; from_times && i + 1 < lengths.size(); ++i) {
        if (!lengths[i] && times[i] && times[i + 1] && *times[i + 1] > *times[i])
            lengths[i] = *times[i + 1] - *times[i];
    }
    return lengths;
}

bool one_frame_long(const std::optional<double>& length, double rate)
{
    return length && std::abs(*length * rate - 1.0) <= 0.01;
}

}  // namespace

bool frames_last_alike(const MediaProbe& probe, int stream_index, double rate)
{
    const auto lengths = frame_lengths(probe, stream_index);
    return !lengths.isEmpty()
           && std::all_of(lengths.cbegin(), lengths.cend(), [rate](const auto& length) { return one_frame_long(length, rate); });
}

std::optional<HeldFirstFrame> first_frame_held(const MediaProbe& probe, int stream_index)
{
    auto lengths = frame_lengths(probe, stream_index, true);
    // The last frame read may have no next one to tell its length.
    if (!lengths.isEmpty() && !lengths.last())
        lengths.removeLast();
    if (lengths.size() < 4 || !lengths[0] || !lengths[1] || !(*lengths[1] > 0))
        return std::nullopt;
    const double rate = 1.0 / *lengths[1];
    if (*lengths[0] * rate < 1.5
        || !std::all_of(lengths.cbegin() + 1, lengths.cend(), [rate](const auto& length) { return one_frame_long(length, rate); }))
        return std::nullopt;
    return HeldFirstFrame{rate, *lengths[0] - 1.0 / rate};
}

bool pulldown_flagged(const MediaProbe& probe, int stream_index)
{
    int seen = 0;
    int repeating = 0;
    for (const QJsonValue& value : probe.document.value(QLatin1String("frames")).toArray()) {
        const QJsonObject frame = value.toObject();
        if (frame.value(QLatin1String("stream_index")).toInt(-1) != stream_index)
            continue;
        if (frame.value(QLatin1String("interlaced_frame")).toInt() == 1)
            return false;
        ++seen;
        repeating += frame.value(QLatin1String("repeat_pict")).toInt() > 0 ? 1 : 0;
    }
    // Two of every four film frames are shown with a third field.
    return seen >= 8 && repeating >= seen * 2 / 5;
}

std::optional<FieldOrder> field_order_from_frames(const MediaProbe& probe, int stream_index)
{
    for (const QJsonValue& value : probe.document.value(QLatin1String("frames")).toArray()) {
        const QJsonObject frame = value.toObject();
        if (frame.value(QLatin1String("stream_index")).toInt(-1) != stream_index || !frame.contains(QLatin1String("interlaced_frame")))
            continue;
        if (frame.value(QLatin1String("interlaced_frame")).toInt() != 1)
            return FieldOrder::Progressive;
        return frame.value(QLatin1String("top_field_first")).toInt() == 1 ? FieldOrder::TopFirst : FieldOrder::BottomFirst;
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

QJsonObject get_video_info(const MediaProbe& probe)
{
    QJsonArray streams;
    if (const auto stream = chosen_video_stream(probe))
        streams.append(*stream);
    return QJsonObject{{QStringLiteral("streams"), streams}};
}

QJsonObject get_audio_info(const MediaProbe& probe) { return first_stream_of(probe, QStringLiteral("audio")); }

std::optional<double> get_video_duration(const MediaProbe& probe, const Report& report)
{
    const QJsonValue value = probe.document.value(QLatin1String("format")).toObject().value(QLatin1String("duration"));
    // ffprobe gives the number as text; one it does not know is left out or "N/A".
    const QString text = value.isUndefined() ? QStringLiteral("N/A") : value.toVariant().toString().trimmed();
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (ok && std::isfinite(seconds))
        return seconds;
    say(report, Level::Detail, Words::tr("Error getting video duration: could not read '%1' as a number of seconds").arg(text));
    return std::nullopt;
}

}  // namespace mezzanine
