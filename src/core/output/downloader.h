// Fetches the video behind a web address with yt-dlp.
#pragma once

#include "report.h"
#include "tool_runner.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace mezzanine {

class StopToken;

extern const QString DOWNLOAD_FILE_NAME;

// A video's title made safe for a file name: no "/" or control characters, no leading "."
// or "-", at most 200 bytes, trimmed; "yt_dlp_downloaded_video" when nothing usable is left.
QString safe_file_title(const QString& title);
inline constexpr int max_retries = 5;
inline constexpr std::chrono::milliseconds retry_delay{1000};

// What one of yt-dlp's progress lines says.
struct DownloadProgress {
    qint64 downloaded_bytes = 0;
    std::optional<qint64> total_bytes;  // announced, or yt-dlp's estimate
    std::optional<double> bytes_per_second;
    std::optional<double> seconds_left;
    bool finished = false;  // this file is complete
    bool merging = false;   // ffmpeg joins video and audio
};

// How many fragments of an HLS or DASH stream yt-dlp fetches at once.
inline constexpr int CONCURRENT_FRAGMENTS = 4;

// Reads a line that our --progress-template made; nothing for any other line.
std::optional<DownloadProgress> parse_download_progress(const QByteArray& line);

// "37% · 2.1 MB/s · 0:12 left", "12 MB · 2.1 MB/s", "merging video and audio".
QString describe_download_progress(const DownloadProgress& progress);

struct DownloadRequest {
    QString url;
    QString output_dir;            // the working directory when empty
    QString cookies_from_browser;  // empty, "none", or one of config::COOKIE_BROWSERS
    const StopToken* stop = nullptr;
    // Between the checks for the file after yt-dlp has ended.
    std::chrono::milliseconds retry_delay = mezzanine::retry_delay;
    // Called on the downloading thread for each progress line.
    std::function<void(const DownloadProgress&)> on_progress;
    // The room the file needs is checked once its size is known, and the disk watched while
    // yt-dlp writes (off only to measure what it costs).
    bool watch_disk = true;
    // What happens on the way: yt-dlp's failure in its own words, a name already taken.
    Report report;
    // Only this part of the video, in seconds from its start (no end: to the end). The
    // file keeps the video's own timestamps, so that where it really starts can be read
    // from it.
    std::optional<double> section_from;
    std::optional<double> section_to;
    bool section() const { return section_from || section_to; }
};

// Seconds fetched on each side of a section beyond what was asked: room for the key frames
// an exact cut needs.
inline constexpr double SECTION_MARGIN = 3.0;

struct DownloadResult {
    ToolStatus status = ToolStatus::Failed;  // Completed when `path` holds the file
    QString path;
    QString cause;        // one sentence, unless completed
    QStringList details;  // yt-dlp's own error lines
    // Only a section was fetched, in the video's own timestamps.
    bool section = false;
    // A section was asked for and the site gave none: the whole video was fetched.
    bool whole_video = false;
};

// yt-dlp writes into a directory of this download's own inside the output directory, and
// reads no configuration file and runs no plugin. The file it reports it finished then
// moves to the first free name after the video's title (with the container yt-dlp chose),
// in one step that never replaces anything, so two downloads at once never share a file
// and an earlier download is never reused. The room is checked once the size is known
// and the disk watched while yt-dlp writes; a download stopped for room is removed. Tool failures are explained to the request's report as they happen;
// the cause is the caller's to tell.
DownloadResult download_media(const DownloadRequest& request);

// The path of the downloaded file, or nothing; every failure is explained to `report`.
std::optional<QString> download_video(const QString& url, const QString& output_dir = QString(),
                                      const QString& cookies_from_browser = QString(),
                                      const StopToken* stop = nullptr, const Report& report = {});

// yt-dlp reads "%" in its output template as the start of a field.
QString escape_output_template(const QString& path);

}  // namespace mezzanine
