// The window as the program opens it: time from the process's start to the window
// shown, peak resident memory, and processor time used while it sits idle.
// Prints "startup_ms peak_rss_mb idle_cpu_ms idle_seconds".
//   bench_window SECONDS [SOURCE...]: the sources listed before the window shows, as the
//     window's command line lists them.
//   bench_window --convert FILE DIR: converts FILE into DIR once shown and prints
//     "cpu_ms wall_ms", the window process's own processor time (its threads, not ffmpeg)
//     over the conversion.
//   bench_window --stall SECONDS DIR SOURCE...: lists the sources, converts them into DIR
//     at once, and prints "stall_ms peak_rss_mb" after SECONDS of the job: the longest the
//     UI thread went without turning its event loop (past a 5 ms timer's period). These
//     two print their figures on a line of their own that starts "bench:".
//   bench_window --responsive SLOW_SOURCE FOLDER CLIP DIR: the longest UI stall (as
//     --stall measures it) in four moments that used to hold the UI thread: a source whose
//     probe does not answer (run it with FFPROBE_PATH on a prober that hangs) listed and
//     removed, a large FOLDER dropped, Cancel during CLIP's conversion, and Quit during it.
//     Prints "bench: probe_ms walk_ms cancel_ms quit_ms", then how long each moment lasted.
//   bench_window --first-converting warm|cold DIR SOURCE...: lists the sources, clicks
//     Convert (warm: once the window has probed every row, as it does while the user looks
//     at the list; cold: at once) and prints "ms" until the first row shows "converting".
//   bench_window --restored SECONDS: restores the list the last window kept (in the state
//     directory), as the program does once its window shows, and prints "bench: shown_ms
//     stall_ms stayed reached": from the process's start to the list painted and laid out
//     to its last row; the longest UI stall (as --stall measures it) over the next SECONDS,
//     while the rows are probed, with End pressed at their start; then 1 when the last row
//     is still shown (0 when not), and 1 when End shows it then.
#include "source_probe.h"
#include "sources_model.h"
#include "window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Milliseconds since this process was started, from the kernel's own record.
double ms_since_process_start()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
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

// With BENCH_TRACE set, each event that takes the UI thread more than 10 ms is
// named on standard error: what the stall figure is made of.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!tracing_)
            return QApplication::notify(receiver, event);
        QElapsedTimer took;
        took.start();
        const int type = event->type();
        // Named before: the event may delete its receiver.
        const char* const class_name = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        const bool result = QApplication::notify(receiver, event);
        const double ms = took.nsecsElapsed() / 1e6;
        if (ms > 10)
            std::fprintf(stderr, "event %d to %s (%s): %.1f ms\n", type, class_name, qPrintable(name), ms);
        return result;
    }

private:
    bool tracing_ = qEnvironmentVariableIsSet("BENCH_TRACE");
};

// --convert: the window process's own processor time over one conversion.
int convert_once(TracingApplication& app, QWidget& root, mezzanine::VideoConverterGUI& gui, const QStringList& arguments)
{
    gui.add_sources({arguments.value(2)});
    gui.set_output_dir(arguments.value(3));
    root.show();
    QElapsedTimer wall;
    double cpu_at_start = 0;
    QTimer::singleShot(500, [&] {
        wall.start();
        cpu_at_start = cpu_ms();
        gui.convert();
        QObject::connect(gui.parts().job, &mezzanine::Job::finished, &app, [&] {
            std::printf("%.1f %lld\n", cpu_ms() - cpu_at_start, static_cast<long long>(wall.elapsed()));
            app.quit();
        });
    });
    return app.exec();
}

