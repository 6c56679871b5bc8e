#include "command_options.h"

#include "config.h"

namespace mezzanine {

SharedOptions add_shared_options(QCommandLineParser& parser)
{
    SharedOptions options{
        QCommandLineOption(QStringLiteral("quality"), QStringLiteral("Quality level: low, medium, high or archive."),
                           QStringLiteral("level"), config::DEFAULT_QUALITY_LEVEL),
        QCommandLineOption(QStringLiteral("cookies-from-browser"),
                           QStringLiteral("Browser whose cookies yt-dlp uses: none, %1.")
                               .arg(config::COOKIE_BROWSERS.join(QLatin1String(", "))),
                           QStringLiteral("browser"), QStringLiteral("none")),
        QCommandLineOption(QStringLiteral("output-dir"), QStringLiteral("Directory for converted (and downloaded) files."),
                           QStringLiteral("dir")),
    };
    parser.addOption(options.quality);
    parser.addOption(options.cookies);
    parser.addOption(options.output_dir);
    return options;
}

std::optional<QString> shared_options_problem(const QCommandLineParser& parser, const SharedOptions& options)
{
    const QString quality = parser.value(options.quality);
    const QString cookies = parser.value(options.cookies);
    if (!config::quality_levels().contains(quality))
        return QStringLiteral("Unknown quality '%1'.").arg(quality);
    if (cookies != QLatin1String("none") && !config::COOKIE_BROWSERS.contains(cookies))
        return QStringLiteral("Unknown browser '%1' for cookies.").arg(cookies);
    return std::nullopt;
}

}  // namespace mezzanine
