// The timing of a plan: the field order, the rate the output is written at, and the frames
// it will hold.
#pragma once

#include "plan.h"

#include <QJsonObject>

#include <optional>

namespace mezzanine {

// The frames a stream says it holds, when it says so.
std::optional<qint64> frame_count(const QJsonObject& stream);

// A stream that does not say its field order shows it in its first decoded frames; an
// interlaced one is deinterlaced to one frame per field; a variable rate is written at the
// standard rate nearest it. Sets the plan's duration, field order, rates, frames and the
// filters and warnings that come of them.
void plan_timing(const MediaProbe& probe, const QJsonObject& video, ConversionPlan& plan);
// How much later the picture starts than the earliest sound it is written with (an edit
// list's delay, a Matroska or MPEG-TS stream's later first timestamp), in seconds, the sound
// counted from its first sample heard (`sound_start`); 0 when the picture starts first. ffmpeg
// fills the lead with the first picture, so that the two stay in step.
double picture_lead(const MediaProbe& probe, const QJsonObject& video, const ConversionPlan& plan);

// The source's own timecode (the video stream's, the file's, or its timecode track's);
// empty when it has none.
QString source_timecode(const MediaProbe& probe, const QJsonObject& video);

// The reel its timecode track names ("A001C003"); empty when it names none.
QString source_reel_name(const MediaProbe& probe);

// Narrows a finished plan to the range: where the cut starts and how long it is, the
// timecode it starts at (a .mov's), and the length, frames, size and check that follow.
// A range that is not inside the source is the cause returned.
std::optional<QString> plan_range(const MediaProbe& probe, const QJsonObject& video, const PlanOptions& options,
                                  const QString& source, ConversionPlan& plan);

}  // namespace mezzanine