// --stall: the longest the UI thread went without turning its event loop during a job.
int longest_stall(TracingApplication& app, QWidget& root, mezzanine::VideoConverterGUI& gui, const QStringList& arguments)
{
    const int seconds = arguments.value(2).toInt();
    gui.set_output_dir(arguments.value(3));
    gui.add_sources(arguments.mid(4));
    root.show();
    QElapsedTimer since_tick;
    double longest = 0;
    QTimer ticks;
    QElapsedTimer job_clock;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double stall = since_tick.nsecsElapsed() / 1e6 - 5.0;
        if (stall > longest && qEnvironmentVariableIsSet("BENCH_TRACE"))
            std::fprintf(stderr, "stall %.1f ms at %lld ms\n", stall, static_cast<long long>(job_clock.elapsed()));
        longest = std::max(longest, stall);
        since_tick.restart();
    });
    QTimer::singleShot(500, [&] {
        job_clock.start();
        since_tick.start();
        gui.convert();
        ticks.start(5);
        QTimer::singleShot(seconds * 1000, [&] {
            ticks.stop();
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("bench: %.1f %.1f\n", longest, usage.ru_maxrss / 1024.0);
            std::fflush(stdout);
            gui.stop_job_and_wait();
            app.quit();
        });
    });
    return app.exec();
}

// --responsive: the longest UI stall in four moments that used to hold the UI thread.
int stalls_in_four_moments(TracingApplication& app, QWidget& root, mezzanine::VideoConverterGUI& gui, const QStringList& arguments)
{
    const QString slow = arguments.value(2);
    const QString folder = arguments.value(3);
    const QString clip = arguments.value(4);
    gui.set_output_dir(arguments.value(5));
    root.show();
    QApplication::setQuitOnLastWindowClosed(false);
    QElapsedTimer since_tick;
    double longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, since_tick.nsecsElapsed() / 1e6 - 5.0);
        since_tick.restart();
    });
    QElapsedTimer phase;
    QList<double> lengths;
    const auto measure = [&](const std::function<void()>& act) {
        longest = 0;
        phase.start();
        since_tick.start();
        ticks.start(5);
        act();
    };
    QList<double> figures;
    const auto take = [&] {
        ticks.stop();
        figures << longest;
        lengths << double(phase.elapsed());
    };
    QTimer::singleShot(300, [&] {
        // The probe that hangs: listed, its row removed, the next one listed.
        measure([&] {
            gui.add_sources({slow});
            QTimer::singleShot(1000, [&] {
                gui.parts().sources->remove_rows({0});
                QTimer::singleShot(500, [&] {
                    take();
                    // A large folder dropped: walked while the window goes on.
                    measure([&] { gui.add_sources({folder}); });
                    auto* poll = new QTimer(&app);
                    QObject::connect(poll, &QTimer::timeout, [&, poll] {
                        if (gui.parts().sources->size() == 0)
                            return;
                        poll->deleteLater();
                        take();
                        gui.parts().sources->remove_rows([&] {
                            QList<int> all;
                            for (int i = 0; i < gui.parts().sources->size(); ++i)
                                all << i;
                            return all;
                        }());
                        gui.add_sources({clip});
                        gui.convert();
                        // Cancel once the encoder runs, then convert again and quit.
                        QTimer::singleShot(1500, [&] {
                            measure([&] { gui.parts().job_panel->cancel_conversion(); });
                            auto* ended = new QTimer(&app);
                            QObject::connect(ended, &QTimer::timeout, [&, ended] {
                                if (gui.job_running())
                                    return;
                                ended->deleteLater();
                                take();
                                gui.parts().sources_view->selectAll();
                                gui.parts().row_actions->convert_selected_again();
                                QTimer::singleShot(1500, [&] {
                                    QObject::connect(gui.parts().job, &mezzanine::Job::finished, &app, [&] {
                                        take();
                                        std::printf("bench: %.1f %.1f %.1f %.1f %.0f %.0f %.0f %.0f\n", figures.value(0),
                                                    figures.value(1), figures.value(2), figures.value(3),
                                                    lengths.value(0), lengths.value(1), lengths.value(2),
                                                    lengths.value(3));
                                        std::fflush(stdout);
                                        app.quit();
                                    });
                                    measure([&] { root.close(); });
                                });
                            });
                            ended->start(10);
                        });
                    });
                    poll->start(10);
                });
            });
        });
    });
    return app.exec();
}

