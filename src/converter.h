// Turns one local media file into a DNxHR QuickTime file.
#pragma once

#include "config.h"

#include <QString>

namespace mezzanine {

class StopToken;

// Written by ffmpeg's "-progress", read by the progress monitors; in the working directory.
extern const QString PROGRESS_FILE_PATH;

// Empties the progress file, so that nothing from an earlier run is read as this one's.
// Callers that follow the progress call it before their monitor starts; ffmpeg itself
// creates the file anew once it runs.
void reset_progress_file();

// True when ffmpeg finished with status 0. Every failure is explained on standard error.
// A stop requested through `stop` ends the running ffmpeg (it finishes the file it wrote)
// and the call returns false.
bool convert_video(const QString& input_file_path, const QString& output_dir,
                   const QString& quality_level = config::DEFAULT_QUALITY_LEVEL,
                   const QString& video_codec = config::DEFAULT_VIDEO_CODEC,
                   const QString& audio_codec = config::DEFAULT_AUDIO_CODEC,
                   const QString& output_suffix = config::OUTPUT_SUFFIX,
                   const QString& output_prefix = config::OUTPUT_PREFIX,
                   const QString& output_ext = config::DEFAULT_CONTAINER, const StopToken* stop = nullptr);

}  // namespace mezzanine
