/*
 * Works out how many cores the process may use and divides them among the ffmpeg runs of a batch.
 * The system is read in one half: CPU affinity, control group quota and the Slurm variable, which
 * usable_cores() hands to cores_from(). The other half, cores_from() and split_cores(), is
 * arithmetic on its arguments alone, so any machine can be tried by passing its numbers. A limit
 * that cannot be read or parsed is passed over, and the count never falls below 1.
 */
#include "cores.h"

#include "utils.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include <sched.h>

namespace mezzanine {
namespace {

QString read_text(const QString& path) { return read_text_file(path).value_or(QString()).trimmed(); }

int affinity_count()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // A failed call gives 0, which cores_from() turns into one core.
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
        // The second version's line looks like "0::/user.slice/x". A path may itself hold colons,
        // so everything from the third field on is joined again.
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
            // The first version writes -1 for no quota; it becomes "max", as cpu.max says it, so
            // the walk below skips it.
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
                // The quotient is compared, not the quota: "200000 100000" (2 cores) is tighter
                // than "150000 50000" (3 cores).
                if (tightest.isEmpty() || cores < least) {
                    tightest = parts.join(QLatin1Char(' '));
                    least = cores;
                }
            }
            if (path.isEmpty())
                break;
            // Without a slash lastIndexOf() gives -1, for which left() returns the whole string;
            // the 0 keeps the loop from running forever.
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
        // "250000 100000" is 2.5 and gives 3 cores. The small subtraction keeps a rounding error
        // just above a whole number from adding a core.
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

CoreSplit split_cores(int cores, int sources, int parallel)
{
    cores = std::max(1, cores);
    CoreSplit split;
    // A fixed number is taken as it is, even above the core count; the clamp at the end then still
    // gives each source one thread.
    if (parallel > 0)
        split.parallel = parallel;
    else if (sources > 0)
        split.parallel = std::min(cores, sources);
    else
        split.parallel = std::max(1, cores / WATCH_THREADS_PER_SOURCE);
    if (split.parallel == 1) {
        // On 2 cores the half is 1 and is raised to 2; on a single core the lower bound drops to
        // 1.
        split.threads = std::clamp((cores + 1) / 2, std::min(2, cores), MOST_THREADS_PER_SOURCE);
        return split;
    }
    const double share = double(cores) / split.parallel;
    // 8 cores for 5 sources are 1.6 each and round to 2; for 6 sources, 1.33 rounds to 1. From two
    // up the division rounds down: 11 cores for 4 sources give 2.
    const int threads = share < 2 ? int(std::lround(share)) : cores / split.parallel;
    split.threads = std::clamp(threads, 1, MOST_THREADS_PER_SOURCE);
    return split;
}

}  // namespace mezzanine
