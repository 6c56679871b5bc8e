// What the program knows of the tools it runs: which program a name stands for, its
// version, and what the yt-dlp in use accepts.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace mezzanine {

// The program a configured name runs: a path as it stands, or a name found on PATH; empty
// when there is none.
QString resolved_program(const QString& program);

// "ffmpeg 5.1.9-0+deb12u1 (/usr/bin/ffmpeg)", "yt-dlp 2023.03.04 (/usr/bin/yt-dlp)", or
// "yt-dlp: not found (yt-dlp)": one line for each of ffmpeg, ffprobe and yt-dlp.
QStringList tool_version_lines();

// The yt-dlp in use's version ("2023.03.04"), asked once; empty when it does not answer.
QString ytdlp_version();
// The date in a yt-dlp version ("2023.03.04" is 4 March 2023).
std::optional<QDate> ytdlp_release_date(const QString& version);

// Whether the ffmpeg in use has this filter ("zscale"), from its own list, asked once; true
// when it does not answer.
bool ffmpeg_has_filter(const QString& filter);
// The same without asking: nothing until the list has been read (by a call of the above),
// for a thread that must not wait on ffmpeg (the window's).
std::optional<bool> ffmpeg_has_filter_if_known(const QString& filter);

// The yt-dlp in use's help text, asked once; empty when it does not answer.
QString ytdlp_help();
// Whether the yt-dlp in use names this option ("--no-plugin-dirs") in its help.
bool ytdlp_takes(const QString& option);

// The browsers the yt-dlp in use takes cookies from, from its own help text, asked once;
// the built-in list when it cannot tell.
QStringList ytdlp_cookie_browsers();
// Reads "Currently supported browsers are: brave, chrome, ..." out of yt-dlp's help.
QStringList cookie_browsers_in_help(const QString& help);

}  // namespace mezzanine
