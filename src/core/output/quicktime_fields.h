// The field order of a QuickTime file's picture, stated where players and editors look for
// it: a 'fiel' box in the video's sample description. ffmpeg writes none for DNxHD and DNxHR.
#pragma once

#include <QString>

namespace mezzanine {

// Adds the box to the first video track of the .mov at `path` whose index (moov) ends the
// file, as ffmpeg writes it, unless the track has one: `order` is "progressive", "tt", "bb",
// "tb" or "bt". False, and the file untouched, where it is laid out otherwise or cannot be
// written.
bool state_field_order(const QString& path, const QString& order);

}  // namespace mezzanine
