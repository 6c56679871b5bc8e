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

// The most threads one encode gets: past it a DNxHR encode gains nothing, on however many
// cores (bench/run cores, bench/RESULTS.md). A watch, whose batch size is not known, gives
// each encode WATCH_THREADS_PER_SOURCE and runs the cores' worth.
inline constexpr int MOST_THREADS_PER_SOURCE = 5;
inline constexpr int WATCH_THREADS_PER_SOURCE = 2;

// A batch's share of the cores.
struct CoreSplit {
    int parallel = 1;  // sources converted at once
    int threads = 0;   // ffmpeg threads (decoding, filters, encoding) of each; 0: ffmpeg's own choice
};

// Encodes side by side, one on each core, make a batch fastest: DNxHR's encoder, its decoder
// and its filters gain less from threads of their own than from whole encodes beside them
// (measured by bench/run cores). So a batch runs one source per core, each with its share
// of the cores as threads: rounded down, but two rather than one where a share comes near
// two (at one thread ffmpeg decodes and encodes in turn; eight sources on 15 cores take
// 2.1 s with two each, 3.0 s with one). A source alone gets half the cores, from two up to
// MOST_THREADS_PER_SOURCE: its decoder and its encoder each run that many, and more
// threads than that slow it down (4 of 8 cores, 5 of 15).
// `parallel` fixes how many run at once (0: chosen); `sources` is the batch's size (0: not
// known, a watch).
CoreSplit split_cores(int cores, int sources, int parallel = 0);

}  // namespace mezzanine
