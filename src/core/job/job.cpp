#include "job.h"

#include "claim.h"
#include "converter.h"
#include "cores.h"
#include "estimate.h"
#include "naming.h"
#include "plan.h"
#include "probe.h"
#include "room.h"
#include "tools.h"
#include "utils.h"
#include "worker_pool.h"
#include "translations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace mezzanine {

std::optional<QString> source_problem(const QString& path, const StopToken* stop, std::chrono::milliseconds idle_limit)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Words::tr("Source '%1' does not exist.").arg(path);
    if (info.isDir())
        return Words::tr("Source '%1' is a directory, not a video file.").arg(path);
    // A pipe or a device would keep ffprobe waiting for data that may never come.
    if (!info.isFile())
        return Words::tr("Source '%1' is not a regular file.").arg(path);
    // No tool need look at a file with nothing in it.
    if (info.size() == 0)
        return Words::tr("'%1' is empty.").arg(path);
    // A concat list or an HLS or DASH playlist makes ffmpeg open the files it names, a pipe
    // or a device among them, and wait on it for ever: such a file is refused before any
    // tool reads it. Its start is read by a child: on a mount that stopped answering, the
    // read waits in the kernel, and only a child can be left there.
    QByteArray head;
    ToolOptions options;
    options.stop = stop;
    options.idle_limit = idle_limit;
    options.on_stdout_data = [&head](const QByteArray& data) { head += data; };
    const ToolOutcome read = run_tool({QStringLiteral("head"), QStringLiteral("-c"), QStringLiteral("4096"), QStringLiteral("--"),
                                       QFileInfo(path).absoluteFilePath()},
                                      options);
    if (read.status == ToolStatus::Stopped && !read.idle && !read.abandoned)
        return std::nullopt;  // the caller sees its stop
    if (read.idle || read.abandoned)
        return Words::tr("'%1' stopped answering (a stalled disk or network mount?).").arg(path);
    if (read.status != ToolStatus::Completed)
        return Words::tr("Source '%1' cannot be read.").arg(path);
    if (is_list_of_files(head))
        return Words::tr("Source '%1' is a list of other files, not a video.").arg(path);
    return std::nullopt;
}

std::optional<QString> Job::problem_of(int index)
{
    const QString source = source_at(index);
    if (is_web_address(source))
        return std::nullopt;
    StopToken* const stop = stop_of(index);
    return probes_.problem_of(index, stop, [&] { return source_problem(source, stop, options_.idle_limit); });
}

bool is_list_of_files(const QByteArray& head)
{
    const QByteArray start = head.trimmed();
    return start.startsWith("ffconcat") || start.startsWith("#EXTM3U") || head.contains("<MPD");
}

Job::Job(QStringList sources, JobOptions options, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), options_(std::move(options)), room_(options_.free_space)
{
    keep_open_ = options_.keep_open;
    subdirs_ = options_.output_subdirs;
    while (subdirs_.size() < sources_.size())
        subdirs_ << QString();
    ranges_ = options_.ranges;
    while (ranges_.size() < sources_.size())
        ranges_ << SourceRange{};
}

QString Job::source_at(int index) const
{
    std::lock_guard lock(sources_mutex_);
    return sources_.value(index);
}

QString Job::subdir_at(int index) const
{
    std::lock_guard lock(sources_mutex_);
    return subdirs_.value(index);
}

SourceRange Job::range_at(int index) const
{
    std::lock_guard lock(sources_mutex_);
    if (index < 0 || index >= ranges_.size())
        return {};
    return ranges_.at(index);
}

int Job::source_count() const
{
    std::lock_guard lock(sources_mutex_);
    return int(sources_.size());
}

int Job::add_source(const QString& source, const QString& subdir, const SourceRange& range)
{
    return enqueue(source, subdir, range, false);
}

int Job::add_source_again(const QString& source, const QString& subdir, const SourceRange& range)
{
    return enqueue(source, subdir, range, true);
}

int Job::enqueue(const QString& source, const QString& subdir, const SourceRange& range, bool again)
{
    int index = -1;
    {
        std::lock_guard lock(sources_mutex_);
        if (!taking_sources_ || stop_.stop_requested())
            return -1;
        index = int(sources_.size());
        sources_ << source;
        subdirs_ << subdir;
        ranges_ << range;
        if (again)
            again_.insert(index);
    }
    sources_added_.notify_all();
    return index;
}

void Job::close_queue()
{
    {
        std::lock_guard lock(sources_mutex_);
        keep_open_ = false;
    }
    sources_added_.notify_all();
}

bool Job::drop_source(int index)
{
    {
        std::lock_guard lock(sources_mutex_);
        if (started_.contains(index) || index >= sources_.size() || dropped_.contains(index))
            return false;
        dropped_.insert(index);
    }
    room_.mark_past(index);
    return true;
}

