#include "converter.h"

#include "estimate.h"
#include "ffmpeg_arguments.h"
#include "naming.h"
#include "sidecars.h"
#include "utils.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include <sys/file.h>
#include <unistd.h>

namespace mezzanine {
namespace {

// The encoder log's last ten lines, stripped, as the failure's details; said too.
QStringList report_ffmpeg_failure(const ToolOutcome& outcome, const QString& log_path, const Report& report)
{
    say(report, Level::Detail, QStringLiteral("Error during FFmpeg conversion: ") + outcome.description);
    QString error;
    const auto log = log_path.isEmpty() ? std::nullopt : read_text_file(log_path, &error);
    if (!log) {
        if (!log_path.isEmpty())
            say(report, Level::Detail, QStringLiteral("Could not read FFmpeg log file: ") + error);
        return {};
    }
    if (log->trimmed().isEmpty())
        return {};
    say(report, Level::Detail, QStringLiteral("Check %1 for details.").arg(log_path));
    QStringList tail;
    const QStringList lines = last_lines(*log, 10).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The piece after a final line break is not a line.
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        tail << lines[i].trimmed();
    }
    say(report, Level::Detail, QStringLiteral("Last 10 lines of FFmpeg log:"));
    for (const QString& line : tail)
        say(report, Level::Detail, line);
    return tail;
}

ConversionResult failure(QString cause)
{
    ConversionResult result;
    result.cause = std::move(cause);
    return result;
}

// The lines of an encoder log in which the decoder says it could not read the picture.
QStringList decoder_errors(const QString& log_path)
{
    const auto log = log_path.isEmpty() ? std::nullopt : read_text_file(log_path);
    if (!log)
        return {};
    static const QRegularExpression trouble(
        QStringLiteral("Error while decoding|decode_slice_header error|non-existing PPS|no frame!|error while decoding MB|"
                       "Error submitting packet to decoder|Decoder .* not found|Unsupported .*(profile|bit depth|format)|"
                       "Could not find codec parameters|Invalid data found when processing input"));
    QStringList lines;
    for (const QString& line : log->split(QLatin1Char('\n'))) {
        if (trouble.match(line).hasMatch() && !lines.contains(line.trimmed()))
            lines << line.trimmed();
    }
    return lines.mid(0, 10);
}

// The picture sizes, in order, that ffmpeg's filters were set up for ("1280×720"): more than
// one when the stream changes size on the way. Only a verbose log tells them.
QStringList picture_sizes_in_log(const QString& log_path, int video_index)
{
    const auto log = log_path.isEmpty() ? std::nullopt : read_text_file(log_path);
    if (!log)
        return {};
    const QRegularExpression configured(QStringLiteral("^\\[graph \\d+ input from stream 0:%1 @ [^\\]]+\\] w:(\\d+) h:(\\d+) ")
                                            .arg(video_index),
                                        QRegularExpression::MultilineOption);
    QStringList sizes;
    for (auto it = configured.globalMatch(*log); it.hasNext();) {
        const auto match = it.next();
        const QString size = match.captured(1) + QStringLiteral("×") + match.captured(2);
        if (!sizes.contains(size))
            sizes << size;
    }
    return sizes;
}

QString cannot_decode(const QString& source, const ConversionPlan& plan)
{
    const QString what = plan.source_profile.isEmpty() ? plan.source_codec
                                                      : QStringLiteral("%1, %2").arg(plan.source_codec, plan.source_profile);
    return QStringLiteral("ffmpeg cannot decode the video of '%1' (%2).").arg(escape_control_characters(source), what);
}

// A log of this conversion's own, named after its output, in the log directory; where
// that cannot be written, in a per-user temporary place. Empty when neither works: the
// conversion then runs without one, and `note` says so (as it says where a log went).
QString claim_log(const QString& output_path, QString* note)
{
    const QString stem = split_extension(QFileInfo(output_path).fileName()).first;
    QString error;
    for (int place = 0; place < 2; ++place) {
        const QString dir = place == 0 ? config::log_directory() : config::fallback_log_directory();
        if (dir.isEmpty() || !QDir().mkpath(dir))
            continue;
        if (const auto path = claim_new_file(QDir(dir).filePath(stem + QLatin1String(".log")), &error)) {
            if (dir != config::log_directory())
                *note = QStringLiteral("the log directory '%1' cannot be written; this conversion's log is '%2'")
                            .arg(config::log_directory(), *path);
            return *path;
        }
    }
    *note = QStringLiteral("no log could be written (in '%1' or a temporary place); converting without one")
                .arg(config::log_directory());
    return QString();
}

// The log follows its output when the finished file took another name than planned.
void rename_log(ConversionResult& result, const QString& intended, const QString& finished)
{
    if (result.log_path.isEmpty() || finished == intended)
        return;
    const QString stem = split_extension(QFileInfo(finished).fileName()).first;
    if (const auto moved = move_to_first_free(result.log_path, QFileInfo(result.log_path).dir().filePath(stem + QLatin1String(".log"))))
        result.log_path = *moved;
}

// What a stopped or failed run leaves: kept under "{name}.incomplete.mov" when it holds a
// stream, else removed. True when kept; `result.output_path` then names it.
bool keep_incomplete(const OutputNames& names, ConversionResult& result)
{
    if (!holds_a_stream(names.work)) {
        QFile::remove(names.work);
        result.output_path.clear();
        return false;
    }
    const auto kept = move_to_first_free(names.work, names.incomplete);
    result.output_path = kept.value_or(names.work);
    return true;
}

}  // namespace

