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

}  // namespace mezzanine
