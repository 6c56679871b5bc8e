/*
 * Shares probes and read problems between threads by source index, with a mutex and condition for
 * each kind. A probe ahead calls begin_ahead, probes without the lock, then calls end_ahead;
 * for_worker waits in between.
 */
#include "job_probes.h"

namespace mezzanine {

void JobProbes::keep(int index, ProbeResult probed)
{
    std::lock_guard lock(probes_mutex_);
    probes_.insert(index, std::move(probed));
}

std::optional<ProbeResult> JobProbes::begin_ahead(int index, bool wanted, bool* probe_it)
{
    std::lock_guard lock(probes_mutex_);
    std::optional<ProbeResult> probed;
    if (wanted && probes_.contains(index))
        probed = probes_.value(index);  // by the room check
    *probe_it = wanted && !probed && !probed_by_worker_.contains(index);
    // Set under the lock that made the choice, so a worker arriving next waits instead of probing
    // too.
    if (*probe_it)
        probing_ahead_.insert(index);
    return probed;
}

void JobProbes::end_ahead(int index, bool probed_it, std::optional<ProbeResult> probed)
{
    {
        std::lock_guard lock(probes_mutex_);
        if (probed_it && probed && (probed->probe || probed->status == ToolStatus::TimedOut))
            probes_.insert(index, std::move(*probed));
        // Done even when no probe was kept, or for_worker would wait on this index until a stop.
        probing_ahead_.remove(index);
    }
    probes_ready_.notify_all();
}

std::optional<ProbeResult> JobProbes::for_worker(int index, const StopToken* stop)
{
    std::unique_lock lock(probes_mutex_);
    probes_ready_.wait(lock, [&] { return !probing_ahead_.contains(index) || stop->stop_requested(); });
    if (probes_.contains(index))
        return probes_.value(index);
    // After this mark begin_ahead answers false in probe_it for the index, so the source is left
    // to the worker.
    probed_by_worker_.insert(index);
    return std::nullopt;
}

std::optional<QString> JobProbes::problem_of(int index, const StopToken* stop,
                                             const std::function<std::optional<QString>()>& look)
{
    {
        std::unique_lock lock(problems_mutex_);
        problems_looked_at_.wait(lock, [&] { return !problems_looking_.contains(index) || stop->stop_requested(); });
        // A stored nullopt means the source was looked at and has no problem, so the key's
        // presence decides, not the value.
        if (const auto known = problems_.constFind(index); known != problems_.cend())
            return *known;
        problems_looking_.insert(index);
    }
    // Runs unlocked, so a slow look holds up only callers asking about the same index.
    const auto problem = look();
    {
        std::lock_guard lock(problems_mutex_);
        problems_looking_.remove(index);
        // An answer reached under a stop is returned but not stored.
        if (!stop->stop_requested())
            problems_.insert(index, problem);
    }
    problems_looked_at_.notify_all();
    return problem;
}

void JobProbes::wake()
{
    { std::lock_guard lock(probes_mutex_); }
    probes_ready_.notify_all();
    { std::lock_guard lock(problems_mutex_); }
    problems_looked_at_.notify_all();
}

}  // namespace mezzanine
