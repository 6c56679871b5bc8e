#include "downloader.h"

#include "config.h"
#include "converter.h"
#include "estimate.h"
#include "naming.h"
#include "probe.h"
#include "tools.h"
#include "utils.h"
#include "translations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include <sys/file.h>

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
        return Words::tr("merging video and audio");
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
        parts << Words::tr("%1 left").arg(format_clock(*progress.seconds_left));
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
void leave_work_dir(const QString& work_dir, const Report& report)
{
    if (QDir(work_dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir().rmdir(work_dir);
    else
        say(report, Level::Warning, Words::tr("What was downloaded so far stays in '%1'.").arg(work_dir));
}

// Said after a failed download's cause when yt-dlp could not make sense of the site (the
// sign of an extractor that the site has outgrown) and the yt-dlp in use is over a year old.
QString too_old_note(const QStringList& lines)
{
    const QString said = lines.join(QLatin1Char('\n'));
    const bool extractor_trouble = said.contains(QLatin1String("Unsupported URL"))
                                   || said.contains(QLatin1String("Unable to extract"))
                                   || (said.contains(QLatin1String("HTTP Error 403")) && !said.contains(QLatin1String("[generic]")));
    if (!extractor_trouble)
        return QString();
    const QString version = ytdlp_version();
    const auto released = ytdlp_release_date(version);
    if (!released || released->daysTo(QDate::currentDate()) <= 365)
        return QString();
    return Words::tr(" yt-dlp %1 may be too old for this site; see the README on updating it.").arg(version);
}

// The room a download needs while it runs, and the disk it writes to: watched as an encode's.
struct DownloadWatch {
    explicit DownloadWatch(const QString& dir) : disk(dir) {}

    DiskWatch disk;
    std::optional<qint64> total;  // of the file being fetched, once yt-dlp knows it
    qint64 downloaded = 0;
    bool room_checked = false;
    bool no_room = false;
    bool disk_full = false;
    qint64 needed = 0;

    void heard(const DownloadProgress& progress)
    {
        downloaded = progress.downloaded_bytes;
        if (progress.total_bytes && progress.total_bytes != total) {
            total = progress.total_bytes;
            room_checked = false;  // the next file of the download (the sound after the picture)
        }
    }

    bool should_stop()
    {
        if (!disk.time_to_look())
            return false;
        disk_full = disk.nearly_full();
        if (total && !room_checked && disk.free() >= 0) {
            room_checked = true;
            needed = room_needed(std::max<qint64>(0, *total - downloaded));
            no_room = disk.free() < needed;
        }
        return disk_full || no_room;
    }
};

// A directory of this download's own inside the output directory: nothing another run
// writes, and nothing planted at a name, can mix with what this yt-dlp writes. Its lock file
// tells a later run that the folder's writer still lives. Beside the video, yt-dlp writes
// what it says of it there: its title, for an address that is only a playlist the
// playlist's id, and the path of the file it finished.
struct DownloadFolder {
    explicit DownloadFolder(const QString& output_dir)
        : work(join_path(output_dir, QStringLiteral(".mezzanine-download-XXXXXX")))
    {
        work.setAutoRemove(false);
        // Absolute: yt-dlp runs inside the folder, and a newer Qt keeps a relative one relative.
        path = work.isValid() ? QFileInfo(work.path()).absoluteFilePath() : work.path();
        lock.setFileName(join_path(path, QLatin1String(DOWNLOAD_LOCK_NAME)));
        if (work.isValid() && lock.open(QIODevice::WriteOnly))
            ::flock(lock.handle(), LOCK_EX | LOCK_NB);
    }
    QString file(const char* name) const { return join_path(path, QLatin1String(name)); }
    QString title_file() const { return file(".title"); }
    QString playlist_file() const { return file(".playlist"); }
    QString path_file() const { return file(".filepath"); }
    void forget_notes() const
    {
        QFile::remove(title_file());
        QFile::remove(playlist_file());
        QFile::remove(path_file());
    }
    // Nothing of it is kept: a file cut short, with no index, is of no use.
    void remove()
    {
        lock.close();
        QDir(path).removeRecursively();
    }
    // Gone when empty; what yt-dlp left (its partial files) stays, and the user hears of it.
    // The lock file stays with them, let go: by it the next run into the folder knows this
    // run is over, and takes the folder away (keeping what plays).
    void leave(const Report& report)
    {
        lock.close();
        const QStringList left = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (left == QStringList{QLatin1String(DOWNLOAD_LOCK_NAME)})
            QFile::remove(lock.fileName());
        leave_work_dir(path, report);
    }

    QTemporaryDir work;
    QString path;
    QFile lock;
};

// Not WebM where there is a choice; the best there is where a site offers only WebM, which
// ffmpeg converts as well, in whatever container yt-dlp then merges into: the file is the
// one yt-dlp names when it has finished. Progress comes as records of our own on standard
// output: a line for every download update, and for the postprocessors (the merge) a record
// that ends in "end", since yt-dlp gives those no line break. No configuration file is read
// and no plugin runs.
QStringList ytdlp_arguments(const DownloadRequest& request, const DownloadFolder& folder)
{
    // yt-dlp's output template: the folder's name taken as it stands, the extension its own.
    const QString fetched_template = escape_output_template(join_path(folder.path, split_extension(DOWNLOAD_FILE_NAME).first))
                                     + QLatin1String(".%(ext)s");
    QStringList command{config::YTDLP_PATH,
                        QStringLiteral("--ignore-config"),
                        QStringLiteral("--format"),
                        QStringLiteral("bestvideo[ext!=webm]+bestaudio[ext!=webm]/best[ext!=webm]/bestvideo+bestaudio/best"),
                        QStringLiteral("--output"),
                        fetched_template,
                        QStringLiteral("--no-playlist"),
                        QStringLiteral("--match-filter"),
                        QStringLiteral("!playlist_index"),
                        QStringLiteral("--print-to-file"),
                        QStringLiteral("%(title)s"),
                        escape_output_template(folder.title_file()),
                        QStringLiteral("--print-to-file"),
                        QStringLiteral("playlist:%(id)s"),
                        escape_output_template(folder.playlist_file()),
                        QStringLiteral("--print-to-file"),
                        QStringLiteral("after_move:%(filepath)s"),
                        escape_output_template(folder.path_file()),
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
    // Plugins are code from wherever they were put; none run on the user's behalf.
    if (ytdlp_takes(QStringLiteral("--no-plugin-dirs")))
        command << QStringLiteral("--no-plugin-dirs");
    if (!request.cookies_from_browser.isEmpty() && request.cookies_from_browser != QLatin1String("none"))
        command << QStringLiteral("--cookies-from-browser") << request.cookies_from_browser;
    // A section is fetched by ffmpeg from the key frame before its start; with the video's
    // timestamps kept through the download and any merge, the file tells where it starts.
    if (request.section()) {
        const auto seconds = [](double value) { return QString::number(value, 'f', 3); };
        command << QStringLiteral("--download-sections")
                << QStringLiteral("*%1-%2").arg(seconds(std::max(0.0, request.section_from.value_or(0.0))),
                                                request.section_to ? seconds(*request.section_to) : QStringLiteral("inf"))
                << QStringLiteral("--downloader-args") << QStringLiteral("ffmpeg_i:-copyts")
                << QStringLiteral("--postprocessor-args") << QStringLiteral("ffmpeg:-copyts");
    }
    // Everything after "--" is an address, whatever it looks like.
    return command << QStringLiteral("--") << request.url;
}

// yt-dlp ended without its file: why, in a sentence, with its own lines said too.
DownloadResult download_not_finished(const DownloadRequest& request, const QString& output_dir, DownloadFolder& folder,
                                     const ToolOutcome& outcome)
{
    switch (outcome.status) {
    case ToolStatus::NotFound:
        folder.remove();
        return failure(Words::tr("yt-dlp not found. Please ensure yt-dlp is installed and in your PATH."));
    case ToolStatus::Stopped: {
        folder.forget_notes();
        say(request.report, Level::Warning, Words::tr("Download stopped."));
        folder.leave(request.report);
        DownloadResult stopped = failure(Words::tr("Stopped."));
        stopped.status = ToolStatus::Stopped;
        return stopped;
    }
    default:
        break;
    }
    const QStringList lines = without_final_line_break(outcome.stderr_text).split(QLatin1Char('\n'));
    say(request.report, Level::Detail, Words::tr("Error running yt-dlp: ") + outcome.description);
    say_lines(request.report, Words::tr("yt-dlp Stderr: "), lines);
    if (outcome.stderr_text.contains(QLatin1String("No space left on device"))) {
        folder.remove();
        return failure(Words::tr("No space left on device in '%1'. The partial download was removed.").arg(output_dir), lines);
    }
    folder.forget_notes();
    folder.leave(request.report);
    const QString said = complaint(lines);
    return failure((said.isEmpty() ? Words::tr("Download failed.") : Words::tr("Download failed: %1").arg(said))
                       + too_old_note(lines),
                   lines);
}

// The file yt-dlp says it finished, when it is one in the download's folder; a file system
// that shows it late is given a few more looks.
std::optional<QString> fetched_file(const DownloadRequest& request, const DownloadFolder& folder, QString* title,
                                    bool* playlist)
{
    const auto said_in = [](const QString& path) {
        const auto text = read_text_file(path);
        return text ? text->section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
    };
    *title = said_in(folder.title_file());
    *playlist = QFileInfo(folder.playlist_file()).size() > 0;
    QString fetched = said_in(folder.path_file());
    folder.forget_notes();
    if (!fetched.isEmpty() && QFileInfo(fetched).absolutePath() != QFileInfo(folder.path).absoluteFilePath())
        fetched.clear();
    if (*playlist && (fetched.isEmpty() || !QFileInfo(fetched).isFile()))
        return std::nullopt;
    for (int attempt = 1; attempt <= max_retries; ++attempt) {
        if (!fetched.isEmpty() && QFileInfo(fetched).isFile())
            return fetched;
        if (attempt < max_retries && !fetched.isEmpty())
            std::this_thread::sleep_for(request.retry_delay);
    }
    return std::nullopt;
}

// Named after the video's title, made safe for a file name, with the container yt-dlp
// chose; the first free name, taken in one step: another run may take a name meanwhile.
std::optional<QString> move_to_title(const QString& fetched, const QString& title, const QString& output_dir, QString* base,
                                     QString* error)
{
    *base = join_path(output_dir, safe_file_title(title) + split_extension(fetched).second);
    for (int tries = 0; tries < 1000; ++tries) {
        const QString candidate = first_free_path(*base, {}, download_name_taken);
        if (move_without_replacing(fetched, candidate, error))
            return candidate;
        if (!path_taken(candidate))
            break;
    }
    return std::nullopt;
}

DownloadResult run_download(const DownloadRequest& request, const QString& output_dir)
{
    DownloadFolder folder(output_dir);
    if (!folder.work.isValid())
        return failure(Words::tr("Could not create a download directory in '%1': %2.")
                           .arg(output_dir, folder.work.errorString()));

    DownloadWatch watch(output_dir);
    ToolOptions options;
    options.stop = request.stop;
    // Nothing in the working directory is read, whatever yt-dlp would look for there.
    options.working_directory = folder.path;
    ProgressRecords records;
    options.on_stdout_data = [&request, &records, &watch](const QByteArray& data) {
        records.take(data, [&request, &watch](const QByteArray& record) {
            const auto progress = parse_download_progress(record);
            if (!progress)
                return;
            watch.heard(*progress);
            if (request.on_progress)
                request.on_progress(*progress);
        });
    };
    options.should_stop = [&watch, &request] { return request.watch_disk && watch.should_stop(); };
    const ToolOutcome outcome = run_tool(ytdlp_arguments(request, folder), options);
    const auto no_room = [&output_dir](qint64 needed, qint64 free) {
        return failure(Words::tr("Not enough space in '%1' for the download: about %2 needed, %3 free.")
                           .arg(output_dir, format_bytes(needed), format_bytes(free)));
    };
    if (watch.no_room || watch.disk_full) {
        folder.remove();
        return watch.no_room ? no_room(watch.needed, watch.disk.free())
                             : failure(Words::tr("Stopped: the disk '%1' is nearly full. The partial download was removed.")
                                           .arg(output_dir));
    }
    // A fast server fills a small disk before the watch's first look at the size yt-dlp
    // announced: the room is judged then, on the disk without the partial file, and that is
    // the cause said.
    if (outcome.status == ToolStatus::Failed && watch.total && request.watch_disk
        && outcome.stderr_text.contains(QLatin1String("No space left on device"))) {
        folder.remove();
        const qint64 free = free_space_in(output_dir);
        const qint64 needed = room_needed(*watch.total);
        if (free >= 0 && free < needed)
            return no_room(needed, free);
    }
    // A site whose formats yt-dlp cannot fetch in part: the whole video, the cut made from it.
    const auto fetch_whole = [&] {
        folder.remove();
        DownloadRequest whole = request;
        whole.section_from.reset();
        whole.section_to.reset();
        DownloadResult result = run_download(whole, output_dir);
        result.whole_video = true;
        return result;
    };
    if (outcome.status == ToolStatus::Failed && request.section()
        && outcome.stderr_text.contains(QLatin1String("cannot be partially downloaded")))
        return fetch_whole();
    if (outcome.status != ToolStatus::Completed)
        return download_not_finished(request, output_dir, folder, outcome);

    QString title;
    bool playlist = false;
    const auto fetched = fetched_file(request, folder, &title, &playlist);
    // A server that ignores byte ranges gives a section that holds no picture (a few hundred
    // bytes of the file's start): nothing of it is kept, and the whole video is fetched.
    if (fetched && request.section()) {
        const ProbeResult section = probe_written(*fetched, request.stop);
        if (section.status == ToolStatus::Stopped) {
            folder.remove();
            DownloadResult stopped;
            stopped.status = ToolStatus::Stopped;
            return stopped;
        }
        if (!section.probe || !chosen_video_stream(*section.probe))
            return fetch_whole();
    }
    if (!fetched) {
        if (!playlist)
            say(request.report, Level::Error, Words::tr("yt-dlp ended without naming a file it wrote in '%1'.").arg(folder.path));
        folder.leave(request.report);
        return failure(playlist ? Words::tr("'%1' is a playlist; add the addresses of its videos.").arg(request.url)
                                : Words::tr("yt-dlp ended without writing a video file."));
    }
    QString base;
    QString move_error;
    const auto target = move_to_title(*fetched, title, output_dir, &base, &move_error);
    folder.leave(request.report);
    if (!target)
        return failure(Words::tr("Could not move the download to '%1': %2.").arg(output_dir, move_error));
    if (*target != base)
        say(request.report, Level::Warning, Words::tr("'%1' already exists. Downloaded to '%2'.").arg(base, *target));

    DownloadResult result;
    result.status = ToolStatus::Completed;
    result.path = *target;
    result.section = request.section();
    return result;
}

}  // namespace

DownloadResult download_media(const DownloadRequest& request)
{
    const QString output_dir = request.output_dir.isEmpty() ? QDir::currentPath() : request.output_dir;
    if (!QFileInfo(output_dir).isDir())
        return failure(
            Words::tr("Output directory '%1' for download does not exist or is not a directory.").arg(output_dir));
    const QString& cookies = request.cookies_from_browser;
    if (!cookies.isEmpty() && cookies != QLatin1String("none") && !config::COOKIE_BROWSERS.contains(cookies))
        return failure(Words::tr("Unknown browser '%1' for cookies. Choose one of: none, %2.")
                           .arg(cookies, config::COOKIE_BROWSERS.join(QLatin1String(", "))));
    // A browser this yt-dlp does not know is said before anything is fetched.
    if (!cookies.isEmpty() && cookies != QLatin1String("none") && !ytdlp_cookie_browsers().contains(cookies))
        return failure(Words::tr("yt-dlp %1 cannot take cookies from '%2'; it takes them from: %3.")
                           .arg(ytdlp_version(), cookies, ytdlp_cookie_browsers().join(QLatin1String(", "))));
    try {
        return run_download(request, output_dir);
    } catch (const std::exception& error) {
        say(request.report, Level::Detail,
            Words::tr("An unexpected error occurred during download: ") + QString::fromLocal8Bit(error.what()));
        return failure(Words::tr("Download failed: %1.").arg(QString::fromLocal8Bit(error.what())));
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
                                      const QString& cookies_from_browser, const StopToken* stop, const Report& report)
{
    DownloadRequest request;
    request.report = report;
    request.url = url;
    request.output_dir = output_dir;
    request.cookies_from_browser = cookies_from_browser;
    request.stop = stop;
    const DownloadResult result = download_media(request);
    if (result.status == ToolStatus::Completed)
        return result.path;
    if (result.status != ToolStatus::Stopped)
        say(report, Level::Error, result.cause);
    return std::nullopt;
}

}  // namespace mezzanine
