/*
 * Converts one video by running ffmpeg, after checking all that can be checked beforehand. The
 * input is probed first, its height and the quality level pick the encoder profile, and then the
 * output directory and a free file name are settled. Only then is the command built and run, with
 * its output going to a log file that is read back if the run fails. Each way to fail prints its
 * reason and returns false; true means that the tool completed.
 */
#include "converter.h"

#include "tool_runner.h"
#include "utils.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <exception>

namespace mezzanine {

// A relative name, so it is looked up in the working directory of whichever process opens it.
const QString PROGRESS_FILE_PATH = QStringLiteral("ffmpeg_progress.log");

void reset_progress_file()
{
    QFile file(PROGRESS_FILE_PATH);
    // Empties a file left from before, but does not create one where there is none.
    if (file.exists())
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

namespace {

bool has_streams(const std::optional<QJsonObject>& document)
{
    // No document, no "streams" member and an empty array all count as having none, since a
    // missing value converts to an empty array.
    return document && !document->value(QLatin1String("streams")).toArray().isEmpty();
}

void report_ffmpeg_failure(const ToolOutcome& outcome)
{
    print_err(QStringLiteral("Error during FFmpeg conversion: ") + outcome.description);
    print_err(QStringLiteral("Check %1 for details.").arg(config::FFMPEG_LOG_FILE_PATH));
    QString error;
    const auto log = read_text_file(config::FFMPEG_LOG_FILE_PATH, &error);
    if (!log) {
        print_err(QStringLiteral("Could not read FFmpeg log file: ") + error);
        return;
    }
    print_err(QStringLiteral("Last 10 lines of FFmpeg log:"));
    // Splitting "a\nb\n" gives "a", "b" and an empty piece; the loop drops that last piece but
    // prints empty lines in between.
    const QStringList lines = last_lines(*log, 10).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The piece after a final line break is not a line.
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        print_err(lines[i].trimmed());
    }
}

}  // namespace

bool convert_video(const QString& input_file_path, const QString& output_dir, const QString& quality_level,
                   const QString& video_codec, const QString& audio_codec, const QString& output_suffix,
                   const QString& output_prefix, const QString& output_ext, const StopToken* stop)
{
    print_out(QStringLiteral("Analyzing input file: ") + input_file_path);

    const auto video_info = get_video_info(input_file_path);
    const auto audio_info = get_audio_info(input_file_path);

    // Only a missing video stream ends the conversion here; missing audio is dealt with when the
    // command is built.
    if (!has_streams(video_info)) {
        print_err(QStringLiteral("Error: Could not retrieve video stream information. Aborting conversion."));
        return false;
    }
    // The first stream listed decides; further ones are not looked at. The check above guarantees
    // that there is one.
    const QJsonObject stream = video_info->value(QLatin1String("streams")).toArray().first().toObject();
    for (const char* member : {"width", "height"}) {
        // Both sizes must be JSON numbers: a missing member or a string such as "1080" is refused,
        // where toInt would quietly give 0.
        if (!stream.value(QLatin1String(member)).isDouble()) {
            print_err(QStringLiteral("Error parsing video stream info: '%1'").arg(QLatin1String(member)));
            return false;
        }
    }
    const int height = stream.value(QLatin1String("height")).toInt();
    // There are just two classes, and only the height counts: 1920x1080 gives "1080p", while
    // 2560x1440 and 3840x2160 both give "1440p".
    const QString resolution_class = height > 1080 ? QStringLiteral("1440p") : QStringLiteral("1080p");

    const auto profile = config::dnxhd_profile(quality_level, resolution_class);
    if (!profile) {
        print_err(QStringLiteral("Error: Unknown quality level '%1'. Choose one of: %2.")
                      .arg(quality_level, config::quality_levels().join(QLatin1String(", "))));
        return false;
    }

    // An empty output directory is checked as the current one.
    const QFileInfo dir_info(output_dir.isEmpty() ? QStringLiteral(".") : output_dir);
    if (!dir_info.isDir()) {
        print_err(QStringLiteral("Error: Output directory '%1' does not exist or is not a directory.").arg(output_dir));
        return false;
    }
    if (!dir_info.isWritable()) {
        print_err(QStringLiteral("Error: Output directory '%1' is not writable.").arg(output_dir));
        return false;
    }

    const QString base = generate_output_path(input_file_path, output_dir, output_suffix, output_prefix, output_ext);
    // The callback reports a candidate tried in place of the base name. From here on output_path,
    // not base, is the name to use.
    const QString output_path = first_free_path(base, [&base](const QString& candidate) {
        print_err(QStringLiteral("Warning: Output file '%1' already exists. Trying '%2'.").arg(base, candidate));
    });

    print_out(QStringLiteral("Converting '%1' to '%2'").arg(input_file_path, output_path));

    // -nostdin: ffmpeg never waits for a key. -n: a file that appears at the chosen name
    // after the check is never overwritten; the run fails instead.
    QStringList command{config::FFMPEG_PATH};
    // The order matters to ffmpeg, which applies options to the next file named: the codec,
    // profile and pixel format must stand after the input and before the output. The pixel format
    // is derived from the profile, so that the two match.
    command << config::FFMPEG_GLOBAL_OPTIONS << QStringLiteral("-nostdin") << QStringLiteral("-n")
            << QStringLiteral("-progress") << PROGRESS_FILE_PATH << QStringLiteral("-i")
            << media_path_argument(input_file_path) << QStringLiteral("-c:v") << video_codec
            << QStringLiteral("-profile:v") << *profile << QStringLiteral("-pix_fmt")
            << config::pix_fmt_for_profile(*profile);
    if (has_streams(audio_info)) {
        command << QStringLiteral("-c:a") << audio_codec;
    } else {
        print_err(QStringLiteral("Warning: No audio stream found or parsed. Output will be video-only."));
        // Tells ffmpeg outright to write no audio, so a failed audio probe also gives a video-only
        // file.
        command << QStringLiteral("-an");
    }
    command << media_path_argument(output_path);

    ToolOutcome outcome;
    try {
        QFile log(config::FFMPEG_LOG_FILE_PATH);
        // Truncating the log before the run keeps an earlier run's lines out of a failure report.
        // If the log cannot be opened, the tool is not started.
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ToolError(QStringLiteral("Could not create %1: %2")
                                .arg(config::FFMPEG_LOG_FILE_PATH, log.errorString())
                                .toStdString());
        // Closed again because the tool's output is directed to the file by its path, not through
        // this object.
        log.close();
        ToolOptions options;
        options.output_file = config::FFMPEG_LOG_FILE_PATH;
        options.stop = stop;
        outcome = run_tool(command, options);
    } catch (const std::exception& error) {
        // A std::exception thrown while the tool is set up or run ends here as a false return and
        // does not reach the caller.
        print_err(QStringLiteral("An unexpected error occurred: ") + QString::fromLocal8Bit(error.what()));
        return false;
    }

    switch (outcome.status) {
    case ToolStatus::Completed:
        return true;
    case ToolStatus::Failed:
        report_ffmpeg_failure(outcome);
        return false;
    case ToolStatus::NotFound:
        print_err(QStringLiteral("Error: FFmpeg not found. Please ensure FFmpeg is installed and in your PATH."));
        return false;
    case ToolStatus::Stopped:
        // The name was free when it was chosen, so a file there now is taken for this run's
        // partial output. It is left in place, and the caller still gets false.
        if (path_taken(output_path))
            print_err(QStringLiteral("Warning: Conversion stopped. '%1' holds what was converted until then.")
                          .arg(output_path));
        else
            print_err(QStringLiteral("Warning: Conversion stopped before anything was written."));
        return false;
    }
    // Reached only with a status that is none of the cases above, which counts as a failure.
    return false;
}

}  // namespace mezzanine
