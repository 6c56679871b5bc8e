// What a plan tells before it runs: what a second of it takes on the disk, and the words the
// window's hint and rows use for it.
#include "plan.h"

#include "estimate.h"
#include "translations.h"

#include <algorithm>

namespace mezzanine {

// These const members read the plan and change nothing in it. The size, the wording and the work
// figure all depend on whether the clip is ready already, has its video copied or is encoded, and
// a proxy adds to each of them. summary() extends clip_summary(), which takes its format name from
// profile_name().
double ConversionPlan::bytes_per_second() const
{
    // A proxy's picture is in its profile at its size, its sound 16-bit PCM.
    double proxy_bytes = 0;
    if (proxy) {
        proxy_bytes = timing.frame_rate.value_or(25.0) * static_cast<double>(frame_bytes(proxy->profile, proxy->width, proxy->height));
        for (const AudioPlan& track : audio)
            proxy_bytes += double(track.sample_rate) * track.channels * 2;
    }
    // The clip itself adds nothing in these two cases, so the result is zero when there is no
    // proxy either.
    if (ready_already || proxy_only)
        return proxy_bytes;
    const double rate = timing.frame_rate.value_or(25.0);
    const qint64 per_frame = frame_bytes(profile, width, height);
    // A copied stream at its own rate; an inter-frame encode at most at its cap.
    double bytes = copies_video() ? video_bytes_per_second
                   : per_frame > 0 ? rate * static_cast<double>(per_frame)
                                   : double(max_bitrate) / 8;
    // A 48000 Hz stereo track at 3 bytes a sample adds 288,000 bytes a second.
    for (const AudioPlan& track : audio)
        bytes += double(track.sample_rate) * track.channels * track.bytes_per_sample;
    return bytes + audio_bits_per_second / 8 + proxy_bytes;
}

// An encode is named by its target profile, a copied stream by its source codec.
QString ConversionPlan::profile_name() const
{
    if (!copies_video())
        return names_of(profile).shown;
    if (source.codec == QLatin1String("prores"))
        return QStringLiteral("ProRes");
    if (source.codec == QLatin1String("cfhd"))
        return QStringLiteral("CineForm");
    if (source.codec == QLatin1String("h264"))
        return QStringLiteral("H.264");
    if (source.codec == QLatin1String("hevc"))
        return QStringLiteral("H.265");
    // Any other copied codec ends up here, so a newly copyable one needs its own branch above.
    return QStringLiteral("DNxHD");
}

QString ConversionPlan::summary() const
{
    if (proxy)
        return Words::tr("%1 · proxy %2×%3").arg(clip_summary()).arg(proxy->width).arg(proxy->height);
    return clip_summary();
}

QString ConversionPlan::clip_summary() const
{
    if (ready_already)
        return Words::tr("already compatible with DaVinci Resolve");
    if (!copies_video())
        return Words::tr("%1 for %2×%3").arg(profile_name()).arg(width).arg(height);
    // One converted track is enough for the whole sound to be described as converted.
    const bool sound_converted = std::any_of(audio.cbegin(), audio.cend(), [](const AudioPlan& track) {
        return track.codec != QLatin1String("copy");
    });
    if (audio.isEmpty())
        return Words::tr("%1 kept").arg(profile_name());
    return Words::tr("%1 kept · %2").arg(profile_name(), sound_converted ? Words::tr("sound to PCM")
                                                                                : Words::tr("sound kept"));
}

double ConversionPlan::projected_work() const
{
    double frames_made = timing.frames ? double(*timing.frames) : 0;
    if (!timing.frames && timing.duration && timing.frame_rate)
        frames_made = *timing.duration * *timing.frame_rate;
    // Written as a negation so that NaN also gives 0, as does a plan with neither a frame count
    // nor both duration and rate.
    if (!(frames_made > 0))
        return 0;
    // The larger of output and source counts on each axis: 3840×2160 scaled to 1920×1080 still
    // counts 8,294,400 pixels a frame.
    const double picture = double(std::max(width, source.width)) * std::max(height, source.height);
    double work = frames_made * std::max(1.0, picture);
    if (ready_already || copies_video())
        work /= 100;
    // Added after the division by 100, so a proxy counts in full even beside a copied clip.
    if (proxy)
        work += frames_made * std::max(1.0, double(proxy->width) * proxy->height);
    return work;
}

}  // namespace mezzanine
