#include "job.h"

#include "converter.h"
#include "estimate.h"
#include "naming.h"
#include "plan.h"
#include "probe.h"
#include "room.h"
#include "tools.h"
#include "utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

namespace mezzanine {

std::optional<QString> source_problem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("Source '%1' does not exist.").arg(path);
    if (info.isDir())
        return QStringLiteral("Source '%1' is a directory, not a video file.").arg(path);
    // A pipe or a device would keep ffprobe waiting for data that may never come.
    if (!info.isFile())
        return QStringLiteral("Source '%1' is not a regular file.").arg(path);
    // No tool need look at a file with nothing in it.
    if (info.size() == 0)
        return QStringLiteral("'%1' is empty.").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Source '%1' cannot be read.").arg(path);
    // A concat list or an HLS or DASH playlist makes ffmpeg open the files it names, a pipe
    // or a device among them, and wait on it for ever: such a file is refused before any
    // tool reads it.
    if (is_list_of_files(file.read(4096)))
        return QStringLiteral("Source '%1' is a list of other files, not a video.").arg(path);
    return std::nullopt;
}

bool is_list_of_files(const QByteArray& head)
{
    const QByteArray start = head.trimmed();
    return start.startsWith("ffconcat") || start.startsWith("#EXTM3U") || head.contains("<MPD");
}

int default_parallel() { return std::clamp(QThread::idealThreadCount(), 1, 4); }

