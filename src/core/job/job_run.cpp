#include "job_run.h"

#include "file_names.h"
#include "job_source.h"

#include "naming.h"
#include "output_files.h"
#include "utils.h"
#include "worker_pool.h"

#include <QFileInfo>

#include <exception>
#include <vector>

namespace mezzanine {

JobRun::JobRun(Job& job) : job_(job) {}

StopToken* JobRun::stop_of(int index) { return job_.stops_.of(index); }

std::optional<QString> JobRun::problem_of(int index)
{
    const QString source = job_.queue_.source_at(index);
    if (is_web_address(source))
        return std::nullopt;
    StopToken* const stop = stop_of(index);
    return job_.probes_.problem_of(index, stop, [&] { return source_problem(source, stop, job_.options_.idle_limit); });
}

PlanOptions JobRun::plan_options(int index, bool section) const
{
    return source_plan_options(job_.options_.plan, job_.queue_.range_at(index), section, job_.queue_.threads_of(index));
}

ProbeResult JobRun::probe_source(const QString& source, const StopToken* stop, const Report& report)
{
    const JobOptions& options = job_.options_;
    const auto earlier = options.earlier_probes.constFind(source);
    if (earlier != options.earlier_probes.cend()) {
        if (auto probe = still_valid(*earlier, source))
            return ProbeResult{ToolStatus::Completed, std::move(probe), {}, {}};
    }
    return probe_media(source, stop ? stop : &job_.stop_, options.idle_limit, report);
}

bool JobRun::enough_room_or_go_on()
{
    const JobOptions& options = job_.options_;
    // A folder that cannot be written is said by each source, not asked about as room.
    if (output_dir_problem(options.output_dir))
        return true;
    // The local sources, probed two at a time: a stage of its own that says how far it is.
    QList<int> local;
    for (int index = 0; index < job_.queue_.count(); ++index) {
        if (!is_web_address(job_.queue_.source_at(index)) && !problem_of(index))
            local << index;
    }
    std::mutex checked_mutex;
    int taken = 0;
    int checked = 0;
    qint64 projected = 0;
    emit job_.checking(0, int(local.size()));
    const auto check = [&] {
        for (;;) {
            int index = -1;
            {
                std::lock_guard lock(checked_mutex);
                if (taken >= local.size() || job_.stop_.stop_requested())
                    return;
                index = local[taken++];
            }
            const QString source = job_.queue_.source_at(index);
            ProbeResult probed = probe_source(source);
            std::optional<qint64> bytes;
            if (probed.probe) {
                const PlanResult planned = make_plan(*probed.probe, plan_options(index), source);
                if (planned.plan) {
                    emit job_.planned(index, *planned.plan);
                    if (!planned.plan->ready_already)
                        bytes = planned.plan->projected_bytes;
                    else if (planned.plan->proxy)
                        bytes = planned.plan->proxy->projected_bytes;
                }
                job_.probes_.keep(index, std::move(probed));
            }
            std::lock_guard lock(checked_mutex);
            projected += bytes.value_or(0);
            emit job_.checking(++checked, int(local.size()));
        }
    };
    job_.pool_->run_together({check, check});
    const QString dir = options.output_dir.isEmpty() ? QStringLiteral(".") : options.output_dir;
    const qint64 free = job_.room_.free_in(dir);
    // The reserve counts once for the directory, not once for each source.
    const qint64 needed = projected > 0 ? room_needed(projected) : 0;
    if (job_.stop_.stop_requested() || free < 0 || needed <= free)
        return true;
    emit job_.room_short(needed, free);
    return job_.room_.wait_for_answer(job_.stop_);
}

// The local sources are probed ahead, a few at once, while the first ones convert: a probe's
// fixed cost then overlaps an encode instead of adding to the batch, and the batch knows
// each one's work before it chooses what starts. Sources added while the job runs are probed
// as they come.
void JobRun::probe_ahead()
{
    for (int index; (index = job_.queue_.next_to_probe(job_.stop_)) >= 0;) {
        const QString source = job_.queue_.source_at(index);
        const bool local = !is_web_address(source);
        if (local)
            job_.queue_.sized(index, QFileInfo(openable_path(source)).size());
        bool wanted = false;
        std::optional<ProbeResult> probed = job_.probes_.begin_ahead(index, local && !problem_of(index), &wanted);
        if (wanted)
            probed = probe_source(source);
        double work = 0;
        if (probed && probed->probe) {
            if (const PlanResult planned = make_plan(*probed->probe, plan_options(index), source); planned.plan)
                work = planned.plan->projected_work();
        }
        job_.probes_.end_ahead(index, wanted, std::move(probed));
        job_.queue_.looked_at(index, work);
        if (work > 0)
            emit job_.weighed(index, work);
    }
    job_.queue_.prober_ended();
}

// The sources are taken in order; with more than one at once, each worker takes the next one
// not yet started.
void JobRun::work()
{
    struct Ended {
        JobClaims& claims;
        ~Ended() { claims.worker_ended(); }
    } ended{job_.claims_};
    for (int index; (index = job_.queue_.take_next(job_.stop_)) >= 0;) {
        Outcome outcome;
        outcome.source = job_.queue_.source_at(index);
        if (!job_.stop_.stop_requested()) {
            try {
                outcome = SourceWay(*this, job_, index).run();
            } catch (const std::exception& error) {
                outcome.kind = Outcome::Kind::Failed;
                outcome.cause = QString::fromLocal8Bit(error.what());
            }
        }
        job_.queue_.release_slot(index);
        job_.room_.mark_past(index);
        emit job_.item_finished(index, outcome);
    }
}

void JobRun::run()
{
    prune_logs();
    job_.room_.open_ledger(job_.options_.output_dir);
    if (job_.options_.confirm_total_room && !enough_room_or_go_on())
        job_.stop_.request_stop();
    const int workers = job_.queue_.workers();
    job_.claims_.workers_started(workers);
    // The job's own thread is the first worker; the pool has one more for each other worker
    // and for each probe ahead.
    std::vector<std::function<void()>> tasks(std::size_t(workers), [this] { work(); });
    for (int prober = 0; prober < job_.queue_.probers(); ++prober)
        tasks.push_back([this] { probe_ahead(); });
    // Renews the claims held and this job's line in the room ledger, until every worker has ended.
    tasks.push_back([this] { job_.claims_.keep_alive([this] { job_.room_.renew(); }); });
    job_.pool_->run_together(std::move(tasks));
    job_.room_.close_ledger();
}

}  // namespace mezzanine
