// How many cores this program may use, and how a batch shares them: how many sources run at
// once and how many threads each of their ffmpeg runs gets.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace mezzanine {

// The least of: the CPUs this process may run on (its affinity, as `taskset` or a
// scheduler's cpuset sets it), its control group's CPU quota (cpu.max, rounded up), and a
// Slurm task's share (SLURM_CPUS_PER_TASK). At least 1.
int usable_cores();

// The same from what the system said: the affinity's count, the text of a cpu.max file
// ("max 100000", "250000 100000"; empty when there is none) and of SLURM_CPUS_PER_TASK.
int cores_from(int affinity, const QString& cpu_max, const QString& slurm_cpus_per_task);

// The most threads one DNxHR encode gets: past it a DNxHR encode gains nothing, on however
// many cores (bench/run cores, bench/RESULTS.md). A watch, whose batch size is not known,
// gives each encode WATCH_THREADS_PER_SOURCE and runs the cores' worth.
inline constexpr int MOST_THREADS_PER_SOURCE = 5;
inline constexpr int WATCH_THREADS_PER_SOURCE = 2;

// The threads at which one encode alone ends soonest. DNxHR's encoder, its decoder and its
// filters gain little past a few threads and then lose: half the cores, from two up to
// MOST_THREADS_PER_SOURCE (3 of 6, 4 of 8, 5 of 15). An encoder whose own work is split
// among threads (ProRes, H.264) goes faster with every core it is given.
int threads_alone(int cores, bool encoder_scales = false);

// A batch's share of the cores.
struct CoreSplit {
    int parallel = 1;  // sources converted at once, at most
    int threads = 0;   // ffmpeg threads (decoding, filters, encoding) of each; 0: ffmpeg's own choice
    // The threads all the encodes at once may hold: the cores, or parallel × threads where
    // a share rounded up makes that more.
    int budget = 1;
    int alone = 1;     // threads_alone of these cores
};

// How a batch of even sources is run: the fewest waves of sources first (as many at once as
// there are cores), then as many at once as make the waves even (eight sources on six cores:
// two waves of four), then each one's share of the cores, half a core and more rounded up
// (four at once on six cores: two threads each; at one thread ffmpeg decodes and encodes in
// turn). A source alone gets threads_alone. `parallel` fixes how many run at once (0:
// chosen, as --jobs); `sources` is the batch's size (0: not known, a watch).
CoreSplit split_cores(int cores, int sources, int parallel = 0, bool encoder_scales = false);

// The threads of a source that starts now, in a batch split as `split`: its share of the
// cores by its work (`work`, of `work_left`: its own, the sources still to start and what
// the running ones have still to do), never less than the even share, never more than
// threads_alone, nor than the budget leaves beside the `held` threads of those running. A
// long clip beside short ones so gets the cores its length asks for, and the last source
// the cores the others leave. Work not known (0) takes the even share.
int threads_to_start(const CoreSplit& split, int cores, int held, double work, double work_left);

// The order a batch's sources start in: the most work first (the batch then ends with its
// short sources beside each other, not with a long one alone), those whose work is not known
// (a web address before its download, a source that cannot be probed) before them, each
// kind in list order.
std::vector<int> longest_first(const std::vector<double>& works);

}  // namespace mezzanine
