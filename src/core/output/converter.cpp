#include "converter.h"

#include "encoder_log.h"
#include "estimate.h"
#include "ffmpeg_arguments.h"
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
namespace {

ConversionResult failure(QString cause, bool output_trouble = false, bool output_lasting = false)
{
    ConversionResult result;
    result.cause = std::move(cause);
    result.output_trouble = output_trouble;
    result.output_lasting = output_lasting;
    return result;
}

// Which of the source's streams a decoder's errors came from, as they name it ("[ac3 @ 0x…]",
// "Error while decoding stream #0:1"): a sound track's codec when all of them are the sound's,
// else nothing (the picture).
std::optional<QString> troubled_sound(const ConversionPlan& plan, const QStringList& errors)
{
    static const QRegularExpression decoder(QStringLiteral(R"(^\[(\w+) @ 0x[0-9a-f]+\])"));
    static const QRegularExpression stream(QStringLiteral(R"(stream #0:(\d+))"));
    std::optional<QString> sound;
    for (const QString& line : errors) {
        const AudioPlan* track = nullptr;
        if (const auto named = decoder.match(line); named.hasMatch() && named.captured(1) != plan.source_codec) {
            const auto found = std::find_if(plan.audio.cbegin(), plan.audio.cend(),
                                            [&](const AudioPlan& each) { return each.source_codec == named.captured(1); });
            track = found == plan.audio.cend() ? nullptr : &*found;
        } else if (const auto numbered = stream.match(line); numbered.hasMatch()) {
            const int index = numbered.captured(1).toInt();
            const auto found = std::find_if(plan.audio.cbegin(), plan.audio.cend(),
                                            [&](const AudioPlan& each) { return each.index == index; });
            track = found == plan.audio.cend() ? nullptr : &*found;
        }
        if (!track)
            return std::nullopt;
        sound = track->source_codec;
    }
    return sound;
}

QString cannot_decode(const QString& source, const ConversionPlan& plan, const QStringList& errors)
{
    if (const auto sound = troubled_sound(plan, errors))
        return Words::tr("ffmpeg cannot decode the sound (%1) of '%2'.").arg(*sound, escape_control_characters(source));
    const QString what = plan.source_profile.isEmpty() ? plan.source_codec
                                                      : QStringLiteral("%1, %2").arg(plan.source_codec, plan.source_profile);
    return Words::tr("ffmpeg cannot decode the video of '%1' (%2).").arg(escape_control_characters(source), what);
}

// What a stopped or failed run leaves: kept under "{name}.incomplete.mov" when it holds a
// stream, else removed. Its path when kept.
std::optional<QString> keep_unfinished(const OutputNames& names)
{
    if (!holds_a_stream(names.work)) {
        QFile::remove(names.work);
        return std::nullopt;
    }
    return move_to_first_free(names.work, names.incomplete).value_or(names.work);
}

// The same for the run's output; true when kept, `result.output_path` then names it.
bool keep_incomplete(const OutputNames& names, ConversionResult& result)
{
    const auto kept = keep_unfinished(names);
    result.output_path = kept.value_or(QString());
    return kept.has_value();
}

// A checked file takes the name chosen for it before ffmpeg started (one number for a clip
// and its proxy), or the first free one when that was taken meanwhile; never replacing.
std::optional<QString> name_finished(const OutputNames& names, QString* error)
{
    if (path_taken(names.finished) || !move_without_replacing(names.work, names.finished, error))
        return move_to_first_free(names.work, names.wanted, error);
    return names.finished;
}

// Once a file has its wanted name, what earlier runs of the same output left stopped half-way
// ("{name}.incomplete.mov", "{name}.incomplete_1.mov", …) is of no more use: it goes, and
// that is said.
void remove_leftovers(const OutputNames& names, const QString& finished, const Report& report)
{
    if (finished != names.wanted)
        return;
    const auto [stem, extension] = split_extension(QFileInfo(names.incomplete).fileName());
    const QRegularExpression leftover(QLatin1Char('^') + QRegularExpression::escape(stem) + QStringLiteral("(_[0-9]+)?")
                                      + QRegularExpression::escape(extension) + QLatin1Char('$'));
    const QDir dir = QFileInfo(names.incomplete).dir();
    // Matched by the expression alone: a name may hold what a wildcard would take as its own.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (leftover.match(name).hasMatch() && !QFileInfo(path).isSymLink() && QFile::remove(path))
            say(report, Level::Note, Words::tr("Removed '%1', which an earlier run stopped half-way.").arg(path));
    }
}

}  // namespace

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

