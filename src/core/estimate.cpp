#include "estimate.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace mezzanine {
namespace {

// Bytes per 16x16 block of one frame, by profile (measured from ffmpeg's encoder; HQX
// spends what HQ does, in 10 bits).
double bytes_per_block(const QString& profile)
{
    if (profile == QLatin1String("dnxhr_lb"))
        return 23.13;
    if (profile == QLatin1String("dnxhr_sq"))
        return 74.33;
    if (profile == QLatin1String("dnxhr_444"))
        return 224.9;
    return 112.39;  // dnxhr_hq, dnxhr_hqx
}

std::optional<double> rate_of(const QString& text)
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

}  // namespace

MediaSummary summarize(const MediaProbe& probe)
{
    MediaSummary summary;
    const QJsonObject video = get_video_info(probe).value(QLatin1String("streams")).toArray().first().toObject();
    summary.width = video.value(QLatin1String("width")).toInt();
    summary.height = video.value(QLatin1String("height")).toInt();
    summary.frame_rate = rate_of(video.value(QLatin1String("avg_frame_rate")).toString());
    if (!summary.frame_rate)
        summary.frame_rate = rate_of(video.value(QLatin1String("r_frame_rate")).toString());
    const QString duration = probe.document.value(QLatin1String("format")).toObject().value(QLatin1String("duration")).toString();
    bool ok = false;
    const double seconds = duration.toDouble(&ok);
    if (ok && seconds > 0 && std::isfinite(seconds))
        summary.duration = seconds;
    const qint64 frames = video.value(QLatin1String("nb_frames")).toString().toLongLong();
    if (frames > 0)
        summary.frames = frames;
    bool first_audio = true;
    for (const QJsonValue& value : probe.document.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QLatin1String("codec_type")).toString() != QLatin1String("audio"))
            continue;
        summary.audio_channels += std::max(1, stream.value(QLatin1String("channels")).toInt());
        if (first_audio) {
            const int rate = stream.value(QLatin1String("sample_rate")).toString().toInt();
            if (rate > 0)
                summary.audio_sample_rate = rate;
            first_audio = false;
        }
    }
    return summary;
}

qint64 dnxhr_frame_bytes(const QString& profile, int width, int height)
{
    const qint64 blocks = qint64((width + 15) / 16) * ((height + 15) / 16);
    const auto bytes = static_cast<qint64>(static_cast<double>(blocks) * bytes_per_block(profile));
    return std::max<qint64>(8192, (bytes + 2048) / 4096 * 4096);
}

std::optional<qint64> projected_output_bytes(const QString& profile, const MediaSummary& source)
{
    if (!source.duration || source.width <= 0 || source.height <= 0 || (!source.frames && !source.frame_rate))
        return std::nullopt;
    const double frames = source.frames ? double(*source.frames) : std::ceil(*source.duration * *source.frame_rate);
    const double video = frames * static_cast<double>(dnxhr_frame_bytes(profile, source.width, source.height));
    const double audio = *source.duration * source.audio_sample_rate * 2.0 * source.audio_channels;
    return static_cast<qint64>(video + audio);
}

QString format_bytes(qint64 bytes)
{
    const double value = static_cast<double>(bytes);
    if (value >= 1e9)
        return QStringLiteral("%1 GB").arg(value / 1e9, 0, 'f', 1);
    if (value >= 1e6)
        return QStringLiteral("%1 MB").arg(qRound(value / 1e6));
    return QStringLiteral("%1 KB").arg(std::max(1LL, qRound64(value / 1e3)));
}

}  // namespace mezzanine
