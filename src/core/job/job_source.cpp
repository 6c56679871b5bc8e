#include "job_source.h"

#include "job_run.h"

#include "claim.h"
#include "converter.h"
#include "finish_command.h"
#include "host_lock.h"
#include "name_template.h"
#include "naming.h"
#include "proxy.h"
#include "room.h"
#include "utils.h"
#include "translations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

// One source's way through a job: its folder, download, probe, plan, room and conversion.
namespace mezzanine {

namespace {

Outcome failed(Outcome outcome, QString cause, QStringList details = {})
{
    outcome.kind = Outcome::Kind::Failed;
    outcome.cause = std::move(cause);
    outcome.details = std::move(details);
    return outcome;
}

Outcome cancelled(Outcome outcome)
{
    outcome.kind = Outcome::Kind::Cancelled;
    return outcome;
}

}  // namespace

QString SourceWay::output_dir_of(int index) const
{
    // A source found in a folder keeps its place in the tree below the output directory.
    const QString subdir = job_.queue_.subdir_at(index);
    if (subdir.isEmpty())
        return options_.output_dir;
    return join_path(options_.output_dir.isEmpty() ? QStringLiteral(".") : options_.output_dir, subdir);
}

void SourceWay::sweep_once()
{
    // The first time this job writes into a folder, what a killed run left there is seen to.
    const QString& output_dir = output_dir_;
    if (!job_.swept_.first_time(output_dir))
        return;
    const QString proxies = join_path(output_dir.isEmpty() ? QStringLiteral(".") : output_dir, PROXY_FOLDER);
    // On a share whose locks stay on each host, a work file is another host's while a claim
    // that may live stands on its output (a proxy's, on its clip's).
    const auto held_elsewhere = [&](const QString& dir) -> std::function<bool(const QString&)> {
        if (!flock_stays_on_this_host(dir))
            return {};
        return [dir, output_dir](const QString& finished) {
            const QString clip = dir == output_dir ? finished : join_path(output_dir, QFileInfo(finished).fileName());
            return claim_may_live(clip) || claim_may_live(finished);
        };
    };
    QList<StaleWork> stale = recover_stale_work_files(output_dir, held_elsewhere(output_dir));
    if (options_.plan.proxy != ProxySize::None && QFileInfo(proxies).isDir())
        stale += recover_stale_work_files(proxies, held_elsewhere(proxies));
    // Each said on the source whose output it was ("clip_DR_compatible.mov", numbered or
    // not, or its proxy), when that source is in this job; else on the one that found it.
    const OutputForm form = output_form(options_.plan.target);
    for (const StaleWork& work : stale) {
        int owner = index_;
        const auto [stem, extension] = split_extension(QFileInfo(work.output).fileName());
        for (int other = 0; !work.output.isEmpty() && other < job_.queue_.count(); ++other) {
            if (output_dir_of(other) != output_dir)
                continue;
            const QString wanted = split_extension(QFileInfo(wanted_output_path(job_.queue_.source_at(other), output_dir, form)).fileName()).first;
            if (stem == wanted || (stem.startsWith(wanted + QLatin1Char('_')) && stem.mid(wanted.size() + 1).toUInt() > 0)) {
                owner = other;
                break;
            }
        }
        emit job_.warning(owner, work.said);
    }
}

std::variant<JobClaims::Held, Outcome> SourceWay::claim_output()
{
    const QString& source = source_;
    StopToken* const stop = stop_;
    const QString& output_dir = output_dir_;
    const Report& report = report_;
    const OutputForm form = output_form(options_.plan.target);
    const QString wanted = wanted_output_path(source, output_dir, form);
    for (bool said = false;; said = true) {
        // Passing over what was converted, another host's claim is waited for from when it is
        // first watched.
        auto taken = OutputClaim::take(wanted, source, [stop] { return stop->stop_requested(); },
                                       [&](const RunIdentity& holder) {
                                           if (options_.skip_existing && !said) {
                                               say(report, Level::Note,
                                                   Words::tr("'%1' is being converted on host %2; waiting for it.").arg(source, holder.host));
                                               said = true;
                                           }
                                       });
        if (stop->stop_requested()) {
            Outcome outcome;
            outcome.source = source;
            outcome.kind = Outcome::Kind::Cancelled;
            return outcome;
        }
        if (auto* claim = std::get_if<std::unique_ptr<OutputClaim>>(&taken)) {
            JobClaims::Held held(&job_.claims_, std::move(*claim));
            if (held.claim && !held.claim->taken_over_from().isEmpty())
                say(report, Level::Warning,
                    Words::tr("'%1': took over the claim of host %2, silent for %3 s.")
                        .arg(source, held.claim->taken_over_from())
                        .arg(held.claim->silent_for().count()));
            return held;
        }
        const OutputClaim::Holder holder = std::get<OutputClaim::Holder>(taken);
        Outcome outcome;
        outcome.source = source;
        if (!options_.skip_existing) {
            outcome.kind = Outcome::Kind::Failed;
            outcome.held_elsewhere = true;
            outcome.cause = Words::tr("'%1' is being converted on host %2.").arg(source, holder.run.host);
            return outcome;
        }
        // Passed over as converted once the other run finishes; converted here if it ends
        // without a finished file.
        if (!said)
            say(report, Level::Note, Words::tr("'%1' is being converted on host %2; waiting for it.").arg(source, holder.run.host));
        job_.claims_.wait_a_while(stop, std::chrono::seconds(2));
        if (stop->stop_requested()) {
            outcome.kind = Outcome::Kind::Cancelled;
            return outcome;
        }
    }
}

std::optional<Outcome> SourceWay::resumed()
{
    const QString& source = source_;
    StopToken* const stop = stop_;
    const QString& output_dir = output_dir_;
    // Only a finished, checked conversion ever has this name; where something else stands at
    // it (a file that is no video), the conversion took the next free number, and that is
    // where it is looked for.
    const OutputForm form = output_form(options_.plan.target);
    // The source's plan, made once it is needed.
    std::optional<PlanResult> planned;
    const auto plan_of_source = [&]() -> const PlanResult& {
        if (!planned) {
            const ProbeResult probed = run_.probe_source(source);
            planned = probed.probe ? make_plan(*probed.probe, run_.plan_options(index_), source) : PlanResult{};
        }
        return *planned;
    };
    // A name template may name what only the plan knows (the profile, the recording date).
    QString name;
    if (!options_.name_template.isEmpty()) {
        if (!plan_of_source().plan)
            return std::nullopt;
        name = output_name_of(*plan_of_source().plan, source);
    }
    const QString wanted = wanted_output_path(source, output_dir, form, config::OUTPUT_PREFIX, name);
    const auto [stem, extension] = split_extension(wanted);
    QString done;
    for (int number = 0; number <= 10'000; ++number) {
        const QString candidate = number == 0 ? wanted : stem + QLatin1Char('_') + QString::number(number) + extension;
        if (!path_taken(candidate))
            return std::nullopt;
        if (!QFileInfo(candidate).isFile())
            continue;
        const ProbeResult earlier = probe_written(candidate, stop, options_.idle_limit);
        if (earlier.status == ToolStatus::Stopped)
            return std::nullopt;
        if (earlier.probe && chosen_video_stream(*earlier.probe)) {
            done = candidate;
            break;
        }
    }
    if (done.isEmpty())
        return std::nullopt;
    Outcome outcome;
    outcome.source = source;
    outcome.kind = Outcome::Kind::Converted;
    outcome.output_path = done;
    outcome.already_converted = true;
    // Its proxy, when one is asked for and there; when it is not, only the proxy is made.
    if (options_.plan.proxy != ProxySize::None && QFileInfo(proxy_path(output_dir, done)).isFile())
        outcome.proxy_path = proxy_path(output_dir, done);
    // Done only with its sidecars: subtitle files missing beside it are written.
    if (const PlanResult& made = plan_of_source(); made.plan && !made.plan->subtitles.isEmpty()) {
        ConversionRequest request;
        request.input_file_path = source;
        request.stop = stop;
        request.report = report_;
        request.idle_limit = options_.idle_limit;
        outcome.subtitle_paths = write_missing_sidecars(request, *made.plan, done, outcome.warnings);
        for (const QString& said : outcome.warnings)
            emit job_.warning(index_, said);
    }
    return outcome;
}

DownloadResult SourceWay::download()
{
    emit job_.stage_changed(index_, Stage::Downloading);
    say(report_, Level::Note, Words::tr("Downloading video: ") + source_);
    DownloadRequest request;
    request.url = source_;
    request.output_dir = output_dir_;
    request.cookies_from_browser = options_.cookies_from_browser;
    request.stop = stop_;
    request.report = report_;
    request.retry_delay = options_.download_retry_delay;
    // Only the range, and a margin on each side: a timecode's frames are less than a second.
    const SourceRange range = job_.queue_.range_at(index_);
    if (range.from && range.from->seconds > SECTION_MARGIN)
        request.section_from = range.from->seconds - SECTION_MARGIN;
    if (range.to)
        request.section_to = range.to->seconds + (range.to->frames ? 1.0 : 0.0) + SECTION_MARGIN;
    request.on_progress = [this](const DownloadProgress& reported) {
        JobProgress progress;
        progress.download = reported;
        if (reported.total_bytes && !reported.merging)
            progress.fraction = std::min(1.0, double(reported.downloaded_bytes) / double(*reported.total_bytes));
        progress.seconds_left = reported.seconds_left;
        emit job_.progress_changed(index_, progress);
    };
    return download_media(request);
}

ProbeResult SourceWay::probe_for_conversion(const QString& input_path)
{
    emit job_.stage_changed(index_, Stage::Probing);
    say(report_, Level::Note, Words::tr("Analyzing input file: ") + input_path);
    StopToken* const stop = stop_;
    // A local source may have been probed ahead, while the one before it converted; one the
    // probes ahead have not reached yet is probed here, beside them.
    if (input_path == source_) {
        if (auto probed = job_.probes_.for_worker(index_, stop))
            return std::move(*probed);
        return run_.probe_source(input_path, stop, report_);
    }
    return probe_media(input_path, stop, options_.idle_limit, report_);
}

ConversionRequest SourceWay::conversion_request(const QString& input_path, bool downloaded)
{
    ConversionRequest request;
    request.input_file_path = input_path;
    request.output_dir = output_dir_;
    const OutputForm form = output_form(options_.plan.target);
    request.output_suffix = form.suffix;
    request.output_ext = form.ext;
    // A downloaded file is no source of the user's in the output directory: no prefix.
    if (downloaded)
        request.output_prefix.clear();
    request.stop = stop_;
    request.report = report_;
    request.idle_limit = options_.idle_limit;
    request.watch_disk = options_.watch_disk;
    request.free_space = [this](const QString& where) { return job_.room_.free_beside(index_, where); };
    return request;
}

void SourceWay::finish_command(const QString& finished, const QString& log_path, Outcome& outcome)
{
    if (options_.on_finish.isEmpty() || finished.isEmpty())
        return;
    say(report_, Level::Note, Words::tr("Running the finish command on '%1'").arg(finished));
    if (const auto warning = run_finish_command(options_.on_finish, finished, log_path, options_.finish_limit, stop_)) {
        outcome.warnings << *warning;
        emit job_.warning(index_, *warning);
    }
}

QString SourceWay::output_name_of(const ConversionPlan& plan, const QString& input_path) const
{
    if (options_.name_template.isEmpty())
        return QString();
    return expand_name_template(options_.name_template,
                                name_fields(plan, input_path, quality_name(options_.plan.quality), index_ + 1));
}

void SourceWay::converted_so_far(const ConversionPlan& plan, const ConversionProgress& reported, const QElapsedTimer& clock,
                                 TimeLeft& time_left)
{
    const std::optional<double> duration = plan.timing.duration && *plan.timing.duration > 0 ? plan.timing.duration : std::nullopt;
    if (duration) {
        const double done = std::min(1.0, reported.position_seconds / *duration);
        job_.room_.progress(index_, done);
        job_.queue_.encoded_so_far(index_, done);
    }
    JobProgress progress;
    progress.position_seconds = reported.position_seconds;
    progress.speed = reported.speed;
    if (duration) {
        const double position = std::min(reported.position_seconds, *duration);
        progress.fraction = progress_fraction(position, *duration);
        // Not ffmpeg's speed, which is an average since its start: taken for the whole, the
        // first seconds of a busy machine promise hours.
        progress.seconds_left = time_left.at(clock.elapsed() / 1000.0, position / *duration);
    }
    emit job_.progress_changed(index_, progress);
}

Outcome SourceWay::convert_item(const ConversionPlan& plan, const QString& input_path, Outcome outcome)
{
    const QString& output_dir = output_dir_;
    emit job_.stage_changed(index_, Stage::Converting);
    JobProgress start;
    if (plan.timing.duration && *plan.timing.duration > 0)
        start.fraction = 0.0;
    emit job_.progress_changed(index_, start);

    QString room_problem;
    const QString dir = output_dir.isEmpty() ? QStringLiteral(".") : output_dir;
    if (plan.projected_bytes && !output_dir_problem(output_dir)
        && !job_.room_.reserve(index_, *plan.projected_bytes, dir, stop_, [this] { return job_.queue_.started_before(index_); },
                               &room_problem))
        return room_problem.isEmpty() ? cancelled(std::move(outcome)) : failed(std::move(outcome), room_problem);
    // The next source may take its room now (also when this one needed none).
    job_.room_.mark_past(index_);
    struct Release {
        JobRoom& room;
        int index;
        ~Release() { room.release(index); }
    } release{job_.room_, index_};

    QElapsedTimer clock;
    clock.start();
    ConversionRequest request = conversion_request(input_path, !outcome.downloaded_path.isEmpty());
    request.output_name = output_name_of(plan, input_path);
    // A proxy alone takes the name of what Resolve imports: the clip made before, or the source.
    if (plan.proxy_only)
        request.proxy_named_after = outcome.output_path;
    TimeLeft time_left;
    // The position ffmpeg reports may step back a moment (seen with Debian 13's ffmpeg on a
    // busy machine); the progress shown never goes back.
    double furthest = 0;
    request.on_progress = [&](const ConversionProgress& reported) {
        ConversionProgress forward = reported;
        furthest = std::max(furthest, reported.position_seconds);
        forward.position_seconds = furthest;
        converted_so_far(plan, forward, clock, time_left);
    };
    request.on_encoded = [this] { job_.queue_.release_slot(index_); };
    const ConversionResult converted = convert_planned(request, plan);
    if (!plan.proxy_only || converted.status != ToolStatus::Completed)
        outcome.output_path = converted.output_path;
    outcome.proxy_path = converted.proxy_path;
    outcome.log_path = converted.log_path;
    outcome.warnings = converted.warnings;
    outcome.subtitle_paths = converted.subtitle_paths;
    for (qsizetype i = plan.warnings.size(); i < converted.warnings.size(); ++i)
        emit job_.warning(index_, converted.warnings[i]);
    switch (converted.status) {
    case ToolStatus::Completed: {
        finish_command(converted.output_path, converted.log_path, outcome);
        // ffmpeg's last position can fall a frame short of the container's length.
        JobProgress done;
        done.fraction = 1.0;
        done.seconds_left = 0.0;
        emit job_.progress_changed(index_, done);
        outcome.kind = Outcome::Kind::Converted;
        return outcome;
    }
    case ToolStatus::Stopped:
        return cancelled(std::move(outcome));
    default:
        outcome.output_trouble = converted.output_trouble;
        outcome.output_lasting = converted.output_lasting;
        return failed(std::move(outcome), converted.cause, converted.details);
    }
}

SourceWay::SourceWay(JobRun& run, Job& job, int index)
    : run_(run), job_(job), options_(job.options_), index_(index), source_(job.queue_.source_at(index)),
      stop_(run.stop_of(index)), report_([&job, index](const Message& said) { emit job.message(index, said); }),
      output_dir_(output_dir_of(index))
{
}

Outcome SourceWay::run()
{
    Outcome outcome;
    outcome.source = source_;
    StopToken* const stop = stop_;
    const QString& output_dir = output_dir_;
    if (!job_.queue_.subdir_at(index_).isEmpty() && !QDir().mkpath(output_dir)) {
        outcome.output_trouble = true;
        return failed(std::move(outcome), Words::tr("Could not create the folder '%1'.").arg(output_dir));
    }
    sweep_once();

    const bool web = is_web_address(outcome.source);
    const bool skip_existing = options_.skip_existing && !job_.queue_.again(index_);
    const std::optional<QString> problem = web ? std::nullopt : run_.problem_of(index_);
    if (stop->stop_requested())
        return cancelled(std::move(outcome));
    // Held until this source's way ends.
    std::optional<std::variant<JobClaims::Held, Outcome>> claimed;
    if (!web && !problem) {
        claimed.emplace(claim_output());
        if (const Outcome* ended = std::get_if<Outcome>(&*claimed))
            return *ended;
    }
    std::optional<Outcome> earlier;
    if (!web && skip_existing && !problem) {
        earlier = resumed();
        if (earlier && (options_.plan.proxy == ProxySize::None || !earlier->proxy_path.isEmpty()))
            return *earlier;
    }
    QString input_path = outcome.source;
    bool whole_video = false;
    bool section = false;
    if (web) {
        const DownloadResult downloaded = download();
        if (downloaded.status == ToolStatus::Stopped)
            return cancelled(std::move(outcome));
        if (downloaded.status != ToolStatus::Completed)
            return failed(std::move(outcome), downloaded.cause, downloaded.details);
        input_path = outcome.downloaded_path = downloaded.path;
        whole_video = downloaded.whole_video;
        section = downloaded.section;
    } else if (problem) {
        return failed(std::move(outcome), *problem);
    }
    if (stop->stop_requested())
        return cancelled(std::move(outcome));

    const ProbeResult probed = probe_for_conversion(input_path);
    if (probed.status == ToolStatus::Stopped)
        return cancelled(std::move(outcome));
    if (!probed.probe)
        return failed(std::move(outcome), probed.cause, probed.details);
    const PlanResult planned = make_plan(*probed.probe, run_.plan_options(index_, section), input_path);
    if (!planned.plan)
        return failed(std::move(outcome), planned.cause);
    ConversionPlan plan = *planned.plan;
    if (whole_video)
        plan.warnings << Words::tr("The site gives no part of this video alone: all of it was fetched, and the range cut from it.");
    emit job_.planned(index_, plan);
    for (const QString& said : plan.warnings)
        emit job_.warning(index_, said);
    outcome.notes = plan.notes;
    if (plan.ready_already) {
        outcome.kind = Outcome::Kind::Converted;
        outcome.output_path = input_path;
        outcome.already_compatible = true;
    } else if (earlier) {
        outcome = *earlier;
    } else {
        return convert_item(plan, input_path, std::move(outcome));
    }
    // Resolve imports what is there already: only its proxy may be left to make.
    if (!plan.proxy)
        return outcome;
    const QString proxy = proxy_path(output_dir, outcome.output_path);
    if (skip_existing && QFileInfo(proxy).isFile()) {
        outcome.proxy_path = proxy;
        return outcome;
    }
    plan_proxy_only(plan);
    return convert_item(plan, input_path, std::move(outcome));
}

}  // namespace mezzanine
