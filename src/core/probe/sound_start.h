// Where a source's sound is really heard from. A container's start time for an audio stream is
// that of its first packet, which is not always its first sample: an Opus stream skips the
// samples its encoder ran ahead (its pre-skip), a WMA decoder gives nothing for its first
// packets, and a fragmented MP4 may make its first packet last as long as its picture's delay.
// The decoded frames say where each sample is.
#pragma once

#include "probe.h"
#include "tool_runner.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace mezzanine {

// The first decoded frames of every audio track beside a video stream, kept in the answer as
// "sound_frames" (a run that cannot read them leaves the streams' own start times to stand).
// False when the run was stopped.
bool read_sound_frames(QJsonObject& answer, const QString& media_path, const ToolOptions& options);

// When the audio stream's first sample is heard, in the source's timestamps: the time its
// decoded frames put it at (the last of the first frames that has a time, less the samples
// before it: a first frame held long is the one put off), else the stream's start time.
std::optional<double> sound_start(const MediaProbe& probe, const QJsonObject& stream);

}  // namespace mezzanine
