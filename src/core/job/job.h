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

// The most sources a batch may run at once.
inline constexpr int MOST_PARALLEL = 64;
// The most probes ahead at once (one a core below that): the batch waits for them before
// it chooses what starts, and more of them at once slow each other.
inline constexpr int PROBES_AT_ONCE = 8;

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
    void run();
    int enqueue(const QString& source, const QString& subdir, const SourceRange& range, bool again);
    // One source's way, in steps (job_source.cpp).
    Outcome run_item(int index);
    QString output_dir_of(int index) const;
    void sweep_once(int index, const QString& output_dir);
    // The claim on a local source's output, so that a run elsewhere (another host on the
    // same folder) does not convert it too: held until the source's way ends. A claim held
    // elsewhere on the same source is waited for with skip_existing, else it fails the
    // source (held_elsewhere); the outcome then.
    std::variant<JobClaims::Held, Outcome> claim_output(int index, const QString& output_dir, const Report& report);
    JobClaims claims_;
    // With skip_existing: the outcome of a source whose conversion is there already.
    std::optional<Outcome> resumed(int index, const QString& output_dir, const Report& report);
    DownloadResult download(int index, const QString& output_dir, const Report& report);
    ProbeResult probe_for_conversion(int index, const QString& input_path, const Report& report);
    ConversionRequest conversion_request(int index, const QString& input_path, const QString& output_dir, bool downloaded,
                                         const Report& report);
    void converted_so_far(int index, const ConversionPlan& plan, const ConversionProgress& reported, const QElapsedTimer& clock);
    Outcome convert_item(int index, const ConversionPlan& plan, const QString& input_path, const QString& output_dir,
                         Outcome outcome, const Report& report);
    // An earlier probe of a local source that still holds, or a new one.
    ProbeResult probe_source(const QString& source, const StopToken* stop = nullptr, const Report& report = {});
    // False when the user chose not to convert.
    bool enough_room_or_go_on();

    // The sources and their folders grow while the job runs (add_source): read them only
    // through source_at and source_count.
    QString subdir_at(int index) const;
    SourceRange range_at(int index) const;
    int source_count() const;
    // The next source a worker takes; -1 once there is none and every worker has ended.
    int take_next_source();

    // Each source's own stop, within the job's: made when it is first asked for.
    StopToken* stop_of(int index);
    // source_problem of a local source, looked at once for the job (its first bytes are read
    // by a child, which a dead mount holds for the watchdog's time).
    std::optional<QString> problem_of(int index);
    // Wakes every waiter, so that a stop of the job or of one source is seen at once.
    void wake_waiters();
    std::mutex item_stops_mutex_;
    std::map<int, std::unique_ptr<StopToken>> item_stops_;

    mutable std::mutex sources_mutex_;
    QSet<int> dropped_;  // taken out of the queue before they started
    QStringList sources_;
    QStringList subdirs_;
    QList<SourceRange> ranges_;
    QSet<int> again_;  // sources added again: skip_existing does not hold for them
    int next_source_ = 0;  // the sources before it are started or dropped
    QSet<int> started_;
    int idle_workers_ = 0;
    int workers_ = 1;
    // The cores and how the batch shares them: how many encode at once, each one's threads.
    int cores_ = 1;
    CoreSplit split_;
    // The batch starts its sources by their work, the most first (see longest_first), once
    // the probes ahead have looked at the next order_ahead_ of them (or, while they still
    // run, the first probed where the files are all of about one size); a watch's, and one
    // run a source at a time, in list order.
    bool ordered_ = false;
    int order_ahead_ = 0;
    QSet<int> looked_at_;   // the probes ahead passed them (probed, or nothing to probe)
    bool probes_ended_ = false;
    int next_probe_ = 0;    // the next source a probe ahead takes
    int probers_ = 1;       // probes ahead at once
    int probers_ended_ = 0;
    QList<int> start_order_;  // the sources as they started
    QHash<int, double> work_;  // projected, by the plan made of the probe
    QHash<int, qint64> sizes_;  // of each local source, as the probes ahead come to it
    // The sources encoding now (from their start until their ffmpeg ends: the read-back and
    // the comparison after it hold no slot), with their threads and how far they are.
    struct Slot {
        int threads = 1;
        double work = 0;
        double done = 0;
    };
    QHash<int, Slot> slots_;
    QHash<int, int> threads_of_;  // each started source's ffmpeg threads
    int held_threads() const;     // with sources_mutex_ held
    // The next source to start, with sources_mutex_ held; -1 while the probes it waits for
    // are still running.
    int choose_next() const;
    int threads_of(int index) const;
    // The source's encode has ended (or it ended without one): its slot is free.
    void release_slot(int index);
    void encoded_so_far(int index, double done);
    bool taking_sources_ = true;
    bool keep_open_ = false;
    std::condition_variable sources_added_;
    const JobOptions options_;
    StopToken stop_;
    std::atomic<bool> running_{false};
    // The job's threads: the first runs run() and is a worker itself; the others are the
    // other workers and the probes ahead. Every task in it ends before the job does.
    std::unique_ptr<WorkerPool> pool_;
    // The probes made ahead and what was found of each source's file.
    JobProbes probes_;
    // The room the running encodes hold in the output folder, handed out in the order
    // sources started (a web address is left out: its room step waits for a download).
    JobRoom room_;
    // The local sources started before `index`.
    QList<int> started_before(int index) const;
    // The folders this job has looked through for what a killed run left.
    std::mutex swept_mutex_;
    QSet<QString> swept_dirs_;
    // What a source's plans are made with; the room check and the conversion alike. A
    // downloaded section keeps the video's timestamps, and its range is read in them.
    PlanOptions plan_options(int index, bool section = false) const;
};

}  // namespace mezzanine