ConversionResult convert_media(const ConversionRequest& request, const MediaProbe& probe)
{
    PlanResult planned = make_plan(probe, request.quality_level, request.input_file_path, request.audio_codec);
    if (!planned.plan)
        return failure(planned.cause);
    if (!planned.plan->copies_video())
        planned.plan->video_codec = planned.plan->expected.video_codec = request.video_codec;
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
    return QStringLiteral("Not enough space in '%1': about %2 needed, %3 free.")
        .arg(request.output_dir, format_bytes(room_needed(*plan.projected_bytes)), format_bytes(free));
}

// How one ffmpeg run went: its outcome, how far it got, and which watch stopped it.
struct Encoding {
    ToolOutcome outcome;
    double position = 0;
    bool stalled = false;
    bool disk_full = false;
    QString held() const { return QStringLiteral("%1 s").arg(position, 0, 'f', 1); }
};

// Runs ffmpeg into `output`, with two watches while it writes: it must keep making progress,
// and the disk must keep its reserve (a projection may be wrong, a length unknown, another
// program may write).
Encoding run_encoder(const ConversionRequest& request, const ConversionPlan& plan, const QFile& output, const QString& log_path)
{
    Encoding encoding;
    ProgressParser parser;
    QElapsedTimer since_progress;
    since_progress.start();
    DiskWatch disk(request.output_dir.isEmpty() ? QStringLiteral(".") : request.output_dir);
    ToolOptions options;
    if (!log_path.isEmpty())
        options.stderr_file = log_path;
    options.stop = request.stop;
    options.inherit_fds = {output.handle()};
    options.on_stdout_line = [&](const QByteArray& line) {
        since_progress.restart();
        if (parser.take_line(line) && parser.out_time_seconds()) {
            encoding.position = *parser.out_time_seconds();
            if (request.on_progress)
                request.on_progress({encoding.position, parser.speed()});
        }
    };
    options.should_stop = [&] {
        encoding.stalled = since_progress.elapsed() >= request.progress_time_limit.count();
        encoding.disk_full = !encoding.stalled && request.watch_disk && disk.nearly_full();
        return encoding.stalled || encoding.disk_full;
    };
    const QStringList command = ffmpeg_arguments(plan, request.input_file_path, QStringLiteral("file:/dev/fd/%1").arg(output.handle()));
    try {
        encoding.outcome = run_tool(command, options);
    } catch (const std::exception& error) {
        say(request.report, Level::Detail, QStringLiteral("An unexpected error occurred: ") + QString::fromLocal8Bit(error.what()));
        encoding.outcome.status = ToolStatus::Failed;
        encoding.outcome.description = QString::fromLocal8Bit(error.what());
    }
    return encoding;
}

