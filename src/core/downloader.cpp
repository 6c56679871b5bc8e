#include "downloader.h"

#include "config.h"
#include "console.h"
#include "naming.h"
#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <exception>
#include <thread>

namespace mezzanine {

const QString DOWNLOAD_FILE_NAME = QStringLiteral("yt_dlp_downloaded_video.mp4");

QString escape_output_template(const QString& path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
    return escaped;
}

namespace {

// yt-dlp resumes into "<name>.part" when it finds one; a partial file left by another
// address would be continued with this one's bytes, so such a name is not free either.
bool download_name_taken(const QString& path)
{
    return path_taken(path) || path_taken(path + QLatin1String(".part"));
}

DownloadResult failure(QString cause, QStringList details = {})
{
    DownloadResult result;
    result.cause = std::move(cause);
    result.details = std::move(details);
    return result;
}

// yt-dlp's last "ERROR: " line as a sentence: without the extractor and video id in front,
// the Python exception behind it and the request to report it.
QString complaint(const QStringList& lines)
{
    QString line;
    for (qsizetype i = lines.size() - 1; i >= 0 && line.isEmpty(); --i) {
        if (lines[i].startsWith(QLatin1String("ERROR: ")))
            line = lines[i].mid(7);
    }
    if (line.isEmpty())
        line = lines.isEmpty() ? QString() : lines.last();
    static const QRegularExpression source_in_front(QStringLiteral("^\\[[^\\]]+\\]\\s+(\\S+:\\s+)?"));
    line.remove(source_in_front);
    for (const char* tail : {"; please report this issue", " (caused by "}) {
        const qsizetype at = line.indexOf(QLatin1String(tail));
        if (at >= 0)
            line.truncate(at);
    }
    line = line.trimmed();
    if (!line.isEmpty() && !line.endsWith(QLatin1Char('.')))
        line += QLatin1Char('.');
    return line;
}

// What a stopped or failed download leaves is kept; an empty directory of ours goes.
void leave_work_dir(const QString& work_dir)
{
    if (QDir(work_dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir().rmdir(work_dir);
    else
        print_err(QStringLiteral("Warning: What was downloaded so far stays in '%1'.").arg(work_dir));
}

DownloadResult run_download(const DownloadRequest& request, const QString& output_dir)
{
    // A directory of this download's own: nothing another run writes, and nothing planted
    // at a name, can mix with what this yt-dlp writes.
    QTemporaryDir work(join_path(output_dir, QStringLiteral(".mezzanine-download-XXXXXX")));
    if (!work.isValid())
        return failure(QStringLiteral("Could not create a download directory in '%1': %2.")
                           .arg(output_dir, work.errorString()));
    work.setAutoRemove(false);
    const QString work_path = work.path();
    const QString fetched = join_path(work_path, DOWNLOAD_FILE_NAME);

    QStringList command{QStringLiteral("yt-dlp"),
                        QStringLiteral("--ignore-config"),
                        QStringLiteral("--format"),
                        QStringLiteral("bestvideo[ext!=webm]+bestaudio[ext!=webm]/best[ext!=webm]"),
                        QStringLiteral("--output"),
                        escape_output_template(fetched),
                        QStringLiteral("--no-playlist"),
                        QStringLiteral("--quiet"),
                        QStringLiteral("--no-warnings")};
    if (!request.cookies_from_browser.isEmpty() && request.cookies_from_browser != QLatin1String("none"))
        command << QStringLiteral("--cookies-from-browser") << request.cookies_from_browser;
    // Everything after "--" is an address, whatever it looks like.
    command << QStringLiteral("--") << request.url;

    ToolOptions options;
    options.stop = request.stop;
    // Nothing in the working directory is read, whatever yt-dlp would look for there.
    options.working_directory = work_path;
    const ToolOutcome outcome = run_tool(command, options);
    switch (outcome.status) {
    case ToolStatus::Completed:
        break;
    case ToolStatus::Failed:
    case ToolStatus::TimedOut: {
        print_err(QStringLiteral("Error running yt-dlp: ") + outcome.description);
        print_err(QStringLiteral("yt-dlp Stderr: ") + without_final_line_break(outcome.stderr_text));
        leave_work_dir(work_path);
        const QStringList lines = without_final_line_break(outcome.stderr_text).split(QLatin1Char('\n'));
        const QString said = complaint(lines);
        return failure(said.isEmpty() ? QStringLiteral("Download failed.")
                                      : QStringLiteral("Download failed: %1").arg(said),
                       lines);
    }
    case ToolStatus::NotFound:
        QDir().rmdir(work_path);
        return failure(QStringLiteral("yt-dlp not found. Please ensure yt-dlp is installed and in your PATH."));
    case ToolStatus::Stopped: {
        print_err(QStringLiteral("Warning: Download stopped."));
        leave_work_dir(work_path);
        DownloadResult stopped = failure(QStringLiteral("Stopped."));
        stopped.status = ToolStatus::Stopped;
        return stopped;
    }
    }

    bool found = false;
    for (int attempt = 1; attempt <= max_retries && !found; ++attempt) {
        found = QFileInfo(fetched).isFile();
        if (!found && attempt < max_retries)
            std::this_thread::sleep_for(request.retry_delay);
    }
    if (!found) {
        print_err(QStringLiteral("Error: Downloaded file not found at expected path after %1 retries: %2")
                      .arg(max_retries)
                      .arg(fetched));
        leave_work_dir(work_path);
        return failure(QStringLiteral("yt-dlp ended without writing '%1'.").arg(fetched));
    }

    // The first free name, taken in one step: another run may take a name meanwhile.
    const QString base = join_path(output_dir, DOWNLOAD_FILE_NAME);
    QString target;
    QString move_error;
    for (int tries = 0; tries < 1000 && target.isEmpty(); ++tries) {
        const QString candidate = first_free_path(base, {}, download_name_taken);
        if (move_without_replacing(fetched, candidate, &move_error))
            target = candidate;
        else if (!path_taken(candidate))
            break;
    }
    if (target.isEmpty()) {
        leave_work_dir(work_path);
        return failure(QStringLiteral("Could not move the download to '%1': %2.").arg(output_dir, move_error));
    }
    leave_work_dir(work_path);
    if (target != base)
        print_err(QStringLiteral("Warning: '%1' already exists. Downloaded to '%2'.").arg(base, target));

    DownloadResult result;
    result.status = ToolStatus::Completed;
    result.path = target;
    return result;
}

}  // namespace

DownloadResult download_media(const DownloadRequest& request)
{
    const QString output_dir = request.output_dir.isEmpty() ? QDir::currentPath() : request.output_dir;
    if (!QFileInfo(output_dir).isDir())
        return failure(
            QStringLiteral("Output directory '%1' for download does not exist or is not a directory.").arg(output_dir));
    const QString& cookies = request.cookies_from_browser;
    if (!cookies.isEmpty() && cookies != QLatin1String("none") && !config::COOKIE_BROWSERS.contains(cookies))
        return failure(QStringLiteral("Unknown browser '%1' for cookies. Choose one of: none, %2.")
                           .arg(cookies, config::COOKIE_BROWSERS.join(QLatin1String(", "))));
    try {
        return run_download(request, output_dir);
    } catch (const std::exception& error) {
        print_err(QStringLiteral("An unexpected error occurred during download: ")
                  + QString::fromLocal8Bit(error.what()));
        return failure(QStringLiteral("Download failed: %1.").arg(QString::fromLocal8Bit(error.what())));
    }
}

std::optional<QString> download_video(const QString& url, const QString& output_dir,
                                      const QString& cookies_from_browser, const StopToken* stop)
{
    DownloadRequest request;
    request.url = url;
    request.output_dir = output_dir;
    request.cookies_from_browser = cookies_from_browser;
    request.stop = stop;
    const DownloadResult result = download_media(request);
    if (result.status == ToolStatus::Completed)
        return result.path;
    if (result.status != ToolStatus::Stopped)
        print_err(QStringLiteral("Error: ") + result.cause);
    return std::nullopt;
}

}  // namespace mezzanine