StopToken* Job::stop_of(int index)
{
    std::lock_guard lock(item_stops_mutex_);
    auto& token = item_stops_[index];
    if (!token)
        token = std::make_unique<StopToken>(&stop_);
    return token.get();
}

void Job::cancel_source(int index)
{
    if (index < 0)
        return;
    stop_of(index)->request_stop();
    wake_waiters();
}

QList<int> Job::started_before(int index) const
{
    QList<int> earlier;
    {
        std::lock_guard lock(sources_mutex_);
        earlier = start_order_.mid(0, std::max<qsizetype>(0, start_order_.indexOf(index)));
    }
    earlier.removeIf([this](int before) { return is_web_address(source_at(before)); });
    return earlier;
}

Job::~Job()
{
    stop();
    wait();
    pool_.reset();
}

void Job::start()
{
    if (pool_)
        return;
    running_ = true;
    {
        std::lock_guard lock(sources_mutex_);
        // A batch of a known size is shared out among its sources; a watch's is not known.
        cores_ = options_.cores > 0 ? options_.cores : usable_cores();
        split_ = split_cores(cores_, keep_open_ ? 0 : int(sources_.size()), std::min(options_.parallel, MOST_PARALLEL),
                             options_.plan.row().threads_scale);
        split_.parallel = std::max(1, std::min(split_.parallel, MOST_PARALLEL));
        // Twice the sources that encode at once: one whose encode ended is read back and
        // checked while the next one encodes.
        workers_ = split_.parallel == 1 ? 1 : 2 * split_.parallel;
        ordered_ = !keep_open_ && split_.parallel > 1;
        order_ahead_ = 4 * split_.parallel;
        probers_ = std::clamp(cores_, 1, PROBES_AT_ONCE);
    }
    // A thread for each worker, the probes ahead of them, and one that keeps the job's
    // claims and room alive.
    pool_ = std::make_unique<WorkerPool>(QStringLiteral("job"), workers_ + probers_ + 1);
    pool_->post([this] {
        run();
        running_ = false;
        // Queued, like every signal from the pool: it arrives after everything reported.
        QMetaObject::invokeMethod(this, &Job::finished, Qt::QueuedConnection);
    });
}

void Job::stop()
{
    stop_.request_stop();
    wake_waiters();
}

void Job::pause(bool paused) { stop_.set_paused(paused); }

bool Job::paused() const { return stop_.paused(); }

void Job::stop_after_signal()
{
    stop_.request_stop_after_signal();
    wake_waiters();
}

void Job::wake_waiters()
{
    // Each waiter either sees the stop when it checks, or is waiting when it is woken:
    // taking its mutex between the two makes sure no wake-up falls in the gap.
    probes_.wake();
    room_.wake();
    { std::lock_guard lock(sources_mutex_); }
    sources_added_.notify_all();
    claims_.wake();
}

PlanOptions source_plan_options(const PlanOptions& chosen, const SourceRange& range, bool section, int threads,
                                bool may_wait)
{
    PlanOptions plan = chosen;
    plan.range = range;
    plan.range_in_file_time = section;
    plan.threads = threads;
    // Asked only where it matters: HDR made SDR by a target that tone-maps.
    const QString zscale = QStringLiteral("zscale");
    plan.can_tone_map = !plan.row().tone_maps_hdr
                        || (may_wait ? ffmpeg_has_filter(zscale) : ffmpeg_has_filter_if_known(zscale).value_or(true));
    return plan;
}

PlanOptions Job::plan_options(int index, bool section) const
{
    return source_plan_options(options_.plan, range_at(index), section, threads_of(index));
}

void Job::answer_room(bool convert_anyway) { room_.answer(convert_anyway); }

ProbeResult Job::probe_source(const QString& source, const StopToken* stop, const Report& report)
{
    const auto earlier = options_.earlier_probes.constFind(source);
    if (earlier != options_.earlier_probes.cend()) {
        if (auto probe = still_valid(*earlier, source))
            return ProbeResult{ToolStatus::Completed, std::move(probe), {}, {}};
    }
    return probe_media(source, stop ? stop : &stop_, options_.idle_limit, report);
}

