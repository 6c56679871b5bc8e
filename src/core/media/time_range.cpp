/*
 * Reads in and out points, checks them as a pair, and writes times and timecodes as text. Points
 * are parsed before the source's rate is known, so a TimePoint keeps its frames apart from its
 * seconds until at() is given a rate. range_problem therefore refuses only what is wrong at any
 * rate, and lies_inside settles the rest once the real positions are known. timecode_after stands
 * apart: it goes through a frame count to move a timecode, drop-frame included.
 */
#include "time_range.h"
#include "translations.h"

#include <QRegularExpression>

#include <cmath>

namespace mezzanine {

namespace {
constexpr double SECONDS_A_DAY = 24 * 3600;
}  // namespace

std::optional<TimePoint> time_point_named(const QString& given)
{
    const QString text = given.trimmed();
    // Seconds; MM:SS; HH:MM:SS, each with a fraction; HH:MM:SS:FF (or ;FF, drop-frame).
    static const QRegularExpression seconds(QStringLiteral(R"(^(\d+(?:\.\d+)?)$)"));
    // The leading field has no upper limit, so 90:00 is 5400 seconds. The seconds may be a single
    // digit here, and 1:5 is 65 seconds; the longer forms need two.
    static const QRegularExpression minutes(QStringLiteral(R"(^(\d+):([0-5]?\d(?:\.\d+)?)$)"));
    static const QRegularExpression hours(QStringLiteral(R"(^(\d+):([0-5]\d):([0-5]\d(?:\.\d+)?)$)"));
    static const QRegularExpression timecode(QStringLiteral(R"(^(\d+):([0-5]\d):([0-5]\d)[:;](\d{1,3})$)"));
    TimePoint point;
    point.text = text;
    // QString's number reading is the C locale's, whatever the user's is.
    if (const auto match = seconds.match(text); match.hasMatch()) {
        point.seconds = match.captured(1).toDouble();
    } else if (const auto match = minutes.match(text); match.hasMatch()) {
        point.seconds = match.captured(1).toDouble() * 60 + match.captured(2).toDouble();
    } else if (const auto match = hours.match(text); match.hasMatch()) {
        point.seconds = match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 + match.captured(3).toDouble();
    } else if (const auto match = timecode.match(text); match.hasMatch()) {
        point.seconds = match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 + match.captured(3).toDouble();
        // Kept as a count, since its length depends on the rate: 0:01:15:12 is 75 seconds and 12
        // frames, which at() makes 75.48 at 25 frames a second. At most three digits match, so the
        // number cannot overflow.
        point.frames = match.captured(4).toInt();
    } else {
        return std::nullopt;
    }
    return point;
}

std::optional<QString> range_problem(const QString& from, const QString& to, SourceRange* range, const QString& from_name,
                                     const QString& to_name)
{
    const auto read = [](const QString& option, const QString& text, std::optional<TimePoint>* point) -> std::optional<QString> {
        // An empty field is no error: the point stays unset and that side of the range is open.
        if (text.isEmpty())
            return std::nullopt;
        *point = time_point_named(text);
        // Both texts go in through one arg() call, so a %1 or %2 typed by the user is shown as it
        // is and not filled in.
        if (!*point)
            return Words::tr("%1 takes seconds, MM:SS, HH:MM:SS[.mmm] or HH:MM:SS:FF, not '%2'.").arg(option, text);
        return std::nullopt;
    };
    SourceRange read_range;
    if (auto problem = read(from_name, from, &read_range.from))
        return problem;
    if (auto problem = read(to_name, to, &read_range.to))
        return problem;
    for (const auto& [name, point] : {std::pair{from_name, read_range.from}, std::pair{to_name, read_range.to}}) {
        // The highest rate makes the frames count for least, so a point refused here lies beyond a
        // day at every lower rate too. 24:00:00 itself passes.
        if (point && point->at(MOST_FRAMES_A_SECOND) > SECONDS_A_DAY)
            return Words::tr("%1 %2 lies more than a day into the source.").arg(name, point->text);
        if (point && point->frames && *point->frames >= MOST_FRAMES_A_SECOND)
            return Words::tr("%1 %2 counts %3 frames; no video has that many a second.").arg(name, point->text).arg(*point->frames);
    }
    // A point with frames lies within the second it names (its frames below the rate), so
    // most pairs compare before the source's rate is known; the rest once it is.
    const TimePoint* in = read_range.from ? &*read_range.from : nullptr;
    const TimePoint* out = read_range.to ? &*read_range.to : nullptr;
    if (in && out) {
        bool not_after = false;
        // The same rate applies to both, so seconds and then frames decide: 75 s and 10 frames is
        // not after 75 s and 12.
        if (in->frames && out->frames)
            not_after = std::pair(out->seconds, *out->frames) <= std::pair(in->seconds, *in->frames);
        else if (out->frames)
            not_after = out->seconds + 1 <= in->seconds || (out->seconds == in->seconds && *out->frames == 0);
        else
            not_after = out->seconds <= in->seconds;
        if (not_after)
            return Words::tr("%1 %2 is not after %3 %4.").arg(to_name, out->text, from_name, in->text);
    }
    *range = read_range;
    return std::nullopt;
}

bool lies_inside(double in, std::optional<double> out, std::optional<double> length, double rate)
{
    if (out && *out <= in)
        return false;
    // With 25 frames a second the slack is 0.02 s: in a source of 10 s an out point of 10.01
    // passes and 10.03 does not. The in point gets no slack, as a cut from the very end would be
    // empty.
    return !length || (in < *length && (!out || *out <= *length + 0.5 / rate));
}

QString clock_text(double seconds)
{
    seconds = std::max(0.0, seconds);
    // Milliseconds, so that 9.9996 reads 0:10, not 0:09.1000.
    const auto millis = static_cast<qint64>(std::llround(seconds * 1000));
    const qint64 whole = millis / 1000;
    const qint64 h = whole / 3600;
    const qint64 m = whole / 60 % 60;
    const qint64 s = whole % 60;
    QString text = h > 0 ? QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'))
                         : QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    if (const qint64 rest = millis % 1000) {
        // Padded to three digits before the zeros are cut from the end, so that 50 ms reads .05
        // and 500 ms reads .5. The rest is not 0 here, so a digit remains.
        QString fraction = QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return text;
}

QString range_text(const SourceRange& range, std::optional<double> length, double rate)
{
    const QString in = clock_text(range.from ? range.from->at(rate) : 0.0);
    // With neither an out point nor a length the text closes with the word, as in 0:10–end.
    const QString out = range.to ? clock_text(range.to->at(rate)) : length ? clock_text(*length) : QStringLiteral("end");
    if (!length)
        return Words::tr("%1–%2").arg(in, out);
    return Words::tr("%1–%2 of %3").arg(in, out, clock_text(*length));
}

std::optional<QString> timecode_after(const QString& timecode, double seconds, double rate)
{
    static const QRegularExpression form(QStringLiteral(R"(^(\d{1,2}):(\d{2}):(\d{2})([:;.,])(\d{2,3})$)"));
    const auto match = form.match(timecode.isEmpty() ? QStringLiteral("00:00:00:00") : timecode.trimmed());
    if (!match.hasMatch() || rate <= 0)
        return std::nullopt;
    // The whole number of frames a timecode second counts: 30 for 29.97. At least 1, as it is a
    // divisor below.
    const qint64 base = std::max<qint64>(1, std::llround(rate));
    // Drop-frame skips two frame numbers a minute (four at 59.94), but not every tenth minute.
    const bool drop = match.captured(4) != QLatin1String(":") && std::abs(rate * 1001 / 1000 - double(base)) < 0.01;
    const qint64 dropped = drop ? std::llround(double(base) / 15) : 0;
    const qint64 h = match.captured(1).toLongLong(), m = match.captured(2).toLongLong();
    const qint64 s = match.captured(3).toLongLong(), f = match.captured(5).toLongLong();
    if (m > 59 || s > 59 || f >= base)
        return std::nullopt;
    const qint64 minutes = 60 * h + m;
    // From the label to the real number of frames since midnight. 00:01:00;02 at 29.97 is 60 × 30
    // + 2, less the 2 numbers skipped in that minute: frame 1800.
    qint64 frame = ((h * 60 + m) * 60 + s) * base + f - dropped * (minutes - minutes / 10);
    // Uses the exact rate, not the rounded one: an hour at 29.97 is 107892 frames, which reads
    // 01:00:00;00 again.
    frame += std::llround(seconds * rate);
    const qint64 per_ten_minutes = base * 600 - dropped * 9;
    const qint64 day = per_ten_minutes * 6 * 24;
    // Wraps at midnight in both directions. The day is added because % keeps the sign of a
    // negative count, which a negative `seconds` can give.
    frame = ((frame % day) + day) % day;
    if (drop) {
        const qint64 per_minute = base * 60 - dropped;
        const qint64 tens = frame / per_ten_minutes;
        const qint64 rest = frame % per_ten_minutes;
        // Puts the skipped numbers back so that plain division gives the label. The first minute
        // of each ten has all its frames, 2 more than the 1798 of the others, hence the
        // subtraction before dividing: frame 1799 gains nothing and reads 00:00:59;29, frame 1800
        // becomes 1802 and reads 00:01:00;02.
        frame += dropped * 9 * tens + (rest > dropped ? dropped * ((rest - dropped) / per_minute) : 0);
    }
    const QChar separator = drop ? QLatin1Char(';') : QLatin1Char(':');
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(two(frame / base / 3600 % 24), two(frame / base / 60 % 60), two(frame / base % 60), separator, two(frame % base));
}

}  // namespace mezzanine
