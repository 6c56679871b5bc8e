/*
 * Turns a plan's subtitle tracks into .srt files in two steps: one ffmpeg run fills an open work
 * file per track, then the files that came out well are moved to names built from the output's
 * path. The vector of Sidecar carries the open files from the first step to the second, so
 * write_sidecars has to run before finish_sidecars. write_missing_sidecars goes through both steps
 * for just the tracks whose file is absent or empty. Trouble with a track reaches the caller
 * through `warnings`.
 */
#include "sidecars.h"

#include "config.h"
#include "utils.h"
#include "naming.h"
#include "output_files.h"
#include "translations.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace mezzanine {

// Files are opened first and the command is built around them: one input and one output per opened
// file, so a single run serves all tracks. `status` is Completed with an empty result when there
// was nothing to run, either because the plan has no subtitles or because no work file could be
// opened.
std::vector<Sidecar> write_sidecars(const ConversionRequest& request, const ConversionPlan& plan,
                                    const QString& output_base, const QString& log_path, QStringList& warnings,
                                    ToolStatus* status)
{
    std::vector<Sidecar> sidecars;
    *status = ToolStatus::Completed;
    if (plan.subtitles.isEmpty())
        return sidecars;
    QStringList command{config::FFMPEG_PATH};
    command << config::FFMPEG_GLOBAL_OPTIONS << QStringLiteral("-nostdin") << QStringLiteral("-y")
            << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-i")
            << media_path_argument(request.input_file_path);
    ToolOptions options;
    options.stop = request.stop;
    for (const SubtitlePlan& track : plan.subtitles) {
        auto file = std::make_unique<QFile>();
        QString error;
        if (!open_new_file(*file, work_name_of(OutputNames::sidecar(output_base, track.label)), {}, &error)) {
            warnings << Words::tr("subtitle track '%1' could not be written: %2").arg(track.label, error);
            continue;
        }
        lock_work_file(*file);
        // Each pass adds a complete output to the command. The format is named because a /dev/fd
        // path has no extension to tell it by. Track 3 on descriptor 12 gives `-map 0:3 -c:s srt
        // -f srt file:/dev/fd/12`.
        command << QStringLiteral("-map") << QStringLiteral("0:%1").arg(track.index) << QStringLiteral("-c:s")
                << QStringLiteral("srt") << QStringLiteral("-f") << QStringLiteral("srt")
                << QStringLiteral("file:/dev/fd/%1").arg(file->handle());
        // The number in that path means this file only if the child holds the same descriptor, so
        // the file must stay open until the run ends.
        options.inherit_fds << file->handle();
        sidecars.push_back({std::move(file), track.label});
    }
    if (sidecars.empty())
        return sidecars;
    if (!log_path.isEmpty())
        options.stderr_file = log_path;
    options.idle_limit = request.idle_limit;
    options.on_stdout_line = [](const QByteArray&) {};
    ToolOutcome outcome;
    try {
        outcome = run_tool(command, options);
    } catch (const std::exception& error) {
        outcome.status = ToolStatus::Failed;
        outcome.description = QString::fromLocal8Bit(error.what());
    }
    // A stall counts as Failed for the caller, whatever status the run came back with.
    const bool stalled = outcome.idle;
    *status = stalled ? ToolStatus::Failed : outcome.status;
    if (stalled)
        warnings << Words::tr("the subtitles' ffmpeg did no work for %1 s").arg(request.idle_limit.count() / 1000);
    // A file stays only if the whole run completed and left bytes in it, so a failed run drops
    // every track. After a stop the files go without a warning.
    for (auto it = sidecars.begin(); it != sidecars.end();) {
        const bool written = outcome.status == ToolStatus::Completed && !stalled && it->file->size() > 0;
        if (written) {
            ++it;
            continue;
        }
        it->file->close();
        QFile::remove(it->file->fileName());
        if (outcome.status != ToolStatus::Stopped)
            warnings << Words::tr("subtitle track '%1' could not be written").arg(it->label);
        it = sidecars.erase(it);
    }
    return sidecars;
}

QStringList finish_sidecars(std::vector<Sidecar>& sidecars, const QString& output_path, const QDateTime& source_time,
                            QStringList& warnings)
{
    QStringList finished;
    for (Sidecar& sidecar : sidecars) {
        // Qt sets a file's time only while it is open, so this comes before the close.
        if (source_time.isValid())
            sidecar.file->setFileTime(source_time, QFileDevice::FileModificationTime);
        const QString work = sidecar.file->fileName();
        QString error;
        const auto named = move_to_first_free(work, OutputNames::sidecar(output_path, sidecar.label), &error);
        sidecar.file->close();
        if (named) {
            finished << *named;
        } else {
            QFile::remove(work);
            warnings << Words::tr("subtitles '%1' could not be named: %2").arg(sidecar.label, error);
        }
    }
    return finished;
}

QStringList write_missing_sidecars(const ConversionRequest& request, const ConversionPlan& plan,
                                   const QString& output_path, QStringList& warnings)
{
    ConversionPlan missing = plan;
    missing.subtitles.clear();
    for (const SubtitlePlan& track : plan.subtitles) {
        // QFileInfo gives size 0 for a file that does not exist, so one test covers both absent
        // and empty.
        if (QFileInfo(OutputNames::sidecar(output_path, track.label)).size() <= 0)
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

}  // namespace mezzanine