Job::Job(QStringList sources, JobOptions options, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), options_(std::move(options))
{
    subdirs_ = options_.output_subdirs;
    while (subdirs_.size() < sources_.size())
        subdirs_ << QString();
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

int Job::source_count() const
{
    std::lock_guard lock(sources_mutex_);
    return int(sources_.size());
}

int Job::add_source(const QString& source, const QString& subdir)
{
    int index = -1;
    {
        std::lock_guard lock(sources_mutex_);
        if (!taking_sources_ || stop_.stop_requested())
            return -1;
        index = int(sources_.size());
        sources_ << source;
        subdirs_ << subdir;
    }
    sources_added_.notify_all();
    return index;
}

bool Job::drop_source(int index)
{
    {
        std::lock_guard lock(sources_mutex_);
        if (index < next_source_ || index >= sources_.size() || dropped_.contains(index))
            return false;
        dropped_.insert(index);
    }
    mark_past_room(index);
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

bool Job::earlier_past_room(int index) const
{
    for (int earlier = 0; earlier < index; ++earlier) {
        if (!past_room_.contains(earlier) && !is_web_address(source_at(earlier)))
            return false;
    }
    return true;
}

void Job::mark_past_room(int index)
{
    {
        std::lock_guard lock(room_mutex_);
        if (past_room_.contains(index))
            return;
        past_room_.insert(index);
    }
    room_changed_.notify_all();
}

// A worker with nothing to do waits for a source to be added while any other worker still
// runs one; when all of them are idle the queue is closed.
int Job::take_next_source()
{
    std::unique_lock lock(sources_mutex_);
    ++idle_workers_;
    for (;;) {
        while (next_source_ < sources_.size() && dropped_.contains(next_source_))
            ++next_source_;
        if (taking_sources_ && next_source_ < sources_.size()) {
            --idle_workers_;
            return next_source_++;
        }
        if (idle_workers_ >= workers_)
            taking_sources_ = false;
        if (!taking_sources_) {
            sources_added_.notify_all();
            return -1;
        }
        sources_added_.wait(lock);
    }
}

Job::~Job()
{
    stop();
    wait();
}

void Job::start()
{
    if (thread_)
        return;
    running_ = true;
    thread_.reset(QThread::create([this] {
        run();
        running_ = false;
    }));
    // Queued: it arrives after everything the thread reported.
    connect(thread_.get(), &QThread::finished, this, &Job::finished, Qt::QueuedConnection);
    thread_->start();
}

void Job::stop()
{
    stop_.request_stop();
    wake_waiters();
}

void Job::wake_waiters()
{
    // Each waiter either sees the stop when it checks, or is waiting when it is woken:
    // taking its mutex between the two makes sure no wake-up falls in the gap.
    { std::lock_guard lock(answer_mutex_); }
    answered_.notify_all();
    { std::lock_guard lock(probes_mutex_); }
    probes_ready_.notify_all();
    { std::lock_guard lock(room_mutex_); }
    room_changed_.notify_all();
    { std::lock_guard lock(sources_mutex_); }
    sources_added_.notify_all();
}

PlanOptions Job::plan_options() const
{
    PlanOptions plan;
    plan.quality_level = options_.quality_level;
    plan.edition = options_.edition;
    plan.always_convert = options_.always_convert;
    plan.target = options_.target;
    // Asked only where it matters: HDR made into an upload file.
    plan.can_tone_map = options_.target != Target::Upload || ffmpeg_has_filter(QStringLiteral("zscale"));
    return plan;
}

void Job::publish_room()
{
    if (!ledger_)
        return;
    ledger_->set_mine(still_to_write(-1));
    since_published_.start();
}

qint64 Job::still_to_write(int except_index) const
{
    double bytes = 0;
    for (auto it = reservations_.cbegin(); it != reservations_.cend(); ++it) {
        if (it.key() != except_index)
            bytes += double(it->projected) * std::max(0.0, 1.0 - it->done);
    }
    return static_cast<qint64>(bytes);
}

void Job::answer_room(bool convert_anyway)
{
    {
        std::lock_guard lock(answer_mutex_);
        room_answer_ = convert_anyway;
    }
    answered_.notify_all();
}

ProbeResult Job::probe_source(const QString& source)
{
    const auto earlier = options_.earlier_probes.constFind(source);
    if (earlier != options_.earlier_probes.cend()) {
        if (auto probe = still_valid(*earlier, source))
            return ProbeResult{ToolStatus::Completed, std::move(probe), {}, {}};
    }
    return probe_media(source, &stop_, options_.probe_time_limit);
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
        if (!is_web_address(source) && !source_problem(source))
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
                const PlanResult planned = make_plan(*probed.probe, plan_options(), source);
                if (planned.plan) {
                    emit this->planned(index, *planned.plan);
                    if (!planned.plan->ready_already)
                        bytes = planned.plan->projected_bytes;
                }
                std::lock_guard lock(probes_mutex_);
                probes_.insert(index, std::move(probed));
            }
            std::lock_guard lock(checked_mutex);
            projected += bytes.value_or(0);
            emit checking(++checked, int(local.size()));
        }
    };
    std::thread second(check);
    check();
    second.join();
    const QString dir = options_.output_dir.isEmpty() ? QStringLiteral(".") : options_.output_dir;
    const qint64 free = options_.free_space ? options_.free_space(dir) : free_space_in(dir);
    // The reserve counts once for the directory, not once for each source.
    const qint64 needed = projected > 0 ? room_needed(projected) : 0;
    if (stop_.stop_requested() || free < 0 || needed <= free)
        return true;
    emit room_short(needed, free);
    std::unique_lock lock(answer_mutex_);
    answered_.wait(lock, [this] { return room_answer_.has_value() || stop_.stop_requested(); });
    return room_answer_.value_or(false);
}

bool Job::wait(int msecs)
{
    if (!thread_)
        return true;
    return thread_->wait(msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs));
}

