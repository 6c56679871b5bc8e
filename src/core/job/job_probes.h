// What a job has learnt of its local sources before their turn: the probes made ahead (by the
// room check or the probes ahead, while earlier sources convert) and whether a source can be
// read at all. Each is found out once: a worker and a probe ahead that come to the same
// source share the answer.
#pragma once

#include "probe.h"
#include "tool_runner.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace mezzanine {

class JobProbes {
public:
    // A probe made for the room check, kept for the conversion.
    void keep(int index, ProbeResult probed);

    // A probe ahead comes to a source: the probe kept already, if any; `probe_it` says
    // whether it is the one to probe now (not when it has a probe or a worker probes it).
    std::optional<ProbeResult> begin_ahead(int index, bool wanted, bool* probe_it);
    // What it found; a failed probe is not kept (it is made again where it is printed), one
    // that ran out of time is (a mount that stopped answering is not tried a second time).
    void end_ahead(int index, bool probed_it, std::optional<ProbeResult> probed);
    // A worker's turn for the source: the probe made ahead, waited for while one runs;
    // nothing when the worker is to probe it itself (the probes ahead then pass over it).
    std::optional<ProbeResult> for_worker(int index, const StopToken* stop);

    // Why a source cannot be read (`look`, run once for the job), or nothing.
    std::optional<QString> problem_of(int index, const StopToken* stop, const std::function<std::optional<QString>()>& look);

    void wake();

private:
    std::mutex probes_mutex_;
    std::condition_variable probes_ready_;
    QMap<int, ProbeResult> probes_;
    QSet<int> probed_by_worker_;
    QSet<int> probing_ahead_;

    std::mutex problems_mutex_;
    std::condition_variable problems_looked_at_;
    QHash<int, std::optional<QString>> problems_;
    QSet<int> problems_looking_;
};

}  // namespace mezzanine