ConversionResult stopped_while_finishing(const OutputNames& names, ConversionResult result)
{
    result.status = ToolStatus::Stopped;
    result.output_kept = keep_incomplete(names, result);
    result.cause = QStringLiteral("Stopped.");
    return result;
}

// Warnings a finished file earns from its log: parts of other sizes fitted into the first
// one's frame; errors the decoder met on the way (the picture may be damaged).
void warn_from_log(const ConversionPlan& plan, ConversionResult& result)
{
    const QStringList sizes = picture_sizes_in_log(result.log_path, plan.video_index);
    if (sizes.size() > 1)
        result.warnings << QStringLiteral("the picture changes size (%1); every part is fitted into %2×%3, keeping its shape")
                               .arg(sizes.join(QLatin1String(", ")))
                               .arg(plan.width)
                               .arg(plan.height);
    if (!plan.copies_video() && !decoder_errors(result.log_path).isEmpty())
        result.warnings << QStringLiteral("ffmpeg met errors decoding the video (%1); check the picture, the log '%2' "
                                          "has the details")
                               .arg(plan.source_profile.isEmpty() ? plan.source_codec
                                                                  : plan.source_codec + QStringLiteral(", ") + plan.source_profile,
                                    result.log_path);
}

// ffmpeg ended well: the file is checked against the plan, its sidecars are written, and only
// then does it take its finished name.
ConversionResult finish_written(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                                const QDateTime& source_time, ConversionResult result)
{
    const ProbeResult written = probe_media(names.work, request.stop);
    if (written.status == ToolStatus::Stopped)
        return stopped_while_finishing(names, std::move(result));  // whole, but unchecked
    const auto mismatch = written.probe ? output_mismatch(*written.probe, plan.expected)
                                        : std::optional<QString>(QStringLiteral("Output cannot be read back: ") + written.cause);
    if (mismatch) {
        result.status = ToolStatus::Failed;
        result.output_kept = keep_incomplete(names, result);
        result.cause = result.output_kept ? QStringLiteral("%1 '%2' is kept.").arg(*mismatch, result.output_path) : *mismatch;
        // No picture came out of a picture that ffmpeg could not read: said as such.
        const QStringList trouble = result.output_kept ? QStringList() : decoder_errors(result.log_path);
        if (!trouble.isEmpty()) {
            result.cause = cannot_decode(request.input_file_path, plan);
            result.details = trouble;
        }
        return result;
    }
    // The sidecars come first: a .mov with its finished name always has them.
    ToolStatus sidecars_status = ToolStatus::Completed;
    std::vector<Sidecar> sidecars = write_sidecars(request, plan, names.wanted, result.log_path, result.warnings, &sidecars_status);
    const auto drop_sidecars = [&sidecars] {
        for (Sidecar& sidecar : sidecars)
            QFile::remove(sidecar.file->fileName());
    };
    if (sidecars_status == ToolStatus::Stopped) {
        drop_sidecars();
        return stopped_while_finishing(names, std::move(result));
    }
    // In one step that never replaces anything.
    QString move_error;
    const auto finished = move_to_first_free(names.work, names.wanted, &move_error);
    if (!finished) {
        drop_sidecars();
        result.status = ToolStatus::Failed;
        result.output_path = names.work;
        result.output_kept = true;
        result.cause = QStringLiteral("Could not name the finished file '%1': %2. It is kept as '%3'.")
                           .arg(names.wanted, move_error, names.work);
        return result;
    }
    result.output_path = *finished;
    result.output_kept = true;
    if (*finished != names.finished)
        say(request.report, Level::Warning, QStringLiteral("Output file '%1' was taken meanwhile. Wrote '%2'.").arg(names.finished, *finished));
    rename_log(result, names.finished, *finished);
    result.subtitle_paths = finish_sidecars(sidecars, *finished, source_time, result.warnings);
    warn_from_log(plan, result);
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
        return cannot_decode(request.input_file_path, plan) + kept;
    }
    if (log && log->contains(QLatin1String("No space left on device")))
        return QStringLiteral("No space left on device in '%1'.%2").arg(request.output_dir, kept);
    if (result.log_path.isEmpty() || result.details.isEmpty())
        return QStringLiteral("Conversion failed.%1").arg(kept);
    return QStringLiteral("Conversion failed. Check %1 for details.%2").arg(result.log_path, kept);
}

