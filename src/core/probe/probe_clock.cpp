#include "probe_clock.h"

#include "translations.h"

#include <QHash>
#include <QJsonArray>
#include <QList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace mezzanine {
namespace {

// A stream's packets follow each other within a fraction of a second: a step forward of more
// than a second is a jump. ffmpeg takes out those beyond its own bound as it reads (10 s, its
// -dts_delta_threshold, the same since 5.1), and a step back of more than a tenth of a second.
constexpr double JUMP_FORWARD = 1.0;
constexpr double FFMPEG_BOUND = 10.0;
constexpr double JUMP_BACK = 0.1;

// Whether the container's length can be other than what its streams hold.
bool clock_in_question(const QJsonObject& answer)
{
    const QString format = answer.value(QLatin1String("format")).toObject().value(QLatin1String("format_name")).toString();
    if (format == QLatin1String("mpegts") || format == QLatin1String("mpeg"))
        return true;
    // A timed stream that states no start has no timestamps: its length is a guess.
    for (const QJsonValue& value : answer.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QLatin1String("codec_type")).toString();
        const QString start = stream.value(QLatin1String("start_time")).toString(QStringLiteral("N/A"));
        if ((type == QLatin1String("video") || type == QLatin1String("audio")) && start == QLatin1String("N/A")
            && !stream.value(QLatin1String("raw_pictures")).toBool())
            return true;
    }
    return false;
}

struct StreamClock {
    double held = 0;                      // the length of the segments read so far
    std::optional<double> segment_start;  // the current segment's first timestamp
    std::optional<double> next;           // where the next packet is due
    // Where the segment's pictures or sound end as shown (their latest presentation time and
    // its length): a jump is told from there, whatever the decoding order adds.
    std::optional<double> shown_end;
    QJsonArray jumps;
    // The one length every packet lasts, while they all last alike.
    std::optional<double> packet_length;
    bool alike = true;

    void count(double length)
    {
        if (!(length > 0))
            return;
        if (!packet_length)
            packet_length = length;
        else if (std::abs(length - *packet_length) > 1e-4)
            alike = false;
    }
    // One packet more: decoded at `at` (none: it follows the one before), lasting `length`,
    // shown at `shown`.
    void take(std::optional<double> at, double length, std::optional<double> shown);
};

std::optional<double> seconds(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

void StreamClock::take(std::optional<double> at, double length, std::optional<double> shown)
{
    count(length);
    if (!at) {
        if (!segment_start)
            segment_start = next = 0.0;
        *next += length;
        return;
    }
    if (!segment_start) {
        segment_start = *at;
    } else if (next && (*at - *next > JUMP_FORWARD || *at - *next < -JUMP_BACK)) {
        held += *next - *segment_start;
        const double by = shown && shown_end ? *shown - *shown_end : *at - *next;
        jumps.append(QJsonObject{{QStringLiteral("at"), held}, {QStringLiteral("by"), by}});
        segment_start = *at;
        next = *at + length;
        shown_end = shown ? std::optional<double>(*shown + length) : std::nullopt;
        return;
    }
    next = std::max(next.value_or(*at), *at + length);
    if (shown)
        shown_end = std::max(shown_end.value_or(*shown + length), *shown + length);
}

}  // namespace

