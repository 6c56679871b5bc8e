#include "converter.h"

#include "console.h"
#include "estimate.h"
#include "naming.h"
#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>
#include <exception>

#include <unistd.h>

namespace mezzanine {
namespace {

// The encoder log's last ten lines, stripped, as the failure's details; printed too.
QStringList report_ffmpeg_failure(const ToolOutcome& outcome, const QString& log_path)
{
    print_err(QStringLiteral("Error during FFmpeg conversion: ") + outcome.description);
    print_err(QStringLiteral("Check %1 for details.").arg(log_path));
    QString error;
    const auto log = read_text_file(log_path, &error);
    if (!log) {
        print_err(QStringLiteral("Could not read FFmpeg log file: ") + error);
        return {};
    }
    QStringList tail;
    const QStringList lines = last_lines(*log, 10).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The piece after a final line break is not a line.
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        tail << lines[i].trimmed();
    }
    print_err(QStringLiteral("Last 10 lines of FFmpeg log:"));
    for (const QString& line : tail)
        print_err(line);
    return tail;
}

ConversionResult failure(QString cause)
{
    ConversionResult result;
    result.cause = std::move(cause);
    return result;
}

// Whether a file ffmpeg left holds at least one stream.
bool holds_a_stream(const QString& path)
{
    if (QFileInfo(path).size() == 0)
        return false;
    const ProbeResult probed = probe_media(path, nullptr, std::chrono::milliseconds(config::PROBE_TIME_LIMIT_MS), true);
    return probed.probe && !probed.probe->document.value(QLatin1String("streams")).toArray().isEmpty();
}

// A log of this conversion's own, named after its output.
std::optional<QString> claim_log(const QString& output_path, QString* error)
{
    const QString dir = config::log_directory();
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("could not create the directory");
        return std::nullopt;
    }
    const QString stem = split_extension(QFileInfo(output_path).fileName()).first;
    return claim_new_file(QDir(dir).filePath(stem + QLatin1String(".log")), error);
}

}  // namespace

qint64 room_needed(qint64 projected_bytes) { return projected_bytes + projected_bytes / 20 + 64'000'000; }

