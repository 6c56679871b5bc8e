#include "command_options.h"

#include "config.h"
#include "plan.h"

#include <QCoreApplication>

namespace mezzanine {

namespace {

// The options' help, in the user's language where the program installed a translation.
struct OptionWords {
    Q_DECLARE_TR_FUNCTIONS(Options)
};

// "dnxhr or prores", "a, b or c".
QString or_list(const QStringList& names)
{
    if (names.size() < 2)
        return names.join(QString());
    return OptionWords::tr("%1 or %2").arg(names.mid(0, names.size() - 1).join(QLatin1String(", ")), names.last());
}

// Each target by its name and what it makes: "resolve (…) or …".
QString target_choices()
{
    QStringList described;
    for (const TargetRow& row : target_rows()) {
        if (!row.target_help.isEmpty())
            described << row.target_help;
    }
    return or_list(described);
}

}  // namespace

SharedOptions add_shared_options(QCommandLineParser& parser)
{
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
        QCommandLineOption(QStringLiteral("for"), OptionWords::tr("What to make: %1.").arg(target_choices()),
                           OptionWords::tr("target"), target_names().value(0)),
        QCommandLineOption(QStringLiteral("codec"),
                           OptionWords::tr("Edit codec of a file for DaVinci Resolve: %1.").arg(or_list(codec_names())),
                           OptionWords::tr("codec"), codec_names().value(0)),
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
        QCommandLineOption(QStringLiteral("proxy-codec"),
                           OptionWords::tr("Codec of the proxies: %1 (the clip's codec when not given).")
                               .arg(or_list(codec_names())),
                           OptionWords::tr("codec")),
        QCommandLineOption(QStringLiteral("choices"), QString(), QStringLiteral("option")),
    };
    options.choices.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(options.quality);
    parser.addOption(options.cookies);
    parser.addOption(options.output_dir);
    parser.addOption(options.edition);
    parser.addOption(options.always_convert);
    parser.addOption(options.skip_existing);
    parser.addOption(options.target);
    parser.addOption(options.codec);
    parser.addOption(options.from);
    parser.addOption(options.to);
    parser.addOption(options.proxy);
    parser.addOption(options.proxy_codec);
    parser.addOption(options.choices);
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
    const auto target = target_named(parser.value(options.target));
    if (!target)
        return QStringLiteral("Unknown target '%1'; choose %2.").arg(parser.value(options.target), or_list(target_names()));
    for (const QCommandLineOption& option : {options.codec, options.proxy_codec}) {
        if (parser.isSet(option) && !codec_named(parser.value(option)))
            return QStringLiteral("Unknown codec '%1'; choose %2.").arg(parser.value(option), or_list(codec_names()));
    }
    if (!edition_named(parser.value(options.edition)))
        return QStringLiteral("Unknown edition '%1'; choose free or studio.").arg(parser.value(options.edition));
    const auto proxy = proxy_size_named(parser.value(options.proxy));
    if (!proxy)
        return QStringLiteral("Unknown proxy size '%1'; choose half, quarter or none.").arg(parser.value(options.proxy));
    const TargetRow& row = target_row(*target, codec_named(parser.value(options.codec)).value_or(Codec::Dnxhr));
    if (*proxy != ProxySize::None && !row.makes_proxies())
        return QStringLiteral("Proxies are for DaVinci Resolve; --proxy cannot be used with --for %1.").arg(row.target_name);
    SourceRange range;
    return range_problem(parser.value(options.from), parser.value(options.to), &range);
}

std::optional<QString> choices_asked(const QCommandLineParser& parser, const SharedOptions& options)
{
    if (!parser.isSet(options.choices))
        return std::nullopt;
    const QString option = parser.value(options.choices);
    QStringList values;
    if (option == QLatin1String("quality"))
        values = config::quality_levels();
    else if (option == QLatin1String("for"))
        values = target_names();
    else if (option == QLatin1String("codec") || option == QLatin1String("proxy-codec"))
        values = codec_names();
    else if (option == QLatin1String("edition"))
        values = QStringList{QStringLiteral("free"), QStringLiteral("studio")};
    else if (option == QLatin1String("proxy"))
        values = QStringList{QStringLiteral("none"), QStringLiteral("half"), QStringLiteral("quarter")};
    else if (option == QLatin1String("cookies-from-browser"))
        values = QStringList{QStringLiteral("none")} + config::COOKIE_BROWSERS;
    QString text;
    for (const QString& value : values)
        text += value + QLatin1Char('\n');
    return text;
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

PlanOptions plan_options_of(const QCommandLineParser& parser, const SharedOptions& options)
{
    PlanOptions plan;
    plan.quality = quality_named(parser.value(options.quality)).value_or(Quality::Medium);
    plan.edition = edition_named(parser.value(options.edition)).value_or(Edition::Free);
    plan.target = target_named(parser.value(options.target)).value_or(Target::Resolve);
    plan.codec = codec_named(parser.value(options.codec)).value_or(Codec::Dnxhr);
    if (parser.isSet(options.proxy_codec))
        plan.proxy_codec = codec_named(parser.value(options.proxy_codec));
    plan.always_convert = parser.isSet(options.always_convert);
    plan.proxy = proxy_of(parser, options);
    return plan;
}

}  // namespace mezzanine
