/*
 * Downloads one video by running yt-dlp and hands back the path of the file, or nothing.
 * download_video checks the output directory and the browser name, then run_download picks a free
 * name, builds the command line, runs it and waits for the file to show up under that name. The
 * stop token is passed to the running tool and is also looked at between the checks for the file.
 * Standard exceptions thrown on the way are caught in download_video and end as an empty result
 * too.
 */
#include "downloader.h"

#include "config.h"
#include "tool_runner.h"
#include "utils.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <thread>

namespace mezzanine {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this source file.
const QString DOWNLOAD_FILE_NAME = QStringLiteral("yt_dlp_downloaded_video.mp4");

// Doubles each percent sign, so "50%.mp4" becomes "50%%.mp4". The result is for the yt-dlp command
// line only; looking for the file afterwards needs the plain path.
QString escape_output_template(const QString& path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
    return escaped;
}

namespace {

QString join_path(const QString& dir, const QString& name)
{
    // Avoids a double slash when the directory is the root: "/" gives "/name". An empty directory
    // would also give "/name", so callers pass a real one.
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}

// yt-dlp resumes into "<name>.part" when it finds one; a partial file left by another
// address would be continued with this one's bytes, so such a name is not free either.
bool download_name_taken(const QString& path)
{
    return path_taken(path) || path_taken(path + QLatin1String(".part"));
}

std::optional<QString> run_download(const QString& url, const QString& output_dir,
                                    const QString& cookies_from_browser, const StopToken* stop)
{
    const QString base = join_path(output_dir, DOWNLOAD_FILE_NAME);
    const QString download_path = first_free_path(base, {}, download_name_taken);
    if (download_path != base)
        print_err(QStringLiteral("Warning: '%1' already exists. Downloading to '%2'.").arg(base, download_path));

    // The format asks for separate video and audio streams to be merged and falls back, after the
    // slash, to the best single file; webm is excluded in each case.
    QStringList command{QStringLiteral("yt-dlp"),
                        QStringLiteral("--format"),
                        QStringLiteral("bestvideo[ext!=webm]+bestaudio[ext!=webm]/best[ext!=webm]"),
                        QStringLiteral("--output"),
                        escape_output_template(download_path),
                        QStringLiteral("--no-playlist"),
                        QStringLiteral("--quiet"),
                        QStringLiteral("--no-warnings")};
    if (!cookies_from_browser.isEmpty() && cookies_from_browser != QLatin1String("none"))
        command << QStringLiteral("--cookies-from-browser") << cookies_from_browser;
    // Everything after "--" is an address, whatever it looks like.
    command << QStringLiteral("--") << url;

    ToolOptions options;
    options.stop = stop;
    const ToolOutcome outcome = run_tool(command, options);
    // Only a completed run goes on to the check below; the other outcomes print their reason and
    // return nothing.
    switch (outcome.status) {
    case ToolStatus::Completed:
        break;
    case ToolStatus::Failed:
        print_err(QStringLiteral("Error running yt-dlp: ") + outcome.description);
        print_err(QStringLiteral("yt-dlp Stderr: ") + without_final_line_break(outcome.stderr_text));
        return std::nullopt;
    case ToolStatus::NotFound:
        print_err(QStringLiteral("Error: yt-dlp not found. Please ensure yt-dlp is installed and in your PATH."));
        return std::nullopt;
    case ToolStatus::Stopped:
        print_err(QStringLiteral("Warning: Download stopped."));
        return std::nullopt;
    }

    // A completed run is not taken as proof that the file exists. With 5 tries and a 1000 ms
    // pause, the path is checked at about 0, 1, 2, 3 and 4 seconds.
    for (int attempt = 1; attempt <= max_retries; ++attempt) {
        if (QFileInfo::exists(download_path))
            return download_path;
        // Looked at after the file check, so a file that is already there is returned even when a
        // stop was requested.
        if (stop && stop->stop_requested())
            return std::nullopt;
        std::this_thread::sleep_for(retry_delay);
    }
    print_err(QStringLiteral("Error: Downloaded file not found at expected path after %1 retries: %2")
                  .arg(max_retries)
                  .arg(download_path));
    return std::nullopt;
}

}  // namespace

std::optional<QString> download_video(const QString& url, const QString& given_output_dir,
                                      const QString& cookies_from_browser, const StopToken* stop)
{
    const QString output_dir = given_output_dir.isEmpty() ? QDir::currentPath() : given_output_dir;
    if (!QFileInfo(output_dir).isDir()) {
        print_err(QStringLiteral("Error: Output directory '%1' for download does not exist or is not a directory.")
                      .arg(output_dir));
        return std::nullopt;
    }
    // An empty name and "none" both mean no cookies; other names must be in the list before they
    // reach the command line.
    if (!cookies_from_browser.isEmpty() && cookies_from_browser != QLatin1String("none")
        && !config::COOKIE_BROWSERS.contains(cookies_from_browser)) {
        print_err(QStringLiteral("Error: Unknown browser '%1' for cookies. Choose one of: none, %2.")
                      .arg(cookies_from_browser, config::COOKIE_BROWSERS.join(QLatin1String(", "))));
        return std::nullopt;
    }
    try {
        return run_download(url, output_dir, cookies_from_browser, stop);
    } catch (const std::exception& error) {
        print_err(QStringLiteral("An unexpected error occurred during download: ")
                  + QString::fromLocal8Bit(error.what()));
        return std::nullopt;
    }
}

}  // namespace mezzanine
