// Turns one local media file into a DNxHR QuickTime file.
#pragma once

#include "config.h"
#include "plan.h"
#include "naming.h"
#include "output_files.h"
#include "probe.h"
#include "report.h"
#include "tool_runner.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace mezzanine {

class StopToken;

struct ConversionProgress {
    double position_seconds = 0;   // of output written so far
    std::optional<double> speed;   // media seconds made per second
};

struct ConversionRequest {
    QString input_file_path;
    QString output_dir;
    // What convert_media plans with (a plan made already brings its own choices).
    PlanOptions plan;
    QString output_suffix = config::OUTPUT_SUFFIX;
    QString output_prefix = config::OUTPUT_PREFIX;
    QString output_ext = config::DEFAULT_CONTAINER;
    // The output's name without its extension, as a name template gave it; empty: the
    // source's stem and output_suffix.
    QString output_name;
    const StopToken* stop = nullptr;
    // Called on the converting thread each time ffmpeg reports its position.
    std::function<void(const ConversionProgress&)> on_progress;
    // Called on the converting thread once ffmpeg has ended, before its output is read back
    // and checked: the cores it used are free.
    std::function<void()> on_encoded;
    // The bytes free in a directory; QStorageInfo's figure when not set.
    std::function<qint64(const QString& dir)> free_space;
    // ffmpeg is stopped, and the source fails, when it does no work for this long: no CPU
    // time and no byte written (a slow encode on a busy machine still works).
    std::chrono::milliseconds idle_limit{config::IDLE_LIMIT_MS};
    // The free space is watched while ffmpeg writes (off only to measure what it costs).
    bool watch_disk = true;
    // What happens on the way: the output's name, a tool's failure in its own words.
    Report report;
    // A plan of the proxy only: the file whose name the proxy takes (the clip made before,
    // or a source Resolve reads as it is).
    QString proxy_named_after;
};

// Every name one conversion's files take, decided once before ffmpeg starts.
struct OutputNames {
    QString wanted;      // "{dir}/{prefix}{stem}{suffix}{ext}", shortened to fit the file system
    QString finished;    // the first free of wanted's numbered names: taken once the file is checked
    QString work;        // ".{finished name}.part" beside it, what ffmpeg writes
    QString incomplete;  // "{stem}{suffix}.incomplete{ext}": what a stopped run keeps (numbered when taken)
    // A subtitle track's file beside a finished output: "{output stem}.{label}.srt".
    static QString sidecar(const QString& finished_path, const QString& label);
};
OutputNames output_names(const ConversionRequest& request, const std::function<bool(const QString&)>& taken = path_taken);
// The one name a source's output is given in `output_dir` before any counter: its stem
// shortened to fit the file system. What a conversion writes and what a rerun or a claim looks
// for, alike.
// `name`: the output's name without its extension, from a name template; empty: the
// source's stem and the form's suffix.
QString wanted_output_path(const QString& source, const QString& output_dir, const OutputForm& form,
                           const QString& prefix = config::OUTPUT_PREFIX, const QString& name = QString());
// The same names for an output that is to be called `wanted` (a proxy); `taken` tells which
// names are not free.
OutputNames output_names_for(const QString& wanted, const std::function<bool(const QString&)>& taken = path_taken);
// The clip's names as a conversion of `plan` into `output_dir` takes them: with a proxy, the
// first number free for both (Resolve relinks a proxy by its clip's name).
OutputNames clip_names(const QString& wanted, const QString& output_dir, const ConversionPlan& plan);
// The file a conversion of `source` by `plan` into `output_dir` would write if it started now
// (the first free of its numbered names); empty when it writes no clip of its own. What
// stands in the folder may change before the conversion starts, and the name with it. `name`:
// as for wanted_output_path.
QString next_output_path(const QString& source, const QString& output_dir, const ConversionPlan& plan,
                         const QString& prefix = config::OUTPUT_PREFIX, const QString& name = QString());

struct ConversionResult {
    ToolStatus status = ToolStatus::Failed;  // Completed when the file was written
    QString output_path;                     // once a name was chosen
    QString log_path;                        // once ffmpeg was started
    QString cause;                           // one sentence, unless completed
    QStringList details;                     // the encoder log's last lines, when it failed
    bool output_kept = false;                // a file with content stands at output_path
    QStringList warnings;                    // the plan's, and any met on the way
    QStringList subtitle_paths;              // the .srt files written beside the output
    bool ready_already = false;              // nothing written: Resolve reads the source as it is
    bool output_trouble = false;             // failed for the output folder or its disk, not the source
    bool output_lasting = false;             // that trouble will not pass by itself (read-only, not a folder)
    // The clip's proxy, when the plan has one: finished, or what a stopped or failed run kept
    // of it. For a plan of the proxy only, it is output_path.
    QString proxy_path;
};

// For an output that an earlier run finished: the subtitle files of `plan` that are not
// beside it are written now. Their paths.
QStringList write_missing_sidecars(const ConversionRequest& request, const ConversionPlan& plan,
                                   const QString& output_path, QStringList& warnings);

// Converts the source that `probe` describes. ffmpeg's progress comes through a pipe of its
// own and its console output goes into a log of this conversion's own in the log directory,
// so nothing is written in the working directory. Tool failures are explained to the
// request's report as they happen; the cause is the caller's to tell.
ConversionResult convert_media(const ConversionRequest& request, const MediaProbe& probe);
// The same, for a source whose plan is made already.
ConversionResult convert_planned(const ConversionRequest& request, const ConversionPlan& plan);

// The name parts of a conversion's output: prefix, source name, suffix, container.
struct OutputNaming {
    QString suffix = config::OUTPUT_SUFFIX;
    QString prefix = config::OUTPUT_PREFIX;
    QString ext = config::DEFAULT_CONTAINER;
};

// Probes and converts in one call, with the choices of `options` (a Resolve target's row by
// its codec); every failure is explained to `report`. True when ffmpeg finished with status
// 0. A stop requested through `stop` ends the running ffmpeg (it finishes the file it wrote)
// and the call returns false.
bool convert_video(const QString& input_file_path, const QString& output_dir, const PlanOptions& options = {},
                   const OutputNaming& naming = {}, const StopToken* stop = nullptr, const Report& report = {});

}  // namespace mezzanine
