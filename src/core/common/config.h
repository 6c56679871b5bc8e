// Fixed settings of the conversion pipeline. Nothing here is read from a file or
// persisted; the two program paths come from the environment once, at start.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

namespace mezzanine {

// What the video is written in: one of DNxHR's five profiles, one of ProRes' (4444 with or
// without its alpha plane), or H.264 High.
enum class Profile {
    DnxhrLb, DnxhrSq, DnxhrHq, DnxhrHqx, Dnxhr444,
    ProresProxy, ProresLt, Prores422, ProresHq, Prores4444, Prores4444Alpha,
    H264High
};

struct ProfileNames {
    QString encoder;  // after -profile:v ("dnxhr_sq")
    QString probed;   // as ffprobe tells it of the written file ("DNXHR SQ")
    QString shown;    // to a person ("DNxHR SQ")
    QString pix_fmt;  // what it is written in
    // What ffprobe says the written picture is in: the same but for ProRes 4444, which its
    // decoder gives in 12 bits.
    QString probed_pix_fmt;
};
const ProfileNames& names_of(Profile profile);

}  // namespace mezzanine

namespace mezzanine::config {

extern const QString DEFAULT_QUALITY_LEVEL;
extern const QString DEFAULT_VIDEO_PIX_FMT;
extern const QString DEFAULT_CONTAINER;
extern const QString DEFAULT_AUDIO_CODEC;
extern const QStringList FFMPEG_GLOBAL_OPTIONS;
extern const QStringList FFPROBE_GLOBAL_OPTIONS;
extern const QString FFMPEG_PATH;
extern const QString FFPROBE_PATH;
// YTDLP_PATH: a path, or a name looked up on PATH; "yt-dlp" by default.
extern const QString YTDLP_PATH;
extern const QString OUTPUT_SUFFIX;
extern const QString OUTPUT_PREFIX;

// Browsers whose cookies yt-dlp may be asked to use; "none" is offered besides them.
extern const QStringList COOKIE_BROWSERS;

// The quality levels' names, lowest first, as the settings, the command lines and the menus
// say them (the order of `Quality`).
QStringList quality_levels();

// Where each conversion's encoder log goes: "mezzanine/logs" in the per-user data
// directory (XDG_DATA_HOME when it is an absolute path, else ~/.local/share, with the home
// directory from the user database when HOME is not set).
QString log_directory();
// What this program keeps between runs (a watch's failures): "mezzanine" in XDG_STATE_HOME,
// else in ~/.local/state.
QString state_directory();
// What the user keeps of the program's own (presets): "mezzanine" in XDG_CONFIG_HOME, else in
// ~/.config.
QString config_directory();
// The folder of the program's own data that holds `entry` (a theme file, the translations
// folder): beside the program in the build tree, share/mezzanine next to its bin when
// installed, or "mezzanine" in a data directory of the system; empty when none holds it.
QString program_data_dir(const QString& entry);
// Where a log goes when that directory cannot be written: a per-user temporary place.
QString fallback_log_directory();

// What the disk keeps free while ffmpeg writes: below it the conversion is stopped. The
// room check asks for it once per output directory.
inline constexpr qint64 DISK_RESERVE_BYTES = 16'000'000;

// Logs older than this go before a run, and no more than this many stay.
inline constexpr int LOG_MAX_AGE_DAYS = 30;
inline constexpr int LOG_MAX_COUNT = 500;

// How long a tool (ffprobe, ffmpeg) may do no work at all, neither use CPU time nor write a
// byte, before it is stopped as stalled: only a tool that waits on a disk or a network
// mount that stopped answering comes near it. A slow tool on a busy machine works on.
inline constexpr int IDLE_LIMIT_MS = 60'000;
// How long the finish command (--on-finish) may run on one file before it is stopped.
inline constexpr int FINISH_COMMAND_LIMIT_MS = 10 * 60'000;

// A variable present in the environment replaces the default, even when it is empty.
QString tool_path_from_environment(const char* variable, const QString& fallback);

}  // namespace mezzanine::config
