#include "plan.h"

#include "plan_steps.h"
#include "plan_timing.h"
#include "probe_clock.h"
#include "programs.h"
#include "proxy.h"

#include "config.h"
#include "estimate.h"
#include "translations.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace mezzanine {
namespace {









// A stream Resolve decodes as it is: copied, with its own size, pixel format and rate; only
// the sound is converted. A .mov with nothing to convert is ready already.
PlanResult plan_copy(const MediaProbe& probe, const QJsonObject& video, ConversionPlan plan, const PlanOptions& options,
                     const QString& source)
{
    plan.video_codec = QStringLiteral("copy");
    plan.width = plan.source.width;
    plan.height = plan.source.height;
    plan.source.rotation = display_rotation(video);
    plan.source.bit_depth = picture_bit_depth(video);
    plan.pix_fmt = video.value(QLatin1String("pix_fmt")).toString();
    plan.timing.frame_rate = frame_rate_of(video.value(QLatin1String("avg_frame_rate")).toString());
    if (!plan.timing.frame_rate)
        plan.timing.frame_rate = frame_rate_of(video.value(QLatin1String("r_frame_rate")).toString());
    plan.timing.frames = frame_count(video);
    // A copied picture keeps the field order it has.
    static const QStringList orders{QStringLiteral("progressive"), QStringLiteral("tt"), QStringLiteral("bb"),
                                    QStringLiteral("tb"), QStringLiteral("bt")};
    if (const QString order = video.value(QLatin1String("field_order")).toString(); orders.contains(order)) {
        plan.stored_field_order = order;
        if (order != QLatin1String("progressive"))
            plan.source.field_order = order;
    }
    const QJsonObject format = probe.document.value(QLatin1String("format")).toObject();
    plan.timing.duration = positive_number(format.value(QLatin1String("duration")));
    plan_tracks(probe, video, plan, options.audio_codec);
    if (auto cause = keep_tracks(options.tracks, source, plan))
        return {std::nullopt, *cause};
    // The copied stream's own bit rate; else the file's, less what the sound takes.
    if (const auto bits = positive_number(video.value(QLatin1String("bit_rate"))))
        plan.video_bytes_per_second = *bits / 8;
    else if (const auto file_bits = positive_number(format.value(QLatin1String("bit_rate"))))
        plan.video_bytes_per_second = std::max(0.0, *file_bits / 8 - sound_bytes(plan, 1.0));
    if (plan.timing.duration)
        plan.projected_bytes = static_cast<qint64>(plan.video_bytes_per_second * *plan.timing.duration * 1.01
                                                   + sound_bytes(plan, *plan.timing.duration));
    const bool sound_ready = std::all_of(plan.audio.cbegin(), plan.audio.cend(), [](const AudioPlan& track) {
        return track.codec == QLatin1String("copy");
    });
    const QString brand = format.value(QLatin1String("tags")).toObject().value(QLatin1String("major_brand")).toString().trimmed();
    const bool quicktime = format.value(QLatin1String("format_name")).toString().startsWith(QLatin1String("mov"))
                           && (brand == QLatin1String("qt") || source.endsWith(QLatin1String(".mov"), Qt::CaseInsensitive));
    plan.ready_already = sound_ready && quicktime && !options.always_convert && !options.tracks.chosen();
    if (!plan.ready_already)
        plan.notes << Words::tr("video copied");
    ExpectedOutput& expected = plan.expected;
    expected.video_codec = plan.source.codec;
    expected.profile.clear();
    expected.pix_fmt = plan.pix_fmt;
    expected.width = plan.width;
    expected.height = plan.height;
    expected.frame_rate = plan.timing.frame_rate;
    expected.duration = plan.timing.duration;
    expected.video_duration = stream_length(video);
    expect_tracks(plan);
    PlanResult result;
    result.plan = std::move(plan);
    return result;
}



}  // namespace





QStringList edition_names() { return {QStringLiteral("free"), QStringLiteral("studio")}; }

std::optional<Edition> edition_named(const QString& name)
{
    const qsizetype index = edition_names().indexOf(name);
    return index < 0 ? std::nullopt : std::optional<Edition>(Edition(index));
}

PlanResult make_plan(const MediaProbe& probe, const QString& quality_level, const QString& source,
                     const QString& audio_codec)
{
    const auto quality = quality_named(quality_level);
    if (!quality)
        return {std::nullopt, Words::tr("Unknown quality level '%1'. Choose one of: %2.")
                                  .arg(quality_level, config::quality_levels().join(QLatin1String(", ")))};
    PlanOptions options;
    options.quality = *quality;
    options.audio_codec = audio_codec;
    return make_plan(probe, options, source);
}

