#include "plan.h"

#include "plan_timing.h"
#include "proxy.h"

#include "config.h"
#include "estimate.h"
#include "translations.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace mezzanine {
namespace {

int bits_of_sound(const QJsonObject& stream)
{
    return std::max(stream.value(QLatin1String("bits_per_sample")).toInt(),
                    stream.value(QLatin1String("bits_per_raw_sample")).toString().toInt());
}

// Sound that is kept sample for sample: its depth is worth keeping.
bool lossless_sound(const QString& codec)
{
    return codec.startsWith(QLatin1String("pcm_")) || codec == QLatin1String("flac") || codec == QLatin1String("alac");
}

// PCM that a .mov holds and Resolve reads: copied as it is.
bool copied_pcm(const QString& codec)
{
    static const QStringList kept{QStringLiteral("pcm_s16le"), QStringLiteral("pcm_s16be"), QStringLiteral("pcm_s24le"),
                                  QStringLiteral("pcm_s24be"), QStringLiteral("pcm_s32le"), QStringLiteral("pcm_s32be"),
                                  QStringLiteral("pcm_f32le"), QStringLiteral("pcm_f32be")};
    return kept.contains(codec);
}

bool text_subtitle(const QString& codec)
{
    static const QStringList text_codecs{QStringLiteral("subrip"), QStringLiteral("srt"),    QStringLiteral("ass"),
                                         QStringLiteral("ssa"),    QStringLiteral("mov_text"), QStringLiteral("webvtt"),
                                         QStringLiteral("text")};
    return text_codecs.contains(codec);
}

QString creation_time_of(const MediaProbe& probe, const QJsonObject& video)
{
    const QString global =
        probe.document.value(QLatin1String("format")).toObject().value(QLatin1String("tags")).toObject()
            .value(QLatin1String("creation_time")).toString();
    if (!global.isEmpty())
        return global;
    return video.value(QLatin1String("tags")).toObject().value(QLatin1String("creation_time")).toString();
}

// Sound, subtitles and dates: the same whether the picture is encoded or copied.
// Sound: every track, in order; PCM is copied, deep lossless sound keeps 24 bits.
void plan_tracks(const MediaProbe& probe, const QJsonObject& video, ConversionPlan& plan, const QString& audio_codec)
{
    int subtitle_number = 0;
    QStringList labels;
    for (const QJsonValue& value : probe.document.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QLatin1String("codec_type")).toString();
        const QString codec = stream.value(QLatin1String("codec_name")).toString();
        const int index = stream.value(QLatin1String("index")).toInt();
        if (type == QLatin1String("audio")) {
            AudioPlan track;
            track.index = index;
            track.source_codec = codec;
            if (copied_pcm(codec)) {
                track.codec = QStringLiteral("copy");
                track.bytes_per_sample = std::max(1, bits_of_sound(stream) / 8);
            } else if (lossless_sound(codec) && bits_of_sound(stream) > 16) {
                track.codec = QStringLiteral("pcm_s24le");
                track.bytes_per_sample = 3;
            } else {
                track.codec = audio_codec;
            }
            track.channels = std::max(1, stream.value(QLatin1String("channels")).toInt());
            const int rate = stream.value(QLatin1String("sample_rate")).toString().toInt();
            if (rate > 0)
                track.sample_rate = rate;
            track.duration = stream_length(stream);
            const QString language = stream.value(QLatin1String("tags")).toObject().value(QLatin1String("language")).toString();
            if (quicktime_language(language) != language)
                track.language = quicktime_language(language);
            plan.audio << track;
        } else if (type == QLatin1String("data")
                   && stream.value(QLatin1String("codec_tag_string")).toString() == QLatin1String("gpmd")) {
            plan.warnings << Words::tr("the camera's telemetry track (gpmd) is not carried");
        } else if (type == QLatin1String("subtitle")) {
            ++subtitle_number;
            if (codec == QLatin1String("eia_608") || codec == QLatin1String("cea_608")) {
                plan.warnings << Words::tr("closed captions (EIA-608) are not carried");
                continue;
            }
            if (!text_subtitle(codec)) {
                plan.warnings << Words::tr("subtitle track %1 (%2) is a picture format and is not carried")
                                     .arg(subtitle_number)
                                     .arg(codec.isEmpty() ? QStringLiteral("unknown") : codec);
                continue;
            }
            QString label = stream.value(QLatin1String("tags")).toObject().value(QLatin1String("language")).toString();
            static const QRegularExpression plain_language(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})?$"));
            if (label.isEmpty() || label == QLatin1String("und") || !plain_language.match(label).hasMatch()
                || labels.contains(label))
                label = QString::number(subtitle_number);
            labels << label;
            plan.subtitles << SubtitlePlan{index, label};
        }
    }
    plan.creation_time = creation_time_of(probe, video);
}

