#include "converter.h"

#include "conversion_steps.h"

#include "encoder_log.h"
#include "estimate.h"
#include "ffmpeg_arguments.h"
#include "file_names.h"
#include "look_files.h"
#include "naming.h"
#include "picture_check.h"
#include "proxy.h"
#include "quicktime_fields.h"
#include "sidecars.h"
#include "utils.h"
#include "translations.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <variant>
#include <vector>

#include <sys/file.h>
#include <unistd.h>

namespace mezzanine {

ConversionResult convert_media(const ConversionRequest& request, const MediaProbe& probe)
{
    PlanResult planned = make_plan(probe, request.plan, request.input_file_path);
    if (!planned.plan)
        return failure(planned.cause);
    if (planned.plan->ready_already) {
        ConversionResult result;
        result.status = ToolStatus::Completed;
        result.output_path = request.input_file_path;
        result.ready_already = true;
        return result;
    }
    return convert_planned(request, *planned.plan);
}

namespace {

// Room first: DNxHR spends a fixed number of bytes on every frame.
std::optional<QString> room_problem(const ConversionRequest& request, const ConversionPlan& plan)
{
    if (!plan.projected_bytes)
        return std::nullopt;
    const QString dir = request.output_dir.isEmpty() ? QStringLiteral(".") : request.output_dir;
    const qint64 free = request.free_space ? request.free_space(dir) : free_space_in(dir);
    if (free < 0 || room_needed(*plan.projected_bytes) <= free)
        return std::nullopt;
    return Words::tr("Not enough space in '%1': about %2 needed, %3 free.")
        .arg(request.output_dir, format_bytes(room_needed(*plan.projected_bytes)), format_bytes(free));
}

// How long before the encode's projected end the picture's comparison is started: time for
// its ffmpeg to load, and well within the time it may wait idle.
constexpr double COMPARISON_LEAD_SECONDS = 2.0;

// Runs ffmpeg into `output`, with two watches while it writes: it must keep making progress,
// and the disk must keep its reserve (a projection may be wrong, a length unknown, another
// program may write).
Encoding run_encoder(const ConversionRequest& request, const ConversionPlan& plan, const QFile& output, const QFile* proxy,
                     const QString& log_path)
{
    Encoding encoding;
    ProgressParser parser;
    DiskWatch disk(request.output_dir.isEmpty() ? QStringLiteral(".") : request.output_dir, plan.projected_bytes);
    ToolOptions options;
    if (!log_path.isEmpty())
        options.stderr_file = log_path;
    options.stop = request.stop;
    options.inherit_fds = {output.handle()};
    if (proxy)
        options.inherit_fds.push_back(proxy->handle());
    options.idle_limit = request.idle_limit;
    const QList<double> check_times = plan.proxy_only ? QList<double>() : picture_check_times(plan);
    options.on_stdout_line = [&](const QByteArray& line) {
        if (parser.take_line(line) && parser.out_time_seconds()) {
            encoding.position = *parser.out_time_seconds();
            // The comparison's ffmpeg loads in the last seconds of the encode.
            const double speed = parser.speed().value_or(0.0);
            if (encoding.reference && !encoding.comparison && speed > 0 && plan.timing.duration
                && (*plan.timing.duration - encoding.position) / speed < COMPARISON_LEAD_SECONDS)
                encoding.comparison = std::make_unique<PictureComparison>(plan, output.fileName(), check_times, request.stop);
            if (request.on_progress)
                request.on_progress({encoding.position, parser.speed()});
        }
    };
    options.should_stop = [&] {
        encoding.disk_full = request.watch_disk && disk.time_to_look()
                             && disk.nearly_full(output.size() + (proxy ? proxy->size() : 0));
        return encoding.disk_full;
    };
    const auto descriptor = [](const QFile& file) { return QStringLiteral("file:/dev/fd/%1").arg(file.handle()); };
    // A few raw frames, in the temporary folder rather than beside the output: on a shared
    // folder they would cross the network twice. A full temporary folder would fail the
    // encode with them: where it has no room for twice their most (8 bytes a pixel, 4:4:4
    // with alpha at 16 bits), the picture goes uncompared.
    const qint64 frames_bytes = qint64(plan.width) * plan.height * 8 * check_times.size();
    const qint64 temporary_room = free_space_in(QDir::tempPath());
    if (!check_times.isEmpty() && (temporary_room < 0 || temporary_room >= 2 * frames_bytes)) {
        encoding.reference = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("mezzanine-frames-XXXXXX.nut")));
        if (encoding.reference->open())
            options.inherit_fds.push_back(encoding.reference->handle());
        else
            encoding.reference.reset();
    }
    QString looks_problem;
    const std::unique_ptr<LookFiles> looks = LookFiles::make(plan, &looks_problem);
    if (!looks) {
        encoding.outcome.status = ToolStatus::Failed;
        encoding.outcome.description = looks_problem;
        return encoding;
    }
    if (looks->descriptor() >= 0)
        options.inherit_fds.push_back(looks->descriptor());
    const QStringList command = ffmpeg_arguments(plan, request.input_file_path, descriptor(output),
                                                 proxy ? descriptor(*proxy) : QString(),
                                                 encoding.reference ? descriptor(*encoding.reference) : QString(),
                                                 looks->folder());
    // A projection that no longer fits (the disk filled since the room was looked at) stops
    // the run before it starts: in the tenth of a second before the watch's first look, a
    // fast machine writes a file's header and frames that are no use to anyone.
    if (request.watch_disk && disk.nearly_full()) {
        encoding.disk_full = true;
        encoding.outcome.status = ToolStatus::Stopped;
        return encoding;
    }
    try {
        encoding.outcome = run_tool(command, options);
        encoding.stalled = encoding.outcome.idle;
        // A signal from outside (a scheduler's SIGTERM to every process of its task, a kill)
        // ends ffmpeg as a stop does, and often before the program has its own: the run was
        // stopped, not failed, and a rerun finishes it.
        if (encoding.outcome.status == ToolStatus::Failed && ended_on_signal(log_path))
            encoding.outcome.status = ToolStatus::Stopped;
        // The kept frames' output got none (the source ended before the first time to check,
        // whatever its header said): the clip is judged by its check, which names what is
        // short, and its picture goes uncompared.
        const int outputs = proxy ? 3 : 2;
        if (encoding.outcome.status == ToolStatus::Failed && encoding.reference
            && only_unfed_output_failed(log_path, outputs - 1, outputs))
            encoding.outcome.status = ToolStatus::Completed;
    } catch (const std::exception& error) {
        say(request.report, Level::Detail, Words::tr("An unexpected error occurred: ") + QString::fromLocal8Bit(error.what()));
        encoding.outcome.status = ToolStatus::Failed;
        encoding.outcome.description = QString::fromLocal8Bit(error.what());
    }
    return encoding;
}

}  // namespace