// How one ffmpeg run went: its outcome, how far it got, and which watch stopped it.
// How long before the encode's projected end the picture's comparison is started: time for
// its ffmpeg to load, and well within the time it may wait idle.
constexpr double COMPARISON_LEAD_SECONDS = 2.0;

struct Encoding {
    ToolOutcome outcome;
    // The frames the picture is compared with afterwards, kept by the run as it encoded them
    // (none where the plan has no times to check, or no file could be made for them).
    std::unique_ptr<QTemporaryFile> reference;
    // Their comparison, started as the encode nears its end (none before).
    std::unique_ptr<PictureComparison> comparison;
    double position = 0;
    bool stalled = false;
    bool disk_full = false;
    QString held() const { return Words::tr("%1 s").arg(position, 0, 'f', 1); }
};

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
            if (encoding.reference && !encoding.comparison && speed > 0 && plan.duration
                && (*plan.duration - encoding.position) / speed < COMPARISON_LEAD_SECONDS)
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
    const QStringList command = ffmpeg_arguments(plan, request.input_file_path, descriptor(output),
                                                 proxy ? descriptor(*proxy) : QString(),
                                                 encoding.reference ? descriptor(*encoding.reference) : QString());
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

// Stopped after ffmpeg wrote the whole file, while it was checked: kept, and said to be whole
// but unchecked (converting again checks it and gives it its name).
ConversionResult stopped_while_finishing(const ConversionRequest& request, const OutputNames& names, ConversionResult result)
{
    result.status = ToolStatus::Stopped;
    result.output_kept = keep_incomplete(names, result);
    if (result.output_kept)
        say(request.report, Level::Warning,
            Words::tr("Conversion stopped while its output was checked. '%1' holds the whole conversion, unchecked.")
                .arg(result.output_path));
    result.cause = Words::tr("Stopped.");
    return result;
}

// Warnings a finished file earns from its log: parts of other sizes fitted into the first
// one's frame; errors the decoder met on the way (the picture may be damaged).
void warn_from_log(const ConversionPlan& plan, ConversionResult& result)
{
    const QStringList sizes = picture_sizes_in_log(result.log_path, plan.video_index);
    if (sizes.size() > 1)
        result.warnings << Words::tr("the picture changes size (%1); every part is fitted into %2×%3, keeping its shape")
                               .arg(sizes.join(QLatin1String(", ")))
                               .arg(plan.width)
                               .arg(plan.height);
    const QStringList errors = decoder_errors(result.log_path);
    if (const auto sound = troubled_sound(plan, errors))
        result.warnings << Words::tr("ffmpeg met errors decoding the sound (%1); listen to it, the log '%2' has the details")
                               .arg(*sound, result.log_path);
    else if (!plan.copies_video() && !errors.isEmpty())
        result.warnings << Words::tr("ffmpeg met errors decoding the video (%1); check the picture, the log '%2' "
                                          "has the details")
                               .arg(plan.source_profile.isEmpty() ? plan.source_codec
                                                                  : plan.source_codec + QStringLiteral(", ") + plan.source_profile,
                                    result.log_path);
}