// What the audio tracks add to a projection of `seconds`.
double sound_bytes(const ConversionPlan& plan, double seconds)
{
    double bytes = 0;
    for (const AudioPlan& track : plan.audio)
        bytes += seconds * track.sample_rate * track.channels * track.bytes_per_sample;
    return bytes;
}

void expect_tracks(ConversionPlan& plan)
{
    for (const AudioPlan& track : plan.audio) {
        plan.expected.audio_codecs << (track.codec == QLatin1String("copy") ? track.source_codec : track.codec);
        plan.expected.audio_durations << track.duration;
    }
}

// A stream Resolve decodes as it is: copied, with its own size, pixel format and rate; only
// the sound is converted. A .mov with nothing to convert is ready already.
PlanResult plan_copy(const MediaProbe& probe, const QJsonObject& video, ConversionPlan plan, const PlanOptions& options,
                     const QString& source)
{
    plan.video_codec = QStringLiteral("copy");
    plan.width = plan.source_width;
    plan.height = plan.source_height;
    plan.rotation = display_rotation(video);
    plan.bit_depth = picture_bit_depth(video);
    plan.pix_fmt = video.value(QLatin1String("pix_fmt")).toString();
    plan.frame_rate = frame_rate_of(video.value(QLatin1String("avg_frame_rate")).toString());
    if (!plan.frame_rate)
        plan.frame_rate = frame_rate_of(video.value(QLatin1String("r_frame_rate")).toString());
    plan.frames = frame_count(video);
    // A copied picture keeps the field order it has.
    static const QStringList orders{QStringLiteral("progressive"), QStringLiteral("tt"), QStringLiteral("bb"),
                                    QStringLiteral("tb"), QStringLiteral("bt")};
    if (const QString order = video.value(QLatin1String("field_order")).toString(); orders.contains(order)) {
        plan.stored_field_order = order;
        if (order != QLatin1String("progressive"))
            plan.field_order = order;
    }
    const QJsonObject format = probe.document.value(QLatin1String("format")).toObject();
    plan.duration = positive_number(format.value(QLatin1String("duration")));
    plan_tracks(probe, video, plan, options.audio_codec);
    // The copied stream's own bit rate; else the file's, less what the sound takes.
    if (const auto bits = positive_number(video.value(QLatin1String("bit_rate"))))
        plan.video_bytes_per_second = *bits / 8;
    else if (const auto file_bits = positive_number(format.value(QLatin1String("bit_rate"))))
        plan.video_bytes_per_second = std::max(0.0, *file_bits / 8 - sound_bytes(plan, 1.0));
    if (plan.duration)
        plan.projected_bytes = static_cast<qint64>(plan.video_bytes_per_second * *plan.duration * 1.01
                                                   + sound_bytes(plan, *plan.duration));
    const bool sound_ready = std::all_of(plan.audio.cbegin(), plan.audio.cend(), [](const AudioPlan& track) {
        return track.codec == QLatin1String("copy");
    });
    const QString brand = format.value(QLatin1String("tags")).toObject().value(QLatin1String("major_brand")).toString().trimmed();
    const bool quicktime = format.value(QLatin1String("format_name")).toString().startsWith(QLatin1String("mov"))
                           && (brand == QLatin1String("qt") || source.endsWith(QLatin1String(".mov"), Qt::CaseInsensitive));
    plan.ready_already = sound_ready && quicktime && !options.always_convert;
    if (!plan.ready_already)
        plan.notes << Words::tr("video copied");
    ExpectedOutput& expected = plan.expected;
    expected.video_codec = plan.source_codec;
    expected.profile.clear();
    expected.pix_fmt = plan.pix_fmt;
    expected.width = plan.width;
    expected.height = plan.height;
    expected.frame_rate = plan.frame_rate;
    expected.duration = plan.duration;
    expected.video_duration = stream_length(video);
    expect_tracks(plan);
    PlanResult result;
    result.plan = std::move(plan);
    return result;
}