qint64 free_space_in(const QString& dir)
{
    const QStorageInfo storage(dir);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

double duration_tolerance(double source_seconds) { return std::max(0.5, 0.02 * source_seconds); }

std::optional<QString> output_mismatch(const MediaProbe& output, const ExpectedOutput& expected)
{
    const auto video = chosen_video_stream(output);
    if (!video || video->value(QLatin1String("codec_name")).toString() != QLatin1String("dnxhd"))
        return QStringLiteral("Output holds no DNxHR video stream.");
    const QString profile = QStringLiteral("DNXHR ") + expected.profile.mid(6).toUpper();
    const QString got_profile = video->value(QLatin1String("profile")).toString();
    if (got_profile != profile)
        return QStringLiteral("Output has the profile %1; %2 was chosen.").arg(got_profile, profile);
    const QString pix_fmt = video->value(QLatin1String("pix_fmt")).toString();
    if (pix_fmt != expected.pix_fmt)
        return QStringLiteral("Output has the pixel format %1; %2 was chosen.").arg(pix_fmt, expected.pix_fmt);
    const int width = video->value(QLatin1String("width")).toInt();
    const int height = video->value(QLatin1String("height")).toInt();
    if (width != expected.width || height != expected.height)
        return QStringLiteral("Output is %1×%2; the source is %3×%4.").arg(width).arg(height).arg(expected.width).arg(expected.height);
    const qsizetype tracks = audio_streams(output).size();
    if (tracks != expected.audio_tracks)
        return QStringLiteral("Output has %1 audio track%2; the source has %3.")
            .arg(tracks)
            .arg(tracks == 1 ? QString() : QStringLiteral("s"))
            .arg(expected.audio_tracks);
    if (expected.duration && *expected.duration > 0) {
        const double length = output.document.value(QLatin1String("format")).toObject()
                                  .value(QLatin1String("duration")).toString().toDouble();
        if (std::abs(length - *expected.duration) > duration_tolerance(*expected.duration))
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
    const auto video = chosen_video_stream(probe);
    if (!video)
        return failure(QStringLiteral("Could not retrieve video stream information. Aborting conversion."));
    for (const char* member : {"width", "height"}) {
        if (!video->value(QLatin1String(member)).isDouble())
            return failure(QStringLiteral("Could not parse the video stream info: '%1' is missing.")
                               .arg(QLatin1String(member)));
    }
    const int width = video->value(QLatin1String("width")).toInt();
    const int height = video->value(QLatin1String("height")).toInt();
    // 4:2:2 needs an even frame size: an odd one loses its last column or row.
    const int even_width = width & ~1;
    const int even_height = height & ~1;
    if (even_width < 2 || even_height < 2)
        return failure(QStringLiteral("The video is %1×%2, too small to convert.").arg(width).arg(height));
    const bool odd_size = even_width != width || even_height != height;
    const auto profile = config::dnxhd_profile_for_height(request.quality_level, height);
    if (!profile)
        return failure(QStringLiteral("Unknown quality level '%1'. Choose one of: %2.")
                           .arg(request.quality_level, config::quality_levels().join(QLatin1String(", "))));

    const QString& output_dir = request.output_dir;
    const QString dir = output_dir.isEmpty() ? QStringLiteral(".") : output_dir;
    const QFileInfo dir_info(dir);
    if (!dir_info.isDir())
        return failure(QStringLiteral("Output directory '%1' does not exist or is not a directory.").arg(output_dir));
    if (!dir_info.isWritable())
        return failure(QStringLiteral("Output directory '%1' is not writable.").arg(output_dir));

    // Room first: DNxHR spends a fixed number of bytes on every frame.
    MediaSummary summary = summarize(probe);
    summary.width = even_width;
    summary.height = even_height;
    if (const auto projected = projected_output_bytes(*profile, summary)) {
        const qint64 free = request.free_space ? request.free_space(dir) : free_space_in(dir);
        if (free >= 0 && room_needed(*projected) > free)
            return failure(QStringLiteral("Not enough space in '%1': about %2 needed, %3 free.")
                               .arg(output_dir, format_bytes(room_needed(*projected)), format_bytes(free)));
    }

    const QString tail = request.output_suffix + request.output_ext;
    const long name_max = ::pathconf(QFile::encodeName(dir).constData(), _PC_NAME_MAX);
    const QString base = fit_name_length(generate_output_path(request.input_file_path, output_dir, request.output_suffix,
                                                              request.output_prefix, request.output_ext),
                                         tail, name_max > 0 ? int(name_max) : 255);
    ConversionResult result;
    const auto warn = [&base](const QString& candidate) {
        print_err(QStringLiteral("Warning: Output file '%1' already exists. Trying '%2'.").arg(base, candidate));
    };
    // The output is a file this run creates itself; ffmpeg writes into it through the
    // descriptor, so nothing planted at the name meanwhile is followed.
    QFile output;
    result.output_path = first_free_path(base, warn);
    for (;;) {
        output.setFileName(result.output_path);
        if (output.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!path_taken(result.output_path))
            return failure(QStringLiteral("Could not create '%1': %2.").arg(result.output_path, output.errorString()));
        result.output_path = first_free_path(base, warn);
    }

    QString log_error;
    const auto log_path = claim_log(result.output_path, &log_error);
    if (!log_path) {
        output.close();
        QFile::remove(result.output_path);
        result.cause = QStringLiteral("Could not create the encoder log in '%1': %2.")
                           .arg(config::log_directory(), log_error);
        return result;
    }
    result.log_path = *log_path;

    print_out(QStringLiteral("Converting '%1' to '%2'").arg(request.input_file_path, result.output_path));
    if (odd_size)
        print_err(QStringLiteral("Warning: The video is %1×%2; the output is %3×%4, since 4:2:2 needs an even size.")
                      .arg(width).arg(height).arg(even_width).arg(even_height));

    // -nostdin: ffmpeg never waits for a key. -y: the output is the file created above.
    // The progress blocks come on standard output, which nothing else writes to. The video
    // stream is the one chosen above; every audio stream is kept, in order.
    const QList<QJsonObject> audio = audio_streams(probe);
    QStringList command{config::FFMPEG_PATH};
    command << config::FFMPEG_GLOBAL_OPTIONS << QStringLiteral("-nostdin") << QStringLiteral("-y")
            << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-i")
            << media_path_argument(request.input_file_path) << QStringLiteral("-map")
            << QStringLiteral("0:%1").arg(video->value(QLatin1String("index")).toInt());
    if (!audio.isEmpty())
        command << QStringLiteral("-map") << QStringLiteral("0:a");
    command << QStringLiteral("-c:v") << request.video_codec << QStringLiteral("-profile:v") << *profile
            << QStringLiteral("-pix_fmt") << config::pix_fmt_for_profile(*profile);
    if (odd_size)
        command << QStringLiteral("-vf") << QStringLiteral("crop=%1:%2:0:0").arg(even_width).arg(even_height);
    if (!audio.isEmpty()) {
        command << QStringLiteral("-c:a") << request.audio_codec;
    } else {
        print_err(QStringLiteral("Warning: No audio stream found or parsed. Output will be video-only."));
        command << QStringLiteral("-an");
    }
    command << QStringLiteral("-f") << QStringLiteral("mov") << QStringLiteral("file:/dev/fd/%1").arg(output.handle());

    ProgressParser parser;
    ToolOptions options;
    options.stderr_file = result.log_path;
    options.stop = request.stop;
    options.inherit_fd = output.handle();
    options.on_stdout_line = [&](const QByteArray& line) {
        if (parser.take_line(line) && request.on_progress && parser.out_time_seconds())
            request.on_progress({*parser.out_time_seconds(), parser.speed()});
    };
    ToolOutcome outcome;
    try {
        outcome = run_tool(command, options);
    } catch (const std::exception& error) {
        print_err(QStringLiteral("An unexpected error occurred: ") + QString::fromLocal8Bit(error.what()));
        outcome.status = ToolStatus::Failed;
        outcome.description = QString::fromLocal8Bit(error.what());
    }
    output.close();

    result.status = outcome.status;
    if (outcome.status == ToolStatus::Completed) {
        // The result is checked: one probe of what was written.
        ExpectedOutput expected;
        expected.profile = *profile;
        expected.pix_fmt = config::pix_fmt_for_profile(*profile);
        expected.width = even_width;
        expected.height = even_height;
        expected.audio_tracks = int(audio.size());
        expected.duration = summary.duration;
        const ProbeResult written = probe_media(result.output_path, request.stop, std::chrono::milliseconds(config::PROBE_TIME_LIMIT_MS), true);
        const auto mismatch = written.probe ? output_mismatch(*written.probe, expected)
                                            : std::optional<QString>(QStringLiteral("Output cannot be read back: ") + written.cause);
        result.output_kept = true;
        if (mismatch) {
            result.status = ToolStatus::Failed;
            result.cause = QStringLiteral("%1 '%2' is kept.").arg(*mismatch, result.output_path);
        }
        return result;
    }

    // An output that holds nothing is no file worth keeping; anything else stays.
    result.output_kept = holds_a_stream(result.output_path);
    if (!result.output_kept)
        QFile::remove(result.output_path);
    const QString kept = result.output_kept
                             ? QStringLiteral(" What was converted until then is kept in '%1'.").arg(result.output_path)
                             : QString();
    switch (outcome.status) {
    case ToolStatus::Completed:
        break;
    case ToolStatus::Failed:
    case ToolStatus::TimedOut: {
        result.details = report_ffmpeg_failure(outcome, result.log_path);
        const auto log = read_text_file(result.log_path);
        if (log && log->contains(QLatin1String("No space left on device")))
            result.cause = QStringLiteral("No space left on device in '%1'.%2").arg(output_dir, kept);
        else
            result.cause = QStringLiteral("Conversion failed. Check %1 for details.%2").arg(result.log_path, kept);
        break;
    }
    case ToolStatus::NotFound:
        result.log_path.clear();
        result.cause = QStringLiteral("FFmpeg not found. Please ensure FFmpeg is installed and in your PATH.");
        break;
    case ToolStatus::Stopped:
        if (result.output_kept)
            print_err(QStringLiteral("Warning: Conversion stopped. '%1' holds what was converted until then.")
                          .arg(result.output_path));
        else
            print_err(QStringLiteral("Warning: Conversion stopped before anything was written."));
        result.cause = QStringLiteral("Stopped.");
        break;
    }
    return result;
}

bool convert_video(const QString& input_file_path, const QString& output_dir, const QString& quality_level,
                   const QString& video_codec, const QString& audio_codec, const QString& output_suffix,
                   const QString& output_prefix, const QString& output_ext, const StopToken* stop)
{
    print_out(QStringLiteral("Analyzing input file: ") + input_file_path);
    const ProbeResult probed = probe_media(input_file_path, stop);
    if (!probed.probe) {
        if (probed.status != ToolStatus::Stopped)
            print_err(QStringLiteral("Error: ") + probed.cause);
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
    const ConversionResult result = convert_media(request, *probed.probe);
    if (result.status != ToolStatus::Completed && result.status != ToolStatus::Stopped)
        print_err(QStringLiteral("Error: ") + result.cause);
    return result.status == ToolStatus::Completed;
}

}  // namespace mezzanine