// ffmpeg ended well: the file is checked against the plan, its sidecars are written, and only
// then does it take its finished name.
ConversionResult finish_written(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                                const QDateTime& source_time, const QTemporaryFile* reference, PictureComparison* comparison,
                                ConversionResult result)
{
    // The picture is compared with the source's while the streams are read back.
    auto picture = std::async(std::launch::async, [&] {
        if (plan.proxy_only || !reference)
            return std::optional<QString>();
        if (comparison)
            return comparison->compare(reference->fileName());
        return picture_mismatch(plan, reference->fileName(), names.work, picture_check_times(plan), request.stop);
    });
    const ProbeResult written = probe_written(names.work, request.stop);
    const std::optional<QString> picture_wrong = picture.get();
    if (written.status == ToolStatus::Stopped)
        return stopped_while_finishing(request, names, std::move(result));  // whole, but unchecked
    const ExpectedOutput& expected = plan.proxy_only ? plan.proxy->expected : plan.expected;
    auto mismatch = written.probe ? output_mismatch(*written.probe, expected)
                                  : std::optional<QString>(Words::tr("Output cannot be read back: ") + written.cause);
    // Then the picture itself, a few frames against the source's.
    if (!mismatch)
        mismatch = picture_wrong;
    if (request.stop && request.stop->stop_requested())
        return stopped_while_finishing(request, names, std::move(result));
    if (mismatch) {
        result.status = ToolStatus::Failed;
        result.output_kept = keep_incomplete(names, result);
        result.cause = result.output_kept ? Words::tr("%1 '%2' is kept.").arg(*mismatch, result.output_path) : *mismatch;
        // No picture came out of a picture that ffmpeg could not read: said as such.
        const QStringList trouble = result.output_kept ? QStringList() : decoder_errors(result.log_path);
        if (!trouble.isEmpty()) {
            result.cause = cannot_decode(request.input_file_path, plan, trouble);
            result.details = trouble;
        }
        return result;
    }
    // ffmpeg states no field order for DNxHR: said in the .mov, as Resolve reads it.
    if (plan.row().edit_file && !plan.stored_field_order.isEmpty()) {
        if (!state_field_order(names.work, plan.stored_field_order))
            say(request.report, Level::Detail, Words::tr("The field order could not be stated in '%1'.").arg(names.work));
        // The file keeps the source's date.
        QFile written_file(names.work);
        if (source_time.isValid() && written_file.open(QIODevice::ReadWrite))
            written_file.setFileTime(source_time, QFileDevice::FileModificationTime);
    }
    // The sidecars come first: a .mov with its finished name always has them.
    ToolStatus sidecars_status = ToolStatus::Completed;
    std::vector<Sidecar> sidecars;
    if (!plan.proxy_only)
        sidecars = write_sidecars(request, plan, names.wanted, result.log_path, result.warnings, &sidecars_status);
    const auto drop_sidecars = [&sidecars] {
        for (Sidecar& sidecar : sidecars)
            QFile::remove(sidecar.file->fileName());
    };
    if (sidecars_status == ToolStatus::Stopped) {
        drop_sidecars();
        return stopped_while_finishing(request, names, std::move(result));
    }
    // In one step that never replaces anything.
    QString move_error;
    const auto finished = name_finished(names, &move_error);
    if (!finished) {
        drop_sidecars();
        result.status = ToolStatus::Failed;
        result.output_path = names.work;
        result.output_kept = true;
        result.cause = Words::tr("Could not name the finished file '%1': %2. It is kept as '%3'.")
                           .arg(names.wanted, move_error, names.work);
        return result;
    }
    result.output_path = *finished;
    result.output_kept = true;
    if (*finished != names.finished)
        say(request.report, Level::Warning, Words::tr("Output file '%1' was taken meanwhile. Wrote '%2'.").arg(names.finished, *finished));
    rename_log(result.log_path, names.finished, *finished);
    remove_leftovers(names, *finished, request.report);
    result.subtitle_paths = finish_sidecars(sidecars, *finished, source_time, result.warnings);
    warn_from_log(plan, result);
    return result;
}

