// A list of sources run in order, each through download (for a web address), one probe
// and conversion, on threads the job owns (its WorkerPool). Whoever starts a job connects to its signals
// (always with a receiver, so that they arrive on the receiver's thread), can stop it, and
// can wait for its end; nothing it starts outlives it.
#pragma once

#include "config.h"
#include "converter.h"
#include "cores.h"
#include "downloader.h"
#include "job_claims.h"
#include "job_probes.h"
#include "job_queue.h"
#include "job_room.h"
#include "plan.h"
#include "probe.h"
#include "report.h"
#include "tool_runner.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <chrono>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <variant>


namespace mezzanine {

class WorkerPool;


struct JobOptions {
    QString output_dir;
    // What each source is made into: target, codec, quality, edition, proxies. The job adds a
    // source's range and its share of the cores.
    PlanOptions plan;
    QString cookies_from_browser = QStringLiteral("none");
    // A tool (ffprobe, ffmpeg) that does no work for this long is stopped, and its source
    // fails: see ToolOptions::idle_limit.
    std::chrono::milliseconds idle_limit{config::IDLE_LIMIT_MS};
    std::chrono::milliseconds download_retry_delay = retry_delay;
    // How many sources run at once (0: chosen from the cores and the batch's size); each
    // keeps its own tools, progress, log and outcome, and gets its share of the cores.
    int parallel = 0;
    // The cores shared out (0: usable_cores()).
    int cores = 0;
    // Before the first source, the room all local sources need together is compared with
    // what the output directory has; when it is short the job asks (room_short) and waits
    // for answer_room. Each source is checked again before it is converted, either way.
    bool confirm_total_room = false;
    // The bytes free in a directory; QStorageInfo's figure when not set.
    std::function<qint64(const QString& dir)> free_space;
    bool watch_disk = true;  // see ConversionRequest
    // A local source whose output name (without a number) holds a finished conversion
    // already is passed over, as converted.
    bool skip_existing = false;
    // What the outputs are called (--name): a template of name_template.h; empty: the
    // target's own, "{stem}_DR_compatible".
    QString name_template;
    // A program run on each file a conversion finished, its path the one argument
    // (--on-finish; finish_command.h); none when empty. It is stopped past the limit.
    QString on_finish;
    std::chrono::milliseconds finish_limit{config::FINISH_COMMAND_LIMIT_MS};
    // For each source (by index), a folder below output_dir for its output; made as needed.
    QStringList output_subdirs;
    // For each source (by index), the part of it to convert; the whole when not given.
    QList<SourceRange> ranges;
    // The job waits for sources added later (add_source) even when it has none left, until
    // close_queue() or stop(): a watch's job.
    bool keep_open = false;
    // Probes the caller made already, by path: taken instead of probing again while the
    // file has not changed since.
    QHash<QString, EarlierProbe> earlier_probes;
};

enum class Stage { Downloading, Probing, Converting };

struct JobProgress {
    std::optional<double> fraction;  // 0..1, when the length or size is known
    std::optional<double> seconds_left;
    // Converting:
    double position_seconds = 0;
    std::optional<double> speed;  // media seconds made per second
    // Downloading:
    std::optional<DownloadProgress> download;
};

struct Outcome {
    enum class Kind { Converted, Failed, Cancelled };
    Kind kind = Kind::Cancelled;
    QString source;
    QString output_path;      // the converted file; for a stopped or failed one, the incomplete file kept (if any)
    QString downloaded_path;  // for a web address, once downloaded
    QString cause;            // failed: one sentence a person understands
    QStringList details;      // failed: the tool's own lines, or the encoder log's last lines
    QString log_path;         // the encoder log, when the encoder ran for this source
    QStringList warnings;     // what the user should know of how it was converted
    QStringList subtitle_paths;  // .srt files written beside the output
    QString proxy_path;          // the proxy in "Proxy/" beside the output, when one was asked for
    // Converted without writing anything: the source is ready for Resolve as it is
    // (output_path is the source), or its output exists from an earlier run.
    bool already_compatible = false;
    bool already_converted = false;
    QStringList notes;  // "video copied"
    // Failed for the output folder, not for the source: it is missing or cannot be written,
    // or the disk is full. The same source may well convert once that is mended.
    bool output_trouble = false;
    // That trouble will stay until someone mends it (the folder is read-only, or not a
    // folder): trying again later is of no use.
    bool output_lasting = false;
    // Failed because another run (on this host or another) is converting the same source
    // into the same folder.
    bool held_elsewhere = false;
    // A failure that may well go away when the source is tried again later.
    bool temporary() const { return (output_trouble && !output_lasting) || held_elsewhere; }
};

// "Error: Source 'x' does not exist." and the like, for a local source that no tool
// should be started on; nothing when it is a regular file that can be read. Its first bytes
// are read by a child process under the tools' watchdog (`idle_limit`, `stop`), so that a
// mount whose reads never answer fails the source ("'x' stopped answering …") instead of
// holding the caller's thread for ever.
std::optional<QString> source_problem(const QString& path, const StopToken* stop = nullptr,
                                      std::chrono::milliseconds idle_limit = std::chrono::milliseconds(config::IDLE_LIMIT_MS));
// The plan options of one source from what the user chose: its range (a downloaded
// section's points are the file's own times), ffmpeg's threads, and whether this ffmpeg can
// tone-map, asked only where the target needs it. The job plans with them, and the window's
// facts and hint are made with them: the window does not wait for ffmpeg's answer
// (`may_wait` false) and takes it as yes until it is known.
PlanOptions source_plan_options(const PlanOptions& chosen, const SourceRange& range = {}, bool section = false,
                                int threads = 0, bool may_wait = true);

// Whether a file that begins with `head` is a list that makes ffmpeg read other files
// (an ffconcat list, an HLS or a DASH playlist).
bool is_list_of_files(const QByteArray& head);

// Each source's own stop, within the job's: made when it is first asked for.
class SourceStops {
public:
    explicit SourceStops(StopToken* parent) : parent_(parent) {}
    StopToken* of(int index);

private:
    StopToken* const parent_;
    std::mutex mutex_;
    std::map<int, std::unique_ptr<StopToken>> stops_;
};

// The folders a job has looked through for what a killed run left.
class SweptFolders {
public:
    // True the first time it is asked of `dir`.
    bool first_time(const QString& dir);

private:
    std::mutex mutex_;
    QSet<QString> swept_;
};

class Job : public QObject {
    Q_OBJECT
public:
    Job(QStringList sources, JobOptions options, QObject* parent = nullptr);
    // Stops the job and waits for its end.
    ~Job() override;

