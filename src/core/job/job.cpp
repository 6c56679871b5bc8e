#include "job.h"

#include "file_names.h"
#include "job_run.h"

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
    const QFileInfo info(openable_path(path));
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
                                       openable_path(absolute_name(path))},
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

bool is_list_of_files(const QByteArray& head)
{
    const QByteArray start = head.trimmed();
    return start.startsWith("ffconcat") || start.startsWith("#EXTM3U") || head.contains("<MPD");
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

StopToken* SourceStops::of(int index)
{
    std::lock_guard lock(mutex_);
    auto& token = stops_[index];
    if (!token)
        token = std::make_unique<StopToken>(parent_);
    return token.get();
}

bool SweptFolders::first_time(const QString& dir)
{
    std::lock_guard lock(mutex_);
    if (swept_.contains(dir))
        return false;
    swept_.insert(dir);
    return true;
}

Job::Job(QStringList sources, JobOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)),
      queue_(sources, options_.output_subdirs, options_.ranges, options_.keep_open), stops_(&stop_),
      room_(options_.free_space)
{
}

Job::~Job()
{
    stop();
    wait();
    pool_.reset();
}

QString Job::source_at(int index) const { return queue_.source_at(index); }

int Job::add_source(const QString& source, const QString& subdir, const SourceRange& range)
{
    return queue_.enqueue(source, subdir, range, false, stop_);
}

int Job::add_source_again(const QString& source, const QString& subdir, const SourceRange& range)
{
    return queue_.enqueue(source, subdir, range, true, stop_);
}

void Job::close_queue() { queue_.close(); }

bool Job::drop_source(int index)
{
    if (!queue_.drop(index))
        return false;
    room_.mark_past(index);
    return true;
}

void Job::cancel_source(int index)
{
    if (index < 0)
        return;
    stops_.of(index)->request_stop();
    wake_waiters();
}

void Job::start()
{
    if (pool_)
        return;
    running_ = true;
    queue_.share(options_.cores > 0 ? options_.cores : usable_cores(), options_.parallel, options_.plan.row().threads_scale);
    // A thread for each worker, the probes ahead of them, and one that keeps the job's
    // claims and room alive.
    pool_ = std::make_unique<WorkerPool>(QStringLiteral("job"), queue_.workers() + queue_.probers() + 1);
    pool_->post([this] {
        JobRun(*this).run();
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

void Job::answer_room(bool convert_anyway) { room_.answer(convert_anyway); }

bool Job::wait(int msecs)
{
    if (!pool_)
        return true;
    return pool_->wait_idle(msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs));
}

void Job::wake_waiters()
{
    room_.wake();
    probes_.wake();
    queue_.wake();
    claims_.wake();
}

}  // namespace mezzanine