// --first-converting: from Convert to the first row that shows "converting".
int first_converting(TracingApplication& app, QWidget& root, mezzanine::VideoConverterGUI& gui, const QStringList& arguments)
{
    const bool warm = arguments.value(2) == QLatin1String("warm");
    gui.set_output_dir(arguments.value(3));
    const QStringList sources = arguments.mid(4);
    gui.add_sources(sources);
    root.show();
    QElapsedTimer clock;
    bool done = false;
    QObject::connect(gui.parts().sources, &QAbstractItemModel::dataChanged, [&](const QModelIndex& index) {
        if (!done && clock.isValid()
            && gui.parts().sources->row(index.row()).state == mezzanine::SourcesModel::State::Converting) {
            done = true;
            std::printf("bench: %lld\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
            gui.stop_job_and_wait();
            app.quit();
        }
    });
    QTimer wait_for_probes;
    QObject::connect(&wait_for_probes, &QTimer::timeout, [&] {
        const bool probed = std::none_of(sources.cbegin(), sources.cend(),
                                         [&](const QString& s) { return gui.parts().probes->pending(s); });
        if (warm && !probed)
            return;
        wait_for_probes.stop();
        clock.start();
        gui.convert();
    });
    QTimer::singleShot(300, [&] { wait_for_probes.start(10); });
    return app.exec();
}

// --restored: a kept list restored, shown, and read to its end while its probes come.
int restored(TracingApplication& app, QWidget& root, mezzanine::VideoConverterGUI& gui, const QStringList& arguments)
{
    const int seconds = arguments.value(2).toInt();
    root.show();
    QTimer::singleShot(0, [&gui] { gui.keep_queue(true); });
    QListView* view = gui.parts().sources_view;
    const auto last_shown = [view] {
        const int rows = view->model()->rowCount();
        const QRect last = rows > 0 ? view->visualRect(view->model()->index(rows - 1, 0)) : QRect();
        return last.isValid() && view->viewport()->rect().contains(last);
    };
    const auto end = [view] {
        view->setFocus();
        if (!view->currentIndex().isValid())  // End from no row goes to the first
            view->setCurrentIndex(view->model()->index(0, 0));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    };
    QElapsedTimer since_tick;
    double longest = 0;
    double shown_ms = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, since_tick.nsecsElapsed() / 1e6 - 5.0);
        since_tick.restart();
    });
    // Shown: painted, with its last row laid out (a list laid out in parts has no place for
    // it yet).
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, [&] {
        const int rows = view->model()->rowCount();
        if (rows == 0 || !view->visualRect(view->model()->index(rows - 1, 0)).isValid())
            return;
        shown.stop();
        app.processEvents();
        shown_ms = ms_since_process_start();
        end();
        since_tick.start();
        ticks.start(5);
        QTimer::singleShot(seconds * 1000, [&] {
            ticks.stop();
            const bool stayed = last_shown();
            end();
            std::printf("bench: %.1f %.1f %d %d\n", shown_ms, longest, int(stayed), int(last_shown()));
            std::fflush(stdout);
            app.quit();
        });
    });
    shown.start(1);
    return app.exec();
}

int main(int argc, char* argv[])
{
    TracingApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QWidget root;
    // Messages are answered at once: a Success box would otherwise wait for a click.
    mezzanine::DesktopHooks hooks = mezzanine::DesktopHooks::system();
    hooks.show_message = [](QWidget*, const mezzanine::MessageBox&) { return 0; };
    mezzanine::VideoConverterGUI gui(&root, hooks);
    const QStringList arguments = QApplication::arguments();
    if (arguments.value(1) == QLatin1String("--convert"))
        return convert_once(app, root, gui, arguments);
    if (arguments.value(1) == QLatin1String("--stall"))
        return longest_stall(app, root, gui, arguments);
    if (arguments.value(1) == QLatin1String("--responsive"))
        return stalls_in_four_moments(app, root, gui, arguments);
    if (arguments.value(1) == QLatin1String("--first-converting"))
        return first_converting(app, root, gui, arguments);
    if (arguments.value(1) == QLatin1String("--restored"))
        return restored(app, root, gui, arguments);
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