bool Job::enough_room_or_go_on()
{
    // A folder that cannot be written is said by each source, not asked about as room.
    if (output_dir_problem(options_.output_dir))
        return true;
    // The local sources, probed two at a time: a stage of its own that says how far it is.
    QList<int> local;
    for (int index = 0; index < source_count(); ++index) {
        const QString source = source_at(index);
        if (!is_web_address(source) && !problem_of(index))
            local << index;
    }
    std::mutex checked_mutex;
    int taken = 0;
    int checked = 0;
    qint64 projected = 0;
    emit checking(0, int(local.size()));
    const auto check = [&] {
        for (;;) {
            int index = -1;
            {
                std::lock_guard lock(checked_mutex);
                if (taken >= local.size() || stop_.stop_requested())
                    return;
                index = local[taken++];
            }
            const QString source = source_at(index);
            ProbeResult probed = probe_source(source);
            std::optional<qint64> bytes;
            if (probed.probe) {
                const PlanResult planned = make_plan(*probed.probe, plan_options(index), source);
                if (planned.plan) {
                    emit this->planned(index, *planned.plan);
                    if (!planned.plan->ready_already)
                        bytes = planned.plan->projected_bytes;
                    else if (planned.plan->proxy)
                        bytes = planned.plan->proxy->projected_bytes;
                }
                probes_.keep(index, std::move(probed));
            }
            std::lock_guard lock(checked_mutex);
            projected += bytes.value_or(0);
            emit checking(++checked, int(local.size()));
        }
    };
    pool_->run_together({check, check});
    const QString dir = options_.output_dir.isEmpty() ? QStringLiteral(".") : options_.output_dir;
    const qint64 free = room_.free_in(dir);
    // The reserve counts once for the directory, not once for each source.
    const qint64 needed = projected > 0 ? room_needed(projected) : 0;
    if (stop_.stop_requested() || free < 0 || needed <= free)
        return true;
    emit room_short(needed, free);
    return room_.wait_for_answer(stop_);
}

bool Job::wait(int msecs)
{
    if (!pool_)
        return true;
    return pool_->wait_idle(msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs));
}

void Job::run()
{
    prune_logs();
    room_.open_ledger(options_.output_dir);
    if (options_.confirm_total_room && !enough_room_or_go_on())
        stop_.request_stop();
    // The local sources are probed ahead, a few at once, while the first ones convert: a
    // probe's fixed cost then overlaps an encode instead of adding to the batch, and the
    // batch knows each one's work before it chooses what starts. Sources added while the job
    // runs are probed as they come.
    const auto probe_ahead = [this] {
        for (;;) {
            int index = -1;
            {
                std::unique_lock lock(sources_mutex_);
                sources_added_.wait(lock, [&] {
                    return next_probe_ < sources_.size() || !taking_sources_ || stop_.stop_requested();
                });
                if (next_probe_ >= sources_.size() || stop_.stop_requested())
                    break;
                index = next_probe_++;
            }
            const QString source = source_at(index);
            if (!is_web_address(source)) {
                const qint64 size = QFileInfo(source).size();
                std::lock_guard lock(sources_mutex_);
                sizes_.insert(index, size);
            }
            bool wanted = false;
            std::optional<ProbeResult> probed = probes_.begin_ahead(index, !is_web_address(source) && !problem_of(index), &wanted);
            if (wanted)
                probed = probe_source(source);
            double work = 0;
            if (probed && probed->probe) {
                if (const PlanResult planned = make_plan(*probed->probe, plan_options(index), source); planned.plan)
                    work = planned.plan->projected_work();
            }
            probes_.end_ahead(index, wanted, std::move(probed));
            {
                std::lock_guard lock(sources_mutex_);
                looked_at_.insert(index);
                if (work > 0)
                    work_.insert(index, work);
            }
            sources_added_.notify_all();
            if (work > 0)
                emit weighed(index, work);
        }
        {
            std::lock_guard lock(sources_mutex_);
            if (++probers_ended_ == probers_)
                probes_ended_ = true;
        }
        sources_added_.notify_all();
    };
    // The sources are taken in order; with more than one at once, each worker takes the
    // next one not yet started.
    claims_.workers_started(workers_);
    const auto work = [this] {
        struct Ended {
            JobClaims& claims;
            ~Ended() { claims.worker_ended(); }
        } ended{claims_};
        for (int index; (index = take_next_source()) >= 0;) {
            Outcome outcome;
            outcome.source = source_at(index);
            if (!stop_.stop_requested()) {
                try {
                    outcome = run_item(index);
                } catch (const std::exception& error) {
                    outcome.kind = Outcome::Kind::Failed;
                    outcome.cause = QString::fromLocal8Bit(error.what());
                }
            }
            release_slot(index);
            room_.mark_past(index);
            emit item_finished(index, outcome);
        }
    };
    // The job's own thread is the first worker; the pool has one more for each other
    // worker and for each probe ahead.
    std::vector<std::function<void()>> tasks(std::size_t(workers_), work);
    for (int prober = 0; prober < probers_; ++prober)
        tasks.push_back(probe_ahead);
    // Renews the claims held and this job's line in the room ledger, until every worker has ended.
    tasks.push_back([this] { claims_.keep_alive([this] { room_.renew(); }); });
    pool_->run_together(std::move(tasks));
    room_.close_ledger();
}

}  // namespace mezzanine
