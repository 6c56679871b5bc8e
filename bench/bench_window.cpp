// The window as the program opens it: time from the process's start to the window
// shown, peak resident memory, and processor time used while it sits idle.
// Prints "startup_ms peak_rss_mb idle_cpu_ms idle_seconds".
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
    mezzanine::VideoConverterGUI gui(&root);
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
