// What a source's timestamps hold, read from its packets where the container's length may
// not be what the streams hold: an MPEG transport or program stream (a recorder's clock that
// jumps, timestamps that start again) and a stream without timestamps of its own (a raw
// MPEG-1 or H.264 stream, whose length ffprobe guesses from a bit rate in its header).
#pragma once

#include "probe.h"

#include <QJsonObject>
#include <QString>

namespace mezzanine {

// Reads the packets' timestamps of such a source (one more ffprobe run, which reads the file
// through) and puts into the answer what they hold: each timed stream's "duration" the length
// of its packets without the jumps (the container's "duration" the longest of them), and the
// jumps themselves as "clock_jumps" ([{"stream", "at", "by"}], seconds: where in the stream's
// own time, and how far). A jump is a step of more than a second forward, or of more than a
// tenth back; ffmpeg takes out those back and those beyond 10 s forward as it reads, the
// others only when told (-dts_delta_threshold). A stream whose packets all last alike gets
// that length as "packet_length". False when the run was stopped.
bool read_clock(QJsonObject& answer, const QString& media_path, const ToolOptions& options);

// The warning for a clock that wraps around (an MPEG stream's after 26.5 hours), kept as
// "clock_wrap" (seconds from the start); empty when it does not.
QString clock_wrap_said(const MediaProbe& probe);

// Whether `stream_index` jumps forward by no more than ffmpeg's own bound, which it would
// read as a gap (the picture repeated over it, the sound run on, out of step).
bool jumps_within_bound(const MediaProbe& probe, int stream_index);

// The warning for the jumps of `stream_index`: "the timestamps jump (+60 s at 3.0 s), …";
// empty when they do not.
QString clock_jumps_said(const MediaProbe& probe, int stream_index);

}  // namespace mezzanine
