// The upload target's own steps: H.264 and AAC in an .mp4 with its index first. Apart from the
// table (targets.cpp), whose words are also the command line's help.
#include "plan_steps.h"
#include "translations.h"

#include <algorithm>
#include <array>

namespace mezzanine {

int upload_crf(Quality quality)
{
    static constexpr std::array<int, 4> crf{23, 20, 18, 16};
    return crf.at(std::size_t(quality));
}

namespace {

// The bits a pixel may take at most: the cap that bounds the projection.
double upload_bits_per_pixel(Quality quality)
{
    static constexpr std::array<double, 4> bits{0.1, 0.15, 0.25, 0.35};
    return bits.at(std::size_t(quality));
}

constexpr int UPLOAD_AUDIO_BITRATE = 320'000;

// Tone mapping for upload: from the HDR curve (PQ or HLG, as the frames say) to linear
// light, into BT.709 primaries, Hable's curve, and back to BT.709's transfer and matrix.
const QStringList TONE_MAP{QStringLiteral("zscale=t=linear:npl=100"), QStringLiteral("format=gbrpf32le"),
                           QStringLiteral("zscale=p=bt709"), QStringLiteral("tonemap=tonemap=hable:desat=0"),
                           QStringLiteral("zscale=t=bt709:m=bt709:r=tv"), QStringLiteral("format=yuv420p")};

}  // namespace

// H.264 (High, 8-bit 4:2:0, dithered down from deeper sources) and the first audio track as
// AAC-LC at 48 kHz, stereo or the source's 5.1. Turns, even sizes, constant rates and
// deinterlacing are planned as for Resolve.
std::optional<QString> finish_upload(ConversionPlan& plan, const PlanOptions& options, const QString& source)
{
    if (plan.source.hdr && !options.can_tone_map)
        return Words::tr("'%1' is HDR, and this ffmpeg has no zscale filter (zimg) to tone-map it for upload; "
                         "convert it for Resolve instead.").arg(source);
    plan.crf = upload_crf(options.quality);
    const double rate = plan.timing.frame_rate.value_or(30.0);
    plan.max_bitrate = static_cast<qint64>(double(plan.width) * plan.height * rate * upload_bits_per_pixel(options.quality));
    plan.max_bitrate = std::max<qint64>(plan.max_bitrate, 500'000);
    plan.subtitles.clear();
    // Sites show PQ and HLG in 8 bits washed out or too dark: HDR is made SDR first.
    if (plan.source.hdr) {
        plan.filters << TONE_MAP;
        plan.colour.tone_mapped = true;
        plan.colour.primaries = plan.colour.transfer = plan.colour.matrix = QStringLiteral("bt709");
        plan.warnings << Words::tr("HDR source: tone-mapped to SDR (BT.709) for upload");
    }
    if (!plan.audio.isEmpty()) {
        AudioPlan track = plan.audio.first();
        if (plan.audio.size() > 1)
            plan.warnings << Words::tr("only the first of %1 audio tracks is carried").arg(plan.audio.size());
        track.codec = QStringLiteral("aac");
        track.channels = track.channels >= 6 ? 6 : 2;
        track.sample_rate = 48000;
        track.bytes_per_sample = 0;
        plan.audio = {track};
    }
    // The cap bounds the picture; the sound takes its own fixed rate.
    plan.audio_bits_per_second = plan.audio.isEmpty() ? 0 : UPLOAD_AUDIO_BITRATE;
    if (plan.timing.duration) {
        const double bytes = *plan.timing.duration * (double(plan.max_bitrate) + plan.audio_bits_per_second) / 8;
        plan.projected_bytes = static_cast<qint64>(bytes * 1.02) + 1'000'000;
    }
    return std::nullopt;
}

// x264's quality by rate factor, capped so that the projection is an upper bound.
QStringList upload_rate(const ConversionPlan& plan)
{
    return {QStringLiteral("-preset"), QStringLiteral("medium"), QStringLiteral("-crf"), QString::number(plan.crf),
            QStringLiteral("-maxrate"), QString::number(plan.max_bitrate), QStringLiteral("-bufsize"),
            QString::number(2 * plan.max_bitrate)};
}

QStringList upload_sound(const ConversionPlan& plan)
{
    return {QStringLiteral("-c:a"), plan.audio.first().codec, QStringLiteral("-b:a"), QString::number(UPLOAD_AUDIO_BITRATE),
            QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-ac"), QString::number(plan.audio.first().channels)};
}

}  // namespace mezzanine
