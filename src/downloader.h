// Fetches the video behind a web address with yt-dlp.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace mezzanine {

class StopToken;

extern const QString DOWNLOAD_FILE_NAME;
inline constexpr int max_retries = 5;
inline constexpr std::chrono::milliseconds retry_delay{1000};

// The path of the downloaded file in `output_dir` (the working directory when empty), or
// nothing. An earlier download is never reused or overwritten: the file takes the first
// free name of yt_dlp_downloaded_video.mp4, yt_dlp_downloaded_video_1.mp4, ...
// `cookies_from_browser` is empty, "none", or one of config::COOKIE_BROWSERS.
std::optional<QString> download_video(const QString& url, const QString& output_dir = QString(),
                                      const QString& cookies_from_browser = QString(),
                                      const StopToken* stop = nullptr);

// yt-dlp reads "%" in its output template as the start of a field.
QString escape_output_template(const QString& path);

}  // namespace mezzanine
