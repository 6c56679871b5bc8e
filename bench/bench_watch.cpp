// What watching the disk costs: a job over the given sources, with the watch on or off.
// Usage: bench_watch on|off OUTPUT_DIR SOURCE...; prints the wall time in seconds.
#include "job.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>

using namespace mezzanine;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    JobOptions options;
    options.output_dir = QString::fromLocal8Bit(argv[2]);
    options.plan.quality = Quality::High;
    options.watch_disk = std::strcmp(argv[1], "on") == 0;
    QStringList sources;
    for (int i = 3; i < argc; ++i)
        sources << QString::fromLocal8Bit(argv[i]);
    int failed = 0;
    QElapsedTimer clock;
    clock.start();
    Job job(sources, options);
    QObject::connect(&job, &Job::item_finished, &app, [&failed](int, const Outcome& outcome) {
        failed += outcome.kind != Outcome::Kind::Converted;
    });
    QObject::connect(&job, &Job::finished, &app, [&] { app.exit(failed); });
    job.start();
    const int status = app.exec();
    std::printf("%.3f\n", clock.elapsed() / 1000.0);
    return status;
}