// The proxy beside a clip: checked once the clip took its finished name, and named only when
// its own check passes too. A clip that failed or was stopped leaves its proxy unfinished.
ConversionResult finish_proxy(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                              std::future<ProbeResult> read_back, ConversionResult result)
{
    const auto unfinished = [&] { result.proxy_path = keep_unfinished(names).value_or(QString()); };
    if (result.status != ToolStatus::Completed) {
        unfinished();
        if (!result.proxy_path.isEmpty() && result.status == ToolStatus::Failed)
            result.cause += Words::tr(" Its proxy is kept as '%1'.").arg(result.proxy_path);
        return result;
    }
    const ProbeResult written = read_back.valid() ? read_back.get() : probe_written(names.work, request.stop);
    if (written.status == ToolStatus::Stopped) {
        unfinished();
        result.status = ToolStatus::Stopped;
        result.cause = Words::tr("Stopped.");
        return result;
    }
    const auto mismatch = written.probe ? output_mismatch(*written.probe, plan.proxy->expected)
                                        : std::optional<QString>(Words::tr("Output cannot be read back: ") + written.cause);
    if (!mismatch && !plan.stored_field_order.isEmpty()) {
        state_field_order(names.work, plan.stored_field_order);  // the clip's, as its picture's fields are
        QFile written_file(names.work);
        const QDateTime source_time = QFileInfo(request.input_file_path).lastModified();
        if (source_time.isValid() && written_file.open(QIODevice::ReadWrite))
            written_file.setFileTime(source_time, QFileDevice::FileModificationTime);
    }
    QString move_error;
    const auto finished = mismatch ? std::nullopt : name_finished(names, &move_error);
    if (!finished) {
        unfinished();
        result.status = ToolStatus::Failed;
        result.cause = Words::tr("The proxy is not right: %1 '%2' is finished; its proxy is kept as '%3'.")
                           .arg(mismatch.value_or(move_error), result.output_path, result.proxy_path);
        return result;
    }
    result.proxy_path = *finished;
    remove_leftovers(names, *finished, request.report);
    if (*finished != names.finished)
        say(request.report, Level::Warning, Words::tr("Output file '%1' was taken meanwhile. Wrote '%2'.").arg(names.finished, *finished));
    return result;
}

// The cause of a run that failed, from its log.
QString failed_cause(const ConversionRequest& request, const ConversionPlan& plan, const QString& kept, ConversionResult& result,
                     const ToolOutcome& outcome)
{
    result.details = report_ffmpeg_failure(outcome, result.log_path, request.report);
    const auto log = result.log_path.isEmpty() ? std::nullopt : read_text_file(result.log_path);
    const QStringList trouble = result.output_kept ? QStringList() : decoder_errors(result.log_path);
    if (!trouble.isEmpty()) {
        result.details = trouble;
        return cannot_decode(request.input_file_path, plan, trouble) + kept;
    }
    if (log && log->contains(QLatin1String("No space left on device")))
        return Words::tr("No space left on device in '%1'.%2").arg(request.output_dir, kept);
    if (result.log_path.isEmpty() || result.details.isEmpty())
        return Words::tr("Conversion failed.%1").arg(kept);
    if (const QString said = ffmpeg_error_line(result.log_path); !said.isEmpty())
        return Words::tr("Conversion failed: %1. Check %2 for details.%3")
            .arg(escape_control_characters(said), result.log_path, kept);
    return Words::tr("Conversion failed. Check %1 for details.%2").arg(result.log_path, kept);
}