// The names ffmpeg's setparams filter takes (those of every release since 5.1); a value of a
// newer ffmpeg outside them is left as the frames carry it.
bool stated_by_setparams(const char* field, const QString& value)
{
    static const QHash<QString, QStringList> names{
        {QStringLiteral("color_primaries"),
         {QStringLiteral("bt709"), QStringLiteral("bt470m"), QStringLiteral("bt470bg"), QStringLiteral("smpte170m"),
          QStringLiteral("smpte240m"), QStringLiteral("film"), QStringLiteral("bt2020"), QStringLiteral("smpte428"),
          QStringLiteral("smpte431"), QStringLiteral("smpte432"), QStringLiteral("jedec-p22"), QStringLiteral("ebu3213")}},
        {QStringLiteral("color_trc"),
         {QStringLiteral("bt709"), QStringLiteral("bt470m"), QStringLiteral("bt470bg"), QStringLiteral("smpte170m"),
          QStringLiteral("smpte240m"), QStringLiteral("linear"), QStringLiteral("log100"), QStringLiteral("log316"),
          QStringLiteral("iec61966-2-4"), QStringLiteral("bt1361e"), QStringLiteral("iec61966-2-1"),
          QStringLiteral("bt2020-10"), QStringLiteral("bt2020-12"), QStringLiteral("smpte2084"), QStringLiteral("smpte428"),
          QStringLiteral("arib-std-b67")}},
        {QStringLiteral("colorspace"),
         {QStringLiteral("bt709"), QStringLiteral("fcc"), QStringLiteral("bt470bg"), QStringLiteral("smpte170m"),
          QStringLiteral("smpte240m"), QStringLiteral("ycgco"), QStringLiteral("bt2020nc"), QStringLiteral("bt2020c"),
          QStringLiteral("smpte2085"), QStringLiteral("chroma-derived-nc"), QStringLiteral("chroma-derived-c"),
          QStringLiteral("ictcp")}}};
    return names.value(QLatin1String(field)).contains(value);
}

