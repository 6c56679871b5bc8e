// Turns one local media file into a DNxHR QuickTime file.
#pragma once

#include "config.h"
#include "plan.h"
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
    QString quality_level = config::DEFAULT_QUALITY_LEVEL;
    QString video_codec = config::DEFAULT_VIDEO_CODEC;
    QString audio_codec = config::DEFAULT_AUDIO_CODEC;
    QString output_suffix = config::OUTPUT_SUFFIX;
    QString output_prefix = config::OUTPUT_PREFIX;
    QString output_ext = config::DEFAULT_CONTAINER;
    const StopToken* stop = nullptr;
    // Called on the converting thread each time ffmpeg reports its position.
    std::function<void(const ConversionProgress&)> on_progress;
    // The bytes free in a directory; QStorageInfo's figure when not set.
    std::function<qint64(const QString& dir)> free_space;
    // ffmpeg is stopped, and the source fails, when it reports no progress for this long.
    std::chrono::milliseconds progress_time_limit{60'000};
    // The free space is watched while ffmpeg writes (off only to measure what it costs).
    bool watch_disk = true;
    // What happens on the way: the output's name, a tool's failure in its own words.
    Report report;
};

// What must stay free beside a projected output: a share of it for what the projection
// cannot know (the container's index, a longer sound track), and a fixed reserve so that
// the disk is never filled to the last byte. For several outputs in one directory, the
// reserve counts once: room_needed(sum of their projections).
qint64 room_needed(qint64 projected_bytes);

// The free space of a folder that a tool writes into, looked at no more than ten times a
// second (one statfs each, which keeps up with a tool that writes a hundred megabytes a
// second). The disk counts as nearly full when it has less than the reserve plus what the
// tool writes in half a second left: room for the tool to finish its file when stopped.
class DiskWatch {
public:
    explicit DiskWatch(QString dir) : dir_(std::move(dir)) {}
    bool nearly_full();
    // The free space at the last look; -1 before it, or where it cannot be told.
    qint64 free() const { return last_free_; }
    // Whether this call is one that looks (the first, then each tenth of a second).
    bool time_to_look();

private:
    QString dir_;
    QElapsedTimer since_look_;
    qint64 last_free_ = -1;
    double write_rate_ = 0;  // bytes a second, as the free space fell
};

// "Output directory 'x' does not exist or is not a directory." or "... is not writable.";
// nothing when files can be written there.
std::optional<QString> output_dir_problem(const QString& output_dir);

// Before a run: of the logs this program wrote, those older than 30 days go, and of the
// rest only the newest 500 stay.
void prune_logs();
// Whether a log's name is one that a conversion gives its log ("clip_DR_compatible.log").
bool is_conversion_log_name(const QString& name);

// Work files in `dir` whose writer is gone (a run that was killed): a hidden ".part" that
// plays is renamed to its ".incomplete" name, one that does not is removed, and so are the
// partial files of a download. What was done, in sentences for the user.
QStringList recover_stale_work_files(const QString& dir);

// A download's work folder holds this file, locked while its run lives.
inline constexpr const char* DOWNLOAD_LOCK_NAME = ".lock";

// The bytes free in `dir`, from QStorageInfo; -1 when it cannot tell.
qint64 free_space_in(const QString& dir);

// The checks of a finished output against what its plan expects: nothing when it is what
// was asked for, else the mismatch in a sentence ("Output is 1.0 s long; the source is 6.0 s.").
std::optional<QString> output_mismatch(const MediaProbe& output, const ExpectedOutput& expected);

// How far an output's length may differ from its source's: half a second, or 2% of a long
// source (sound and picture of a recording seldom end at the same frame).
double duration_tolerance(double source_seconds);

// `path` with its stem shortened, never its suffix or extension, so that the name leaves
// room for a "_NNNN" counter within `max_bytes` (the file system's limit).
QString fit_name_length(const QString& path, const QString& kept_tail, int max_bytes);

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

// Probes and converts in one call; every failure is explained to `report`. True when
// ffmpeg finished with status 0. A stop requested through `stop` ends the running ffmpeg
// (it finishes the file it wrote) and the call returns false.
bool convert_video(const QString& input_file_path, const QString& output_dir,
                   const QString& quality_level = config::DEFAULT_QUALITY_LEVEL,
                   const QString& video_codec = config::DEFAULT_VIDEO_CODEC,
                   const QString& audio_codec = config::DEFAULT_AUDIO_CODEC,
                   const QString& output_suffix = config::OUTPUT_SUFFIX,
                   const QString& output_prefix = config::OUTPUT_PREFIX,
                   const QString& output_ext = config::DEFAULT_CONTAINER, const StopToken* stop = nullptr,
                   const Report& report = {});

}  // namespace mezzanine
