// What a conversion will write, worked out before it runs: DNxHR spends a fixed number of
// bytes on every frame of a given profile and frame size, ProRes at most a fixed number.
#pragma once

#include "config.h"

#include <QString>

#include <QtGlobal>

namespace mezzanine {

// The bytes dnxhd writes for one frame of `profile` at this size: the frame size ffmpeg's
// DNxHR encoder uses, a number of bytes per 16x16 block rounded to whole 4 KiB pages.
qint64 dnxhr_frame_bytes(Profile profile, int width, int height);
// The bytes prores_ks spends on a frame of a detailed picture (camera grain, foliage): the
// rate it aims at for the profile and the frame's count of 16x16 blocks. A plain picture
// (flat colour, graphics) takes less, never much more.
qint64 prores_frame_bytes(Profile profile, int width, int height);
// Either, by the profile's codec; 0 for an inter-frame codec (H.264).
qint64 frame_bytes(Profile profile, int width, int height);

// "2.1 GB", "35 MB", "512 kB": decimal units, as file managers show them.
QString format_bytes(qint64 bytes);

}  // namespace mezzanine
