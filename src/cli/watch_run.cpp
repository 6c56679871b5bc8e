#include "watch_run.h"

#include "console.h"
#include "file_names.h"
#include "job_lines.h"
#include "signal_watcher.h"

#include <QFileInfo>

#include <atomic>
#include <csignal>

namespace mezzanine {

int run_watch(QCoreApplication& app, const QString& folder, const JobOptions& options, const WatchOptions& watch_options)
{
    Tally tally;
    ProgressLine progress_line;
    Watch watch(folder, options, watch_options);
    Job* const job = watch.job();
    // As in a batch: a signal stops the running tool (its file kept as incomplete) and
    // ends the program.
    SignalWatcher stop_signals({SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM});
    QObject::connect(&stop_signals, &SignalWatcher::received, &app, [&watch] { watch.stop(true); });
    std::atomic<bool> output_gone{false};
    set_output_lost_handler([&watch, &output_gone] {
        output_gone = true;
        watch.stop();
    });
    // The sources of a watch are known by name: the line says whose progress it is.
    QHash<int, QString> names;
    QObject::connect(job, &Job::stage_changed, &app, [&](int index, Stage) {
        if (!names.contains(index))
            names.insert(index, job->source_at(index).section(QLatin1Char('/'), -1));
    });
    QObject::connect(job, &Job::progress_changed, &app, [&](int index, const JobProgress& progress) {
        progress_line.draw(progress, QStringLiteral("[%1] ").arg(names.value(index)));
    });
    QObject::connect(job, &Job::warning, &app, [&](int index, const QString& text) {
        print_warning(QStringLiteral("'%1': %2").arg(job->source_at(index), text));
    });
    QObject::connect(job, &Job::message, &app, [](int, const Message& message) { print_message(message); });
    QObject::connect(&watch, &Watch::source_finished, &app, [&](int index, const Outcome& outcome) {
        names.remove(index);
        progress_line.clear();
        // What a run before converted is no event of this one; a source that met a missing or
        // full output folder waits (the watch said so), to be converted once that is mended.
        if (outcome.already_converted || (outcome.kind == Outcome::Kind::Failed && outcome.output_trouble))
            return;
        print_outcome(outcome);
        if (outcome.kind == Outcome::Kind::Failed && !outcome.log_path.isEmpty())
            print_message({Level::Detail, QStringLiteral("Its log: '%1'").arg(outcome.log_path)});
        tally.count(outcome);
    });
    QObject::connect(&watch, &Watch::said, &app, [&](const Message& message) {
        progress_line.clear();
        print_message(message);
    });
    QObject::connect(&watch, &Watch::ended, &app, [&](bool lost) {
        app.exit(end_of_run(tally, stop_signals.first_received(), output_gone, lost || tally.failed > 0 ? 1 : 0));
    });
    watch.start();
    return app.exec();
}

}  // namespace mezzanine