void Job::run()
{
    prune_logs();
    ledger_ = std::make_unique<RoomLedger>(options_.output_dir);
    probed_up_to_ = 0;
    const int wanted = options_.parallel > 0 ? options_.parallel : default_parallel();
    {
        std::lock_guard lock(sources_mutex_);
        workers_ = std::max(1, wanted);
    }
    if (options_.confirm_total_room && !enough_room_or_go_on())
        stop_.request_stop();
    // The local sources are probed ahead, in order, while the first ones convert: a
    // probe's fixed cost then overlaps an encode instead of adding to the batch. Sources
    // added while the job runs are probed as they come.
    std::thread probe_ahead([this] {
        for (int index = 0;; ++index) {
            {
                std::unique_lock lock(sources_mutex_);
                sources_added_.wait(lock, [&] {
                    return index < sources_.size() || !taking_sources_ || stop_.stop_requested();
                });
                if (index >= sources_.size() || stop_.stop_requested())
                    break;
            }
            const QString source = source_at(index);
            bool wanted = !is_web_address(source) && !source_problem(source);
            {
                std::lock_guard lock(probes_mutex_);
                wanted = wanted && !probes_.contains(index);
            }
            std::optional<ProbeResult> probed;
            if (wanted)
                probed = probe_source(source);
            {
                std::lock_guard lock(probes_mutex_);
                // A failed probe is made again where it is printed; one that ran out of time
                // (a mount that stopped answering) is not tried a second time.
                if (probed && (probed->probe || probed->status == ToolStatus::TimedOut))
                    probes_.insert(index, std::move(*probed));
                probed_up_to_ = index + 1;
            }
            probes_ready_.notify_all();
        }
        std::lock_guard lock(probes_mutex_);
        probed_up_to_ = std::numeric_limits<int>::max();
        probes_ready_.notify_all();
    });
    // The sources are taken in order; with more than one at once, each worker takes the
    // next one not yet started.
    const auto work = [this] {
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
            mark_past_room(index);
            emit item_finished(index, outcome);
        }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < wanted; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    probe_ahead.join();
    ledger_.reset();
}

