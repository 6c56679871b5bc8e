#include "sound_start.h"

#include "config.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace mezzanine {
namespace {

// The first packets of each track are enough: a decoder's delay is one or two of them, and a
// long first packet is the first.
constexpr int PACKETS_PER_TRACK = 6;

std::optional<double> seconds_of(const QJsonValue& value)
{
    bool ok = false;
    const double seconds = value.toString().toDouble(&ok);
    return ok ? std::optional<double>(seconds) : std::nullopt;
}

}  // namespace

bool read_sound_frames(QJsonObject& answer, const QString& media_path, const ToolOptions& options)
{
    const MediaProbe probe{answer};
    const qsizetype tracks = audio_streams(probe).size();
    if (tracks == 0 || !chosen_video_stream(probe))
        return true;
    // The count of packets is of all the tracks together.
    const qsizetype packets = std::min<qsizetype>(PACKETS_PER_TRACK * tracks, 64);
    const QStringList command = QStringList{config::FFPROBE_PATH} + config::FFPROBE_GLOBAL_OPTIONS
                                + QStringList{QStringLiteral("-select_streams"), QStringLiteral("a"),
                                              QStringLiteral("-show_frames"), QStringLiteral("-read_intervals"),
                                              QStringLiteral("%+#%1").arg(packets), QStringLiteral("-show_entries"),
                                              QStringLiteral("frame=stream_index,pts_time,nb_samples"),
                                              QStringLiteral("-of"), QStringLiteral("json"), media_path};
    try {
        const ToolOutcome frames = run_tool(command, options);
        if (frames.status == ToolStatus::Stopped)
            return false;
        if (frames.status == ToolStatus::Completed)
            answer.insert(QStringLiteral("sound_frames"),
                          QJsonDocument::fromJson(frames.stdout_text.toUtf8()).object().value(QLatin1String("frames")));
    } catch (const ToolError&) {
    }
    return true;
}

std::optional<double> sound_start(const MediaProbe& probe, const QJsonObject& stream)
{
    const int index = stream.value(QLatin1String("index")).toInt(-1);
    const double rate = stream.value(QLatin1String("sample_rate")).toString().toDouble();
    std::optional<double> start;
    if (rate > 0) {
        // Frames without a time (those a decoder gives out at the end of what was read) still
        // count their samples.
        qint64 samples_before = 0;
        for (const QJsonValue& value : probe.document.value(QLatin1String("sound_frames")).toArray()) {
            const QJsonObject frame = value.toObject();
            if (frame.value(QLatin1String("stream_index")).toInt(-1) != index)
                continue;
            if (const auto at = seconds_of(frame.value(QLatin1String("pts_time"))))
                start = *at - double(samples_before) / rate;
            samples_before += frame.value(QLatin1String("nb_samples")).toInt();
        }
    }
    return start ? start : seconds_of(stream.value(QLatin1String("start_time")));
}

}  // namespace mezzanine