bool read_clock(QJsonObject& answer, const QString& media_path, const ToolOptions& options)
{
    if (!clock_in_question(answer))
        return true;
    const QStringList command = QStringList{config::FFPROBE_PATH} + config::FFPROBE_GLOBAL_OPTIONS
                                + QStringList{QStringLiteral("-show_entries"),
                                              QStringLiteral("packet=stream_index,pts_time,dts_time,duration_time"),
                                              QStringLiteral("-of"), QStringLiteral("compact=p=0"), media_path};
    ToolOutcome read;
    try {
        read = run_tool(command, options);
    } catch (const ToolError&) {
        return true;
    }
    if (read.status == ToolStatus::Stopped)
        return false;
    if (read.status != ToolStatus::Completed)
        return true;  // what cannot be read is left to the container's words
    QHash<int, StreamClock> clocks;
    for (const QStringView line : QStringView(read.stdout_text).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("stream_index=")))
            continue;
        QHash<QString, QString> fields;
        for (const QStringView field : line.split(QLatin1Char('|'))) {
            const qsizetype equals = field.indexOf(QLatin1Char('='));
            if (equals > 0)
                fields.insert(field.left(equals).toString(), field.mid(equals + 1).toString());
        }
        StreamClock& clock = clocks[fields.value(QStringLiteral("stream_index")).toInt()];
        // A packet's decoding time; a raw stream's packets but the first have none, and
        // follow the one before.
        clock.take(seconds(fields.value(QStringLiteral("dts_time"))),
                   seconds(fields.value(QStringLiteral("duration_time"))).value_or(0.0),
                   seconds(fields.value(QStringLiteral("pts_time"))));
    }
    QJsonArray streams = answer.value(QLatin1String("streams")).toArray();
    QJsonArray jumps;
    double longest = 0;
    for (qsizetype i = 0; i < streams.size(); ++i) {
        QJsonObject stream = streams.at(i).toObject();
        const int index = stream.value(QLatin1String("index")).toInt();
        const QString type = stream.value(QLatin1String("codec_type")).toString();
        if (!clocks.contains(index) || (type != QLatin1String("video") && type != QLatin1String("audio")))
            continue;
        const StreamClock& clock = clocks[index];
        if (!clock.segment_start || !clock.next)
            continue;
        const double held = clock.held + *clock.next - *clock.segment_start;
        if (held <= 0)
            continue;
        stream.insert(QStringLiteral("duration"), QString::number(held, 'f', 6));
        if (clock.alike && clock.packet_length)
            stream.insert(QStringLiteral("packet_length"), QString::number(*clock.packet_length, 'f', 6));
        streams.replace(i, stream);
        longest = std::max(longest, held);
        for (const QJsonValue& jump : clock.jumps) {
            QJsonObject said = jump.toObject();
            said.insert(QStringLiteral("stream"), index);
            jumps.append(said);
        }
    }
    // An MPEG clock counts 33 bits of 90 kHz, and starts again after 26.5 hours: ffmpeg reads
    // through it, the part before it at times below zero, so that zero is where it wrapped.
    const QString format_name = answer.value(QLatin1String("format")).toObject().value(QLatin1String("format_name")).toString();
    double first = 0;
    for (const QJsonValue& stream : std::as_const(streams)) {
        if (const auto start = seconds(stream.toObject().value(QLatin1String("start_time")).toString()))
            first = std::min(first, *start);
    }
    if ((format_name == QLatin1String("mpegts") || format_name == QLatin1String("mpeg")) && first < 0)
        answer.insert(QStringLiteral("clock_wrap"), -first);
    if (!(longest > 0))
        return true;
    answer.insert(QStringLiteral("streams"), streams);
    QJsonObject format = answer.value(QLatin1String("format")).toObject();
    format.insert(QStringLiteral("duration"), QString::number(longest, 'f', 6));
    answer.insert(QStringLiteral("format"), format);
    if (!jumps.isEmpty())
        answer.insert(QStringLiteral("clock_jumps"), jumps);
    return true;
}

bool jumps_within_bound(const MediaProbe& probe, int stream_index)
{
    const QJsonArray jumps = probe.document.value(QLatin1String("clock_jumps")).toArray();
    return std::any_of(jumps.cbegin(), jumps.cend(), [stream_index](const QJsonValue& value) {
        const QJsonObject jump = value.toObject();
        const double by = jump.value(QLatin1String("by")).toDouble();
        return jump.value(QLatin1String("stream")).toInt(-1) == stream_index && by > 0 && by <= FFMPEG_BOUND;
    });
}

QString clock_wrap_said(const MediaProbe& probe)
{
    const auto at = positive_number(probe.document.value(QLatin1String("clock_wrap")));
    if (!at)
        return QString();
    return Words::tr("the timestamps wrap around at %1 s (an MPEG clock starts again after 26.5 hours): picture and sound "
                     "written across it, in step")
        .arg(*at, 0, 'f', 1);
}

QString clock_jumps_said(const MediaProbe& probe, int stream_index)
{
    QStringList jumps;
    for (const QJsonValue& value : probe.document.value(QLatin1String("clock_jumps")).toArray()) {
        const QJsonObject jump = value.toObject();
        if (jump.value(QLatin1String("stream")).toInt(-1) != stream_index)
            continue;
        const double by = jump.value(QLatin1String("by")).toDouble();
        // In whole seconds: the frames a muxer starts its clock ahead by are no part of it.
        jumps << Words::tr("%1%2 s at %3 s")
                     .arg(by < 0 ? QStringLiteral("−") : QStringLiteral("+"))
                     .arg(std::abs(by), 0, 'f', 0)
                     .arg(jump.value(QLatin1String("at")).toDouble(), 0, 'f', 1);
    }
    if (jumps.isEmpty())
        return QString();
    return Words::tr("the timestamps jump (%1), as a recorder's clock may: picture and sound written without the gap, in step")
        .arg(jumps.join(QLatin1String(", ")));
}

}  // namespace mezzanine