// The colour description written: the source's, and where it gives none (or only part),
// what its kind of picture means: BT.601 for standard definition and for JPEG pictures (625
// lines or 25/50 fps: BT.470BG; else SMPTE 170M), BT.709 for HD. The same is stated on the
// frames before the first filter, so the picture's samples are not converted and the tags
// say what they are. Only a full-range picture is converted, explicitly, to the limited
// range the edit codecs and the upload file are read in (as an RGB one is made YUV).
void describe_colour(const QJsonObject& video, ConversionPlan& plan)
{
    const auto given = [&video](const char* key) {
        const QString value = video.value(QLatin1String(key)).toString();
        return !value.isEmpty() && value != QLatin1String("unknown") && value != QLatin1String("reserved")
                       && value != QLatin1String("unspecified")
                   ? value
                   : QString();
    };
    QString primaries = QStringLiteral("bt709");
    QString transfer = QStringLiteral("bt709");
    QString matrix = QStringLiteral("bt709");
    // IMX's 608 stored lines hold a 576-line picture.
    const int lines = plan.source_height == 608 ? 576 : plan.source_height;
    if (lines <= 576 || plan.source_codec == QLatin1String("mjpeg")) {
        const double rate = plan.frame_rate.value_or(25.0);
        const bool pal = lines == 576 || std::abs(rate - 25.0) < 0.1 || std::abs(rate - 50.0) < 0.1;
        primaries = matrix = pal ? QStringLiteral("bt470bg") : QStringLiteral("smpte170m");
        transfer = pal ? QStringLiteral("bt709") : QStringLiteral("smpte170m");
    }
    const QString given_primaries = given("color_primaries");
    const QString given_transfer = given("color_transfer");
    QString given_matrix = given("color_space");
    const QString pix_fmt = video.value(QLatin1String("pix_fmt")).toString();
    static const QRegularExpression rgb_pixels(QStringLiteral("^(rgb|bgr|gbr|argb|abgr|0rgb|0bgr|x2rgb|x2bgr|pal8)"));
    const bool rgb = given_matrix == QLatin1String("gbr") || rgb_pixels.match(pix_fmt).hasMatch();
    QString range = given("color_range");
    if (range.isEmpty())
        range = pix_fmt.startsWith(QLatin1String("yuvj")) ? QStringLiteral("pc") : QStringLiteral("tv");

    plan.source_colour = colour_statement(given_primaries.isEmpty() ? primaries : given_primaries,
                                          given_transfer.isEmpty() ? transfer : given_transfer,
                                          rgb ? QString() : given_matrix.isEmpty() ? matrix : given_matrix,
                                          rgb ? QString() : range);
    // An RGB picture (PNG, some screen recordings) is made YUV by the matrix the tag names.
    if (rgb) {
        given_matrix.clear();
        plan.filters << QStringLiteral("scale=out_color_matrix=%1:out_range=tv")
                            .arg(matrix == QLatin1String("bt709") ? QStringLiteral("bt709") : QStringLiteral("bt601"));
    } else if (range == QLatin1String("pc")) {
        plan.filters << QStringLiteral("scale=in_range=pc:out_range=tv");
    }
    plan.color_primaries = given_primaries.isEmpty() ? primaries : given_primaries;
    plan.color_trc = given_transfer.isEmpty() ? transfer : given_transfer;
    plan.colorspace = given_matrix.isEmpty() ? matrix : given_matrix;
}

}  // namespace

QString colour_statement(const QString& primaries, const QString& transfer, const QString& matrix, const QString& range)
{
    QStringList stated;
    const auto state = [&stated](const char* field, const QString& value) {
        if (stated_by_setparams(field, value))
            stated << QStringLiteral("%1=%2").arg(QLatin1String(field), value);
    };
    state("color_primaries", primaries);
    state("color_trc", transfer);
    state("colorspace", matrix);
    if (!range.isEmpty())
        stated << QStringLiteral("range=") + range;
    return QStringLiteral("setparams=") + stated.join(QLatin1Char(':'));
}