// A stopped or failed run keeps its playable part under a name that says so; a file that
// holds no stream is no file worth keeping.
ConversionResult end_unfinished(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                                const Encoding& encoding, ConversionResult result)
{
    const qint64 partial_size = QFileInfo(names.work).size();
    result.output_kept = keep_incomplete(names, result);
    const QString kept = result.output_kept
                             ? QStringLiteral(" What was converted until then is kept in '%1'.").arg(result.output_path)
                             : partial_size > 0 ? QStringLiteral(" The partial file held no stream and was removed.")
                                                : QString();
    if (encoding.disk_full || encoding.stalled) {
        result.status = ToolStatus::Failed;
        if (encoding.outcome.abandoned)
            result.cause = QStringLiteral("'%1' stopped answering (a stalled disk or network mount?).%2")
                               .arg(escape_control_characters(request.input_file_path), kept);
        else if (encoding.disk_full && result.output_kept)
            result.cause = QStringLiteral("Stopped: the disk '%1' is nearly full; '%2' holds the first %3.")
                               .arg(request.output_dir, result.output_path, encoding.held());
        else if (encoding.disk_full)
            result.cause = QStringLiteral("Stopped: the disk '%1' is nearly full.%2").arg(request.output_dir, kept);
        else
            result.cause = QStringLiteral("ffmpeg made no progress for %1 s.%2").arg(request.progress_time_limit.count() / 1000).arg(kept);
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
        result.cause = QStringLiteral("FFmpeg not found. Please ensure FFmpeg is installed and in your PATH.");
        break;
    case ToolStatus::Stopped:
        if (result.output_kept)
            say(request.report, Level::Warning,
                QStringLiteral("Conversion stopped. '%1' holds the first %2.").arg(result.output_path, encoding.held()));
        else if (partial_size > 0)
            say(request.report, Level::Warning, QStringLiteral("Conversion stopped. The partial file held no stream and was removed."));
        else
            say(request.report, Level::Warning, QStringLiteral("Conversion stopped before anything was written."));
        result.cause = QStringLiteral("Stopped.");
        break;
    }
    return result;
}

}  // namespace

OutputForm output_form(Target target)
{
    if (target == Target::Upload)
        return {QStringLiteral("_upload"), QStringLiteral(".mp4")};
    return {config::OUTPUT_SUFFIX, config::DEFAULT_CONTAINER};
}

OutputNames output_names(const ConversionRequest& request)
{
    const QString dir = request.output_dir.isEmpty() ? QStringLiteral(".") : request.output_dir;
    const QString tail = request.output_suffix + request.output_ext;
    const long name_max = ::pathconf(QFile::encodeName(dir).constData(), _PC_NAME_MAX);
    // Room for the work file's leading dot and ".part", and for the ".incomplete" a stopped
    // one gets.
    const int name_room = (name_max > 0 ? int(name_max) : 255) - 12;
    OutputNames names;
    names.wanted = fit_name_length(generate_output_path(request.input_file_path, request.output_dir, request.output_suffix,
                                                        request.output_prefix, request.output_ext),
                                   tail, name_room);
    names.finished = first_free_path(names.wanted);
    names.work = work_name_of(names.finished);
    const auto [stem, extension] = split_extension(names.wanted);
    names.incomplete = stem + QLatin1String(".incomplete") + extension;
    return names;
}