QString wanted_output_path(const QString& source, const QString& output_dir, const OutputForm& form, const QString& prefix,
                           const QString& name)
{
    const QString dir = output_dir.isEmpty() ? QStringLiteral(".") : output_dir;
    const long name_max = ::pathconf(QFile::encodeName(dir).constData(), _PC_NAME_MAX);
    // Room for the work file's leading dot and ".part", and for the ".incomplete" a stopped
    // one gets.
    const int name_room = (name_max > 0 ? int(name_max) : 255) - 12;
    if (!name.isEmpty())
        return fit_name_length(output_path_named(name, source, output_dir, prefix, form.ext), form.ext, name_room);
    return fit_name_length(generate_output_path(source, output_dir, form.suffix, prefix, form.ext), form.suffix + form.ext,
                           name_room);
}

OutputNames output_names(const ConversionRequest& request, const std::function<bool(const QString&)>& taken)
{
    return output_names_for(wanted_output_path(request.input_file_path, request.output_dir,
                                               {request.output_suffix, request.output_ext}, request.output_prefix,
                                               request.output_name),
                            taken);
}

OutputNames output_names_for(const QString& wanted, const std::function<bool(const QString&)>& taken)
{
    OutputNames names;
    names.wanted = wanted;
    names.finished = first_free_path(names.wanted, {}, taken);
    names.work = work_name_of(names.finished);
    const auto [stem, extension] = split_extension(names.wanted);
    names.incomplete = stem + QLatin1String(".incomplete") + extension;
    return names;
}

