#include "plan_timing.h"

#include "sound_start.h"
#include "time_range.h"
#include "translations.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace mezzanine {
namespace {

QString field_order_name(const QString& order)
{
    if (order == QLatin1String("tt") || order == QLatin1String("tb"))
        return Words::tr("top field first");
    return Words::tr("bottom field first");
}

// The first frames repeat a field in two of every five, as 3:2 pulldown does (real
// interlaced video repeats none).
bool telecined(const MediaProbe& probe)
{
    const QJsonObject fields = probe.document.value(QLatin1String("repeated_fields")).toObject();
    const int repeated = fields.value(QLatin1String("top")).toInt() + fields.value(QLatin1String("bottom")).toInt();
    const int all = repeated + fields.value(QLatin1String("neither")).toInt();
    return all >= 20 && repeated >= 0.3 * all;
}

// A rate as ffprobe writes it ("30000/1001"), when it is one.
std::optional<Rate> rate_of(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    bool whole_num = false;
    bool whole_den = true;
    const int num = parts.value(0).toInt(&whole_num);
    const int den = parts.size() > 1 ? parts.value(1).toInt(&whole_den) : 1;
    if (parts.size() > 2 || !whole_num || !whole_den || num <= 0 || den <= 0)
        return std::nullopt;
    return Rate{num, den};
}

// The rate a constant stream's frames are on: its timestamps' (r_frame_rate) where the
// average is within a hundredth of it (an average of a file whose last frame is cut short is
// no rate to write at), else the average.
std::optional<Rate> nominal_rate(const QJsonObject& video)
{
    const auto average = rate_of(video.value(QLatin1String("avg_frame_rate")).toString());
    const auto base = rate_of(video.value(QLatin1String("r_frame_rate")).toString());
    if (average && base && std::abs(base->value() - average->value()) <= 0.01 * average->value())
        return base;
    return average ? average : base;
}

// The rate of frames that each last 1/`frames_per_second` as their timestamps round it: a
// whole or an NTSC one where it is one of those.
Rate steady_rate(double frames_per_second)
{
    const std::array<Rate, 2> near{{{int(std::lround(frames_per_second)), 1},
                                    {int(std::lround(frames_per_second * 1.001)) * 1000, 1001}}};
    for (const Rate& rate : near) {
        if (rate.num > 0 && std::abs(rate.value() - frames_per_second) < 0.002 * frames_per_second)
            return rate;
    }
    return Rate{int(std::lround(frames_per_second * 1000)), 1000};
}

}  // namespace

std::optional<qint64> frame_count(const QJsonObject& stream)
{
    const qint64 frames = stream.value(QLatin1String("nb_frames")).toString().toLongLong();
    return frames > 0 ? std::optional<qint64>(frames) : std::nullopt;
}

Rate high_standard_rate(double nominal, double average)
{
    static constexpr std::array<Rate, 4> high{{{100, 1}, {120000, 1001}, {120, 1}, {240, 1}}};
    Rate best = high.front();
    for (const Rate& rate : high) {
        if (std::abs(rate.value() - nominal) < std::abs(best.value() - nominal))
            best = rate;
    }
    // Never below the average: that would drop frames the clip has.
    for (const Rate& rate : high) {
        if (best.value() < average - 0.01 && rate.value() >= average - 0.01)
            return rate;
    }
    return best.value() < average - 0.01 ? high.back() : best;
}

Rate nearest_standard_rate(double frames_per_second)
{
    static constexpr std::array<Rate, 9> standard{{{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1},
                                                   {48, 1}, {50, 1}, {60000, 1001}, {60, 1}}};
    Rate best = standard.front();
    for (const Rate& rate : standard) {
        if (std::abs(rate.value() - frames_per_second) < std::abs(best.value() - frames_per_second))
            best = rate;
    }
    return best;
}

std::optional<Rate> standard_rate_near(double frames_per_second)
{
    // Whole rates and the NTSC ones a thousandth below them (23.976, 29.97, 59.94, 119.88).
    const std::array<Rate, 2> near{{{int(std::lround(frames_per_second)), 1},
                                    {int(std::lround(frames_per_second * 1.001)) * 1000, 1001}}};
    std::optional<Rate> best;
    for (const Rate& rate : near) {
        const double off = std::abs(rate.value() - frames_per_second);
        if (rate.num <= 0)
            continue;
        if (off < 1e-6 * frames_per_second)
            return std::nullopt;  // a standard rate already
        if (off < 0.0009 * frames_per_second && (!best || off < std::abs(best->value() - frames_per_second)))
            best = rate;
    }
    return best;
}