QString OutputNames::sidecar(const QString& finished_path, const QString& label)
{
    return split_extension(finished_path).first + QLatin1Char('.') + label + QLatin1String(".srt");
}

ConversionResult convert_planned(const ConversionRequest& request, const ConversionPlan& plan)
{
    if (const auto problem = output_dir_problem(request.output_dir))
        return failure(*problem);
    if (const auto problem = room_problem(request, plan))
        return failure(*problem);
    // The finished name is free now, and taken only once the file is checked.
    OutputNames names = output_names(request);
    if (names.finished != names.wanted)
        say(request.report, Level::Warning, QStringLiteral("Output file '%1' already exists. Trying '%2'.").arg(names.wanted, names.finished));
    ConversionResult result;
    result.warnings = plan.warnings;
    result.output_path = names.finished;

    // While ffmpeg writes, the file has a name of its own that nobody imports. It is a file
    // this run creates itself; ffmpeg writes into it through the descriptor, so nothing
    // planted at a name is followed. It stays open, and so locked, until it has its finished
    // or incomplete name: the QFile closes it when this function returns.
    QFile output;
    QString open_error;
    if (!open_new_file(output, names.work, {}, &open_error))
        return failure(QStringLiteral("Could not create '%1': %2.").arg(output.fileName(), open_error));
    lock_work_file(output);
    names.work = output.fileName();

    QString log_note;
    result.log_path = claim_log(names.finished, &log_note);
    if (!log_note.isEmpty())
        result.warnings << log_note;
    say(request.report, Level::Note, QStringLiteral("Converting '%1' to '%2'").arg(request.input_file_path, names.finished));
    if (plan.audio.isEmpty())
        say(request.report, Level::Warning, QStringLiteral("No audio stream found or parsed. Output will be video-only."));

    const Encoding encoding = run_encoder(request, plan, output, result.log_path);
    // The output carries the source's date, so that file managers and media pools sort by
    // shooting order.
    const QDateTime source_time = QFileInfo(request.input_file_path).lastModified();
    if (encoding.outcome.status != ToolStatus::NotFound && source_time.isValid())
        output.setFileTime(source_time, QFileDevice::FileModificationTime);
    result.status = encoding.outcome.status;
    if (encoding.outcome.status == ToolStatus::Completed)
        return finish_written(request, plan, names, source_time, std::move(result));
    return end_unfinished(request, plan, names, encoding, std::move(result));
}

bool convert_video(const QString& input_file_path, const QString& output_dir, const QString& quality_level,
                   const QString& video_codec, const QString& audio_codec, const QString& output_suffix,
                   const QString& output_prefix, const QString& output_ext, const StopToken* stop, const Report& report)
{
    prune_logs();
    say(report, Level::Note, QStringLiteral("Analyzing input file: ") + input_file_path);
    const ProbeResult probed = probe_media(input_file_path, stop, std::chrono::milliseconds(config::PROBE_TIME_LIMIT_MS), report);
    if (!probed.probe) {
        if (probed.status != ToolStatus::Stopped)
            say(report, Level::Error, probed.cause);
        return false;
    }
    ConversionRequest request;
    request.input_file_path = input_file_path;
    request.output_dir = output_dir;
    request.quality_level = quality_level;
    request.video_codec = video_codec;
    request.audio_codec = audio_codec;
    request.output_suffix = output_suffix;
    request.output_prefix = output_prefix;
    request.output_ext = output_ext;
    request.stop = stop;
    request.report = report;
    const ConversionResult result = convert_media(request, *probed.probe);
    for (const QString& warning : result.warnings)
        say(report, Level::Warning, warning);
    if (result.ready_already)
        say(report, Level::Note, QStringLiteral("'%1' is already compatible with DaVinci Resolve.").arg(input_file_path));
    if (result.status != ToolStatus::Completed && result.status != ToolStatus::Stopped)
        say(report, Level::Error, result.cause);
    return result.status == ToolStatus::Completed;
}

}  // namespace mezzanine