QString quicktime_language(const QString& code)
{
    // ISO 639-2 has two codes for some languages, one for terminology and one for
    // bibliography; of each pair, the one ffmpeg's QuickTime table keeps.
    static const QHash<QString, QString> kept{
        {QStringLiteral("deu"), QStringLiteral("ger")}, {QStringLiteral("fre"), QStringLiteral("fra")},
        {QStringLiteral("nld"), QStringLiteral("dut")}, {QStringLiteral("cze"), QStringLiteral("ces")},
        {QStringLiteral("zho"), QStringLiteral("chi")}, {QStringLiteral("ell"), QStringLiteral("gre")},
        {QStringLiteral("isl"), QStringLiteral("ice")}, {QStringLiteral("sqi"), QStringLiteral("alb")},
        {QStringLiteral("hye"), QStringLiteral("arm")}, {QStringLiteral("eus"), QStringLiteral("baq")},
        {QStringLiteral("mya"), QStringLiteral("bur")}, {QStringLiteral("kat"), QStringLiteral("geo")},
        {QStringLiteral("mkd"), QStringLiteral("mac")}, {QStringLiteral("msa"), QStringLiteral("may")},
        {QStringLiteral("fas"), QStringLiteral("per")}, {QStringLiteral("rum"), QStringLiteral("ron")},
        {QStringLiteral("slo"), QStringLiteral("slk")}, {QStringLiteral("bod"), QStringLiteral("tib")},
        {QStringLiteral("cym"), QStringLiteral("wel")}};
    return kept.value(code.toLower(), code);
}

int display_rotation(const QJsonObject& stream)
{
    std::optional<double> degrees;
    for (const QJsonValue& value : stream.value(QLatin1String("side_data_list")).toArray()) {
        const QJsonValue rotation = value.toObject().value(QLatin1String("rotation"));
        if (rotation.isDouble())
            degrees = rotation.toDouble();
    }
    if (!degrees) {
        bool ok = false;
        const double tag = stream.value(QLatin1String("tags")).toObject().value(QLatin1String("rotate")).toString().toDouble(&ok);
        if (ok)
            degrees = tag;
    }
    if (!degrees)
        return 0;
    // ffmpeg turns the picture only by quarter turns; any other angle it leaves alone.
    const double quarters = std::round(*degrees / 90.0);
    if (std::abs(*degrees - quarters * 90.0) > 1.0)
        return 0;
    return ((int(quarters) % 4 + 4) % 4) * 90;
}

int picture_bit_depth(const QJsonObject& stream)
{
    const QString pix_fmt = stream.value(QLatin1String("pix_fmt")).toString();
    int bits = 8;
    // yuv420p10le, gbrp12le, gray10le; p010le, p210le, y210le, nv20le, x2rgb10le.
    static const QRegularExpression planar(QStringLiteral("(p|gray)(\\d+)(le|be)$"));
    static const QRegularExpression packed(QStringLiteral("^(p0|p2|p4|y2|nv2|x2rgb|x2bgr|xv3)(\\d+)"));
    if (const auto match = planar.match(pix_fmt); match.hasMatch())
        bits = match.captured(2).toInt();
    else if (const auto packed_match = packed.match(pix_fmt); packed_match.hasMatch())
        bits = (packed_match.captured(1) == QLatin1String("xv3") || packed_match.captured(1) == QLatin1String("nv2")) ? 10 : packed_match.captured(2).toInt();
    else if (QRegularExpression(QStringLiteral("^(rgb48|bgr48|rgba64|bgra64|ayuv64)")).match(pix_fmt).hasMatch())
        bits = 16;
    if (bits < 8 || bits > 16)
        bits = 8;
    const int raw = stream.value(QLatin1String("bits_per_raw_sample")).toString().toInt();
    return std::max(bits, raw > 16 ? 8 : raw);
}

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

