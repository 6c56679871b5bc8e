#include "plan_steps.h"

#include "plan_timing.h"
#include "sound_start.h"
#include "translations.h"

#include <QSize>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace mezzanine {
namespace {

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

}  // namespace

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
    const int lines = plan.source.height == 608 ? 576 : plan.source.height;
    if (lines <= 576 || plan.source.codec == QLatin1String("mjpeg")) {
        const double rate = plan.timing.frame_rate.value_or(25.0);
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

    plan.colour.source = colour_statement(given_primaries.isEmpty() ? primaries : given_primaries,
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
    plan.colour.primaries = given_primaries.isEmpty() ? primaries : given_primaries;
    plan.colour.transfer = given_transfer.isEmpty() ? transfer : given_transfer;
    plan.colour.matrix = given_matrix.isEmpty() ? matrix : given_matrix;
}

// The profile from the quality level and the stream's height as stored; a deep or HDR
// picture is not squeezed into 8 bits where the quality asks for a fine profile anyway, and a
// 4:4:4 one (a screen capture, an RGB master) or one with alpha keeps its colour detail (and
// its alpha, where the codec keeps one) at high and archive.
void plan_profile(const QJsonObject& video, const PlanOptions& options, ConversionPlan& plan)
{
    const TargetRow& row = options.row();
    const Quality quality = options.quality;
    const QString level = quality_name(quality);
    plan.profile = row.profile_for(quality, plan.source.height);

    plan.source.bit_depth = picture_bit_depth(video);
    const QString transfer = video.value(QLatin1String("color_transfer")).toString();
    plan.source.hdr = transfer == QLatin1String("smpte2084") || transfer == QLatin1String("arib-std-b67");
    const bool eight_bit_profile = names_of(plan.profile).pix_fmt == config::DEFAULT_VIDEO_PIX_FMT;
    if (row.deep_profile && (plan.source.bit_depth > 8 || plan.source.hdr) && eight_bit_profile) {
        const QString what = plan.source.bit_depth > 8 ? Words::tr("%1-bit source").arg(plan.source.bit_depth)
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
// The upright picture's size: ffmpeg turns the picture upright before any filter of ours;
// the crop to an even size and everything after it see the turned picture.
static QSize upright_size(const ConversionPlan& plan)
{
    const bool quarter_turn = plan.source.rotation == 90 || plan.source.rotation == 270;
    return quarter_turn ? QSize(plan.source.height, plan.source.width) : QSize(plan.source.width, plan.source.height);
}

std::optional<QString> plan_frame(const QJsonObject& video, const TargetRow& row, const QString& source, ConversionPlan& plan)
{
    plan.source.rotation = display_rotation(video);
    const QSize upright = upright_size(plan);
    plan.width = upright.width() & ~1;
    plan.height = upright.height() & ~1;
    // The encoder's frame sizes: a codec with a bound of its own names it.
    if (plan.width < row.min_width || plan.height < row.min_height) {
        if (row.min_width <= 16 && row.min_height <= 16)
            return Words::tr("'%1' is %2×%3, too small to convert.").arg(source).arg(upright.width()).arg(upright.height());
        return Words::tr("'%1' is %2×%3; %6 needs a frame of at least %4×%5.")
            .arg(source).arg(upright.width()).arg(upright.height()).arg(row.min_width).arg(row.min_height)
            .arg(row.codec_label);
    }
    if (row.max_side > 0 && (plan.width > row.max_side || plan.height > row.max_side))
        return Words::tr("'%1' is %2×%3; %5 takes frames of at most %4×%4.")
            .arg(source).arg(upright.width()).arg(upright.height()).arg(row.max_side).arg(row.codec_label);
    return std::nullopt;
}

void plan_imx(const QJsonObject& video, ConversionPlan& plan)
{
    const bool imx = plan.source.codec == QLatin1String("mpeg2video") && plan.source.width == 720
                     && plan.source.height == 608 && plan.source.rotation == 0;
    if (!imx)
        return;
    plan.height = 576;
    const QStringList aspect = video.value(QLatin1String("display_aspect_ratio")).toString().split(QLatin1Char(':'));
    const bool wide = aspect.size() == 2 && aspect[1].toDouble() > 0 && aspect[0].toDouble() / aspect[1].toDouble() > 1.5;
    plan.filters << QStringLiteral("crop=720:576:0:32") << (wide ? QStringLiteral("setsar=64/45") : QStringLiteral("setsar=16/15"));
}

void plan_even_size(ConversionPlan& plan)
{
    const QSize upright = upright_size(plan);
    if (upright.width() % 2 == 0 && upright.height() % 2 == 0)
        return;
    plan.filters << QStringLiteral("crop=%1:%2:0:0").arg(plan.width).arg(plan.height);
    plan.warnings << Words::tr("The video is %1×%2; the output is %3×%4, since 4:2:2 needs an even size.")
                         .arg(upright.width()).arg(upright.height()).arg(plan.width).arg(plan.height);
}

// Each track's first sample put where it is heard against the picture, counted from the
// output's start (`origin`, in the source's timestamps), and put off as the picture is.
static void put_sound_in_step(const MediaProbe& probe, double origin, ConversionPlan& plan)
{
    const QJsonArray streams = probe.document.value(QLatin1String("streams")).toArray();
    for (AudioPlan& track : plan.audio) {
        const auto stream = std::find_if(streams.cbegin(), streams.cend(), [&track](const QJsonValue& value) {
            return value.toObject().value(QLatin1String("index")).toInt(-1) == track.index;
        });
        const auto start = stream == streams.cend() ? std::nullopt : sound_start(probe, stream->toObject());
        if (!start)
            continue;
        const double delay = std::max(0.0, *start - origin + plan.timing.sound_delay);
        // A track whose first sample is at the file's first timestamp, not put off, is where
        // ffmpeg puts it anyway.
        const double half_sample = 0.5 / track.sample_rate;
        if (delay < half_sample && std::abs(*start - plan.timing.source_start) < half_sample)
            continue;
        track.delay = delay;
        // Copied PCM takes no filter: it is written again, sample for sample.
        if (track.codec == QLatin1String("copy"))
            track.codec = track.source_codec;
    }
}

void place_picture(const MediaProbe& probe, const QJsonObject& video, bool mpeg_stream, std::optional<double>& video_length,
                   ConversionPlan& plan)
{
    bool timed = false;
    const double picture = video.value(QLatin1String("start_time")).toString().toDouble(&timed);
    if (!timed || !plan.timing.frame_rate || *plan.timing.frame_rate <= 0)
        return;
    const double lead = picture_lead(probe, video, plan);
    const double origin = picture - lead;
    const double frame = 1.0 / *plan.timing.frame_rate;
    // A first frame held long (a phone's) is followed by the frames that are on the grid.
    const auto first = first_frame_held(probe, plan.video_index);
    const double held = first && std::abs(first->rate - *plan.timing.frame_rate) <= 0.01 * first->rate ? first->held : 0;
    const double on_grid = std::ceil((lead + held) / frame - 1e-6) * frame;
    plan.timing.sound_delay = on_grid - (lead + held);
    plan.timing.picture_shift = plan.timing.source_start - origin + plan.timing.sound_delay;
    if (std::abs(plan.timing.picture_shift) < 1e-4)
        plan.timing.picture_shift = 0;
    // The setpts that puts it off leaves the frames no length in ffmpeg 7, and the constant
    // rate then repeats no first picture into the lead: the frames are given their lengths
    // on the grid again.
    if (plan.timing.picture_shift != 0 && plan.timing.constant_rate)
        plan.filters << QStringLiteral("fps=%1").arg(plan.timing.constant_rate->text());
    put_sound_in_step(probe, origin, plan);
    if (lead <= 0)
        return;
    const double placed = lead + plan.timing.sound_delay;
    plan.timing.picture_start = placed;
    // Matroska's DURATION tag is where the stream ends, its lead counted already.
    const bool length_is_end = !positive_number(video.value(QLatin1String("duration")));
    if (video_length && !mpeg_stream && !length_is_end)
        *video_length += lead;
    if (plan.timing.frames && !mpeg_stream)
        *plan.timing.frames += std::llround(placed / frame);
}

}  // namespace mezzanine
