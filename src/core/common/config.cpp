#include "config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mezzanine {

const ProfileNames& names_of(Profile profile)
{
    // In the order of the enum.
    const auto row = [](const char* encoder, const char* probed, const char* shown, const char* pix_fmt,
                        const char* probed_pix_fmt = nullptr) {
        return ProfileNames{QString::fromLatin1(encoder), QString::fromLatin1(probed), QString::fromUtf8(shown),
                            QString::fromLatin1(pix_fmt), QString::fromLatin1(probed_pix_fmt ? probed_pix_fmt : pix_fmt)};
    };
    static const std::array<ProfileNames, 12> names{{
        row("dnxhr_lb", "DNXHR LB", "DNxHR LB", "yuv422p"),
        row("dnxhr_sq", "DNXHR SQ", "DNxHR SQ", "yuv422p"),
        row("dnxhr_hq", "DNXHR HQ", "DNxHR HQ", "yuv422p"),
        row("dnxhr_hqx", "DNXHR HQX", "DNxHR HQX", "yuv422p10le"),
        row("dnxhr_444", "DNXHR 444", "DNxHR 444", "yuv444p10le"),
        // prores_ks takes its profiles by these names.
        row("proxy", "Proxy", "ProRes 422 Proxy", "yuv422p10le"),
        row("lt", "LT", "ProRes 422 LT", "yuv422p10le"),
        row("standard", "Standard", "ProRes 422", "yuv422p10le"),
        row("hq", "HQ", "ProRes 422 HQ", "yuv422p10le"),
        row("4444", "4444", "ProRes 4444", "yuv444p10le", "yuv444p12le"),
        row("4444", "4444", "ProRes 4444", "yuva444p10le", "yuva444p12le"),
        row("high", "High", "H.264", "yuv420p"),
    }};
    return names.at(std::size_t(profile));
}

}  // namespace mezzanine

namespace mezzanine::config {

const QString DEFAULT_QUALITY_LEVEL = QStringLiteral("medium");
const QString DEFAULT_VIDEO_PIX_FMT = QStringLiteral("yuv422p");
const QString DEFAULT_CONTAINER = QStringLiteral(".mov");
const QString DEFAULT_AUDIO_CODEC = QStringLiteral("pcm_s16le");
// -nostats: progress comes through -progress; the log keeps ffmpeg's messages only, so
// that a failure's last lines are its error, not progress.
const QStringList FFMPEG_GLOBAL_OPTIONS{QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                                        QStringLiteral("-loglevel"), QStringLiteral("info")};
const QStringList FFPROBE_GLOBAL_OPTIONS{QStringLiteral("-v"), QStringLiteral("error")};
const QString FFMPEG_PATH = tool_path_from_environment("FFMPEG_PATH", QStringLiteral("ffmpeg"));
const QString FFPROBE_PATH = tool_path_from_environment("FFPROBE_PATH", QStringLiteral("ffprobe"));
const QString YTDLP_PATH = tool_path_from_environment("YTDLP_PATH", QStringLiteral("yt-dlp"));
const QString OUTPUT_SUFFIX = QStringLiteral("_DR_compatible");
const QString OUTPUT_PREFIX = QStringLiteral("recoded_");

const QStringList COOKIE_BROWSERS{
    QStringLiteral("brave"), QStringLiteral("chrome"),  QStringLiteral("chromium"),
    QStringLiteral("edge"),  QStringLiteral("firefox"), QStringLiteral("opera"),
    QStringLiteral("safari"), QStringLiteral("vivaldi"), QStringLiteral("whale")};

QStringList quality_levels()
{
    return {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("archive")};
}

namespace {

// A per-user XDG folder: the variable when it holds an absolute path (a relative one is to be
// ignored, as the XDG rules say), else `fallback` in the home directory (from the user
// database when HOME is not set); empty without a home.
QString xdg_home(const char* variable, const QString& fallback)
{
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return set;
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
        // The reentrant look-up: the job's worker threads ask for the log folder too.
        struct passwd entry {};
        struct passwd* user = nullptr;
        std::vector<char> buffer(16384);
        home = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &user) == 0 && user && user->pw_dir
                   ? QFile::decodeName(user->pw_dir)
                   : QString();
    }
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return QString();
    return QDir(home).filePath(fallback);
}

}  // namespace

QString log_directory()
{
    const QString data_home = xdg_home("XDG_DATA_HOME", QStringLiteral(".local/share"));
    return data_home.isEmpty() ? QString() : QDir(data_home).filePath(QStringLiteral("mezzanine/logs"));
}

QString state_directory()
{
    const QString state_home = xdg_home("XDG_STATE_HOME", QStringLiteral(".local/state"));
    return state_home.isEmpty() ? QString() : QDir(state_home).filePath(QStringLiteral("mezzanine"));
}

QString config_directory()
{
    const QString config_home = xdg_home("XDG_CONFIG_HOME", QStringLiteral(".config"));
    return config_home.isEmpty() ? QString() : QDir(config_home).filePath(QStringLiteral("mezzanine"));
}

QString program_data_dir(const QString& entry)
{
    const QString program_dir = QCoreApplication::applicationDirPath();
    for (const QString& dir : {program_dir, QDir(program_dir).filePath(QStringLiteral("../share/mezzanine"))}) {
        if (QFileInfo::exists(QDir(dir).filePath(entry)))
            return QDir::cleanPath(dir);
    }
    for (const auto kind : {QStandardPaths::LocateFile, QStandardPaths::LocateDirectory}) {
        const QString found = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mezzanine/") + entry, kind);
        if (!found.isEmpty())
            return QFileInfo(found).path();
    }
    return QString();
}

QString fallback_log_directory()
{
    // The per-user runtime directory; without one, a directory of this user's own in the
    // temporary directory, used only when it is a real directory that this user owns.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(QStringLiteral("mezzanine-logs"));
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("mezzanine-logs-%1").arg(::getuid()));
    const QByteArray name = QFile::encodeName(own);
    ::mkdir(name.constData(), 0700);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return QString();
    return own;
}

QString tool_path_from_environment(const char* variable, const QString& fallback)
{
    if (!qEnvironmentVariableIsSet(variable))
        return fallback;
    return qEnvironmentVariable(variable);
}

}  // namespace mezzanine::config