OutputNames clip_names(const QString& wanted, const QString& output_dir, const ConversionPlan& plan)
{
    if (!plan.proxy)
        return output_names_for(wanted);
    return output_names_for(wanted, [&output_dir](const QString& clip) {
        return path_taken(clip) || path_taken(proxy_path(output_dir, clip));
    });
}

QString next_output_path(const QString& source, const QString& output_dir, const ConversionPlan& plan, const QString& prefix,
                         const QString& name)
{
    if (plan.ready_already || plan.proxy_only)
        return {};
    return clip_names(wanted_output_path(source, output_dir, output_form(plan.target), prefix, name), output_dir, plan).finished;
}

QString OutputNames::sidecar(const QString& finished_path, const QString& label)
{
    return split_extension(finished_path).first + QLatin1Char('.') + label + QLatin1String(".srt");
}

namespace {

// Where a run writes: its output (for a plan of the proxy only, the proxy), and a proxy
// beside a clip.
struct RunNames {
    OutputNames output;
    std::optional<OutputNames> proxy;
};

std::variant<RunNames, QString> run_names(const ConversionRequest& request, const ConversionPlan& plan)
{
    RunNames names;
    if (plan.proxy_only) {
        names.output = output_names_for(proxy_path(request.output_dir, request.proxy_named_after));
    } else {
        names.output = clip_names(wanted_output_path(request.input_file_path, request.output_dir,
                                                     {request.output_suffix, request.output_ext}, request.output_prefix,
                                                     request.output_name),
                                  request.output_dir, plan);
        if (plan.proxy)
            names.proxy = output_names_for(proxy_path(request.output_dir, names.output.finished));
    }
    const OutputNames& proxy = names.proxy ? *names.proxy : names.output;
    if (plan.proxy && !QDir().mkpath(QFileInfo(proxy.wanted).path()))
        return Words::tr("Could not create the folder '%1'.").arg(QFileInfo(proxy.wanted).path());
    if (names.output.finished != names.output.wanted) {
        if (path_taken(names.output.wanted) || !names.proxy)
            say(request.report, Level::Warning,
                Words::tr("Output file '%1' already exists. Trying '%2'.").arg(names.output.wanted, names.output.finished));
        else
            say(request.report, Level::Warning,
                Words::tr("Proxy file '%1' already exists. Trying '%2' for the clip and '%3' for its proxy.")
                    .arg(proxy_path(request.output_dir, names.output.wanted), names.output.finished, names.proxy->finished));
    }
    return names;
}

// A work file this run creates itself, open and locked; ffmpeg writes into it through the
// descriptor, so nothing planted at a name is followed.
std::optional<QString> open_work_file(QFile& file, OutputNames& names)
{
    QString open_error;
    if (!open_new_file(file, names.work, {}, &open_error))
        return Words::tr("Could not create '%1': %2.").arg(file.fileName(), open_error);
    lock_work_file(file);
    names.work = file.fileName();
    return std::nullopt;
}

}  // namespace

