#include "command_line.h"

#include "command_options.h"
#include "console.h"
#include "presets_menu.h"
#include "tools.h"
#include "window.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace mezzanine {

namespace {

// This file's words, in the user's language where a translation is installed.
struct WindowHelpWords {
    Q_DECLARE_TR_FUNCTIONS(WindowHelp)
};

}  // namespace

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
    // Flushed at once, so that text on stdout and stderr comes out in the order it was written.
    std::fflush(stream);
}

}  // namespace

std::optional<int> parse_window_arguments(const QStringList& arguments, WindowArguments* parsed)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(WindowHelpWords::tr("Opens the Video Converter window with the sources listed."));
    add_options(parser, Program::Window);
    parser.addPositionalArgument(QStringLiteral("source"),
                                 WindowHelpWords::tr("Video files, folders of them, or http:// and https:// addresses."),
                                 WindowHelpWords::tr("[SOURCE...]"));
    const auto usage_error = [&parser](const QString& message) {
        print_error(message);
        write(stderr, help_of(parser));
        return 2;
    };
    if (!parser.parse(arguments))
        return usage_error(parser.errorText());
    // A preset's choices come before the options given, which override them.
    const auto expanded = with_presets(arguments, Program::Window);
    if (const QString* problem = std::get_if<QString>(&expanded))
        return usage_error(*problem);
    if (!parser.parse(std::get<QStringList>(expanded)))
        return usage_error(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        write(stdout, help_of(parser));
        return 0;
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        // Qt's parser prints it, with the options of Qt's own that the application object
        // knows (main makes a window system's for it), and ends the program.
        parser.process(arguments);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        QString text = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                     QCoreApplication::applicationVersion());
        // The tools are asked on an event loop, which wants an application object; this
        // runs before the window's is made.
        int argc = 1;
        char name[] = "mezzanine";
        char* argv[] = {name, nullptr};
        std::optional<QCoreApplication> plain;
        if (!QCoreApplication::instance())
            plain.emplace(argc, argv);
        for (const QString& line : tool_version_lines())
            text += line + QLatin1Char('\n');
        write(stdout, text);
        return 0;
    }
    if (const auto problem = options_problem(parser, Program::Window))
        return usage_error(*problem);
    // What is not given keeps what the window remembers.
    const auto given = [&parser](const char* name) {
        return parser.isSet(QLatin1String(name)) ? parser.value(QLatin1String(name)) : QString();
    };
    parsed->quality = given("quality");
    parsed->cookies = given("cookies-from-browser");
    parsed->edition = given("edition");
    parsed->target = given("for");
    parsed->codec = given("codec");
    parsed->proxy = given("proxy");
    parsed->proxy_codec = given("proxy-codec");
    parsed->always_convert = parser.isSet(QStringLiteral("always-convert"));
    parsed->skip_existing = parser.isSet(QStringLiteral("skip-existing"));
    if (parser.isSet(QStringLiteral("output-dir")))
        parsed->output_dir = QFileInfo(parser.value(QStringLiteral("output-dir"))).absoluteFilePath();
    parsed->sources = parser.positionalArguments();
    parsed->range = range_of(parser);
    parsed->job = job_options_of(parser, Program::Window, parsed->job);
    parsed->given = options_given(parser, Program::Window, false);
    return std::nullopt;
}

void fill_form(VideoConverterGUI& gui, const WindowArguments& arguments)
{
    gui.set_quality(arguments.quality);
    gui.set_cookies(arguments.cookies);
    gui.set_edition(arguments.edition);
    gui.set_target(arguments.target);
    gui.set_codec(arguments.codec);
    gui.set_proxy(arguments.proxy);
    gui.set_proxy_codec(arguments.proxy_codec);
    gui.set_always_convert(arguments.always_convert);
    // What the options give; without them, what the window remembers.
    gui.set_picture_and_sound(arguments.job.plan);
    if (arguments.skip_existing)
        gui.set_skip_existing(true);
    gui.offer_output_dir(arguments.output_dir);
    gui.add_sources(arguments.sources, {}, arguments.range);
    gui.parts().presets->set_given(arguments.given);
}

}  // namespace mezzanine
