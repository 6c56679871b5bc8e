// How many cores this program may use, and how a batch shares them: how many sources run at
// once and how many threads each of their ffmpeg runs gets.
#pragma once

#include <QString>

#include <optional>

namespace mezzanine {

// The least of: the CPUs this process may run on (its affinity, as `taskset` or a
// scheduler's cpuset sets it), its control group's CPU quota (cpu.max, rounded up), and a
// Slurm task's share (SLURM_CPUS_PER_TASK). At least 1.
int usable_cores();

// The same from what the system said: the affinity's count, the text of a cpu.max file
// ("max 100000", "250000 100000"; empty when there is none) and of SLURM_CPUS_PER_TASK.
int cores_from(int affinity, const QString& cpu_max, const QString& slurm_cpus_per_task);

// The most threads one encode gets, when it runs alone or beside few others: past it a DNxHR
// encode gains nothing (bench/run cores, bench/RESULTS.md). A watch, whose batch size is
// not known, gives each encode this many and runs the cores' worth.
inline constexpr int MOST_THREADS_PER_SOURCE = 3;
inline constexpr int WATCH_THREADS_PER_SOURCE = 2;

// A batch's share of the cores.
struct CoreSplit {
    int parallel = 1;  // sources converted at once
    int threads = 0;   // ffmpeg threads (decoding, filters, encoding) of each; 0: ffmpeg's own choice
};

// Encodes side by side, one on each core, make a batch fastest: DNxHR's encoder, its decoder
// and its filters gain less from threads of their own than from whole encodes beside them
// (measured by bench/run cores). So a batch runs one source per core, and a batch of fewer
// sources than cores gives each the cores left over, up to MOST_THREADS_PER_SOURCE.
// `parallel` fixes how many run at once (0: chosen); `sources` is the batch's size (0: not
// known, a watch).
CoreSplit split_cores(int cores, int sources, int parallel = 0);

}  // namespace mezzanine
