// One source's way through a job, stage by stage: its folder (and what a killed run left
// there), the claim on its output, an earlier conversion passed over, the download of a web
// address, the probe, the plan, the room, and the conversion (and its proxy).
#pragma once

#include "job.h"
#include "time_left.h"

#include <QElapsedTimer>

#include <optional>
#include <variant>

namespace mezzanine {

class JobRun;

class SourceWay {
public:
    SourceWay(JobRun& run, Job& job, int index);
    Outcome run();

private:
    // A source found in a folder keeps its place in the tree below the output directory.
    QString output_dir_of(int index) const;
    // The first time the job writes into a folder, what a killed run left there is seen to.
    void sweep_once();
    // The claim on a local source's output, so that a run elsewhere (another host on the
    // same folder) does not convert it too: held until the source's way ends. A claim held
    // elsewhere on the same source is waited for with skip_existing, else it fails the source
    // (held_elsewhere); the outcome then.
    std::variant<JobClaims::Held, Outcome> claim_output();
    // With skip_existing: the outcome of a source whose conversion is there already.
    std::optional<Outcome> resumed();
    DownloadResult download();
    ProbeResult probe_for_conversion(const QString& input_path);
    ConversionRequest conversion_request(const QString& input_path, bool downloaded);
    // The output's name from the job's name template (without its extension); empty when it
    // has none.
    QString output_name_of(const ConversionPlan& plan, const QString& input_path) const;
    // The job's finish command run on a file just finished; its failure a warning.
    void finish_command(const QString& finished, const QString& log_path, Outcome& outcome);
    void converted_so_far(const ConversionPlan& plan, const ConversionProgress& reported, const QElapsedTimer& clock,
                          TimeLeft& time_left);
    // Room, then the conversion of the plan.
    Outcome convert_item(const ConversionPlan& plan, const QString& input_path, Outcome outcome);

    JobRun& run_;
    Job& job_;
    const JobOptions& options_;
    const int index_;
    const QString source_;
    StopToken* const stop_;
    const Report report_;
    const QString output_dir_;
};

}  // namespace mezzanine
