// The files around a conversion: the room it needs and the disk it writes to, its hidden
// work file, what a killed run left, its log, and the check of what it wrote.
#pragma once

#include "plan.h"
#include "probe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mezzanine {

// What must stay free beside a projected output: a share of it for what the projection
// cannot know (the container's index, a longer sound track), and a fixed reserve so that
// the disk is never filled to the last byte. For several outputs in one directory, the
// reserve counts once: room_needed(sum of their projections).
qint64 room_needed(qint64 projected_bytes);

// The free space of a folder that a tool writes into, looked at no more than ten times a
// second (one statfs each, which keeps up with a tool that writes a hundred megabytes a
// second). With a projection, the disk counts as nearly full only once what the tool still
// has to write (the projection and its margin, less what it wrote) and the reserve no longer
// fit: a fast writer is not stopped for its speed. Without one, or past it, when less than the
// reserve plus what the tool writes in half a second is left: room to finish its file when
// stopped.
class DiskWatch {
public:
    explicit DiskWatch(QString dir, std::optional<qint64> projected_bytes = std::nullopt)
        : dir_(std::move(dir)), projected_(projected_bytes)
    {
    }
    // `written`: the bytes the tool has written so far.
    bool nearly_full(qint64 written = 0);
    // The free space at the last look; -1 before it, or where it cannot be told.
    qint64 free() const { return last_free_; }
    // Whether this call is one that looks (the first, then each tenth of a second).
    bool time_to_look();

private:
    QString dir_;
    std::optional<qint64> projected_;
    QElapsedTimer since_look_;
    qint64 last_free_ = -1;
    double write_rate_ = 0;  // bytes a second, as the free space fell
};

// "Output directory 'x' does not exist or is not a directory." or "... is not writable.";
// nothing when files can be written there.
std::optional<QString> output_dir_problem(const QString& output_dir);
// Whether what is wrong with the output folder will stay so until someone mends it: a file or
// other entry at its name, a folder this user cannot write. A folder that is missing (a mount
// not up yet, a drive not plugged in) may come.
bool output_dir_trouble_lasts(const QString& output_dir);

// Before a run: of the logs this program wrote, those older than 30 days go, and of the
// rest only the newest 500 stay.
void prune_logs();
// Whether a log's name is one that a conversion gives its log ("clip_DR_compatible.log").
bool is_conversion_log_name(const QString& name);

// Work files in `dir` whose writer is gone (a run that was killed): a hidden ".part" that
// plays is renamed to its ".incomplete" name, one that does not is removed, and so are the
// partial files of a download. What was done, in sentences for the user, each with the
// output it concerns (its finished name; empty for a download's files). Where flock stays on
// each host (a FUSE share), another host's writer holds no lock this host sees: a work file
// whose finished name `held_elsewhere` says is claimed by a run that may live is left alone.
struct StaleWork {
    QString output;
    QString said;
};
QList<StaleWork> recover_stale_work_files(const QString& dir, const std::function<bool(const QString& finished)>& held_elsewhere = {});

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

// A hidden work name beside `path`: ".{name}.part". Nobody imports it, and a run that finds
// it unlocked knows its writer is gone.
QString work_name_of(const QString& path);
// Holds an advisory lock on a work file for as long as its writer lives (the lock goes with
// the last descriptor, ffmpeg's included, however the program ends).
void lock_work_file(const QFile& file);
// Whether a file ffmpeg left holds a picture: sound alone is no conversion worth keeping.
bool holds_a_stream(const QString& path);

}  // namespace mezzanine
