/*
 * Defines the command line options that several front ends share, checks the values given for them
 * and turns some into typed settings. add_shared_options registers the options with a parser and
 * returns them, and the other functions use those returned options as keys to look their values
 * up. The order matters: add the options, let the parser read the arguments, ask
 * shared_options_problem, and call range_of and proxy_of only when it found nothing, because those
 * two drop errors silently.
 */
#include "command_options.h"

#include "config.h"
#include "plan.h"

#include <QCoreApplication>

namespace mezzanine {

namespace {

// The options' help, in the user's language where the program installed a translation.
struct OptionWords {
    // Gives the struct a tr() whose translation context is "Options"; the translation files must
    // use the same context, or the help stays in English.
    Q_DECLARE_TR_FUNCTIONS(Options)
};

}  // namespace

SharedOptions add_shared_options(QCommandLineParser& parser)
{
    // Filled by position, so the entries must follow the order of the struct's members. An option
    // with a value name takes a value; always-convert and skip-existing have none and are plain
    // switches. Without a default, as for output-dir, from and to, value() is empty when the
    // option is not given.
    SharedOptions options{
        QCommandLineOption(QStringLiteral("quality"), OptionWords::tr("Quality level: low, medium, high or archive."),
                           OptionWords::tr("level"), config::DEFAULT_QUALITY_LEVEL),
        QCommandLineOption(QStringLiteral("cookies-from-browser"),
                           OptionWords::tr("Browser whose cookies yt-dlp uses: none, %1.")
                               .arg(config::COOKIE_BROWSERS.join(QLatin1String(", "))),
                           OptionWords::tr("browser"), QStringLiteral("none")),
        QCommandLineOption(QStringLiteral("output-dir"), OptionWords::tr("Directory for converted (and downloaded) files."),
                           OptionWords::tr("dir")),
        QCommandLineOption(QStringLiteral("edition"),
                           OptionWords::tr("DaVinci Resolve edition the files are for: free or studio (Studio decodes "
                                           "H.264 and H.265, which are then kept)."),
                           OptionWords::tr("edition"), QStringLiteral("free")),
        QCommandLineOption(QStringLiteral("always-convert"),
                           OptionWords::tr("Write a file even for a source that Resolve reads as it is.")),
        QCommandLineOption(QStringLiteral("skip-existing"),
                           OptionWords::tr("Pass over sources converted before (their output name exists).")),
        QCommandLineOption(QStringLiteral("for"),
                           OptionWords::tr("What to make: resolve (a DNxHR .mov for DaVinci Resolve) or upload (an "
                                           "H.264 .mp4 for video sites)."),
                           OptionWords::tr("target"), QStringLiteral("resolve")),
        QCommandLineOption(QStringLiteral("from"),
                           OptionWords::tr("Convert from this point of each source on: seconds (75.5), MM:SS, "
                                           "HH:MM:SS[.mmm] or a timecode HH:MM:SS:FF at the source's rate."),
                           OptionWords::tr("time")),
        QCommandLineOption(QStringLiteral("to"),
                           OptionWords::tr("Convert up to this point of each source, in the same forms as --from."),
                           OptionWords::tr("time")),
        QCommandLineOption(QStringLiteral("proxy"),
                           OptionWords::tr("Also write a proxy of each clip for DaVinci Resolve into a Proxy folder "
                                           "beside it: half or quarter (of the width and height), or none."),
                           OptionWords::tr("size"), QStringLiteral("none")),
    };
    // The parser keeps its own copy of each option; the returned ones serve for look-ups by name.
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

// Stops at the first problem, so the user sees one message at a time even when several values are
// wrong.
std::optional<QString> shared_options_problem(const QCommandLineParser& parser, const SharedOptions& options)
{
    const QString quality = parser.value(options.quality);
    const QString cookies = parser.value(options.cookies);
    if (!config::quality_levels().contains(quality))
        return QStringLiteral("Unknown quality '%1'.").arg(quality);
    // "none" is not in the list of browsers, so it is let through separately. The comparison is
    // case-sensitive: "Firefox" is refused, "firefox" taken.
    if (cookies != QLatin1String("none") && !config::COOKIE_BROWSERS.contains(cookies))
        return QStringLiteral("Unknown browser '%1' for cookies.").arg(cookies);
    if (!target_named(parser.value(options.target)))
        return QStringLiteral("Unknown target '%1'; choose resolve or upload.").arg(parser.value(options.target));
    if (!edition_named(parser.value(options.edition)))
        return QStringLiteral("Unknown edition '%1'; choose free or studio.").arg(parser.value(options.edition));
    const auto proxy = proxy_size_named(parser.value(options.proxy));
    if (!proxy)
        return QStringLiteral("Unknown proxy size '%1'; choose half, quarter or none.").arg(parser.value(options.proxy));
    // Both values are known to be valid here, so reading *proxy is allowed. "--proxy half --for
    // upload" is refused, while "--proxy none --for upload" passes.
    if (*proxy != ProxySize::None && target_named(parser.value(options.target)) == Target::Upload)
        return QStringLiteral("Proxies are for DaVinci Resolve; --proxy cannot be used with --for upload.");
    // Filled only because range_problem wants somewhere to write; the caller gets the range from
    // range_of, which reads the same two values again.
    SourceRange range;
    return range_problem(parser.value(options.from), parser.value(options.to), &range);
}

SourceRange range_of(const QCommandLineParser& parser, const SharedOptions& options)
{
    // The problem text is ignored below, so a bad --from or --to would go unnoticed without the
    // earlier check.
    SourceRange range;
    range_problem(parser.value(options.from), parser.value(options.to), &range);
    return range;
}

ProxySize proxy_of(const QCommandLineParser& parser, const SharedOptions& options)
{
    // An unknown size becomes None here, so a mistyped size would simply mean no proxy if
    // shared_options_problem had not refused it first.
    return proxy_size_named(parser.value(options.proxy)).value_or(ProxySize::None);
}

}  // namespace mezzanine