ConversionResult convert_planned(const ConversionRequest& request, const ConversionPlan& plan)
{
    if (const auto problem = output_dir_problem(request.output_dir))
        return failure(*problem, true, output_dir_trouble_lasts(request.output_dir));
    if (const auto problem = room_problem(request, plan))
        return failure(*problem, true);
    // The finished names are free now, and taken only once the files are checked.
    auto named = run_names(request, plan);
    if (const QString* problem = std::get_if<QString>(&named))
        return failure(*problem);
    RunNames& names = std::get<RunNames>(named);
    ConversionResult result;
    result.warnings = plan.warnings;
    result.output_path = names.output.finished;

    // While ffmpeg writes, each file has a name of its own that nobody imports. It stays open,
    // and so locked, until it has its finished or incomplete name: the QFile closes it when
    // this function returns.
    QFile output;
    QFile proxy;
    if (auto problem = open_work_file(output, names.output))
        return failure(*problem);
    if (names.proxy) {
        if (auto problem = open_work_file(proxy, *names.proxy)) {
            QFile::remove(names.output.work);
            return failure(*problem);
        }
    }

    QString log_note;
    result.log_path = claim_log(names.output.finished, &log_note);
    if (!log_note.isEmpty())
        result.warnings << log_note;
    if (plan.proxy_only)
        say(request.report, Level::Note, Words::tr("Making the proxy of '%1': '%2'").arg(request.input_file_path, names.output.finished));
    else
        say(request.report, Level::Note, Words::tr("Converting '%1' to '%2'").arg(request.input_file_path, names.output.finished));
    if (names.proxy)
        say(request.report, Level::Note, Words::tr("Its proxy: '%1'").arg(names.proxy->finished));
    if (plan.audio.isEmpty())
        say(request.report, Level::Warning, Words::tr("No audio stream found or parsed. Output will be video-only."));

    const Encoding encoding = run_encoder(request, plan, output, names.proxy ? &proxy : nullptr, result.log_path);
    if (request.on_encoded)
        request.on_encoded();
    // The output carries the source's date, so that file managers and media pools sort by
    // shooting order.
    const QDateTime source_time = QFileInfo(openable_path(request.input_file_path)).lastModified();
    if (encoding.outcome.status != ToolStatus::NotFound && source_time.isValid()) {
        output.setFileTime(source_time, QFileDevice::FileModificationTime);
        if (names.proxy)
            proxy.setFileTime(source_time, QFileDevice::FileModificationTime);
    }
    result.status = encoding.outcome.status;
    // The proxy is read back beside the clip.
    std::future<ProbeResult> proxy_read_back;
    if (names.proxy && encoding.outcome.status == ToolStatus::Completed)
        proxy_read_back = std::async(std::launch::async, [&] { return probe_written(names.proxy->work, request.stop); });
    if (encoding.outcome.status == ToolStatus::Completed)
        result = finish_written(request, plan, names.output, source_time, encoding.reference.get(), encoding.comparison.get(),
                                std::move(result));
    else
        result = end_unfinished(request, plan, names.output, encoding, std::move(result));
    if (names.proxy)
        result = finish_proxy(request, plan, *names.proxy, std::move(proxy_read_back), std::move(result));
    if (plan.proxy_only)
        result.proxy_path = result.output_path;
    // The folder taken away while ffmpeg wrote (a drive pulled, a mount gone): that is the
    // cause, not what the check then could not read, and it may pass.
    const QString dir = request.output_dir.isEmpty() ? QStringLiteral(".") : request.output_dir;
    if (result.status == ToolStatus::Failed && !QFileInfo(dir).isDir()) {
        result.cause = Words::tr("Output directory '%1' went away during the conversion.").arg(request.output_dir);
        result.details.clear();
        result.output_trouble = true;
        result.output_lasting = false;
    }
    return result;
}

bool convert_video(const QString& input_file_path, const QString& output_dir, const PlanOptions& options,
                   const OutputNaming& naming, const StopToken* stop, const Report& report)
{
    prune_logs();
    say(report, Level::Note, Words::tr("Analyzing input file: ") + input_file_path);
    const ProbeResult probed = probe_media(input_file_path, stop, std::chrono::milliseconds(config::IDLE_LIMIT_MS), report);
    if (!probed.probe) {
        if (probed.status != ToolStatus::Stopped)
            say(report, Level::Error, probed.cause);
        return false;
    }
    ConversionRequest request;
    request.input_file_path = input_file_path;
    request.output_dir = output_dir;
    request.plan = options;
    request.output_suffix = naming.suffix;
    request.output_prefix = naming.prefix;
    request.output_ext = naming.ext;
    request.stop = stop;
    request.report = report;
    const ConversionResult result = convert_media(request, *probed.probe);
    for (const QString& warning : result.warnings)
        say(report, Level::Warning, warning);
    if (result.ready_already)
        say(report, Level::Note, Words::tr("'%1' is already compatible with DaVinci Resolve.").arg(input_file_path));
    if (result.status != ToolStatus::Completed && result.status != ToolStatus::Stopped)
        say(report, Level::Error, result.cause);
    return result.status == ToolStatus::Completed;
}

}  // namespace mezzanine
