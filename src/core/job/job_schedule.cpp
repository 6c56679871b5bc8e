// The job's schedule: which source starts next, when, and with how many threads.
#include "job_queue.h"

#include "naming.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace mezzanine {

JobQueue::JobQueue(const QStringList& sources, QStringList subdirs, QList<SourceRange> ranges, bool keep_open)
    : keep_open_(keep_open)
{
    for (qsizetype i = 0; i < sources.size(); ++i) {
        Entry entry;
        entry.source = sources[i];
        if (i < subdirs.size())
            entry.subdir = subdirs[i];
        if (i < ranges.size())
            entry.range = ranges[i];
        entries_.append(std::move(entry));
    }
}

void JobQueue::share(int cores, int parallel, bool threads_scale)
{
    std::lock_guard lock(mutex_);
    // A batch of a known size is shared out among its sources; a watch's is not known.
    Shares& shares = shares_;
    shares.cores = cores;
    shares.split = split_cores(cores, keep_open_ ? 0 : int(entries_.size()), std::min(parallel, MOST_PARALLEL), threads_scale);
    shares.split.parallel = std::max(1, std::min(shares.split.parallel, MOST_PARALLEL));
    // Twice the sources that encode at once: one whose encode ended is read back and checked
    // while the next one encodes.
    shares.workers = shares.split.parallel == 1 ? 1 : 2 * shares.split.parallel;
    shares.ordered = !keep_open_ && shares.split.parallel > 1;
    shares.order_ahead = 4 * shares.split.parallel;
    shares.probers = std::clamp(cores, 1, PROBES_AT_ONCE);
}

int JobQueue::workers() const
{
    std::lock_guard lock(mutex_);
    return shares_.workers;
}

int JobQueue::probers() const
{
    std::lock_guard lock(mutex_);
    return shares_.probers;
}

QString JobQueue::source_at(int index) const
{
    std::lock_guard lock(mutex_);
    return index >= 0 && index < entries_.size() ? entries_[index].source : QString();
}

QString JobQueue::subdir_at(int index) const
{
    std::lock_guard lock(mutex_);
    return index >= 0 && index < entries_.size() ? entries_[index].subdir : QString();
}

SourceRange JobQueue::range_at(int index) const
{
    std::lock_guard lock(mutex_);
    return index >= 0 && index < entries_.size() ? entries_[index].range : SourceRange{};
}

bool JobQueue::again(int index) const
{
    std::lock_guard lock(mutex_);
    return index >= 0 && index < entries_.size() && entries_[index].again;
}

int JobQueue::count() const
{
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

int JobQueue::enqueue(const QString& source, const QString& subdir, const SourceRange& range, bool again, const StopToken& stop)
{
    int index = -1;
    {
        std::lock_guard lock(mutex_);
        if (!taking_ || stop.stop_requested())
            return -1;
        index = int(entries_.size());
        Entry entry;
        entry.source = source;
        entry.subdir = subdir;
        entry.range = range;
        entry.again = again;
        entries_.append(entry);
    }
    changed_.notify_all();
    return index;
}

void JobQueue::close()
{
    {
        std::lock_guard lock(mutex_);
        keep_open_ = false;
    }
    changed_.notify_all();
}

bool JobQueue::drop(int index)
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= entries_.size() || entries_[index].started || entries_[index].dropped)
        return false;
    entries_[index].dropped = true;
    return true;
}

int JobQueue::next_to_probe(const StopToken& stop)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ahead_.next < entries_.size() || !taking_ || stop.stop_requested(); });
    if (ahead_.next >= entries_.size() || stop.stop_requested())
        return -1;
    return ahead_.next++;
}

void JobQueue::sized(int index, qint64 size)
{
    std::lock_guard lock(mutex_);
    entries_[index].size = size;
}

void JobQueue::looked_at(int index, double work)
{
    {
        std::lock_guard lock(mutex_);
        entries_[index].looked_at = true;
        if (work > 0)
            entries_[index].work = work;
    }
    changed_.notify_all();
}

void JobQueue::prober_ended()
{
    {
        std::lock_guard lock(mutex_);
        if (++ahead_.ended == shares_.probers)
            ahead_.all_ended = true;
    }
    changed_.notify_all();
}

int JobQueue::held_threads() const
{
    int held = 0;
    for (const Slot& slot : slots_)
        held += slot.threads;
    return held;
}

