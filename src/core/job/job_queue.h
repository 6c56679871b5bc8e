// A job's sources and its schedule: which source starts next, when, and with how many
// threads; what the probes ahead take next. The sources grow while the job runs (a watch
// adds them); everything here is read and changed under one lock.
#pragma once

#include "cores.h"
#include "time_range.h"
#include "tool_runner.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>

namespace mezzanine {

// The most sources a batch may run at once.
inline constexpr int MOST_PARALLEL = 64;
// The most probes ahead at once (one a core below that): the batch waits for them before
// it chooses what starts, and more of them at once slow each other.
inline constexpr int PROBES_AT_ONCE = 8;

class JobQueue {
public:
    JobQueue(const QStringList& sources, QStringList subdirs, QList<SourceRange> ranges, bool keep_open);

    // How the batch shares `cores`: how many encode at once (`parallel` asked, 0: chosen),
    // each one's threads; the workers and probes ahead the job runs.
    void share(int cores, int parallel, bool threads_scale);
    int workers() const;
    int probers() const;

    QString source_at(int index) const;
    QString subdir_at(int index) const;
    SourceRange range_at(int index) const;
    // Added again (its earlier output stands for an older state of it).
    bool again(int index) const;
    int count() const;
    // The new source's index; -1 when the queue takes no more.
    int enqueue(const QString& source, const QString& subdir, const SourceRange& range, bool again, const StopToken& stop);
    // With keep_open: no more sources come.
    void close();
    // Out of the queue before it started; false when it had started.
    bool drop(int index);

    // The next source a worker takes (`stop`: every one left, at once, to end as cancelled);
    // -1 once there is none and every worker has ended.
    int take_next(const StopToken& stop);
    // The next source a probe ahead takes; -1 at the end.
    int next_to_probe(const StopToken& stop);
    // What the probes ahead found: a local source's size, then its projected work (0: unknown).
    void sized(int index, qint64 size);
    void looked_at(int index, double work);
    void prober_ended();
    // The source's encode has ended (or it ended without one): its slot is free.
    void release_slot(int index);
    void encoded_so_far(int index, double done);
    // The threads the source's ffmpeg was given.
    int threads_of(int index) const;
    // The local sources started before `index`: room goes to the sources in the order they start.
    QList<int> started_before(int index) const;

    void wake();

private:
    struct Entry {
        QString source;
        QString subdir;
        SourceRange range;
        bool again = false;
        bool dropped = false;    // taken out of the queue before it started
        bool started = false;
        bool looked_at = false;  // the probes ahead passed it (probed, or nothing to probe)
        double work = 0;         // projected, by the plan made of the probe; 0: not known
        qint64 size = -1;        // of a local source, as the probes ahead come to it
        int threads = 0;         // its ffmpeg's, once started
    };
    // How the batch shares the cores.
    struct Shares {
        int cores = 1;
        CoreSplit split;
        // The batch starts its sources by their work, the most first (see longest_first),
        // once the probes ahead have looked at the next `order_ahead` of them (or, while they
        // still run, the first probed where the files are all of about one size); a watch's,
        // and one run a source at a time, in list order.
        bool ordered = false;
        int order_ahead = 0;
        int workers = 1;
        int probers = 1;
    };
    struct Ahead {
        int next = 0;  // the next source a probe ahead takes
        int ended = 0;
        bool all_ended = false;
    };
    // The sources encoding now (from their start until their ffmpeg ends: the read-back and
    // the comparison after it hold no slot), with their threads and how far they are.
    struct Slot {
        int threads = 1;
        double work = 0;
        double done = 0;
    };
    // With mutex_ held:
    int held_threads() const;
    // The next source to start; -1 while the probes it waits for are still running.
    int choose_next() const;
    // The threads of the source chosen to start: its share by its work of what is left.
    int threads_for(int chosen) const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QList<Entry> entries_;
    int next_source_ = 0;  // the sources before it are started or dropped
    int idle_workers_ = 0;
    Shares shares_;
    Ahead ahead_;
    QList<int> start_order_;  // the sources as they started
    QHash<int, Slot> slots_;
    bool taking_ = true;
    bool keep_open_ = false;
};

}  // namespace mezzanine
