// The job's schedule: which source starts next, when, and with how many threads.
#include "job.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace mezzanine {

int Job::held_threads() const
{
    int held = 0;
    for (const Slot& slot : slots_)
        held += slot.threads;
    return held;
}

int Job::choose_next() const
{
    if (!ordered_)
        return next_source_;
    // The next sources in list order, as far as the order looks ahead; each must have been
    // looked at by the probes ahead.
    std::vector<int> candidates;
    std::vector<double> works;
    bool waiting = false;
    qint64 smallest = std::numeric_limits<qint64>::max();
    qint64 largest = 0;
    for (int index = next_source_; index < sources_.size() && int(candidates.size()) < order_ahead_; ++index) {
        if (dropped_.contains(index) || started_.contains(index))
            continue;
        waiting = waiting || (!probes_ended_ && !looked_at_.contains(index));
        candidates.push_back(index);
        works.push_back(work_.value(index, 0.0));
        const qint64 size = sizes_.value(index, -1);
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
    }
    if (candidates.empty())
        return next_source_;
    // Files of about one size are about one length: the first of them need not wait for the
    // others' probes (a probe's time is a twentieth of a short clip's encode), and they keep
    // their list order.
    if (waiting) {
        const bool even = smallest > 0 && double(largest) <= 1.1 * double(smallest);
        return even && looked_at_.contains(candidates.front()) ? candidates.front() : -1;
    }
    return candidates[std::size_t(longest_first(works).front())];
}

int Job::threads_of(int index) const
{
    std::lock_guard lock(sources_mutex_);
    return threads_of_.value(index, split_.threads);
}

void Job::release_slot(int index)
{
    {
        std::lock_guard lock(sources_mutex_);
        if (!slots_.remove(index))
            return;
    }
    sources_added_.notify_all();
}

void Job::encoded_so_far(int index, double done)
{
    std::lock_guard lock(sources_mutex_);
    if (const auto slot = slots_.find(index); slot != slots_.end())
        slot->done = done;
}

// A worker with nothing to do waits for a source to be added while any other worker still
// runs one; when all of them are idle the queue is closed. A source starts when a slot is
// free and the cores are not all held; its threads are chosen then, from what is left.
int Job::take_next_source()
{
    std::unique_lock lock(sources_mutex_);
    ++idle_workers_;
    for (;;) {
        while (next_source_ < sources_.size() && (dropped_.contains(next_source_) || started_.contains(next_source_)))
            ++next_source_;
        if (taking_sources_ && next_source_ < sources_.size()) {
            int chosen = -1;
            if (stop_.stop_requested()) {
                chosen = next_source_;  // it ends as cancelled, at once
            } else if (int(slots_.size()) < split_.parallel && held_threads() < split_.budget) {
                chosen = choose_next();
                if (chosen >= 0) {
                    // Its share by its work, of what the batch has still to do.
                    double known = 0;
                    int counted = 0;
                    for (const double work : std::as_const(work_)) {
                        known += work;
                        ++counted;
                    }
                    const double usual = counted > 0 ? known / counted : 0;
                    const auto work_of = [&](int index) {
                        const double work = work_.value(index, 0.0);
                        return work > 0 ? work : usual;
                    };
                    double left = 0;
                    for (int index = next_source_; index < sources_.size(); ++index) {
                        if (!dropped_.contains(index) && !started_.contains(index))
                            left += work_of(index);
                    }
                    for (const Slot& slot : std::as_const(slots_))
                        left += slot.work * (1 - slot.done);
                    const int threads = threads_to_start(split_, cores_, held_threads(), work_of(chosen), left);
                    threads_of_.insert(chosen, threads);
                    slots_.insert(chosen, Slot{threads, work_of(chosen), 0.0});
                }
            }
            if (chosen >= 0) {
                started_.insert(chosen);
                start_order_ << chosen;
                --idle_workers_;
                return chosen;
            }
        } else {
            if (idle_workers_ >= workers_ && (!keep_open_ || stop_.stop_requested()))
                taking_sources_ = false;
            if (!taking_sources_) {
                sources_added_.notify_all();
                return -1;
            }
        }
        sources_added_.wait(lock);
    }
}

}  // namespace mezzanine