namespace {


// What the check of the written file expects.
void expect_output(ConversionPlan& plan, std::optional<double> video_length, bool longer_allowed)
{
    ExpectedOutput& expected = plan.expected;
    expected.video_codec = plan.row().written_codec;
    expected.profile = names_of(plan.profile).probed;
    expected.pix_fmt = names_of(plan.profile).probed_pix_fmt;
    expected.width = plan.width;
    expected.height = plan.height;
    expect_tracks(plan);
    expected.frame_rate = plan.timing.frame_rate;
    expected.duration = plan.timing.duration;
    expected.video_duration = video_length;
    expected.longer_allowed = longer_allowed;
}

// Resolve Studio on Linux decodes H.264 and H.265 on an NVIDIA GPU only, and 4:2:2 only on
// the newest cards: just 4:2:0 in 8 or 10 bits is left as it is, and only a whole source.
bool studio_decodes(const QJsonObject& video, const ConversionPlan& plan, const PlanOptions& options)
{
    static const QStringList studio_pixels{QStringLiteral("yuv420p"), QStringLiteral("yuvj420p"), QStringLiteral("nv12"),
                                           QStringLiteral("yuv420p10le"), QStringLiteral("p010le")};
    return options.row().edition_applies && options.edition == Edition::Studio
           && (plan.source.codec == QLatin1String("h264") || plan.source.codec == QLatin1String("hevc"))
           && studio_pixels.contains(video.value(QLatin1String("pix_fmt")).toString())
           && picture_bit_depth(video) <= 10 && options.range.is_whole();
}

// The plan for the whole source.
PlanResult whole_plan(const MediaProbe& probe, const PlanOptions& options, const QString& source)
{
    const QString& audio_codec = options.audio_codec;
    const TargetRow& row = options.row();
    PlanResult result;
    const auto fail = [&result](QString cause) {
        result.cause = std::move(cause);
        return result;
    };
    const QString format = probe.document.value(QLatin1String("format")).toObject().value(QLatin1String("format_name")).toString();
    if (format == QLatin1String("concat") || format.contains(QLatin1String("hls")) || format == QLatin1String("dash"))
        return fail(Words::tr("Source '%1' is a list of other files, not a video.").arg(source));
    const auto video = chosen_video_stream(probe);
    if (!video)
        return fail(no_video_cause(probe, source));
    for (const char* member : {"width", "height"}) {
        if (!video->value(QLatin1String(member)).isDouble())
            return fail(Words::tr("Could not parse the video stream info: '%1' is missing.").arg(QLatin1String(member)));
    }
    ConversionPlan plan;
    plan.video_index = video->value(QLatin1String("index")).toInt();
    plan.source.width = video->value(QLatin1String("width")).toInt();
    plan.source.height = video->value(QLatin1String("height")).toInt();
    plan.source.codec = video->value(QLatin1String("codec_name")).toString();
    plan.source.profile = video->value(QLatin1String("profile")).toString();
    // What Resolve decodes as it is is copied, not encoded again: the edit codecs, and with
    // Studio, H.264 and H.265 (but for a range: a long-GOP stream is cut exactly only by
    // encoding it).
    const bool studio_reads = studio_decodes(*video, plan, options);
    plan.target = row.target;
    plan.codec = row.codec;
    plan.proxy_codec = options.proxies_codec();
    plan.video_codec = row.encoder;
    plan.threads = options.threads;
    // With --always-convert, an edit codec other than the chosen one is written in the
    // chosen one (ProRes made DNxHR); the chosen one itself is still copied.
    const bool kept_codec = row.copied_codecs.contains(plan.source.codec)
                            && (!options.always_convert || plan.source.codec == row.written_codec);
    // A LUT on the clip is a new picture: encoded, whatever the source.
    if ((kept_codec || studio_reads) && options.looks.lut.isEmpty()) {
        if (!row.copied_codecs.contains(plan.source.codec))
            plan.warnings << Words::tr("%1 kept for Resolve Studio, which decodes it on an NVIDIA GPU only")
                                 .arg(plan.source.codec == QLatin1String("h264") ? QStringLiteral("H.264") : QStringLiteral("H.265"));
        return plan_copy(probe, *video, std::move(plan), options, source);
    }
    if (auto cause = plan_frame(*video, row, source, plan))
        return fail(std::move(*cause));
    plan_profile(*video, options, plan);

    plan_imx(*video, plan);

    plan_timing(probe, *video, plan);
    plan.source.seekable = !video->value(QLatin1String("raw_pictures")).toBool();
    if (!plan.source.seekable)
        plan.warnings << Words::tr("raw Motion JPEG states no frame rate: read at %1 fps").arg(rate_name(plan.timing.frame_rate.value_or(25.0)));

    plan_even_size(plan);

    plan_tracks(probe, *video, plan, audio_codec);
    if (auto cause = keep_tracks(options.tracks, source, plan))
        return fail(std::move(*cause));
    describe_colour(*video, plan);
    // Recordings joined as MPEG streams may change their picture size on the way: every part
    // is fitted into the first one's frame, keeping its shape (a filter that passes frames of
    // the right size untouched).
    const bool mpeg_stream = format == QLatin1String("mpegts") || format == QLatin1String("mpeg");
    if (mpeg_stream)
        plan.filters << QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease").arg(plan.width).arg(plan.height)
                     << QStringLiteral("pad=%1:%2:(ow-iw)/2:(oh-ih)/2").arg(plan.width).arg(plan.height);
    std::optional<double> video_length = stream_length(*video);
    place_picture(probe, *video, mpeg_stream, video_length, plan);

    // Size: DNxHR spends a fixed number of bytes on every frame, ProRes at most about as
    // many, PCM a fixed number on every second.
    if (plan.timing.frames && plan.timing.duration) {
        double bytes = double(*plan.timing.frames) * static_cast<double>(frame_bytes(plan.profile, plan.width, plan.height));
        bytes += sound_bytes(plan, *plan.timing.duration);
        plan.projected_bytes = static_cast<qint64>(bytes);
    }

    if (row.finish_plan) {
        if (auto cause = row.finish_plan(plan, options, source))
            return fail(std::move(*cause));
    }
    if (row.edit_file)
        plan.stored_field_order = QStringLiteral("progressive");

    expect_output(plan, video_length, mpeg_stream);
    result.plan = std::move(plan);
    return result;
}

}  // namespace