// A stopped or failed run keeps its playable part under a name that says so; a file that
// holds no stream is no file worth keeping.
ConversionResult end_unfinished(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                                const Encoding& encoding, ConversionResult result)
{
    const qint64 partial_size = QFileInfo(names.work).size();
    result.output_kept = keep_incomplete(names, result);
    const QString kept = result.output_kept
                             ? Words::tr(" What was converted until then is kept in '%1'.").arg(result.output_path)
                             : partial_size > 0 ? Words::tr(" The partial file held no stream and was removed.")
                                                : QString();
    if (encoding.disk_full || encoding.stalled) {
        result.status = ToolStatus::Failed;
        result.output_trouble = encoding.disk_full;
        if (encoding.outcome.abandoned)
            result.cause = Words::tr("'%1' stopped answering (a stalled disk or network mount?).%2")
                               .arg(escape_control_characters(request.input_file_path), kept);
        else if (encoding.disk_full && result.output_kept)
            result.cause = Words::tr("Stopped: the disk '%1' is nearly full; '%2' holds the first %3.")
                               .arg(request.output_dir, result.output_path, encoding.held());
        else if (encoding.disk_full)
            result.cause = Words::tr("Stopped: the disk '%1' is nearly full.%2").arg(request.output_dir, kept);
        else
            result.cause = Words::tr("ffmpeg did no work for %1 s: a stalled disk or network mount?%2")
                               .arg(request.idle_limit.count() / 1000)
                               .arg(kept);
        return result;
    }
    switch (encoding.outcome.status) {
    case ToolStatus::Completed:
        break;
    case ToolStatus::Failed:
    case ToolStatus::TimedOut:
        result.cause = failed_cause(request, plan, kept, result, encoding.outcome);
        break;
    case ToolStatus::NotFound:
        if (!result.log_path.isEmpty())
            QFile::remove(result.log_path);
        result.log_path.clear();
        result.cause = Words::tr("FFmpeg not found. Please ensure FFmpeg is installed and in your PATH.");
        break;
    case ToolStatus::Stopped:
        if (result.output_kept)
            say(request.report, Level::Warning,
                Words::tr("Conversion stopped. '%1' holds the first %2.").arg(result.output_path, encoding.held()));
        else if (partial_size > 0)
            say(request.report, Level::Warning, Words::tr("Conversion stopped. The partial file held no stream and was removed."));
        else
            say(request.report, Level::Warning, Words::tr("Conversion stopped before anything was written."));
        result.cause = Words::tr("Stopped.");
        break;
    }
    return result;
}

}  // namespace

QString wanted_output_path(const QString& source, const QString& output_dir, const OutputForm& form, const QString& prefix)
{
    const QString dir = output_dir.isEmpty() ? QStringLiteral(".") : output_dir;
    const long name_max = ::pathconf(QFile::encodeName(dir).constData(), _PC_NAME_MAX);
    // Room for the work file's leading dot and ".part", and for the ".incomplete" a stopped
    // one gets.
    const int name_room = (name_max > 0 ? int(name_max) : 255) - 12;
    return fit_name_length(generate_output_path(source, output_dir, form.suffix, prefix, form.ext), form.suffix + form.ext,
                           name_room);
}

OutputNames output_names(const ConversionRequest& request, const std::function<bool(const QString&)>& taken)
{
    return output_names_for(wanted_output_path(request.input_file_path, request.output_dir,
                                               {request.output_suffix, request.output_ext}, request.output_prefix),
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
    } else if (plan.proxy) {
        // A clip and its proxy take one number, the first free for both: Resolve relinks a
        // proxy by its clip's name.
        names.output = output_names(request, [&request](const QString& clip) {
            return path_taken(clip) || path_taken(proxy_path(request.output_dir, clip));
        });
        names.proxy = output_names_for(proxy_path(request.output_dir, names.output.finished));
    } else {
        names.output = output_names(request);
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
    const QDateTime source_time = QFileInfo(request.input_file_path).lastModified();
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

bool convert_video(const QString& input_file_path, const QString& output_dir, const QString& quality_level,
                   const QString& video_codec, const QString& audio_codec, const QString& output_suffix,
                   const QString& output_prefix, const QString& output_ext, const StopToken* stop, const Report& report)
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
    const auto quality = quality_named(quality_level);
    if (!quality) {
        say(report, Level::Error, Words::tr("Unknown quality level '%1'. Choose one of: %2.")
                                      .arg(quality_level, config::quality_levels().join(QLatin1String(", "))));
        return false;
    }
    request.plan.quality = *quality;
    const auto row = std::find_if(target_rows().cbegin(), target_rows().cend(), [&](const TargetRow& r) {
        return r.target == Target::Resolve && r.encoder == video_codec;
    });
    if (row == target_rows().cend()) {
        say(report, Level::Error, Words::tr("Unknown video encoder '%1'.").arg(video_codec));
        return false;
    }
    request.plan.codec = row->codec;
    request.plan.audio_codec = audio_codec;
    request.output_suffix = output_suffix;
    request.output_prefix = output_prefix;
    request.output_ext = output_ext;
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
