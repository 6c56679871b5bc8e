// One run of a job, on the job's threads: the room check before the first source, the probes
// ahead, the workers that take the sources one by one through their way (SourceWay), and the
// task that keeps the job's claims and room line alive.
#pragma once

#include "job.h"

namespace mezzanine {

class JobRun {
public:
    explicit JobRun(Job& job);
    // Returns when every task of the run has ended.
    void run();

    // What a source's way and the probes ahead share.
    StopToken* stop_of(int index);
    // source_problem of a local source, looked at once for the job (its first bytes are read
    // by a child, which a dead mount holds for the watchdog's time).
    std::optional<QString> problem_of(int index);
    // What a source's plans are made with; the room check and the conversion alike. A
    // downloaded section keeps the video's timestamps, and its range is read in them.
    PlanOptions plan_options(int index, bool section = false) const;
    // An earlier probe of a local source that still holds, or a new one.
    ProbeResult probe_source(const QString& source, const StopToken* stop = nullptr, const Report& report = {});

private:
    // False when the user chose not to convert.
    bool enough_room_or_go_on();
    // One probe ahead's loop; one worker's.
    void probe_ahead();
    void work();

    Job& job_;
};

}  // namespace mezzanine