Outcome Job::run_item(int index)
{
    Outcome outcome;
    outcome.source = source_at(index);
    StopToken* const stop = stop_of(index);
    const Report report = [this, index](const Message& said) { emit message(index, said); };
    const auto fail = [&outcome](QString cause, QStringList details = {}) {
        outcome.kind = Outcome::Kind::Failed;
        outcome.cause = std::move(cause);
        outcome.details = std::move(details);
        return outcome;
    };
    const auto cancelled = [&outcome] {
        outcome.kind = Outcome::Kind::Cancelled;
        return outcome;
    };

    // A source found in a folder keeps its place in the tree below the output directory.
    const QString subdir = subdir_at(index);
    const QString output_dir = subdir.isEmpty() ? options_.output_dir : join_path(options_.output_dir.isEmpty() ? QStringLiteral(".") : options_.output_dir, subdir);
    if (!subdir.isEmpty() && !QDir().mkpath(output_dir))
        return fail(QStringLiteral("Could not create the folder '%1'.").arg(output_dir));
    // The first time this job writes into a folder, what a killed run left there is seen to.
    bool first_visit = false;
    {
        std::lock_guard lock(swept_mutex_);
        first_visit = !swept_dirs_.contains(output_dir);
        swept_dirs_.insert(output_dir);
    }
    if (first_visit) {
        for (const QString& said : recover_stale_work_files(output_dir))
            emit this->warning(index, said);
    }

    QString input_path = outcome.source;
    if (!is_web_address(outcome.source) && options_.skip_existing && !source_problem(outcome.source)) {
        // Resume: only a finished, checked conversion ever has this name.
        const OutputForm form = output_form(options_.target);
        const QString done = generate_output_path(outcome.source, output_dir, form.suffix, config::OUTPUT_PREFIX, form.ext);
        if (QFileInfo(done).isFile()) {
            const ProbeResult earlier = probe_media(done, stop, options_.probe_time_limit);
            if (earlier.probe && chosen_video_stream(*earlier.probe)) {
                outcome.kind = Outcome::Kind::Converted;
                outcome.output_path = done;
                outcome.already_converted = true;
                // Done only with its sidecars: subtitle files missing beside it are written.
                const ProbeResult source = probe_source(outcome.source);
                const PlanResult planned = source.probe ? make_plan(*source.probe, plan_options(), outcome.source) : PlanResult{};
                if (planned.plan && !planned.plan->subtitles.isEmpty()) {
                    ConversionRequest request;
                    request.input_file_path = outcome.source;
                    request.stop = stop;
                    request.report = report;
                    request.progress_time_limit = options_.progress_time_limit;
                    outcome.subtitle_paths = write_missing_sidecars(request, *planned.plan, done, outcome.warnings);
                    for (const QString& warning : outcome.warnings)
                        emit this->warning(index, warning);
                }
                return outcome;
            }
        }
    }
    if (is_web_address(outcome.source)) {
        emit stage_changed(index, Stage::Downloading);
        say(report, Level::Note, QStringLiteral("Downloading video: ") + outcome.source);
        DownloadRequest request;
        request.url = outcome.source;
        request.output_dir = output_dir;
        request.cookies_from_browser = options_.cookies_from_browser;
        request.stop = stop;
        request.report = report;
        request.retry_delay = options_.download_retry_delay;
        request.on_progress = [this, index](const DownloadProgress& reported) {
            JobProgress progress;
            progress.download = reported;
            if (reported.total_bytes && !reported.merging)
                progress.fraction = std::min(1.0, double(reported.downloaded_bytes) / double(*reported.total_bytes));
            progress.seconds_left = reported.seconds_left;
            emit progress_changed(index, progress);
        };
        const DownloadResult downloaded = download_media(request);
        if (downloaded.status == ToolStatus::Stopped)
            return cancelled();
        if (downloaded.status != ToolStatus::Completed)
            return fail(downloaded.cause, downloaded.details);
        input_path = outcome.downloaded_path = downloaded.path;
    } else if (const auto problem = source_problem(outcome.source)) {
        return fail(*problem);
    }
    if (stop->stop_requested())
        return cancelled();

    emit stage_changed(index, Stage::Probing);
    say(report, Level::Note, QStringLiteral("Analyzing input file: ") + input_path);
    std::optional<ProbeResult> ahead;
    if (input_path == outcome.source) {
        std::unique_lock lock(probes_mutex_);
        probes_ready_.wait(lock, [&] { return probed_up_to_ > index || stop->stop_requested(); });
        if (probes_.contains(index))
            ahead = probes_.value(index);
    }
    const ProbeResult probed = ahead ? *ahead : probe_media(input_path, stop, options_.probe_time_limit, report);
    if (probed.status == ToolStatus::Stopped)
        return cancelled();
    if (!probed.probe)
        return fail(probed.cause, probed.details);
    const PlanResult planned = make_plan(*probed.probe, plan_options(), input_path);
    if (!planned.plan)
        return fail(planned.cause);
    const ConversionPlan& plan = *planned.plan;
    emit this->planned(index, plan);
    for (const QString& warning : plan.warnings)
        emit this->warning(index, warning);
    outcome.notes = plan.notes;
    if (plan.ready_already) {
        outcome.kind = Outcome::Kind::Converted;
        outcome.output_path = input_path;
        outcome.already_compatible = true;
        return outcome;
    }
    const std::optional<double> duration = plan.duration;
    const bool known_length = duration && *duration > 0;

    emit stage_changed(index, Stage::Converting);
    JobProgress start;
    if (known_length)
        start.fraction = 0.0;
    emit progress_changed(index, start);

    // Room shared with the encodes running beside this one: wait for one of them to end
    // while what they will still write leaves too little.
    const QString dir = output_dir.isEmpty() ? QStringLiteral(".") : output_dir;
    const auto free_in = [this](const QString& where) {
        return options_.free_space ? options_.free_space(where) : free_space_in(where);
    };
    // Runs of other processes into the same folder count as well, by what they said in
    // the folder's ledger.
    if (plan.projected_bytes && !output_dir_problem(output_dir)) {
        std::unique_lock lock(room_mutex_);
        for (;;) {
            if (stop->stop_requested())
                return cancelled();
            if (!earlier_past_room(index)) {
                room_changed_.wait_for(lock, std::chrono::seconds(1));
                continue;
            }
            const qint64 free = free_in(dir);
            const qint64 elsewhere = ledger_ ? ledger_->others() : 0;
            const bool others_running = !reservations_.isEmpty() || elsewhere > 0;
            if (free < 0 || free - still_to_write(index) - elsewhere >= room_needed(*plan.projected_bytes)
                || !others_running) {
                reservations_.insert(index, Reservation{*plan.projected_bytes, 0.0});
                publish_room();
                break;
            }
            room_changed_.wait_for(lock, std::chrono::seconds(1));
        }
    }
    // The next source may take its room now (also when this one needed none).
    mark_past_room(index);
    struct Release {
        Job* job;
        int index;
        ~Release()
        {
            {
                std::lock_guard lock(job->room_mutex_);
                job->reservations_.remove(index);
                job->publish_room();
            }
            job->room_changed_.notify_all();
        }
    } release{this, index};

    QElapsedTimer clock;
    clock.start();
    ConversionRequest request;
    request.input_file_path = input_path;
    request.output_dir = output_dir;
    const OutputForm form = output_form(options_.target);
    request.output_suffix = form.suffix;
    request.output_ext = form.ext;
    // A downloaded file is no source of the user's in the output directory: no prefix.
    if (!outcome.downloaded_path.isEmpty())
        request.output_prefix.clear();
    request.quality_level = options_.quality_level;
    request.stop = stop;
    request.report = report;
    request.progress_time_limit = options_.progress_time_limit;
    request.watch_disk = options_.watch_disk;
    request.free_space = [this, index, free_in](const QString& where) {
        const qint64 free = free_in(where);
        std::lock_guard lock(room_mutex_);
        return free < 0 ? free : free - still_to_write(index);
    };
    request.on_progress = [&](const ConversionProgress& reported) {
        if (known_length) {
            std::lock_guard lock(room_mutex_);
            if (reservations_.contains(index))
                reservations_[index].done = std::min(1.0, reported.position_seconds / *duration);
            // The ledger hears of it now and then, not at every progress line.
            if (!since_published_.isValid() || since_published_.elapsed() >= 2000)
                publish_room();
        }
        JobProgress progress;
        progress.position_seconds = reported.position_seconds;
        progress.speed = reported.speed;
        if (known_length) {
            const double position = std::min(reported.position_seconds, *duration);
            progress.fraction = progress_fraction(position, *duration);
            const double remaining = *duration - position;
            if (reported.speed && *reported.speed > 0)
                progress.seconds_left = remaining / *reported.speed;
            else if (position > 0)
                progress.seconds_left = (clock.elapsed() / 1000.0) * remaining / position;
        }
        emit progress_changed(index, progress);
    };
    const ConversionResult converted = convert_planned(request, plan);
    outcome.output_path = converted.output_path;
    outcome.log_path = converted.log_path;
    outcome.warnings = converted.warnings;
    outcome.subtitle_paths = converted.subtitle_paths;
    for (qsizetype i = plan.warnings.size(); i < converted.warnings.size(); ++i)
        emit this->warning(index, converted.warnings[i]);
    switch (converted.status) {
    case ToolStatus::Completed: {
        // ffmpeg's last position can fall a frame short of the container's length.
        JobProgress done;
        done.fraction = 1.0;
        done.seconds_left = 0.0;
        emit progress_changed(index, done);
        outcome.kind = Outcome::Kind::Converted;
        return outcome;
    }
    case ToolStatus::Stopped:
        return cancelled();
    default:
        return fail(converted.cause, converted.details);
    }
}

}  // namespace mezzanine
