// One ffprobe run per file: its streams and its container, read once. The video, audio
// and duration questions are views of that one answer.
#pragma once

#include "config.h"
#include "report.h"
#include "tool_runner.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace mezzanine {

class StopToken;

// What ffprobe said of a file: {"streams": [...], "format": {...}}.
struct MediaProbe {
    QJsonObject document;
};

// A probe made earlier, with the file's size and time of change when it was made.
struct EarlierProbe {
    MediaProbe probe;
    qint64 size = -1;
    QDateTime modified;
};
// Its probe, while `path` still has that size and time of change.
std::optional<MediaProbe> still_valid(const EarlierProbe& earlier, const QString& path);
// The file's size and time of change now, with `probe`.
EarlierProbe remembered(const MediaProbe& probe, const QString& path);

struct ProbeResult {
    ToolStatus status = ToolStatus::Completed;  // Completed when `probe` holds the answer
    std::optional<MediaProbe> probe;
    QString cause;        // one sentence, when there is no answer
    QStringList details;  // ffprobe's own error lines
};

// Whether a probe may look at the first decoded frames (a second ffprobe run) where the
// streams leave a question: a source's plan needs them; a check of a written file does not.
enum class ProbeFrames { WhereNeeded, Never };

// Runs ffprobe once on `file_path`. It can be stopped like any tool, and it is stopped
// when it does no work for `idle_limit` (a mount that stopped answering, for one). ffprobe's own
// complaints go to `report`; the cause is the caller's to tell.
ProbeResult probe_media(const QString& file_path, const StopToken* stop = nullptr,
                        std::chrono::milliseconds idle_limit = std::chrono::milliseconds(config::IDLE_LIMIT_MS),
                        const Report& report = {}, ProbeFrames frames = ProbeFrames::WhereNeeded);
// A written file read back for its check: its streams and container only.
inline ProbeResult probe_written(const QString& file_path, const StopToken* stop = nullptr,
                                 std::chrono::milliseconds idle_limit = std::chrono::milliseconds(config::IDLE_LIMIT_MS))
{
    return probe_media(file_path, stop, idle_limit, {}, ProbeFrames::Never);
}

// PNG, Motion JPEG, BMP, GIF, WebP, TIFF: codecs of pictures, which may be a still or video.
bool is_image_codec(const QString& codec);

// How a stream's first decoded frame is coded, from the frames a probe read.
enum class FieldOrder { Progressive, TopFirst, BottomFirst };
std::optional<FieldOrder> field_order_from_frames(const MediaProbe& probe, int stream_index);
// Whether the stream's decoded frames the probe read each last one frame at `rate` (a
// constant-rate stream, whatever its sample table counts after a cut).
bool frames_last_alike(const MediaProbe& probe, int stream_index, double rate);
// A constant stream whose first frame alone lasts long (a phone's or a screen recorder's,
// whose first frame waited for the recording to start): the rate every other frame the probe
// read lasts one frame of, and how much longer than one the first lasts.
struct HeldFirstFrame {
    double rate = 0;
    double held = 0;  // seconds
};
std::optional<HeldFirstFrame> first_frame_held(const MediaProbe& probe, int stream_index);
// Film flagged for 3:2 pulldown (soft telecine, as DVDs of films hold it): among the first
// decoded frames, progressive ones of which every other says to repeat a field.
bool pulldown_flagged(const MediaProbe& probe, int stream_index);

// The video stream that is converted: the longest that is not a still picture (cover art,
// marked as an attached picture, or an image codec with one or two frames, or under a second
// beside a timed video stream).
std::optional<QJsonObject> chosen_video_stream(const MediaProbe& probe);
// Why a source without a chosen video stream is refused: no video, or a picture ffmpeg
// cannot decode, named by its codec.
QString no_video_cause(const MediaProbe& probe, const QString& source);
bool is_still_picture(const QJsonObject& stream);
// Every audio stream, in order.
QList<QJsonObject> audio_streams(const MediaProbe& probe);

// A number ffprobe writes (as a number, or as text: "12.5"), when it is positive and finite.
std::optional<double> positive_number(const QJsonValue& value);
// A rate as ffprobe writes it ("30000/1001", "25"), or nothing for "0/0" and the like.
std::optional<double> frame_rate_of(const QString& text);
// A stream's own length in seconds: ffprobe's figure, or the one its container keeps in a
// tag (Matroska's "DURATION"); nothing when neither is told.
std::optional<double> stream_length(const QJsonObject& stream);

// A stream document ("streams": [the chosen video stream, or the first audio stream]);
// "streams" is empty when the file has no such stream.
QJsonObject get_video_info(const MediaProbe& probe);
QJsonObject get_audio_info(const MediaProbe& probe);
// The container duration in seconds, or nothing (explained to `report`).
std::optional<double> get_video_duration(const MediaProbe& probe, const Report& report = {});

// Lines of ffprobe's standard error without the platform notices ("mpp_soc",
// "mpp_platform") that some builds print and that say nothing of the file.
QStringList without_platform_notices(const QString& stderr_text);

}  // namespace mezzanine
