// What a conversion will write, worked out before it runs: DNxHR spends a fixed number of
// bytes on every frame of a given profile and frame size, and PCM a fixed number on every
// second of sound.
#pragma once

#include "probe.h"

#include <QString>

#include <optional>

namespace mezzanine {

// What the probe tells of a source's video and sound.
struct MediaSummary {
    int width = 0;
    int height = 0;
    std::optional<double> frame_rate;  // frames per second
    std::optional<double> duration;    // seconds
    std::optional<qint64> frames;      // of the video stream, when the container counts them
    int audio_channels = 0;            // over all audio streams
    int audio_sample_rate = 48000;     // of the first audio stream
};

MediaSummary summarize(const MediaProbe& probe);

// The bytes dnxhd writes for one frame of `profile` at this size: the frame size ffmpeg's
// DNxHR encoder uses, a number of bytes per 16x16 block rounded to whole 4 KiB pages.
qint64 dnxhr_frame_bytes(const QString& profile, int width, int height);

// The size of the output for a source, or nothing when its length or frame rate is not
// known.
std::optional<qint64> projected_output_bytes(const QString& profile, const MediaSummary& source);

// "2.1 GB", "35 MB", "512 KB": decimal units, as file managers show them.
QString format_bytes(qint64 bytes);

}  // namespace mezzanine
