#include "command_line.h"

#include "config.h"
#include "console.h"
#include "window.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace mezzanine {
namespace {

// Before the application object exists the parser knows no program name; it is ours.
QString help_of(const QCommandLineParser& parser)
{
    return parser.helpText().replace(QLatin1String("<executable_name>"), QCoreApplication::applicationName());
}

void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

std::optional<int> parse_window_arguments(const QStringList& arguments, WindowArguments* parsed)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens the Video Converter window with the sources listed."));
    const QCommandLineOption help_option = parser.addHelpOption();
    const QCommandLineOption version_option = parser.addVersionOption();
    const QCommandLineOption quality_option(QStringLiteral("quality"),
                                            QStringLiteral("Quality level: low, medium, high or archive."),
                                            QStringLiteral("level"), config::DEFAULT_QUALITY_LEVEL);
    const QCommandLineOption cookies_option(
        QStringLiteral("cookies-from-browser"),
        QStringLiteral("Browser whose cookies yt-dlp uses: none, %1.").arg(config::COOKIE_BROWSERS.join(QLatin1String(", "))),
        QStringLiteral("browser"), QStringLiteral("none"));
    const QCommandLineOption output_option(QStringLiteral("output-dir"),
                                           QStringLiteral("Directory for converted (and downloaded) files."),
                                           QStringLiteral("dir"));
    parser.addOption(quality_option);
    parser.addOption(cookies_option);
    parser.addOption(output_option);
    parser.addPositionalArgument(QStringLiteral("source"),
                                 QStringLiteral("Video files, folders of them, or http:// and https:// addresses."),
                                 QStringLiteral("[SOURCE...]"));
    const auto usage_error = [&parser](const QString& message) {
        print_err(QStringLiteral("Error: ") + message);
        write(stderr, help_of(parser));
        return 2;
    };
    if (!parser.parse(arguments))
        return usage_error(parser.errorText());
    if (parser.isSet(help_option)) {
        write(stdout, help_of(parser));
        return 0;
    }
    if (parser.isSet(version_option)) {
        write(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                     QCoreApplication::applicationVersion()));
        return 0;
    }
    parsed->quality = parser.value(quality_option);
    parsed->cookies = parser.value(cookies_option);
    if (!config::quality_levels().contains(parsed->quality))
        return usage_error(QStringLiteral("Unknown quality '%1'.").arg(parsed->quality));
    if (parsed->cookies != QLatin1String("none") && !config::COOKIE_BROWSERS.contains(parsed->cookies))
        return usage_error(QStringLiteral("Unknown browser '%1' for cookies.").arg(parsed->cookies));
    if (parser.isSet(output_option))
        parsed->output_dir = QFileInfo(parser.value(output_option)).absoluteFilePath();
    parsed->sources = parser.positionalArguments();
    return std::nullopt;
}

void fill_form(VideoConverterGUI& gui, const WindowArguments& arguments)
{
    gui.set_quality(arguments.quality);
    gui.set_cookies(arguments.cookies);
    gui.set_output_dir(arguments.output_dir);
    gui.add_sources(arguments.sources);
}

}  // namespace mezzanine