PlanResult make_plan(const MediaProbe& whole_source, const PlanOptions& options, const QString& source)
{
    // Of several programmes, one is the source from here on.
    const ProgramChoice program = one_program(whole_source, options.program, source);
    if (program.cause)
        return {std::nullopt, *program.cause};
    const MediaProbe& probe = program.probe;
    PlanResult result = whole_plan(probe, options, source);
    if (result.plan && !program.left.isEmpty())
        result.plan->warnings << program.left;
    if (result.plan) {
        if (const QString jumps = clock_jumps_said(probe, result.plan->video_index); !jumps.isEmpty())
            result.plan->warnings << jumps;
        result.plan->timing.join_jumps = jumps_within_bound(probe, result.plan->video_index);
        if (const QString wrap = clock_wrap_said(probe); !wrap.isEmpty())
            result.plan->warnings << wrap;
        result.plan->looks = options.looks;
        result.plan->looks.name = QFileInfo(source).completeBaseName();
    }
    // ffmpeg makes the .mov's timecode track from the timecode, but not its reel.
    if (result.plan && result.plan->row().edit_file)
        result.plan->tags.reel_name = source_reel_name(probe);
    if (result.plan) {
        const QJsonObject video = *chosen_video_stream(probe);
        result.plan->tags.stream_timecode = source_timecode(probe, video);
        const QJsonObject tags = video.value(QLatin1String("tags")).toObject();
        for (const char* key : {"language", "title", "handler_name"}) {
            const QString value = tags.value(QLatin1String(key)).toString();
            if (!value.isEmpty() && value != QLatin1String("und"))
                result.plan->tags.stream_tags << QLatin1String(key) + QLatin1Char('=') + value;
        }
    }
    if (result.plan) {
        if (auto cause = plan_range(probe, *chosen_video_stream(probe), options, source, *result.plan)) {
            result.plan.reset();
            result.cause = std::move(*cause);
        }
    }
    // The proxy follows the clip as planned, cut and all.
    if (result.plan && result.plan->row().makes_proxies() && options.proxy != ProxySize::None)
        plan_proxy(probe, *chosen_video_stream(probe), options.proxy, *result.plan);
    return result;
}

}  // namespace mezzanine