    void start();
    // From any thread: the running tool is stopped at once (its file stays valid) and the
    // sources not yet run end as cancelled.
    void stop();
    // From any thread: the running tools are held where they are (SIGSTOP to their process
    // groups), and those that start are held as they start, until the pause is lifted;
    // the time held counts as no stall. A stop ends the pause.
    void pause(bool paused);
    bool paused() const;
    // The same as stop, for a signal this program received that its tools may have received too
    // (see StopToken::request_stop_after_signal).
    void stop_after_signal();
    // Waits for the job's work to end; false when `msecs` passed first (-1: no limit).
    bool wait(int msecs = -1);
    // From any thread: whether to go on after room_short.
    void answer_room(bool convert_anyway);
    // From any thread, while the job runs: one more source for the end of the queue, with
    // its folder below the output directory. Its index, or -1 when the job has taken its
    // last source already (or is stopping): the caller then starts another job for it.
    int add_source(const QString& source, const QString& subdir = QString(), const SourceRange& range = {});
    // The same for a source whose earlier output stands for an older state of it (a watched
    // file that changed after it was converted): converted again, whatever skip_existing
    // says, into the first free name beside that output.
    int add_source_again(const QString& source, const QString& subdir = QString(), const SourceRange& range = {});
    // With keep_open: no more sources come; the job ends once those queued have.
    void close_queue();
    // From any thread: a source not started yet leaves the queue; it is never run and
    // nothing is reported of it. False when it was started already (cancel it instead).
    bool drop_source(int index);
    // From any thread: the source's running tool is stopped at once (its file stays valid)
    // and the source ends as cancelled; the rest of the batch goes on.
    void cancel_source(int index);
    bool is_running() const { return running_.load(); }
    // From any thread: the source at `index`, as given or added.
    QString source_at(int index) const;
    bool stop_requested() const { return stop_.stop_requested(); }

signals:
    void stage_changed(int index, mezzanine::Stage stage);
    void progress_changed(int index, const mezzanine::JobProgress& progress);
    void item_finished(int index, const mezzanine::Outcome& outcome);
    // Something the user should know of how a source is converted ("variable frame rate:
    // written at a constant 30 fps"), as soon as it is known; the outcome repeats it.
    void warning(int index, const QString& text);
    // What happens on the way, a line at a time: "Analyzing input file: …", "Converting
    // 'a' to 'b'", a tool's failure in its own words. The outcome says how it ended.
    void message(int index, const mezzanine::Message& message);
    // With confirm_total_room, before the first source: `done` of the `total` local
    // sources are probed for the room they need.
    void checking(int done, int total);
    // The plan a source is converted with, as soon as it is made (for the room check, or
    // when the source's turn comes).
    void planned(int index, const mezzanine::ConversionPlan& plan);
    // A source's projected work (ConversionPlan::projected_work), as soon as its probe ahead
    // tells it: a bar of the whole batch weighs its sources by it.
    void weighed(int index, double work);
    // With confirm_total_room: the listed sources need about `needed` bytes, `free` are
    // there. The job waits for answer_room.
    void room_short(qint64 needed, qint64 free);
    // After every item has finished.
    void finished();

private:
    friend class JobRun;
    friend class SourceWay;
    // Wakes every waiter, so that a stop of the job or of one source is seen at once.
    void wake_waiters();

    const JobOptions options_;
    StopToken stop_;
    std::atomic<bool> running_{false};
    // The sources, and which of them starts next with how many threads.
    JobQueue queue_;
    // Each source's own stop, within the job's.
    SourceStops stops_;
    // The probes made ahead and what was found of each source's file.
    JobProbes probes_;
    // The claims on the outputs of the sources on their way.
    JobClaims claims_;
    // The room the running encodes hold in the output folder.
    JobRoom room_;
    SweptFolders swept_;
    // The job's threads: the first runs the run and is a worker itself; the others are the
    // other workers and the probes ahead. Every task in it ends before the job does.
    std::unique_ptr<WorkerPool> pool_;
};

}  // namespace mezzanine
