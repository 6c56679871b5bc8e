#include "converter.h"

#include "console.h"
#include "naming.h"
#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <exception>

namespace mezzanine {
namespace {

bool has_streams(const QJsonObject& document)
{
    return !document.value(QLatin1String("streams")).toArray().isEmpty();
}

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

ConversionResult convert_media(const ConversionRequest& request, const MediaProbe& probe)
{
    const QJsonObject video_info = get_video_info(probe);
    const QJsonObject audio_info = get_audio_info(probe);
    if (!has_streams(video_info))
        return failure(QStringLiteral("Could not retrieve video stream information. Aborting conversion."));

    const QJsonObject stream = video_info.value(QLatin1String("streams")).toArray().first().toObject();
    for (const char* member : {"width", "height"}) {
        if (!stream.value(QLatin1String(member)).isDouble())
            return failure(QStringLiteral("Could not parse the video stream info: '%1' is missing.")
                               .arg(QLatin1String(member)));
    }
    const int height = stream.value(QLatin1String("height")).toInt();
    const QString resolution_class = height > 1080 ? QStringLiteral("1440p") : QStringLiteral("1080p");

    const auto profile = config::dnxhd_profile(request.quality_level, resolution_class);
    if (!profile)
        return failure(QStringLiteral("Unknown quality level '%1'. Choose one of: %2.")
                           .arg(request.quality_level, config::quality_levels().join(QLatin1String(", "))));

    const QString& output_dir = request.output_dir;
    const QFileInfo dir_info(output_dir.isEmpty() ? QStringLiteral(".") : output_dir);
    if (!dir_info.isDir())
        return failure(QStringLiteral("Output directory '%1' does not exist or is not a directory.").arg(output_dir));
    if (!dir_info.isWritable())
        return failure(QStringLiteral("Output directory '%1' is not writable.").arg(output_dir));

    const QString base = generate_output_path(request.input_file_path, output_dir, request.output_suffix,
                                              request.output_prefix, request.output_ext);
    ConversionResult result;
    result.output_path = first_free_path(base, [&base](const QString& candidate) {
        print_err(QStringLiteral("Warning: Output file '%1' already exists. Trying '%2'.").arg(base, candidate));
    });

    QString log_error;
    const auto log_path = claim_log(result.output_path, &log_error);
    if (!log_path) {
        result.cause = QStringLiteral("Could not create the encoder log in '%1': %2.")
                           .arg(config::log_directory(), log_error);
        return result;
    }
    result.log_path = *log_path;

    print_out(QStringLiteral("Converting '%1' to '%2'").arg(request.input_file_path, result.output_path));

    // -nostdin: ffmpeg never waits for a key. -n: a file that appears at the chosen name
    // after the check is never overwritten; the run fails instead. The progress blocks
    // come on standard output, which nothing else writes to.
    QStringList command{config::FFMPEG_PATH};
    command << config::FFMPEG_GLOBAL_OPTIONS << QStringLiteral("-nostdin") << QStringLiteral("-n")
            << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-i")
            << media_path_argument(request.input_file_path) << QStringLiteral("-c:v") << request.video_codec
            << QStringLiteral("-profile:v") << *profile << QStringLiteral("-pix_fmt")
            << config::pix_fmt_for_profile(*profile);
    if (has_streams(audio_info)) {
        command << QStringLiteral("-c:a") << request.audio_codec;
    } else {
        print_err(QStringLiteral("Warning: No audio stream found or parsed. Output will be video-only."));
        command << QStringLiteral("-an");
    }
    command << media_path_argument(result.output_path);

    ProgressParser parser;
    ToolOptions options;
    options.stderr_file = result.log_path;
    options.stop = request.stop;
    options.on_stdout_line = [&](const QByteArray& line) {
        if (parser.take_line(line) && request.on_progress && parser.out_time_seconds())
            request.on_progress({*parser.out_time_seconds(), parser.speed()});
    };
    ToolOutcome outcome;
    try {
        outcome = run_tool(command, options);
    } catch (const std::exception& error) {
        print_err(QStringLiteral("An unexpected error occurred: ") + QString::fromLocal8Bit(error.what()));
        result.cause = QStringLiteral("Could not start ffmpeg: %1.").arg(QString::fromLocal8Bit(error.what()));
        return result;
    }

    result.status = outcome.status;
    switch (outcome.status) {
    case ToolStatus::Completed:
        break;
    case ToolStatus::Failed:
    case ToolStatus::TimedOut:
        result.details = report_ffmpeg_failure(outcome, result.log_path);
        result.cause = QStringLiteral("Conversion failed. Check %1 for details.").arg(result.log_path);
        break;
    case ToolStatus::NotFound:
        result.log_path.clear();
        result.cause = QStringLiteral("FFmpeg not found. Please ensure FFmpeg is installed and in your PATH.");
        break;
    case ToolStatus::Stopped:
        if (path_taken(result.output_path))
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