QString rate_name(double frames_per_second)
{
    if (std::abs(frames_per_second - std::round(frames_per_second)) < 0.001)
        return QString::number(qRound(frames_per_second));
    QString text = QString::number(frames_per_second, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

namespace {

// What a stream says of its timing.
struct StreamTiming {
    std::optional<double> average;  // avg_frame_rate
    std::optional<double> base;     // r_frame_rate
    std::optional<qint64> frames;
    std::optional<double> length;
    std::optional<double> rate() const { return average ? average : base; }
};

// A stream that does not say its field order shows it in its first decoded frame; DV is
// interlaced whatever it says (bottom field first, PAL and NTSC alike).
void plan_field_order(const MediaProbe& probe, const QJsonObject& video, ConversionPlan& plan)
{
    QString field_order = video.value(QLatin1String("field_order")).toString();
    if (field_order.isEmpty() || field_order == QLatin1String("unknown")) {
        const auto decoded = field_order_from_frames(probe, plan.video_index);
        if (decoded == FieldOrder::TopFirst)
            field_order = QStringLiteral("tt");
        else if (decoded == FieldOrder::BottomFirst || plan.source.codec == QLatin1String("dvvideo"))
            field_order = QStringLiteral("bb");
    }
    if (QStringList{QStringLiteral("tt"), QStringLiteral("bb"), QStringLiteral("tb"), QStringLiteral("bt")}.contains(field_order))
        plan.source.field_order = field_order;
}

// A variable rate written at the standard rate nearest it, a high one for slow motion.
void plan_variable_rate(const StreamTiming& stream, ConversionPlan& plan)
{
    const auto& average = stream.average;
    const auto& base = stream.base;
    const auto& frames = stream.frames;
    const auto& length = stream.length;
    // Slow motion (a phone's 240 fps) keeps its speed: a high rate, never below the average.
    // The nominal rate is the timestamps' (r_frame_rate); for clips joined from two rates it
    // is only their common multiple, so it counts only near the average.
    const double nominal = base && *base >= *average && *base <= 2 * *average ? *base : *average;
    plan.timing.constant_rate = *average > 60.5 ? high_standard_rate(nominal, *average) : nearest_standard_rate(*average);
    plan.timing.frame_rate = plan.timing.constant_rate->value();
    if (plan.timing.duration)
        plan.timing.frames = qint64(std::ceil(*plan.timing.duration * *plan.timing.frame_rate - 1e-6));
    QString warning = Words::tr("variable frame rate: written at a constant %1 fps").arg(rate_name(*plan.timing.frame_rate));
    const std::optional<double> source_frames = frames ? std::optional<double>(double(*frames))
                                               : length ? std::optional<double>(*length * *average) : std::nullopt;
    if (plan.timing.frames && source_frames) {
        const qint64 change = *plan.timing.frames - qint64(std::llround(*source_frames));
        if (change > 0)
            warning += Words::tr(", about %1 of %2 frames repeated").arg(change).arg(*plan.timing.frames);
        else if (change < 0)
            warning += Words::tr(", about %1 of %2 frames dropped").arg(-change).arg(qint64(std::llround(*source_frames)));
    }
    plan.warnings << warning;
}

void plan_deinterlace(const QJsonObject& video, const StreamTiming& stream, ConversionPlan& plan)
{
    const auto& frames = stream.frames;
    const auto source_rate = stream.rate();
    // One frame per field: 25i becomes 50p.
    plan.filters << QStringLiteral("bwdif=mode=send_field:parity=auto:deint=all");
    if (const auto nominal = nominal_rate(video)) {
        plan.timing.constant_rate = Rate{2 * nominal->num, nominal->den};
        plan.timing.frame_rate = plan.timing.constant_rate->value();
    } else if (source_rate) {
        plan.timing.frame_rate = 2 * *source_rate;
    }
    if (plan.timing.frame_rate) {
        plan.warnings << Words::tr("interlaced source (%1): deinterlaced to %2 fps, one frame per field")
                             .arg(field_order_name(plan.source.field_order), rate_name(*plan.timing.frame_rate));
    } else {
        plan.warnings << Words::tr("interlaced source (%1): deinterlaced, one frame per field")
                             .arg(field_order_name(plan.source.field_order));
    }
    if (frames)
        plan.timing.frames = 2 * *frames;
    else if (plan.timing.duration && plan.timing.frame_rate)
        plan.timing.frames = qint64(std::ceil(*plan.timing.duration * *plan.timing.frame_rate - 1e-6));
}

// A progressive picture at a constant rate: its own, or the standard one it is a hair off.
void plan_progressive(const QJsonObject& video, const StreamTiming& stream, ConversionPlan& plan)
{
    const auto& average = stream.average;
    const auto& frames = stream.frames;
    const auto source_rate = stream.rate();
    plan.timing.frame_rate = source_rate;
    // A rate a hair off a standard one (an animation's 100000/8333) is the standard one,
    // with timestamps rounded: an editor's timeline takes only those.
    if (source_rate) {
        if (const auto standard = standard_rate_near(*source_rate)) {
            plan.timing.constant_rate = *standard;
            plan.timing.frame_rate = standard->value();
            plan.warnings << Words::tr("frame rate %1 written as the standard %2 fps")
                                 .arg(video.value(QLatin1String(average ? "avg_frame_rate" : "r_frame_rate")).toString(),
                                      rate_name(standard->value()));
        } else if (const auto nominal = nominal_rate(video)) {
            // A base rate a hair off the standard average (an animated PNG's 100000/8333
            // beside 12/1) is the standard one.
            plan.timing.constant_rate = standard_rate_near(nominal->value()).value_or(*nominal);
            plan.timing.frame_rate = plan.timing.constant_rate->value();
        }
    }
    if (frames)
        plan.timing.frames = frames;
    else if (plan.timing.duration && plan.timing.frame_rate)
        plan.timing.frames = qint64(std::ceil(*plan.timing.duration * *plan.timing.frame_rate - 1e-6));
}

}  // namespace

void plan_timing(const MediaProbe& probe, const QJsonObject& video, ConversionPlan& plan)
{
    // Every rate the output can be given is told to ffmpeg as the constant one it is written
    // at (-fps_mode cfr -r): an ffmpeg of Debian 13 writes a .mov at the frames' own
    // timestamps otherwise, its last frame of no length where a filter dropped the frames'
    // durations (setpts) and a late first picture's lead left empty.
    plan_field_order(probe, video, plan);
    StreamTiming stream{frame_rate_of(video.value(QLatin1String("avg_frame_rate")).toString()),
                        frame_rate_of(video.value(QLatin1String("r_frame_rate")).toString()), frame_count(video),
                        stream_length(video)};
    const auto& average = stream.average;
    const auto& base = stream.base;
    const auto& length = stream.length;
    auto& frames = stream.frames;
    plan.timing.duration = positive_number(probe.document.value(QLatin1String("format")).toObject().value(QLatin1String("duration")));
    plan.timing.source_start = probe.document.value(QLatin1String("format")).toObject().value(QLatin1String("start_time")).toString().toDouble();
    // A constant stream whose first frame alone lasts long (a phone's, a screen recorder's)
    // has an average below its rate: it is the rate its frames last, and the first frame is
    // held for as long as it lasts.
    QJsonObject steady = video;
    const auto first = plan.source.field_order.isEmpty() ? first_frame_held(probe, plan.video_index) : std::nullopt;
    if (first && average && frames && length && std::abs(first->rate - *average) > 0.01 * *average
        && std::abs(double(*frames) - (*length - first->held) * first->rate) <= std::max(2.0, 0.01 * double(*frames))) {
        const Rate rate = steady_rate(first->rate);
        steady.insert(QStringLiteral("avg_frame_rate"), rate.text());
        steady.insert(QStringLiteral("r_frame_rate"), rate.text());
        stream.average = stream.base = rate.value();
        frames.reset();
    }
    // A stream without timestamps of its own whose packets, read through, all last one frame
    // of its average is constant at that average, whatever rate its timestamps are guessed at
    // (Debian 13's ffprobe reports a raw MPEG-1 stream of 25 fps at 50).
    const double packet_length = video.value(QLatin1String("packet_length")).toString().toDouble();
    if (average && base && packet_length > 0 && std::abs(packet_length * *average - 1) < 0.01
        && std::abs(*base - *average) > 0.01 * *average) {
        const Rate rate = steady_rate(*average);
        steady.insert(QStringLiteral("r_frame_rate"), rate.text());
        stream.base = rate.value();
    }
    // A field-coded stream reports its field rate as r_frame_rate; only a progressive one
    // is judged by it.
    if (plan.source.field_order.isEmpty() && average && base) {
        const bool rates_differ = std::abs(*base - *average) > 0.01 * *average;
        const bool count_differs = frames && length && std::abs(double(*frames) - *length * *base) > std::max(2.0, 0.01 * double(*frames));
        // A stream cut by copying (an edit list) counts the frames before the cut too; its
        // frames still last alike.
        const bool cut = !rates_differ && count_differs && frames_last_alike(probe, plan.video_index, *base);
        plan.source.variable_rate = rates_differ || (count_differs && !cut);
        if (cut)
            frames = qint64(std::llround(*length * *base));
    }
    if (plan.source.field_order.isEmpty() && plan.source.codec == QLatin1String("mpeg2video") && pulldown_flagged(probe, plan.video_index)) {
        // Film flagged for pulldown: its frames are the film's, shown 3:2 at 29.97; written
        // one for one at the film's rate, never with the repeated fields made into frames.
        plan.source.variable_rate = false;
        plan.source.telecine = true;
        plan.timing.constant_rate = Rate{24000, 1001};
        plan.timing.frame_rate = plan.timing.constant_rate->value();
        if (plan.timing.duration)
            plan.timing.frames = qint64(std::ceil(*plan.timing.duration * *plan.timing.frame_rate - 1e-6));
        plan.warnings << Words::tr("telecined film (3:2 pulldown): returned to its 23.976 fps");
    } else if (plan.source.variable_rate) {
        plan_variable_rate(stream, plan);
    } else if (!plan.source.field_order.isEmpty() && telecined(probe)) {
        // Film in 3:2 pulldown: the fields matched back into the film's frames, a frame left
        // combed deinterlaced, and the one repeated frame in five dropped.
        plan.source.telecine = true;
        plan.filters << QStringLiteral("fieldmatch") << QStringLiteral("yadif=deint=interlaced") << QStringLiteral("decimate");
        plan.timing.constant_rate = Rate{24000, 1001};
        plan.timing.frame_rate = plan.timing.constant_rate->value();
        plan.warnings << Words::tr("telecined film (3:2 pulldown): returned to its 23.976 fps");
        if (frames)
            plan.timing.frames = qint64(std::ceil(double(*frames) * 4 / 5));
        else if (plan.timing.duration)
            plan.timing.frames = qint64(std::ceil(*plan.timing.duration * *plan.timing.frame_rate - 1e-6));
    } else if (!plan.source.field_order.isEmpty()) {
        plan_deinterlace(video, stream, plan);
    } else {
        plan_progressive(steady, stream, plan);
    }
}

double picture_lead(const MediaProbe& probe, const QJsonObject& video, const ConversionPlan& plan)
{
    const auto start_of = [](const QJsonObject& stream) -> std::optional<double> {
        bool ok = false;
        const double start = stream.value(QLatin1String("start_time")).toString().toDouble(&ok);
        return ok ? std::optional<double>(start) : std::nullopt;
    };
    const auto picture = start_of(video);
    if (!picture)
        return 0;
    double earliest = *picture;
    for (const QJsonValue& value : probe.document.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const int index = stream.value(QLatin1String("index")).toInt();
        if (std::none_of(plan.audio.cbegin(), plan.audio.cend(), [index](const AudioPlan& track) { return track.index == index; }))
            continue;
        if (const auto start = sound_start(probe, stream))
            earliest = std::min(earliest, *start);
    }
    return *picture - earliest > 0.001 ? *picture - earliest : 0;
}

QString source_timecode(const MediaProbe& probe, const QJsonObject& video)
{
    const auto tag = [](const QJsonObject& object) {
        return object.value(QLatin1String("tags")).toObject().value(QLatin1String("timecode")).toString();
    };
    if (const QString own = tag(video); !own.isEmpty())
        return own;
    if (const QString file = tag(probe.document.value(QLatin1String("format")).toObject()); !file.isEmpty())
        return file;
    for (const QJsonValue& stream : probe.document.value(QLatin1String("streams")).toArray()) {
        if (const QString track = tag(stream.toObject()); !track.isEmpty())
            return track;
    }
    return QString();
}

QString source_reel_name(const MediaProbe& probe)
{
    for (const QJsonValue& stream : probe.document.value(QLatin1String("streams")).toArray()) {
        const QString reel = stream.toObject().value(QLatin1String("tags")).toObject().value(QLatin1String("reel_name")).toString();
        if (!reel.isEmpty())
            return reel;
    }
    return QString();
}

namespace {

// Where a file's timestamps start and end, in seconds: the earliest stream start and the
// latest stream end (a file's own length may count from zero instead).
struct Span {
    double start = 0;
    double end = 0;
};

std::optional<Span> timestamp_span(const MediaProbe& probe)
{
    std::optional<Span> span;
    for (const QJsonValue& value : probe.document.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        bool has_start = false;
        const double start = stream.value(QLatin1String("start_time")).toString().toDouble(&has_start);
        const auto length = positive_number(stream.value(QLatin1String("duration")));
        if (!has_start || !length)
            continue;
        if (!span)
            span = Span{start, start + *length};
        span->start = std::min(span->start, start);
        span->end = std::max(span->end, start + *length);
    }
    return span;
}

}  // namespace

std::optional<QString> plan_range(const MediaProbe& probe, const QJsonObject& video, const PlanOptions& options,
                                  const QString& source, ConversionPlan& plan)
{
    const SourceRange& range = options.range;
    if (range.is_whole())
        return std::nullopt;
    // Timecode frames count at the source's own rate, before any change of the plan's.
    const double rate = frame_rate_of(video.value(QLatin1String("avg_frame_rate")).toString())
                            .value_or(plan.timing.frame_rate.value_or(25.0));
    // A section of a video: ffmpeg's seek counts from the file's first timestamp, which is
    // where in the video the section really starts, and it lasts until its last one.
    // A timecode's frames run from 0 to one less than the rate (29 at 29.97).
    const int frames_a_second = int(std::ceil(rate - 0.01));
    for (const auto& point : {range.from, range.to}) {
        if (point && point->frames && *point->frames >= frames_a_second)
            return Words::tr("The timecode %1 counts %2 frames, but '%3' has %4 a second.")
                .arg(point->text)
                .arg(*point->frames)
                .arg(source)
                .arg(frames_a_second);
    }
    if (range.from && range.to && range.to->at(rate) <= range.from->at(rate))
        return Words::tr("The out point %1 is not after the in point %2 at the %3 frames a second of '%4'.")
            .arg(range.to->text, range.from->text)
            .arg(frames_a_second)
            .arg(source);
    double origin = 0;
    std::optional<double> whole = plan.timing.duration;
    if (options.range_in_file_time) {
        if (const auto span = timestamp_span(probe)) {
            origin = std::max(0.0, span->start);
            whole = span->end - origin;
        }
    }
    const double in = std::max(0.0, (range.from ? range.from->at(rate) : origin) - origin);
    const std::optional<double> out = range.to ? std::optional<double>(range.to->at(rate) - origin) : whole;
    if (!lies_inside(in, out, whole, rate)) {
        const QString asked = range_text(range, std::nullopt, rate);
        if (!whole)
            return Words::tr("The range %1 is not inside '%2'.").arg(asked, source);
        return Words::tr("The range %1 is not inside '%2', which is %3 long.").arg(asked, source, clock_text(*whole));
    }
    // The seek starts the picture and the sound together.
    plan.timing.picture_start.reset();
    plan.timing.sound_delay = 0;
    plan.timing.picture_shift = 0;
    for (AudioPlan& track : plan.audio)
        track.delay.reset();
    if (in > 0)
        plan.timing.cut_from = in;
    if (out)
        plan.timing.cut_length = *out - in;
    plan.ready_already = false;
    // Copied PCM would be cut at its packets; written again, it is cut at the sample.
    for (AudioPlan& track : plan.audio) {
        if (track.codec == QLatin1String("copy") && track.source_codec.startsWith(QLatin1String("pcm_")))
            track.codec = track.source_codec;
    }
    if (plan.copies_video() && !plan.notes.contains(Words::tr("video copied")))
        plan.notes << Words::tr("video copied");
    if (plan.row().edit_file)
        plan.tags.timecode = timecode_after(source_timecode(probe, video), in + origin, rate).value_or(QString());
    if (!plan.timing.cut_length)
        return std::nullopt;
    const double length = *plan.timing.cut_length;
    if (plan.projected_bytes && plan.timing.duration && *plan.timing.duration > 0)
        plan.projected_bytes = static_cast<qint64>(double(*plan.projected_bytes) * length / *plan.timing.duration);
    plan.timing.duration = length;
    if (plan.timing.frame_rate)
        plan.timing.frames = qint64(std::ceil(length * *plan.timing.frame_rate - 1e-6));
    ExpectedOutput& expected = plan.expected;
    expected.duration = length;
    expected.video_duration = length;
    for (auto& track : expected.audio_durations) {
        if (track)
            track = length;
    }
    return std::nullopt;
}

}  // namespace mezzanine
