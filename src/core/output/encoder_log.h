// Each conversion's encoder log: where it is written, and what is read back from it (the
// failure's last lines, the decoder's errors, the picture sizes the filters saw).
#pragma once

#include "report.h"
#include "tool_runner.h"

#include <QString>
#include <QStringList>

namespace mezzanine {

// The log's last ten lines, stripped, as a failure's details; said too.
QStringList report_ffmpeg_failure(const ToolOutcome& outcome, const QString& log_path, const Report& report);
// The lines in which a decoder says it could not read what it was given.
QStringList decoder_errors(const QString& log_path);
// ffmpeg's own words for why it stopped: the last line of its log that tells an error
// ("file:/clips/a.mp4: No such file or directory"), without the "[… @ 0x…]" before it.
QString ffmpeg_error_line(const QString& log_path);
// Whether ffmpeg says it ended on a signal ("Exiting normally, received signal 15."): one
// from outside the program (a scheduler's SIGTERM to every process of a task, a kill), since
// the program's own stop is known without it.
bool ended_on_signal(const QString& log_path);
// Whether the one thing that failed the run was output `output_index` receiving no frame
// (ffmpeg 7 and later fail a run on an output whose encoder never opened; earlier releases
// only warn that nothing was written into it), every other output having been finished.
bool only_unfed_output_failed(const QString& log_path, int output_index, int outputs);

// The picture sizes, in order, the filters were set up for ("1280×720"); a verbose log only.
QStringList picture_sizes_in_log(const QString& log_path, int video_index);
// A log of the conversion's own, named after its output; empty when none can be written
// (`note` then says so, as it says where a log went in a temporary place).
QString claim_log(const QString& output_path, QString* note);
// The log follows its output when the finished file took another name than planned.
void rename_log(QString& log_path, const QString& intended, const QString& finished);

}  // namespace mezzanine
