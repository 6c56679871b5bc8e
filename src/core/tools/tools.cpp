/*
 * Finds the configured ffmpeg, ffprobe and yt-dlp and learns about them by running them with a
 * single option and reading the text they print. A name goes through resolved_program first; ask
 * then runs the path and turns a failure into nothing, which its callers replace with an empty
 * string. The yt-dlp version, the help text, the browser list and ffmpeg's filters are kept in
 * static storage behind a once_flag, so the first caller waits for the tool and later ones read
 * the stored answer, even an empty one.
 */
#include "tools.h"

#include "config.h"
#include "tool_runner.h"
#include "translations.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>
#include <atomic>
#include <mutex>

namespace mezzanine {
namespace {

// The tool's answer to a question about itself, or nothing.
std::optional<QString> ask(const QString& program, const QString& option)
{
    ToolOptions options;
    // A question answered in a moment; only a tool that hangs does no work this long.
    options.idle_limit = std::chrono::seconds(20);
    // A tool that cannot be started counts the same as one that fails or stalls: ToolError ends
    // here, so it does not leave the call_once blocks below.
    try {
        const ToolOutcome outcome = run_tool({program, option}, options);
        if (outcome.status == ToolStatus::Completed)
            return outcome.stdout_text;
    } catch (const ToolError&) {
    }
    return std::nullopt;
}

}  // namespace

QString resolved_program(const QString& program)
{
    // A path only has to name a file; whether it may be executed shows when it is run. The
    // absolute form stays right if the working directory changes later.
    if (program.contains(QLatin1Char('/')))
        return QFileInfo(program).isFile() ? QFileInfo(program).absoluteFilePath() : QString();
    return QStandardPaths::findExecutable(program);
}

QStringList tool_version_lines()
{
    QStringList lines;
    for (const auto& [name, program] : {std::pair{QStringLiteral("ffmpeg"), config::FFMPEG_PATH},
                                        std::pair{QStringLiteral("ffprobe"), config::FFPROBE_PATH},
                                        std::pair{QStringLiteral("yt-dlp"), config::YTDLP_PATH}}) {
        const QString path = resolved_program(program);
        if (path.isEmpty()) {
            lines << Words::tr("%1: not found (%2)").arg(name, program);
            continue;
        }
        QString version;
        if (name == QLatin1String("yt-dlp")) {
            version = ask(path, QStringLiteral("--version")).value_or(QString()).trimmed();
        } else {
            // "ffmpeg version 5.1.9-0+deb12u1 Copyright ..."
            const QStringList words = ask(path, QStringLiteral("-version")).value_or(QString()).section(QLatin1Char('\n'), 0, 0)
                                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Splitting the sample line gives "ffmpeg", "version", "5.1.9-0+deb12u1", so index 2
            // is the version. A silent tool gives no words and leaves it empty.
            version = words.size() > 2 ? words[2] : QString();
        }
        lines << QStringLiteral("%1 %2 (%3)").arg(name, version.isEmpty() ? Words::tr("(version unknown)") : version, path);
    }
    return lines;
}

QString ytdlp_version()
{
    static std::once_flag once;
    static QString version;
    std::call_once(once, [] {
        const QString path = resolved_program(config::YTDLP_PATH);
        if (!path.isEmpty())
            version = ask(path, QStringLiteral("--version")).value_or(QString()).trimmed();
    });
    return version;
}

std::optional<QDate> ytdlp_release_date(const QString& version)
{
    // Anchored at the start only, so "2023.03.04.1" still gives 4 March 2023. "2023.13.01" fits
    // the pattern too, and is turned down by isValid.
    static const QRegularExpression dated(QStringLiteral("^(\\d{4})\\.(\\d{1,2})\\.(\\d{1,2})"));
    const auto match = dated.match(version);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QStringList cookie_browsers_in_help(const QString& help)
{
    // The class takes letters, commas and white space, so the capture runs on over wrapped lines
    // and stops at the first other character.
    static const QRegularExpression listed(QStringLiteral("supported browsers are:\\s*([a-z,\\s]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto match = listed.match(help);
    if (!match.hasMatch())
        return {};
    QStringList browsers;
    // The list ends at its full stop; the help wraps it over lines.
    for (const QString& word : match.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!word.simplified().isEmpty())
            browsers << word.simplified();
    }
    return browsers;
}

namespace {

// ffmpeg's list of filters, read once; `filters_read` says when it has been.
QString filters_listed;
// Set after filters_listed is filled, and that string is not written again, so a thread that sees
// true may read it without a lock.
std::atomic<bool> filters_read{false};

bool filter_listed(const QString& filter)
{
    // An ffmpeg that does not answer is taken to have what Debian's has.
    if (filters_listed.isEmpty())
        return true;
    // The name is the second column and is compared whole: "scale" is not found in the line for
    // "zscale".
    static const QRegularExpression line(QStringLiteral("^ \\S+ (\\S+) "), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(filters_listed); it.hasNext();) {
        if (it.next().captured(1) == filter)
            return true;
    }
    return false;
}

}  // namespace

bool ffmpeg_has_filter(const QString& filter)
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString path = resolved_program(config::FFMPEG_PATH);
        if (!path.isEmpty())
            filters_listed = ask(path, QStringLiteral("-filters")).value_or(QString());
        filters_read = true;
    });
    return filter_listed(filter);
}

std::optional<bool> ffmpeg_has_filter_if_known(const QString& filter)
{
    if (!filters_read)
        return std::nullopt;
    return filter_listed(filter);
}

QString ytdlp_help()
{
    static std::once_flag once;
    static QString help;
    std::call_once(once, [] {
        const QString path = resolved_program(config::YTDLP_PATH);
        if (!path.isEmpty())
            help = ask(path, QStringLiteral("--help")).value_or(QString());
    });
    return help;
}

bool ytdlp_takes(const QString& option)
{
    const QString help = ytdlp_help();
    // The blanks keep a longer option from counting: "--no-plugin" is not found in "
    // --no-plugin-dirs ". Empty help gives false, where filter_listed says true without an answer.
    return help.contains(QStringLiteral(" ") + option + QStringLiteral(" ")) || help.contains(option + QLatin1Char('\n'));
}

QStringList ytdlp_cookie_browsers()
{
    static std::once_flag once;
    static QStringList browsers;
    // Waits on ytdlp_help's once_flag while holding its own, so ytdlp_help must not call back
    // here.
    std::call_once(once, [] {
        browsers = cookie_browsers_in_help(ytdlp_help());
        if (browsers.isEmpty())
            browsers = config::COOKIE_BROWSERS;
    });
    return browsers;
}

}  // namespace mezzanine
