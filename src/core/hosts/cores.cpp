/*
 * Works out how many cores this process may use and divides them among a batch's encodes. The
 * usable count is the least of CPU affinity, the tightest control group quota and Slurm's share;
 * the parsing of those values is kept apart from reading them, so it can be run on plain values. A
 * batch is first split evenly into a CoreSplit, and each source that starts then gets its threads
 * from that split, its own work and the threads already held. Nothing is kept between calls, so
 * the caller has to count the held threads and the work left.
 */
#include "cores.h"

#include "utils.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

#include <sched.h>

namespace mezzanine {
namespace {

QString read_text(const QString& path) { return read_text_file(path).value_or(QString()).trimmed(); }

// Gives 0 when the system call fails; cores_from then counts one core.
int affinity_count()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}

// The tightest CPU quota on the way from this process's control group up to the root (a
// quota set on a parent holds for its children too), as "quota period"; empty when none is
// set. The second version of control groups says it in cpu.max; the first, still mounted
// beside it on some systems, in two files of its cpu controller.
QString cgroup_cpu_max()
{
    QString unified;
    QString controller;
    for (const QString& line : read_text(QStringLiteral("/proc/self/cgroup")).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(':'));
        if (fields.size() < 3)
            continue;
        // The second version's line reads "0::/a/b", the first's "4:cpu,cpuacct:/a/b". The path is
        // joined again because it may itself hold colons.
        if (fields[0] == QLatin1String("0") && fields[1].isEmpty())
            unified = fields.mid(2).join(QLatin1Char(':'));
        else if (fields[1].split(QLatin1Char(',')).contains(QLatin1String("cpu")))
            controller = fields.mid(2).join(QLatin1Char(':'));
    }
    const auto quota_at = [](const QString& path) -> QString {
        const QString v2 = read_text(QStringLiteral("/sys/fs/cgroup") + path + QStringLiteral("/cpu.max"));
        if (!v2.isEmpty())
            return v2;
        for (const QString& mount : {QStringLiteral("/sys/fs/cgroup/cpu"), QStringLiteral("/sys/fs/cgroup/cpu,cpuacct")}) {
            const QString quota = read_text(mount + path + QStringLiteral("/cpu.cfs_quota_us"));
            const QString period = read_text(mount + path + QStringLiteral("/cpu.cfs_period_us"));
            // The first version writes -1 for no limit, so a quota that isn't positive becomes
            // "max", as cpu.max would say it.
            if (!quota.isEmpty())
                return quota.toLongLong() > 0 ? quota + QLatin1Char(' ') + period : QStringLiteral("max ") + period;
        }
        return QString();
    };
    QString tightest;
    double least = 0;
    for (const QString& start : {unified, controller}) {
        // From the group up to the root: "/a/b", "/a", "".
        for (QString path = start == QLatin1String("/") ? QString() : start;; ) {
            const QStringList parts = quota_at(path).split(QLatin1Char(' '));
            if (parts.size() == 2 && parts[0] != QLatin1String("max") && parts[1].toDouble() > 0) {
                const double cores = parts[0].toDouble() / parts[1].toDouble();
                // Quotas are compared as cores, since their periods may differ: "250000 100000" is
                // 2.5 cores and loses to "100000 50000", which is 2.
                if (tightest.isEmpty() || cores < least) {
                    tightest = parts.join(QLatin1Char(' '));
                    least = cores;
                }
            }
            if (path.isEmpty())
                break;
            // With no slash left lastIndexOf gives -1, and left(-1) would return the whole path
            // and loop without end; the 0 makes it empty, which ends the walk.
            path = path.left(std::max<qsizetype>(0, path.lastIndexOf(QLatin1Char('/'))));
        }
    }
    return tightest;
}

}  // namespace

