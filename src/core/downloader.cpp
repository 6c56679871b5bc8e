#include "downloader.h"

#include "config.h"
#include "estimate.h"
#include "console.h"
#include "naming.h"
#include "tools.h"
#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtMath>

#include <algorithm>
#include <cmath>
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

const QByteArray download_marker = "mezzanine-download";
const QByteArray postprocess_marker = "mezzanine-postprocess";

std::optional<double> number_field(const QByteArray& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value >= 0 ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

std::optional<DownloadProgress> parse_download_progress(const QByteArray& line)
{
    const QList<QByteArray> fields = line.trimmed().split(' ');
    // marker status postprocessor "end": yt-dlp ends these with no line break of their own.
    if (fields.size() == 4 && fields[0] == postprocess_marker && fields[3] == "end") {
        DownloadProgress progress;
        progress.finished = true;
        progress.merging = fields[1] == "started" && fields[2] == "Merger";
        return progress;
    }
    // marker status downloaded total estimate speed eta; yt-dlp writes "NA" for what it
    // does not know.
    if (fields.size() != 7 || fields[0] != download_marker)
        return std::nullopt;
    const auto downloaded = number_field(fields[2]);
    if (!downloaded)
        return std::nullopt;
    DownloadProgress progress;
    progress.downloaded_bytes = static_cast<qint64>(*downloaded);
    progress.finished = fields[1] == "finished";
    const auto total = number_field(fields[3]);
    const auto estimate = number_field(fields[4]);
    if (total && *total > 0)
        progress.total_bytes = static_cast<qint64>(*total);
    else if (estimate && *estimate > 0)
        progress.total_bytes = static_cast<qint64>(*estimate);
    progress.bytes_per_second = number_field(fields[5]);
    progress.seconds_left = number_field(fields[6]);
    return progress;
}

QString describe_download_progress(const DownloadProgress& progress)
{
    if (progress.merging)
        return QStringLiteral("merging video and audio");
    QStringList parts;
    if (progress.total_bytes) {
        const double fraction = std::min(1.0, double(progress.downloaded_bytes) / double(*progress.total_bytes));
        parts << QStringLiteral("%1%").arg(qFloor(fraction * 100));
    } else {
        parts << format_bytes(progress.downloaded_bytes);
    }
    if (progress.bytes_per_second && !progress.finished)
        parts << format_bytes(qint64(*progress.bytes_per_second)) + QStringLiteral("/s");
    if (progress.total_bytes && progress.seconds_left && !progress.finished)
        parts << QStringLiteral("%1 left").arg(format_clock(*progress.seconds_left));
    return parts.join(QStringLiteral(" · "));
}

namespace {

// Cuts yt-dlp's output into our progress records as they complete.
class ProgressRecords {
public:
    void take(const QByteArray& data, const std::function<void(const QByteArray&)>& record)
    {
        buffer_ += data;
        for (;;) {
            const qsizetype download = buffer_.indexOf(download_marker);
            const qsizetype postprocess = buffer_.indexOf(postprocess_marker);
            if (download < 0 && postprocess < 0) {
                // Keep what may be the start of a marker.
                buffer_ = buffer_.right(postprocess_marker.size());
                return;
            }
            const bool is_download = postprocess < 0 || (download >= 0 && download < postprocess);
            buffer_.remove(0, is_download ? download : postprocess);
            const qsizetype end = is_download ? buffer_.indexOf('\n') : buffer_.indexOf(" end");
            if (end < 0)
                return;
            const qsizetype length = is_download ? end : end + 4;
            record(buffer_.left(length));
            buffer_.remove(0, length);
        }
    }

private:
    QByteArray buffer_;
};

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

// Said after a failed download's cause when the yt-dlp in use is over a year old.
QString too_old_note()
{
    const QString version = ytdlp_version();
    const auto released = ytdlp_release_date(version);
    if (!released || released->daysTo(QDate::currentDate()) <= 365)
        return QString();
    return QStringLiteral(" yt-dlp %1 may be too old for this site; see the README on updating it.").arg(version);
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

    // Not WebM where there is a choice; the best there is where a site offers only WebM,
    // which ffmpeg converts as well. Progress comes as records of our own on standard
    // output: a line for every download update, and for the postprocessors (the merge) a
    // record that ends in "end", since yt-dlp gives those no line break.
    // What yt-dlp says of the video before it fetches it: its title, for the file's name,
    // and, for an address that is only a playlist, the playlist's id (its videos are
    // passed over, not fetched into one name).
    const QString title_file = join_path(work_path, QStringLiteral(".title"));
    const QString playlist_file = join_path(work_path, QStringLiteral(".playlist"));
    QStringList command{config::YTDLP_PATH,
                        QStringLiteral("--ignore-config"),
                        QStringLiteral("--format"),
                        QStringLiteral("bestvideo[ext!=webm]+bestaudio[ext!=webm]/best[ext!=webm]/bestvideo+bestaudio/best"),
                        QStringLiteral("--output"),
                        escape_output_template(fetched),
                        QStringLiteral("--no-playlist"),
                        QStringLiteral("--match-filter"),
                        QStringLiteral("!playlist_index"),
                        QStringLiteral("--print-to-file"),
                        QStringLiteral("%(title)s"),
                        escape_output_template(title_file),
                        QStringLiteral("--print-to-file"),
                        QStringLiteral("playlist:%(id)s"),
                        escape_output_template(playlist_file),
                        QStringLiteral("--quiet"),
                        QStringLiteral("--no-warnings"),
                        QStringLiteral("--progress"),
                        QStringLiteral("--newline"),
                        QStringLiteral("--progress-template"),
                        QStringLiteral("download:%1 %(progress.status)s %(progress.downloaded_bytes)s "
                                       "%(progress.total_bytes)s %(progress.total_bytes_estimate)s "
                                       "%(progress.speed)s %(progress.eta)s")
                            .arg(QString::fromLatin1(download_marker)),
                        QStringLiteral("--progress-template"),
                        QStringLiteral("postprocess:%1 %(progress.status)s %(progress.postprocessor)s end")
                            .arg(QString::fromLatin1(postprocess_marker)),
                        QStringLiteral("--concurrent-fragments"),
                        QString::number(CONCURRENT_FRAGMENTS)};
    if (!request.cookies_from_browser.isEmpty() && request.cookies_from_browser != QLatin1String("none"))
        command << QStringLiteral("--cookies-from-browser") << request.cookies_from_browser;
    // Everything after "--" is an address, whatever it looks like.
    command << QStringLiteral("--") << request.url;

    ToolOptions options;
    options.stop = request.stop;
    // Nothing in the working directory is read, whatever yt-dlp would look for there.
    options.working_directory = work_path;
    ProgressRecords records;
    options.on_stdout_data = [&request, &records](const QByteArray& data) {
        records.take(data, [&request](const QByteArray& record) {
            if (!request.on_progress)
                return;
            if (const auto progress = parse_download_progress(record))
                request.on_progress(*progress);
        });
    };
    const ToolOutcome outcome = run_tool(command, options);
    switch (outcome.status) {
    case ToolStatus::Completed:
        break;
    case ToolStatus::Failed:
    case ToolStatus::TimedOut: {
        print_err(QStringLiteral("Error running yt-dlp: ") + outcome.description);
        print_err(QStringLiteral("yt-dlp Stderr: ") + without_final_line_break(outcome.stderr_text));
        QFile::remove(title_file);
        QFile::remove(playlist_file);
        leave_work_dir(work_path);
        const QStringList lines = without_final_line_break(outcome.stderr_text).split(QLatin1Char('\n'));
        const QString said = complaint(lines);
        return failure((said.isEmpty() ? QStringLiteral("Download failed.") : QStringLiteral("Download failed: %1").arg(said))
                           + too_old_note(),
                       lines);
    }
    case ToolStatus::NotFound:
        QDir().rmdir(work_path);
        return failure(QStringLiteral("yt-dlp not found. Please ensure yt-dlp is installed and in your PATH."));
    case ToolStatus::Stopped: {
        QFile::remove(title_file);
        QFile::remove(playlist_file);
        print_err(QStringLiteral("Warning: Download stopped."));
        leave_work_dir(work_path);
        DownloadResult stopped = failure(QStringLiteral("Stopped."));
        stopped.status = ToolStatus::Stopped;
        return stopped;
    }
    }

    const auto said_in = [](const QString& path) {
        const auto text = read_text_file(path);
        return text ? text->section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
    };
    const QString title = said_in(title_file);
    const bool playlist = QFileInfo(playlist_file).size() > 0;
    QFile::remove(title_file);
    QFile::remove(playlist_file);
    if (playlist && !QFileInfo(fetched).isFile()) {
        leave_work_dir(work_path);
        return failure(QStringLiteral("'%1' is a playlist; add the addresses of its videos.").arg(request.url));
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

    // Named after the video's title, made safe for a file name; the first free name, taken
    // in one step: another run may take a name meanwhile.
    const QString base = join_path(output_dir, safe_file_title(title) + split_extension(DOWNLOAD_FILE_NAME).second);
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
    // A browser this yt-dlp does not know is said before anything is fetched.
    if (!cookies.isEmpty() && cookies != QLatin1String("none") && !ytdlp_cookie_browsers().contains(cookies))
        return failure(QStringLiteral("yt-dlp %1 cannot take cookies from '%2'; it takes them from: %3.")
                           .arg(ytdlp_version(), cookies, ytdlp_cookie_browsers().join(QLatin1String(", "))));
    try {
        return run_download(request, output_dir);
    } catch (const std::exception& error) {
        print_err(QStringLiteral("An unexpected error occurred during download: ")
                  + QString::fromLocal8Bit(error.what()));
        return failure(QStringLiteral("Download failed: %1.").arg(QString::fromLocal8Bit(error.what())));
    }
}

QString safe_file_title(const QString& title)
{
    QString name;
    for (const QChar c : title) {
        const char16_t code = c.unicode();
        if (code == u'/')
            name += QLatin1Char('_');
        else if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0))
            name += QLatin1Char(' ');
        else
            name += c;
    }
    name = name.simplified();
    // No hidden file, nothing a tool would read as an option.
    while (!name.isEmpty() && (name.front() == QLatin1Char('.') || name.front() == QLatin1Char('-')))
        name = name.mid(1).trimmed();
    while (name.toUtf8().size() > 200) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String("NA") || name == QLatin1String(".."))
        return split_extension(DOWNLOAD_FILE_NAME).first;
    return name;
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
