// In and out points: the part of a source that is converted. A point is given as seconds
// ("75.5"), minutes and seconds ("1:15"), hours, minutes and seconds ("0:01:15.5") or a
// timecode ("00:01:15:12", its frames counted at the source's rate), always from the
// source's start.
#pragma once

#include <QString>

#include <optional>

namespace mezzanine {

// No video has more frames a second than this: a timecode's frames field counts fewer.
inline constexpr int MOST_FRAMES_A_SECOND = 240;

struct TimePoint {
    double seconds = 0;          // the whole point, or the part before the frames
    std::optional<int> frames;   // the timecode form's last field
    QString text;                // as given
    // Seconds from the start, the frames read at `rate`.
    double at(double rate) const { return seconds + (frames ? *frames / rate : 0.0); }
};

// Nothing for a text in none of the forms.
std::optional<TimePoint> time_point_named(const QString& text);

struct SourceRange {
    std::optional<TimePoint> from;  // none: from the start
    std::optional<TimePoint> to;    // none: to the end
    bool is_whole() const { return !from && !to; }
};

// A range of --from and --to (either may be empty), or a usage error in one line:
// "--from takes seconds, MM:SS, HH:MM:SS[.mmm] or HH:MM:SS:FF, not 'x'."; "--to 0:05 is
// not after --from 0:10." (for any rate the source may have); a point beyond a day; frames
// that no rate has.
// The window names the fields "In" and "Out" instead.
std::optional<QString> range_problem(const QString& from, const QString& to, SourceRange* range,
                                     const QString& from_name = QStringLiteral("--from"),
                                     const QString& to_name = QStringLiteral("--to"));

// Whether a cut from `in` to `out` (to the end when not given) seconds lies inside a source
// of `length` seconds (not known: anything after the in point does), with half a frame of
// slack at the end, so that "to the end" may be given as the length itself.
bool lies_inside(double in, std::optional<double> out, std::optional<double> length, double rate);

// "0:10", "1:02:03", "0:10.5": a length or position for a person.
QString clock_text(double seconds);
// "0:10–0:50 of 2:03:11" (the length only when known); "from 0:10", "to 0:50".
QString range_text(const SourceRange& range, std::optional<double> length, double rate = 25.0);

// A timecode moved on by `seconds` at `rate`: "01:00:10:00" + 1 s at 25 is "01:00:11:00".
// Drop-frame timecodes (";" before the frames) stay drop-frame. An empty `timecode` counts
// from 00:00:00:00. Nothing for a timecode that cannot be read.
std::optional<QString> timecode_after(const QString& timecode, double seconds, double rate);

}  // namespace mezzanine
