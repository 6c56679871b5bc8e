#include "signal_watcher.h"
#include "window.h"

#include <QApplication>
#include <QWidget>

#include <csignal>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));

    QWidget root;
    mezzanine::VideoConverterGUI gui(&root);
    // Sent SIGINT, SIGTERM or SIGHUP, the window stops its job as Cancel does and quits.
    mezzanine::SignalWatcher watcher({SIGINT, SIGTERM, SIGHUP});
    QObject::connect(&watcher, &mezzanine::SignalWatcher::received, &app, [&gui] {
        gui.stop_job_and_wait();
        QApplication::quit();
    });
    root.show();
    return app.exec();
}