// The profile from the quality level and the stream's height as stored; a deep or HDR
// picture is not squeezed into 8 bits where the quality asks for a fine profile anyway, and a
// 4:4:4 one (a screen capture, an RGB master) or one with alpha keeps its colour detail (and
// its alpha, where the codec keeps one) at high and archive.
void plan_profile(const QJsonObject& video, const PlanOptions& options, ConversionPlan& plan)
{
    const TargetRow& row = options.row();
    const Quality quality = options.quality;
    const QString level = quality_name(quality);
    plan.profile = row.profile_for(quality, plan.source_height);

    plan.bit_depth = picture_bit_depth(video);
    const QString transfer = video.value(QLatin1String("color_transfer")).toString();
    plan.hdr = transfer == QLatin1String("smpte2084") || transfer == QLatin1String("arib-std-b67");
    const bool eight_bit_profile = names_of(plan.profile).pix_fmt == config::DEFAULT_VIDEO_PIX_FMT;
    if (row.deep_profile && (plan.bit_depth > 8 || plan.hdr) && eight_bit_profile) {
        const QString what = plan.bit_depth > 8 ? Words::tr("%1-bit source").arg(plan.bit_depth)
                                                : Words::tr("HDR source");
        if (quality == Quality::Low) {
            plan.warnings << Words::tr("%1 written 8-bit at low; medium or above keeps its depth").arg(what);
        } else {
            plan.profile = *row.deep_profile;
            plan.warnings << Words::tr("%1: written as %2 to keep its depth").arg(what, names_of(plan.profile).shown);
        }
    }
    const QString pix_fmt = video.value(QLatin1String("pix_fmt")).toString();
    const bool fine = quality == Quality::High || quality == Quality::Archive;
    static const QRegularExpression alpha(QStringLiteral("^(yuva|rgba|bgra|argb|abgr|gbrap|ya8|ya16|rgba64|bgra64)"));
    static const QRegularExpression full_chroma(QStringLiteral("^(yuv444|yuvj444|yuva444|gbr|rgb|bgr|argb|abgr|0rgb|0bgr|x2rgb|x2bgr)"));
    if (row.alpha_profile && alpha.match(pix_fmt).hasMatch()) {
        if (fine) {
            plan.profile = *row.alpha_profile;
            plan.warnings << Words::tr("source with alpha: written as %1, which keeps it").arg(names_of(plan.profile).shown);
            plan.pix_fmt = names_of(plan.profile).pix_fmt;
            return;
        }
        plan.warnings << Words::tr("the source's alpha is not kept at %1; high or archive keeps it").arg(level);
    } else if (!row.alpha_profile && alpha.match(pix_fmt).hasMatch()) {
        // Said, with the codec of the same target that keeps it.
        const auto keeps = std::find_if(target_rows().cbegin(), target_rows().cend(), [&](const TargetRow& other) {
            return other.target == row.target && other.alpha_profile;
        });
        if (keeps != target_rows().cend())
            plan.warnings << Words::tr("the source's alpha is not kept in %1; %2 (--codec %3) at high or archive keeps it")
                                 .arg(row.codec_label, keeps->codec_label, keeps->codec_name);
        else
            plan.warnings << Words::tr("the source's alpha is not kept in %1").arg(row.codec_label);
    }
    if (row.full_chroma_profile && full_chroma.match(pix_fmt).hasMatch() && plan.profile != *row.full_chroma_profile) {
        if (fine) {
            plan.profile = *row.full_chroma_profile;
            plan.warnings << Words::tr("4:4:4 source: written as %1 to keep its colour detail").arg(names_of(plan.profile).shown);
        } else {
            plan.warnings << Words::tr("4:4:4 source written 4:2:2 at %1; high or archive keeps its colour detail").arg(level);
        }
    }
    plan.pix_fmt = names_of(plan.profile).pix_fmt;
}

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
    expected.frame_rate = plan.frame_rate;
    expected.duration = plan.duration;
    expected.video_duration = video_length;
    expected.longer_allowed = longer_allowed;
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
    plan.source_width = video->value(QLatin1String("width")).toInt();
    plan.source_height = video->value(QLatin1String("height")).toInt();
    plan.source_codec = video->value(QLatin1String("codec_name")).toString();
    plan.source_profile = video->value(QLatin1String("profile")).toString();
    // What Resolve decodes as it is is copied, not encoded again: the edit codecs, and with
    // Studio, H.264 and H.265 (but for a range: a long-GOP stream is cut exactly only by
    // encoding it).
    // Resolve Studio on Linux decodes H.264 and H.265 on an NVIDIA GPU only, and 4:2:2 only
    // on the newest cards: just 4:2:0 in 8 or 10 bits is left as it is.
    static const QStringList studio_pixels{QStringLiteral("yuv420p"), QStringLiteral("yuvj420p"), QStringLiteral("nv12"),
                                           QStringLiteral("yuv420p10le"), QStringLiteral("p010le")};
    const bool studio_reads = row.edition_applies && options.edition == Edition::Studio
                              && (plan.source_codec == QLatin1String("h264") || plan.source_codec == QLatin1String("hevc"))
                              && studio_pixels.contains(video->value(QLatin1String("pix_fmt")).toString())
                              && picture_bit_depth(*video) <= 10 && options.range.is_whole();
    plan.target = row.target;
    plan.codec = row.codec;
    plan.proxy_codec = options.proxies_codec();
    plan.video_codec = row.encoder;
    plan.threads = options.threads;
    // With --always-convert, an edit codec other than the chosen one is written in the
    // chosen one (ProRes made DNxHR); the chosen one itself is still copied.
    const bool kept_codec = row.copied_codecs.contains(plan.source_codec)
                            && (!options.always_convert || plan.source_codec == row.written_codec);
    if (kept_codec || studio_reads) {
        if (!row.copied_codecs.contains(plan.source_codec))
            plan.warnings << Words::tr("%1 kept for Resolve Studio, which decodes it on an NVIDIA GPU only")
                                 .arg(plan.source_codec == QLatin1String("h264") ? QStringLiteral("H.264") : QStringLiteral("H.265"));
        return plan_copy(probe, *video, std::move(plan), options, source);
    }
    plan.rotation = display_rotation(*video);
    // ffmpeg turns the picture upright before any filter of ours; the crop to an even
    // size and everything after it see the turned picture.
    const bool quarter_turn = plan.rotation == 90 || plan.rotation == 270;
    const int upright_width = quarter_turn ? plan.source_height : plan.source_width;
    const int upright_height = quarter_turn ? plan.source_width : plan.source_height;
    plan.width = upright_width & ~1;
    plan.height = upright_height & ~1;
    // The encoder's frame sizes: a codec with a bound of its own names it.
    if (plan.width < row.min_width || plan.height < row.min_height) {
        if (row.min_width <= 16 && row.min_height <= 16)
            return fail(Words::tr("'%1' is %2×%3, too small to convert.").arg(source).arg(upright_width).arg(upright_height));
        return fail(Words::tr("'%1' is %2×%3; %6 needs a frame of at least %4×%5.")
                        .arg(source).arg(upright_width).arg(upright_height).arg(row.min_width).arg(row.min_height)
                        .arg(row.codec_label));
    }
    if (row.max_side > 0 && (plan.width > row.max_side || plan.height > row.max_side))
        return fail(Words::tr("'%1' is %2×%3; %5 takes frames of at most %4×%4.")
                        .arg(source).arg(upright_width).arg(upright_height).arg(row.max_side).arg(row.codec_label));

    plan_profile(*video, options, plan);

    // IMX (D-10) stores 608 lines: 32 of vertical blanking above the 576 of the picture. They
    // are cut off (an even count: the fields keep their order), and the pixels given the
    // shape they have in a 576-line picture.
    const bool imx = plan.source_codec == QLatin1String("mpeg2video") && plan.source_width == 720
                     && plan.source_height == 608 && plan.rotation == 0;
    if (imx) {
        plan.height = 576;
        const QStringList aspect = video->value(QLatin1String("display_aspect_ratio")).toString().split(QLatin1Char(':'));
        const bool wide = aspect.size() == 2 && aspect[1].toDouble() > 0 && aspect[0].toDouble() / aspect[1].toDouble() > 1.5;
        plan.filters << QStringLiteral("crop=720:576:0:32") << (wide ? QStringLiteral("setsar=64/45") : QStringLiteral("setsar=16/15"));
    }

    plan_timing(probe, *video, plan);
    plan.seekable = !video->value(QLatin1String("raw_pictures")).toBool();
    if (!plan.seekable)
        plan.warnings << Words::tr("raw Motion JPEG states no frame rate: read at %1 fps").arg(rate_name(plan.frame_rate.value_or(25.0)));

    // 4:2:2 needs an even frame size: an odd one loses its last column or row.
    if (upright_width % 2 != 0 || upright_height % 2 != 0) {
        plan.filters << QStringLiteral("crop=%1:%2:0:0").arg(plan.width).arg(plan.height);
        plan.warnings << Words::tr("The video is %1×%2; the output is %3×%4, since 4:2:2 needs an even size.")
                             .arg(upright_width).arg(upright_height).arg(plan.width).arg(plan.height);
    }

    plan_tracks(probe, *video, plan, audio_codec);
    describe_colour(*video, plan);
    // Recordings joined as MPEG streams may change their picture size on the way: every part
    // is fitted into the first one's frame, keeping its shape (a filter that passes frames of
    // the right size untouched).
    const bool mpeg_stream = format == QLatin1String("mpegts") || format == QLatin1String("mpeg");
    if (mpeg_stream)
        plan.filters << QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease").arg(plan.width).arg(plan.height)
                     << QStringLiteral("pad=%1:%2:(ow-iw)/2:(oh-ih)/2").arg(plan.width).arg(plan.height);
    // The picture is written from the file's start: a later first picture comes with its
    // lead, filled with that picture. The output's frames fall on a grid from its start, so
    // the first is placed on the next frame of the grid and the sound put off by as much.
    std::optional<double> video_length = stream_length(*video);
    if (const double lead = picture_lead(probe, *video, plan); lead > 0 && plan.frame_rate && *plan.frame_rate > 0) {
        const double frame = 1.0 / *plan.frame_rate;
        const double placed = std::ceil(lead / frame - 1e-6) * frame;
        plan.picture_start = placed;
        plan.sound_delay = placed - lead;
        // The setpts that puts it off leaves the frames no length in ffmpeg 7, and the
        // constant rate then repeats no first picture into the lead: the frames are given
        // their lengths on the grid again.
        if (plan.sound_delay > 0 && plan.constant_rate)
            plan.filters << QStringLiteral("fps=%1").arg(plan.constant_rate->text());
        // Matroska's DURATION tag is where the stream ends, its lead counted already.
        const bool length_is_end = !positive_number(video->value(QLatin1String("duration")));
        if (video_length && !mpeg_stream && !length_is_end)
            *video_length += lead;
        if (plan.frames && !mpeg_stream)
            *plan.frames += std::llround(placed / frame);
    }

    // Size: DNxHR spends a fixed number of bytes on every frame, ProRes at most about as
    // many, PCM a fixed number on every second.
    if (plan.frames && plan.duration) {
        double bytes = double(*plan.frames) * static_cast<double>(frame_bytes(plan.profile, plan.width, plan.height));
        bytes += sound_bytes(plan, *plan.duration);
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

PlanResult make_plan(const MediaProbe& probe, const PlanOptions& options, const QString& source)
{
    PlanResult result = whole_plan(probe, options, source);
    // ffmpeg makes the .mov's timecode track from the timecode, but not its reel.
    if (result.plan && result.plan->row().edit_file)
        result.plan->reel_name = source_reel_name(probe);
    if (result.plan) {
        const QJsonObject video = *chosen_video_stream(probe);
        result.plan->stream_timecode = source_timecode(probe, video);
        const QJsonObject tags = video.value(QLatin1String("tags")).toObject();
        for (const char* key : {"language", "title", "handler_name"}) {
            const QString value = tags.value(QLatin1String(key)).toString();
            if (!value.isEmpty() && value != QLatin1String("und"))
                result.plan->stream_tags << QLatin1String(key) + QLatin1Char('=') + value;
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