int JobQueue::choose_next() const
{
    if (!shares_.ordered)
        return next_source_;
    // The next sources in list order, as far as the order looks ahead; each must have been
    // looked at by the probes ahead.
    std::vector<int> candidates;
    std::vector<double> works;
    bool waiting = false;
    qint64 smallest = std::numeric_limits<qint64>::max();
    qint64 largest = 0;
    for (int index = next_source_; index < entries_.size() && int(candidates.size()) < shares_.order_ahead; ++index) {
        const Entry& entry = entries_[index];
        if (entry.dropped || entry.started)
            continue;
        waiting = waiting || (!ahead_.all_ended && !entry.looked_at);
        candidates.push_back(index);
        works.push_back(entry.work);
        smallest = std::min(smallest, entry.size);
        largest = std::max(largest, entry.size);
    }
    if (candidates.empty())
        return next_source_;
    // Files of about one size are about one length: the first of them need not wait for the
    // others' probes (a probe's time is a twentieth of a short clip's encode), and they keep
    // their list order.
    if (waiting) {
        const bool even = smallest > 0 && double(largest) <= 1.1 * double(smallest);
        return even && entries_[candidates.front()].looked_at ? candidates.front() : -1;
    }
    return candidates[std::size_t(longest_first(works).front())];
}

int JobQueue::threads_for(int chosen) const
{
    // Its share by its work, of what the batch has still to do; a source of unknown work
    // counts as the usual one.
    double known = 0;
    int counted = 0;
    for (const Entry& entry : entries_) {
        if (entry.work > 0) {
            known += entry.work;
            ++counted;
        }
    }
    const double usual = counted > 0 ? known / counted : 0;
    const auto work_of = [&](int index) { return entries_[index].work > 0 ? entries_[index].work : usual; };
    double left = 0;
    for (int index = next_source_; index < entries_.size(); ++index) {
        if (!entries_[index].dropped && !entries_[index].started)
            left += work_of(index);
    }
    for (const Slot& slot : slots_)
        left += slot.work * (1 - slot.done);
    return threads_to_start(shares_.split, shares_.cores, held_threads(), work_of(chosen), left);
}

// A worker with nothing to do waits for a source to be added while any other worker still
// runs one; when all of them are idle the queue is closed. A source starts when a slot is
// free and the cores are not all held; its threads are chosen then, from what is left.
int JobQueue::take_next(const StopToken& stop)
{
    std::unique_lock lock(mutex_);
    ++idle_workers_;
    for (;;) {
        while (next_source_ < entries_.size() && (entries_[next_source_].dropped || entries_[next_source_].started))
            ++next_source_;
        if (taking_ && next_source_ < entries_.size()) {
            int chosen = -1;
            if (stop.stop_requested()) {
                chosen = next_source_;  // it ends as cancelled, at once
            } else if (int(slots_.size()) < shares_.split.parallel && held_threads() < shares_.split.budget) {
                chosen = choose_next();
                if (chosen >= 0) {
                    const int threads = threads_for(chosen);
                    Entry& entry = entries_[chosen];
                    entry.threads = threads;
                    slots_.insert(chosen, Slot{threads, entry.work, 0.0});
                }
            }
            if (chosen >= 0) {
                entries_[chosen].started = true;
                start_order_ << chosen;
                --idle_workers_;
                return chosen;
            }
        } else {
            if (idle_workers_ >= shares_.workers && (!keep_open_ || stop.stop_requested()))
                taking_ = false;
            if (!taking_) {
                changed_.notify_all();
                return -1;
            }
        }
        changed_.wait(lock);
    }
}

void JobQueue::release_slot(int index)
{
    {
        std::lock_guard lock(mutex_);
        if (!slots_.remove(index))
            return;
    }
    changed_.notify_all();
}

void JobQueue::encoded_so_far(int index, double done)
{
    std::lock_guard lock(mutex_);
    if (const auto slot = slots_.find(index); slot != slots_.end())
        slot->done = done;
}

int JobQueue::threads_of(int index) const
{
    std::lock_guard lock(mutex_);
    const int threads = index >= 0 && index < entries_.size() ? entries_[index].threads : 0;
    return threads > 0 ? threads : shares_.split.threads;
}

QList<int> JobQueue::started_before(int index) const
{
    std::lock_guard lock(mutex_);
    QList<int> earlier = start_order_.mid(0, std::max<qsizetype>(0, start_order_.indexOf(index)));
    earlier.removeIf([this](int before) { return is_web_address(entries_[before].source); });
    return earlier;
}

void JobQueue::wake()
{
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

}  // namespace mezzanine
