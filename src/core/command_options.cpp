#include "command_options.h"

#include "config.h"
#include "plan.h"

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
        QCommandLineOption(QStringLiteral("edition"),
                           QStringLiteral("DaVinci Resolve edition the files are for: free or studio (Studio decodes "
                                          "H.264 and H.265, which are then kept)."),
                           QStringLiteral("edition"), QStringLiteral("free")),
        QCommandLineOption(QStringLiteral("always-convert"),
                           QStringLiteral("Write a file even for a source that Resolve reads as it is.")),
        QCommandLineOption(QStringLiteral("skip-existing"),
                           QStringLiteral("Pass over sources converted before (their output name exists).")),
        QCommandLineOption(QStringLiteral("for"),
                           QStringLiteral("What to make: resolve (a DNxHR .mov for DaVinci Resolve) or upload (an "
                                          "H.264 .mp4 for video sites)."),
                           QStringLiteral("target"), QStringLiteral("resolve")),
        QCommandLineOption(QStringLiteral("from"),
                           QStringLiteral("Convert from this point of each source on: seconds (75.5), MM:SS, "
                                          "HH:MM:SS[.mmm] or a timecode HH:MM:SS:FF at the source's rate."),
                           QStringLiteral("time")),
        QCommandLineOption(QStringLiteral("to"),
                           QStringLiteral("Convert up to this point of each source, in the same forms as --from."),
                           QStringLiteral("time")),
        QCommandLineOption(QStringLiteral("proxy"),
                           QStringLiteral("Also write a proxy of each clip for DaVinci Resolve into a Proxy folder "
                                          "beside it: half or quarter (of the width and height), or none."),
                           QStringLiteral("size"), QStringLiteral("none")),
    };
    parser.addOption(options.quality);
    parser.addOption(options.cookies);
    parser.addOption(options.output_dir);
    parser.addOption(options.edition);
    parser.addOption(options.always_convert);
    parser.addOption(options.skip_existing);
    parser.addOption(options.target);
    parser.addOption(options.from);
    parser.addOption(options.to);
    parser.addOption(options.proxy);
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
    if (!target_named(parser.value(options.target)))
        return QStringLiteral("Unknown target '%1'; choose resolve or upload.").arg(parser.value(options.target));
    if (!edition_named(parser.value(options.edition)))
        return QStringLiteral("Unknown edition '%1'; choose free or studio.").arg(parser.value(options.edition));
    const auto proxy = proxy_size_named(parser.value(options.proxy));
    if (!proxy)
        return QStringLiteral("Unknown proxy size '%1'; choose half, quarter or none.").arg(parser.value(options.proxy));
    if (*proxy != ProxySize::None && target_named(parser.value(options.target)) == Target::Upload)
        return QStringLiteral("Proxies are for DaVinci Resolve; --proxy cannot be used with --for upload.");
    SourceRange range;
    return range_problem(parser.value(options.from), parser.value(options.to), &range);
}

SourceRange range_of(const QCommandLineParser& parser, const SharedOptions& options)
{
    SourceRange range;
    range_problem(parser.value(options.from), parser.value(options.to), &range);
    return range;
}

ProxySize proxy_of(const QCommandLineParser& parser, const SharedOptions& options)
{
    return proxy_size_named(parser.value(options.proxy)).value_or(ProxySize::None);
}

}  // namespace mezzanine
