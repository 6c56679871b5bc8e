#include "converter.h"

#include "estimate.h"
#include "naming.h"
#include "utils.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>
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

// Whether a file ffmpeg left holds a picture: sound alone is no conversion worth keeping.
bool holds_a_stream(const QString& path)
{
    if (QFileInfo(path).size() == 0)
        return false;
    const ProbeResult probed = probe_media(path, nullptr, std::chrono::milliseconds(config::PROBE_TIME_LIMIT_MS));
    return probed.probe && chosen_video_stream(*probed.probe).has_value();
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
bool keep_incomplete(const QString& work_path, const QString& base, ConversionResult& result)
{
    if (!holds_a_stream(work_path)) {
        QFile::remove(work_path);
        result.output_path.clear();
        return false;
    }
    const auto [stem, extension] = split_extension(base);
    const auto kept = move_to_first_free(work_path, stem + QLatin1String(".incomplete") + extension);
    result.output_path = kept.value_or(work_path);
    return true;
}

// A hidden work name beside `path`: ".{name}.part". Nobody imports it, and a run that
// finds it unlocked knows its writer is gone.
QString work_name_of(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return path.left(path.size() - name.size()) + QLatin1Char('.') + name + QLatin1String(".part");
}

// Holds an advisory lock on a work file for as long as its writer lives (the lock goes with
// the last descriptor, ffmpeg's included, however the program ends).
void lock_work_file(const QFile& file) { ::flock(file.handle(), LOCK_EX | LOCK_NB); }

struct Sidecar {
    std::unique_ptr<QFile> file;  // the hidden work file being written
    QString label;
};

// Each text subtitle track as a hidden work file beside `output_base`; one ffmpeg run
// writes them all, watched for progress as the encode is. A track that cannot be written
// is a warning. The files are finished (named) by finish_sidecars, after the check.
std::vector<Sidecar> write_sidecars(const ConversionRequest& request, const ConversionPlan& plan,
                                    const QString& output_base, const QString& log_path, QStringList& warnings,
                                    ToolStatus* status)
{
    std::vector<Sidecar> sidecars;
    *status = ToolStatus::Completed;
    if (plan.subtitles.isEmpty())
        return sidecars;
    const QString stem = split_extension(output_base).first;
    QStringList command{config::FFMPEG_PATH};
    command << config::FFMPEG_GLOBAL_OPTIONS << QStringLiteral("-nostdin") << QStringLiteral("-y")
            << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-i")
            << media_path_argument(request.input_file_path);
    ToolOptions options;
    options.stop = request.stop;
    for (const SubtitlePlan& track : plan.subtitles) {
        auto file = std::make_unique<QFile>();
        QString error;
        if (!open_new_file(*file, work_name_of(stem + QLatin1Char('.') + track.label + QLatin1String(".srt")), {}, &error)) {
            warnings << QStringLiteral("subtitle track '%1' could not be written: %2").arg(track.label, error);
            continue;
        }
        lock_work_file(*file);
        command << QStringLiteral("-map") << QStringLiteral("0:%1").arg(track.index) << QStringLiteral("-c:s")
                << QStringLiteral("srt") << QStringLiteral("-f") << QStringLiteral("srt")
                << QStringLiteral("file:/dev/fd/%1").arg(file->handle());
        options.inherit_fds << file->handle();
        sidecars.push_back({std::move(file), track.label});
    }
    if (sidecars.empty())
        return sidecars;
    if (!log_path.isEmpty())
        options.stderr_file = log_path;
    bool stalled = false;
    QElapsedTimer since_progress;
    since_progress.start();
    options.on_stdout_line = [&](const QByteArray&) { since_progress.restart(); };
    options.should_stop = [&] {
        stalled = since_progress.elapsed() >= request.progress_time_limit.count();
        return stalled;
    };
    ToolOutcome outcome;
    try {
        outcome = run_tool(command, options);
    } catch (const std::exception& error) {
        outcome.status = ToolStatus::Failed;
        outcome.description = QString::fromLocal8Bit(error.what());
    }
    *status = stalled ? ToolStatus::Failed : outcome.status;
    if (stalled)
        warnings << QStringLiteral("the subtitles made no progress for %1 s").arg(request.progress_time_limit.count() / 1000);
    for (auto it = sidecars.begin(); it != sidecars.end();) {
        const bool written = outcome.status == ToolStatus::Completed && !stalled && it->file->size() > 0;
        if (written) {
            ++it;
            continue;
        }
        it->file->close();
        QFile::remove(it->file->fileName());
        if (outcome.status != ToolStatus::Stopped)
            warnings << QStringLiteral("subtitle track '%1' could not be written").arg(it->label);
        it = sidecars.erase(it);
    }
    return sidecars;
}

// The sidecars take their names beside the finished output, "{output stem}.{label}.srt",
// which Resolve imports.
QStringList finish_sidecars(std::vector<Sidecar>& sidecars, const QString& output_path, const QDateTime& source_time,
                            QStringList& warnings)
{
    QStringList finished;
    const QString stem = split_extension(output_path).first;
    for (Sidecar& sidecar : sidecars) {
        if (source_time.isValid())
            sidecar.file->setFileTime(source_time, QFileDevice::FileModificationTime);
        const QString work = sidecar.file->fileName();
        QString error;
        const auto named = move_to_first_free(work, stem + QLatin1Char('.') + sidecar.label + QLatin1String(".srt"), &error);
        sidecar.file->close();
        if (named) {
            finished << *named;
        } else {
            QFile::remove(work);
            warnings << QStringLiteral("subtitles '%1' could not be named: %2").arg(sidecar.label, error);
        }
    }
    return finished;
}

}  // namespace

