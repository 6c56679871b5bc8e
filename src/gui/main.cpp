#include "command_line.h"
#include "console.h"
#include "signal_watcher.h"
#include "translations.h"
#include "window.h"

#include <QApplication>
#include <QTimer>
#include <QIcon>
#include <QWidget>

#include <csignal>
#include <optional>

using namespace mezzanine;

int main(int argc, char* argv[])
{
    // A closed standard output (the desktop's launcher went) never ends the program.
    std::signal(SIGPIPE, SIG_IGN);
    quiet_qt_locale_notice();
    QApplication::setApplicationName(QStringLiteral("mezzanine"));
    // What the window remembers lives in ~/.config/mezzanine/mezzanine.conf.
    QApplication::setOrganizationName(QStringLiteral("mezzanine"));
    QApplication::setApplicationVersion(QStringLiteral(MEZZANINE_VERSION));
    // Read before the window system is asked for anything, so that --help, --version and a
    // usage error work without a display.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    WindowArguments arguments;
    {
        // An application object without a window system, for the help in the user's language;
        // for --help-all one on the offscreen platform, which knows the options of Qt's own
        // that a window takes (-platform, -display, …) and needs no display either.
        int listing_argc = 3;
        char name[] = "mezzanine";
        char platform[] = "-platform";
        char offscreen[] = "offscreen";
        char* listing_argv[] = {name, platform, offscreen, nullptr};
        std::optional<QCoreApplication> parsing;
        std::optional<QGuiApplication> listing;
        if (given.contains(QStringLiteral("--help-all")))
            listing.emplace(listing_argc, listing_argv);
        else
            parsing.emplace(argc, argv);
        install_translations(QStringLiteral("mezzanine"), true);
        install_translations(QStringLiteral("mezzanine-cli"), false);  // the options' help
        if (const auto status = parse_window_arguments(given, &arguments))
            return *status;
    }

    QApplication app(argc, argv);
    // The window's words, and Qt's own for its standard dialogs, in the user's language.
    install_translations(QStringLiteral("mezzanine"), true);
    install_translations(QStringLiteral("mezzanine-cli"), false);  // the options' help
    QApplication::setApplicationDisplayName(VideoConverterGUI::tr("Video Converter"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // So that window managers match the window with its desktop entry.
    QGuiApplication::setDesktopFileName(APPLICATION_ID);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/mezzanine/icon.svg")));

    QWidget root;
    VideoConverterGUI gui(&root, DesktopHooks::system(), QString(), arguments.job);
    fill_form(gui, arguments);

    // Sent SIGINT, SIGTERM, SIGHUP (or SIGUSR1, SIGUSR2, SIGALRM, which would otherwise end
    // it on the spot), the window stops its job as Cancel does, closes any question it was
    // asking and ends with 128 + the signal's number, as mezzanine-cli does: every event loop
    // ends, a question's own too.
    SignalWatcher watcher({SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM});
    QObject::connect(&watcher, &SignalWatcher::received, &gui, &VideoConverterGUI::end_on_signal);
    QObject::connect(&gui, &VideoConverterGUI::ended_by_signal, &app, [](int status) { QCoreApplication::exit(status); });
    QObject::connect(&gui, &VideoConverterGUI::quit_ready, &app, &QApplication::quit);
    root.show();
    // Once the window shows: the list the last window kept is offered back, unless the
    // command line gave one.
    QTimer::singleShot(0, &gui, [&gui] { gui.keep_queue(gui.parts().sources->size() == 0); });
    return app.exec();
}