int cores_from(int affinity, const QString& cpu_max, const QString& slurm_cpus_per_task)
{
    int cores = affinity > 0 ? affinity : 1;
    const QStringList quota = cpu_max.simplified().split(QLatin1Char(' '));
    if (quota.size() == 2 && quota[0] != QLatin1String("max")) {
        bool quota_ok = false;
        bool period_ok = false;
        const double allowed = quota[0].toDouble(&quota_ok);
        const double period = quota[1].toDouble(&period_ok);
        // 250000 / 100000 is 2.5 and gives 3 cores. The 1e-9 keeps a quotient a hair above a whole
        // number from gaining a core.
        if (quota_ok && period_ok && allowed > 0 && period > 0)
            cores = std::min(cores, std::max(1, int(std::ceil(allowed / period - 1e-9))));
    }
    bool slurm_ok = false;
    const int slurm = slurm_cpus_per_task.trimmed().toInt(&slurm_ok);
    if (slurm_ok && slurm > 0)
        cores = std::min(cores, slurm);
    return std::max(1, cores);
}

int usable_cores()
{
    return cores_from(affinity_count(), cgroup_cpu_max(), qEnvironmentVariable("SLURM_CPUS_PER_TASK"));
}

int threads_alone(int cores, bool encoder_scales)
{
    cores = std::max(1, cores);
    if (encoder_scales)
        return cores;
    // The lower bound is min(2, cores), so two cores give 2 threads although half of them rounds
    // to 1, and one core gives 1.
    return std::clamp((cores + 1) / 2, std::min(2, cores), MOST_THREADS_PER_SOURCE);
}

CoreSplit split_cores(int cores, int sources, int parallel, bool encoder_scales)
{
    cores = std::max(1, cores);
    CoreSplit split;
    split.alone = threads_alone(cores, encoder_scales);
    if (parallel > 0) {
        split.parallel = parallel;
    } else if (sources > 0) {
        // Both divisions round up: nine sources on four cores make (9 + 3) / 4 = 3 waves, then (9
        // + 2) / 3 = 3 at once.
        const int waves = (sources + cores - 1) / cores;
        split.parallel = (sources + waves - 1) / waves;
    } else {
        split.parallel = std::max(1, cores / WATCH_THREADS_PER_SOURCE);
    }
    if (split.parallel == 1) {
        split.threads = split.alone;
    } else {
        const double share = double(cores) / split.parallel;
        split.threads = std::clamp(int(std::floor(share + 0.5)), 1, split.alone);
    }
    // Four at once with two threads on six cores need 8; a budget of 6 would leave the fourth
    // source none.
    split.budget = std::max(cores, split.parallel * split.threads);
    return split;
}

int threads_to_start(const CoreSplit& split, int cores, int held, double work, double work_left)
{
    int threads = split.threads;
    if (work > 0 && work_left > 0) {
        // A share a little over a whole number is that number: the even batch's sources
        // keep their even share.
        const double share = std::max(1, cores) * std::min(1.0, work / work_left);
        // On eight cores, a source with 0.255 of the work left has a share of 2.04 and gets 2
        // threads; a share of 2.2 gets 3.
        threads = std::max(threads, int(std::ceil(share - 0.05)));
    }
    threads = std::min(threads, split.alone);
    // Even when the held threads use up the budget, a source starts with one thread.
    return std::max(1, std::min(threads, split.budget - held));
}

std::vector<int> longest_first(const std::vector<double>& works)
{
    std::vector<int> order(works.size());
    for (std::size_t i = 0; i < works.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Unknown work counts as infinite and so sorts first; works of 3, 0 and 7 give the order
        // 1, 2, 0. Equal works keep their list order only because the sort is stable.
        const double wa = works[std::size_t(a)] > 0 ? works[std::size_t(a)] : std::numeric_limits<double>::infinity();
        const double wb = works[std::size_t(b)] > 0 ? works[std::size_t(b)] : std::numeric_limits<double>::infinity();
        return wa > wb;
    });
    return order;
}

}  // namespace mezzanine
