// The window as the program opens it: time from the process's start to the window
// shown, peak resident memory, and processor time used while it sits idle.
// Prints "startup_ms peak_rss_mb idle_cpu_ms idle_seconds".
//   bench_window SECONDS [SOURCE...]: the sources listed before the window shows, as the
//     window's command line lists them.
//   bench_window --convert FILE DIR: converts FILE into DIR once shown and prints
//     "cpu_ms wall_ms", the window process's own processor time (its threads, not ffmpeg)
//     over the conversion.
#include "window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Milliseconds since this process was started, from the kernel's own record.
double ms_since_process_start()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    stat.open(QIODevice::ReadOnly);
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double start_ticks = fields.value(19).toDouble();  // field 22: starttime
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double now_ms = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6;
    return now_ms - start_ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0
           + usage.ru_stime.tv_usec / 1000.0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QWidget root;
    // Messages are answered at once: a Success box would otherwise wait for a click.
    mezzanine::DesktopHooks hooks = mezzanine::DesktopHooks::system();
    hooks.show_message = [](QWidget*, const mezzanine::Message&) { return 0; };
    mezzanine::VideoConverterGUI gui(&root, hooks);
    const QStringList arguments = QApplication::arguments();
    if (arguments.value(1) == QLatin1String("--convert")) {
        gui.add_sources({arguments.value(2)});
        gui.set_output_dir(arguments.value(3));
        root.show();
        QElapsedTimer wall;
        double cpu_at_start = 0;
        QTimer::singleShot(500, [&] {
            wall.start();
            cpu_at_start = cpu_ms();
            gui.convert();
            QObject::connect(gui.conversion_thread.get(), &mezzanine::Job::finished, &app, [&] {
                std::printf("%.1f %lld\n", cpu_ms() - cpu_at_start, static_cast<long long>(wall.elapsed()));
                app.quit();
            });
        });
        return app.exec();
    }
    gui.add_sources(arguments.mid(2));
    root.show();

    const int idle_seconds = argc > 1 ? std::atoi(argv[1]) : 3;
    double startup_ms = 0;
    double cpu_at_idle = 0;
    // The first pass of the event loop after show() maps and paints the window.
    QTimer::singleShot(0, [&] {
        app.processEvents();
        startup_ms = ms_since_process_start();
        // Idle starts once the first paint is done: a second later.
        QTimer::singleShot(1000, [&] {
            cpu_at_idle = cpu_ms();
            QTimer::singleShot(idle_seconds * 1000, [&] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("%.1f %.1f %.2f %d\n", startup_ms, usage.ru_maxrss / 1024.0, cpu_ms() - cpu_at_idle,
                            idle_seconds);
                app.quit();
            });
        });
    });
    return app.exec();
}