bool is_conversion_log_name(const QString& name)
{
    static const QRegularExpression ours(QStringLiteral("(_DR_compatible|_upload)(\\.incomplete)?(_\\d+)*\\.log$"));
    return ours.match(name).hasMatch();
}

QStringList recover_stale_work_files(const QString& dir)
{
    QStringList said;
    const QDir folder(dir.isEmpty() ? QStringLiteral(".") : dir);
    const QFileInfoList parts = folder.entryInfoList({QStringLiteral(".*.part")},
                                                     QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& part : parts) {
        QFile file(part.filePath());
        // A writer that lives holds the lock; one that is gone left the file to us.
        if (!file.open(QIODevice::ReadOnly) || ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // ".{finished name}.part"
        const QString finished = folder.filePath(part.fileName().mid(1).chopped(5));
        const auto [stem, extension] = split_extension(finished);
        const bool media = extension == QLatin1String(".mov") || extension == QLatin1String(".mp4");
        if (media && holds_a_stream(part.filePath())) {
            if (const auto kept = move_to_first_free(part.filePath(), stem + QLatin1String(".incomplete") + extension)) {
                said << QStringLiteral("an earlier run ended before '%1' was finished; what it wrote is kept as '%2'")
                            .arg(escape_control_characters(QFileInfo(finished).fileName()),
                                 escape_control_characters(QFileInfo(*kept).fileName()));
                continue;
            }
        }
        QFile::remove(part.filePath());
        said << QStringLiteral("an earlier run ended before '%1' was finished; its unplayable work file was removed")
                    .arg(escape_control_characters(QFileInfo(finished).fileName()));
    }
    // Downloads that an ended run left: yt-dlp's partial files, of no use to anyone.
    const QFileInfoList downloads = folder.entryInfoList({QStringLiteral(".mezzanine-download-*")},
                                                         QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& download : downloads) {
        QFile lock(QDir(download.filePath()).filePath(QLatin1String(DOWNLOAD_LOCK_NAME)));
        if (!lock.open(QIODevice::ReadOnly) || ::flock(lock.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (QDir(download.filePath()).removeRecursively())
            said << QStringLiteral("an earlier run ended during a download; its partial files in '%1' were removed")
                        .arg(escape_control_characters(download.fileName()));
    }
    return said;
}

QStringList write_missing_sidecars(const ConversionRequest& request, const ConversionPlan& plan,
                                   const QString& output_path, QStringList& warnings)
{
    ConversionPlan missing = plan;
    const QString stem = split_extension(output_path).first;
    missing.subtitles.clear();
    for (const SubtitlePlan& track : plan.subtitles) {
        if (QFileInfo(stem + QLatin1Char('.') + track.label + QLatin1String(".srt")).size() <= 0)
            missing.subtitles << track;
    }
    if (missing.subtitles.isEmpty())
        return {};
    ToolStatus status = ToolStatus::Completed;
    std::vector<Sidecar> sidecars = write_sidecars(request, missing, output_path, QString(), warnings, &status);
    if (status == ToolStatus::Stopped) {
        for (Sidecar& sidecar : sidecars)
            QFile::remove(sidecar.file->fileName());
        return {};
    }
    return finish_sidecars(sidecars, output_path, QFileInfo(request.input_file_path).lastModified(), warnings);
}

qint64 room_needed(qint64 projected_bytes) { return projected_bytes + projected_bytes / 50 + config::DISK_RESERVE_BYTES; }

void prune_logs()
{
    const QString dir = config::log_directory();
    if (dir.isEmpty())
        return;
    // Only the logs this program writes, named after their outputs; never a link (it may
    // lead to another program's file) and nothing else that lies there.
    QFileInfoList logs;
    for (const QFileInfo& entry : QDir(dir).entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::NoSymLinks,
                                                          QDir::Time)) {  // newest first
        if (is_conversion_log_name(entry.fileName()))
            logs << entry;
    }
    const QDateTime oldest_kept = QDateTime::currentDateTime().addDays(-config::LOG_MAX_AGE_DAYS);
    for (qsizetype i = 0; i < logs.size(); ++i) {
        if (i >= config::LOG_MAX_COUNT || logs[i].lastModified() < oldest_kept)
            QFile::remove(logs[i].filePath());
    }
}

std::optional<QString> output_dir_problem(const QString& output_dir)
{
    const QFileInfo dir_info(output_dir.isEmpty() ? QStringLiteral(".") : output_dir);
    if (!dir_info.isDir())
        return QStringLiteral("Output directory '%1' does not exist or is not a directory.").arg(output_dir);
    if (!dir_info.isWritable() || !dir_info.isExecutable())
        return QStringLiteral("Output directory '%1' is not writable.").arg(output_dir);
    return std::nullopt;
}

bool DiskWatch::time_to_look()
{
    if (since_look_.isValid() && since_look_.elapsed() < 100)
        return false;
    return true;
}

bool DiskWatch::nearly_full()
{
    if (!time_to_look())
        return false;
    const double seconds = since_look_.isValid() ? since_look_.restart() / 1000.0 : 0.1;
    if (!since_look_.isValid())
        since_look_.start();
    const qint64 free = free_space_in(dir_);
    if (free < 0)
        return false;
    if (last_free_ >= 0 && free < last_free_)
        write_rate_ = std::max(write_rate_ * 0.5, double(last_free_ - free) / seconds);
    last_free_ = free;
    return double(free) < double(config::DISK_RESERVE_BYTES) + write_rate_ * 0.5;
}

qint64 free_space_in(const QString& dir)
{
    const QStorageInfo storage(dir);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

double duration_tolerance(double source_seconds) { return std::max(0.5, 0.02 * source_seconds); }

std::optional<QString> output_mismatch(const MediaProbe& output, const ExpectedOutput& expected)
{
    const auto video = chosen_video_stream(output);
    if (!video || video->value(QLatin1String("codec_name")).toString() != expected.video_codec)
        return expected.video_codec == QLatin1String("dnxhd")
                   ? QStringLiteral("Output holds no DNxHR video stream.")
                   : QStringLiteral("Output holds no %1 video stream.").arg(expected.video_codec);
    const QString got_profile = video->value(QLatin1String("profile")).toString();
    if (!expected.profile.isEmpty() && got_profile != expected.profile)
        return QStringLiteral("Output has the profile %1; %2 was chosen.").arg(got_profile, expected.profile);
    const QString pix_fmt = video->value(QLatin1String("pix_fmt")).toString();
    if (pix_fmt != expected.pix_fmt)
        return QStringLiteral("Output has the pixel format %1; %2 was chosen.").arg(pix_fmt, expected.pix_fmt);
    const int width = video->value(QLatin1String("width")).toInt();
    const int height = video->value(QLatin1String("height")).toInt();
    if (width != expected.width || height != expected.height)
        return QStringLiteral("Output is %1×%2; %3×%4 was expected.").arg(width).arg(height).arg(expected.width).arg(expected.height);
    const QList<QJsonObject> tracks = audio_streams(output);
    if (tracks.size() != expected.audio_tracks())
        return QStringLiteral("Output has %1 audio track%2; the source has %3.")
            .arg(tracks.size())
            .arg(tracks.size() == 1 ? QString() : QStringLiteral("s"))
            .arg(expected.audio_tracks());
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const QString codec = tracks[i].value(QLatin1String("codec_name")).toString();
        if (codec != expected.audio_codecs[i])
            return QStringLiteral("Output's audio track %1 is %2; %3 was chosen.").arg(i + 1).arg(codec, expected.audio_codecs[i]);
    }
    if (expected.frame_rate) {
        const double rate = frame_rate_of(video->value(QLatin1String("avg_frame_rate")).toString()).value_or(0.0);
        if (std::abs(rate - *expected.frame_rate) > 0.01 * *expected.frame_rate)
            return QStringLiteral("Output runs at %1 fps; %2 fps was chosen.")
                .arg(rate_name(rate), rate_name(*expected.frame_rate));
    }
    // Each stream against its own length in the source, then the whole.
    const auto too_far = [&expected](const QJsonObject& stream, const std::optional<double>& wanted) -> std::optional<double> {
        bool ok = false;
        const double length = stream.value(QLatin1String("duration")).toString().toDouble(&ok);
        if (!wanted || !(*wanted > 0) || !ok)
            return std::nullopt;
        if (expected.longer_allowed && length > *wanted)
            return std::nullopt;
        if (std::abs(length - *wanted) > duration_tolerance(*wanted))
            return length;
        return std::nullopt;
    };
    if (const auto length = too_far(*video, expected.video_duration))
        return QStringLiteral("Output's video is %1 s long; the source's is %2 s.")
            .arg(*length, 0, 'f', 1)
            .arg(*expected.video_duration, 0, 'f', 1);
    for (qsizetype i = 0; i < tracks.size() && i < expected.audio_durations.size(); ++i) {
        if (const auto length = too_far(tracks[i], expected.audio_durations[i]))
            return QStringLiteral("Output's audio track %1 is %2 s long; the source's is %3 s.")
                .arg(i + 1)
                .arg(*length, 0, 'f', 1)
                .arg(*expected.audio_durations[i], 0, 'f', 1);
    }
    if (expected.duration && *expected.duration > 0) {
        const double length = output.document.value(QLatin1String("format")).toObject()
                                  .value(QLatin1String("duration")).toString().toDouble();
        if (std::abs(length - *expected.duration) > duration_tolerance(*expected.duration)
            && !(expected.longer_allowed && length > *expected.duration))
            return QStringLiteral("Output is %1 s long; the source is %2 s.")
                .arg(length, 0, 'f', 1)
                .arg(*expected.duration, 0, 'f', 1);
    }
    return std::nullopt;
}

QString fit_name_length(const QString& path, const QString& kept_tail, int max_bytes)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString dir = path.left(slash + 1);
    QString name = path.mid(slash + 1);
    if (!name.endsWith(kept_tail))
        return path;
    QString stem = name.chopped(kept_tail.size());
    constexpr int counter_room = 5;  // "_NNNN"
    while (!stem.isEmpty() && (stem + kept_tail).toUtf8().size() + counter_room > max_bytes) {
        stem.chop(1);
        // Never split a character that takes two UTF-16 units.
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return dir + stem + kept_tail;
}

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

ConversionResult convert_planned(const ConversionRequest& request, const ConversionPlan& plan)
{
    const QString& output_dir = request.output_dir;
    const QString dir = output_dir.isEmpty() ? QStringLiteral(".") : output_dir;
    if (const auto problem = output_dir_problem(output_dir))
        return failure(*problem);

    // Room first: DNxHR spends a fixed number of bytes on every frame.
    const auto free_now = [&] { return request.free_space ? request.free_space(dir) : free_space_in(dir); };
    if (plan.projected_bytes) {
        const qint64 free = free_now();
        if (free >= 0 && room_needed(*plan.projected_bytes) > free)
            return failure(QStringLiteral("Not enough space in '%1': about %2 needed, %3 free.")
                               .arg(output_dir, format_bytes(room_needed(*plan.projected_bytes)), format_bytes(free)));
    }

    const QString tail = request.output_suffix + request.output_ext;
    const long name_max = ::pathconf(QFile::encodeName(dir).constData(), _PC_NAME_MAX);
    // Room for the work file's leading dot and ".part", and for the ".incomplete" a stopped
    // one gets.
    const int name_room = (name_max > 0 ? int(name_max) : 255) - 12;
    const QString base = fit_name_length(generate_output_path(request.input_file_path, output_dir, request.output_suffix,
                                                              request.output_prefix, request.output_ext),
                                         tail, name_room);
    ConversionResult result;
    result.warnings = plan.warnings;
    // The name the file will take when it is finished and checked: free now, taken only then.
    const QString intended = first_free_path(base);
    if (intended != base)
        say(request.report, Level::Warning, QStringLiteral("Output file '%1' already exists. Trying '%2'.").arg(base, intended));
    result.output_path = intended;

    // While ffmpeg writes, the file has a name of its own that nobody imports: a hidden
    // ".part" beside the finished name. It is a file this run creates itself; ffmpeg writes
    // into it through the descriptor, so nothing planted at a name is followed.
    QFile output;
    QString open_error;
    if (!open_new_file(output, work_name_of(intended), {}, &open_error))
        return failure(QStringLiteral("Could not create '%1': %2.").arg(output.fileName(), open_error));
    lock_work_file(output);
    const QString work_path = output.fileName();

    QString log_note;
    result.log_path = claim_log(intended, &log_note);
    if (!log_note.isEmpty())
        result.warnings << log_note;

    say(request.report, Level::Note, QStringLiteral("Converting '%1' to '%2'").arg(request.input_file_path, intended));

    // -nostdin: ffmpeg never waits for a key. -y: the output is the file created above.
    // The progress blocks come on standard output, which nothing else writes to. The video
    // stream is the one chosen in the plan; every audio track is kept, in order. ffmpeg
    // turns a picture upright by its display matrix before the plan's filters.
    QStringList command{config::FFMPEG_PATH};
    command << config::FFMPEG_GLOBAL_OPTIONS;
    // A stream whose picture may change size logs each new size it configures for (verbose),
    // so that the change can be said afterwards.
    if (plan.expected.longer_allowed && !plan.copies_video())
        command << QStringLiteral("-loglevel") << QStringLiteral("verbose");
    command << QStringLiteral("-nostdin") << QStringLiteral("-y")
            << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-i")
            << media_path_argument(request.input_file_path) << QStringLiteral("-map")
            << QStringLiteral("0:%1").arg(plan.video_index);
    for (const AudioPlan& track : plan.audio)
        command << QStringLiteral("-map") << QStringLiteral("0:%1").arg(track.index);
    if (plan.for_upload()) {
        // H.264 for upload: x264's quality by rate factor, capped so that the projection is
        // an upper bound; 4:2:0 8-bit, which swscale dithers down from deeper sources.
        command << QStringLiteral("-c:v") << plan.video_codec << QStringLiteral("-profile:v") << plan.profile
                << QStringLiteral("-preset") << QStringLiteral("medium") << QStringLiteral("-crf") << QString::number(plan.crf)
                << QStringLiteral("-maxrate") << QString::number(plan.max_bitrate) << QStringLiteral("-bufsize")
                << QString::number(2 * plan.max_bitrate) << QStringLiteral("-pix_fmt") << plan.pix_fmt;
    } else if (!plan.copies_video()) {
        command << QStringLiteral("-c:v") << plan.video_codec << QStringLiteral("-profile:v") << plan.profile
                << QStringLiteral("-pix_fmt") << plan.pix_fmt;
    }
    if (plan.copies_video()) {
        command << QStringLiteral("-c:v") << QStringLiteral("copy");
    } else {
        if (!plan.filters.isEmpty())
            command << QStringLiteral("-vf") << plan.filters.join(QLatin1Char(','));
        if (plan.constant_rate)
            command << QStringLiteral("-fps_mode") << QStringLiteral("cfr") << QStringLiteral("-r") << plan.constant_rate->text();
        // A colour description where the source gives none (or the tone map made a new one).
        if (!plan.color_primaries.isEmpty())
            command << QStringLiteral("-color_primaries") << plan.color_primaries << QStringLiteral("-color_trc")
                    << plan.color_trc << QStringLiteral("-colorspace") << plan.colorspace;
    }
    // Languages in the form a .mov keeps.
    for (qsizetype i = 0; i < plan.audio.size(); ++i) {
        if (!plan.audio[i].language.isEmpty())
            command << QStringLiteral("-metadata:s:a:%1").arg(i) << QStringLiteral("language=") + plan.audio[i].language;
    }
    if (!plan.audio.isEmpty() && plan.for_upload()) {
        command << QStringLiteral("-c:a") << plan.audio.first().codec << QStringLiteral("-b:a")
                << QString::number(UPLOAD_AUDIO_BITRATE) << QStringLiteral("-ar") << QStringLiteral("48000")
                << QStringLiteral("-ac") << QString::number(plan.audio.first().channels);
    } else if (!plan.audio.isEmpty()) {
        for (qsizetype i = 0; i < plan.audio.size(); ++i)
            command << QStringLiteral("-c:a:%1").arg(i) << plan.audio[i].codec;
    } else {
        say(request.report, Level::Warning, QStringLiteral("No audio stream found or parsed. Output will be video-only."));
        command << QStringLiteral("-an");
    }
    // ffmpeg carries the container's tags but drops its creation time; the shooting date
    // is worth keeping.
    if (!plan.creation_time.isEmpty())
        command << QStringLiteral("-metadata") << QStringLiteral("creation_time=") + plan.creation_time;
    // An upload file has its index first, so that it plays while it downloads.
    if (plan.for_upload())
        command << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-f") << QStringLiteral("mp4");
    else
        command << QStringLiteral("-f") << QStringLiteral("mov");
    command << QStringLiteral("file:/dev/fd/%1").arg(output.handle());

    ProgressParser parser;
    double position = 0;
    QElapsedTimer since_progress;
    since_progress.start();
    DiskWatch disk(dir);
    bool stalled = false;
    bool disk_full = false;
    ToolOptions options;
    if (!result.log_path.isEmpty())
        options.stderr_file = result.log_path;
    options.stop = request.stop;
    options.inherit_fds = {output.handle()};
    options.on_stdout_line = [&](const QByteArray& line) {
        since_progress.restart();
        if (parser.take_line(line) && parser.out_time_seconds()) {
            position = *parser.out_time_seconds();
            if (request.on_progress)
                request.on_progress({position, parser.speed()});
        }
    };
    // Two watches while ffmpeg writes: it must keep making progress, and the disk must keep
    // its reserve (a projection may be wrong, a length unknown, another program may write).
    options.should_stop = [&] {
        if (since_progress.elapsed() >= request.progress_time_limit.count()) {
            stalled = true;
            return true;
        }
        if (request.watch_disk && disk.nearly_full()) {
            disk_full = true;
            return true;
        }
        return false;
    };
    ToolOutcome outcome;
    try {
        outcome = run_tool(command, options);
    } catch (const std::exception& error) {
        say(request.report, Level::Detail, QStringLiteral("An unexpected error occurred: ") + QString::fromLocal8Bit(error.what()));
        outcome.status = ToolStatus::Failed;
        outcome.description = QString::fromLocal8Bit(error.what());
    }
    // The output carries the source's date, so that file managers and media pools sort
    // by shooting order.
    const QDateTime source_time = QFileInfo(request.input_file_path).lastModified();
    if (outcome.status != ToolStatus::NotFound && source_time.isValid())
        output.setFileTime(source_time, QFileDevice::FileModificationTime);
    // The work file stays open, and so locked, until it has its finished or incomplete
    // name: the QFile closes it when this function returns.
    result.status = outcome.status;
    const auto held = [&position] { return QStringLiteral("%1 s").arg(position, 0, 'f', 1); };

    if (outcome.status == ToolStatus::Completed) {
        // The result is checked: one probe of what was written.
        const ProbeResult written = probe_media(work_path, request.stop, std::chrono::milliseconds(config::PROBE_TIME_LIMIT_MS));
        if (written.status == ToolStatus::Stopped) {
            // Stopped while checking: the file is whole, but unchecked.
            result.status = ToolStatus::Stopped;
            result.output_kept = keep_incomplete(work_path, base, result);
            result.cause = QStringLiteral("Stopped.");
            return result;
        }
        const auto mismatch = written.probe ? output_mismatch(*written.probe, plan.expected)
                                            : std::optional<QString>(QStringLiteral("Output cannot be read back: ") + written.cause);
        if (mismatch) {
            result.status = ToolStatus::Failed;
            result.output_kept = keep_incomplete(work_path, base, result);
            result.cause = result.output_kept ? QStringLiteral("%1 '%2' is kept.").arg(*mismatch, result.output_path)
                                              : *mismatch;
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
        std::vector<Sidecar> sidecars = write_sidecars(request, plan, base, result.log_path, result.warnings, &sidecars_status);
        if (sidecars_status == ToolStatus::Stopped) {
            for (Sidecar& sidecar : sidecars)
                QFile::remove(sidecar.file->fileName());
            result.status = ToolStatus::Stopped;
            result.output_kept = keep_incomplete(work_path, base, result);
            result.cause = QStringLiteral("Stopped.");
            return result;
        }
        // Finished and checked: now it takes the finished name, in one step that never
        // replaces anything.
        QString move_error;
        const auto finished = move_to_first_free(work_path, base, &move_error);
        if (!finished) {
            for (Sidecar& sidecar : sidecars)
                QFile::remove(sidecar.file->fileName());
            result.status = ToolStatus::Failed;
            result.output_path = work_path;
            result.output_kept = true;
            result.cause = QStringLiteral("Could not name the finished file '%1': %2. It is kept as '%3'.")
                               .arg(base, move_error, work_path);
            return result;
        }
        result.output_path = *finished;
        result.output_kept = true;
        if (*finished != intended)
            say(request.report, Level::Warning, QStringLiteral("Output file '%1' was taken meanwhile. Wrote '%2'.").arg(intended, *finished));
        rename_log(result, intended, *finished);
        result.subtitle_paths = finish_sidecars(sidecars, *finished, source_time, result.warnings);
        // Parts of other sizes were fitted into the first one's frame: said, with the sizes.
        const QStringList sizes = picture_sizes_in_log(result.log_path, plan.video_index);
        if (sizes.size() > 1)
            result.warnings << QStringLiteral("the picture changes size (%1); every part is fitted into %2×%3, keeping its shape")
                                   .arg(sizes.join(QLatin1String(", ")))
                                   .arg(plan.width)
                                   .arg(plan.height);
        // Written and checked, yet the decoder complained on the way: the picture may be damaged.
        if (!plan.copies_video() && !decoder_errors(result.log_path).isEmpty())
            result.warnings << QStringLiteral("ffmpeg met errors decoding the video (%1); check the picture, the log '%2' "
                                              "has the details")
                                   .arg(plan.source_profile.isEmpty() ? plan.source_codec
                                                                      : plan.source_codec + QStringLiteral(", ") + plan.source_profile,
                                        result.log_path);
        return result;
    }

    // A stopped or failed run keeps its playable part under a name that says so; a file
    // that holds no stream is no file worth keeping.
    const qint64 partial_size = QFileInfo(work_path).size();
    result.output_kept = keep_incomplete(work_path, base, result);
    const QString kept = result.output_kept
                             ? QStringLiteral(" What was converted until then is kept in '%1'.").arg(result.output_path)
                             : partial_size > 0 ? QStringLiteral(" The partial file held no stream and was removed.")
                                                : QString();
    if (disk_full || stalled) {
        result.status = ToolStatus::Failed;
        if (outcome.abandoned)
            result.cause = QStringLiteral("'%1' stopped answering (a stalled disk or network mount?).%2")
                               .arg(escape_control_characters(request.input_file_path), kept);
        else if (disk_full)
            result.cause = result.output_kept
                               ? QStringLiteral("Stopped: the disk '%1' is nearly full; '%2' holds the first %3.")
                                     .arg(output_dir, result.output_path, held())
                               : QStringLiteral("Stopped: the disk '%1' is nearly full.%2").arg(output_dir, kept);
        else
            result.cause = QStringLiteral("ffmpeg made no progress for %1 s.%2")
                               .arg(request.progress_time_limit.count() / 1000)
                               .arg(kept);
        return result;
    }
    switch (outcome.status) {
    case ToolStatus::Completed:
        break;
    case ToolStatus::Failed:
    case ToolStatus::TimedOut: {
        result.details = report_ffmpeg_failure(outcome, result.log_path, request.report);
        const auto log = result.log_path.isEmpty() ? std::nullopt : read_text_file(result.log_path);
        const QStringList trouble = result.output_kept ? QStringList() : decoder_errors(result.log_path);
        if (!trouble.isEmpty()) {
            result.cause = cannot_decode(request.input_file_path, plan) + kept;
            result.details = trouble;
        } else if (log && log->contains(QLatin1String("No space left on device")))
            result.cause = QStringLiteral("No space left on device in '%1'.%2").arg(output_dir, kept);
        else if (result.log_path.isEmpty() || result.details.isEmpty())
            result.cause = QStringLiteral("Conversion failed.%1").arg(kept);
        else
            result.cause = QStringLiteral("Conversion failed. Check %1 for details.%2").arg(result.log_path, kept);
        break;
    }
    case ToolStatus::NotFound:
        if (!result.log_path.isEmpty())
            QFile::remove(result.log_path);
        result.log_path.clear();
        result.cause = QStringLiteral("FFmpeg not found. Please ensure FFmpeg is installed and in your PATH.");
        break;
    case ToolStatus::Stopped:
        if (result.output_kept)
            say(request.report, Level::Warning, QStringLiteral("Conversion stopped. '%1' holds the first %2.").arg(result.output_path, held()));
        else if (partial_size > 0)
            say(request.report, Level::Warning, QStringLiteral("Conversion stopped. The partial file held no stream and was removed."));
        else
            say(request.report, Level::Warning, QStringLiteral("Conversion stopped before anything was written."));
        result.cause = QStringLiteral("Stopped.");
        break;
    }
    return result;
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
