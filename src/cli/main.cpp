// mezzanine-cli: the conversion pipeline for scripts and batches.
#include "command_options.h"
#include "config.h"
#include "console.h"
#include "clip_files.h"
#include "job_lines.h"
#include "watch_run.h"
#include "downloader.h"
#include "file_names.h"
#include "job.h"
#include "naming.h"
#include "presets.h"
#include "signal_watcher.h"
#include "tools.h"
#include "translations.h"
#include "utils.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <atomic>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace mezzanine;

namespace {

// The help's words, in the user's language where a translation is installed.
struct HelpWords {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

int usage_error(const QCommandLineParser& parser, const QString& message)
{
    print_error(message);
    const QByteArray help = parser.helpText().toUtf8();
    std::fwrite(help.constData(), 1, static_cast<size_t>(help.size()), stderr);
    return 2;
}

// The arguments with every byte kept: Qt's own list has lost those of a name that is not
// UTF-8 (file_names.h).
QStringList arguments_as_given(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << name_from_bytes(QByteArray(argv[i]));
    return arguments;
}

// The sources to run, in order, each once: files and addresses as given, folders walked.
// What cannot be run is said, and counts as failed.
struct Sources {
    QStringList runnable;
    QStringList subdirs;  // each source's folder below the output directory
    int failed = 0;
};

Sources gather_sources(const QStringList& sources, const QString& output_dir)
{
    Sources found;
    // A source named twice (or also found in a folder given) is converted once.
    QSet<QString> listed;
    const auto add = [&](const QString& source, const QString& subdir) {
        const QString key = is_web_address(source) ? source : absolute_name(source);
        const QString canonical = is_web_address(source) ? QString() : canonical_path(source);
        if (listed.contains(key) || (!canonical.isEmpty() && listed.contains(canonical)))
            return;
        listed << key;
        if (!canonical.isEmpty())
            listed << canonical;
        found.runnable << source;
        found.subdirs << subdir;
    };
    for (const QString& source : sources) {
        if (!is_web_address(source) && QFileInfo(openable_path(source)).isDir()) {
            // A folder: the video files in it and below, in name order, each output in its
            // place in the same tree below the output directory. The output folder, when it
            // lies inside, is no source; every entry left out is said, and counts as failed.
            const FolderWalk walked = walk_video_folder(source, {output_dir});
            for (const QString& problem : walked.problems) {
                print_error(problem);
                ++found.failed;
            }
            if (walked.files.isEmpty() && walked.problems.isEmpty())
                print_warning(QStringLiteral("The folder '%1' holds no video files.").arg(source));
            // A camera card's clip is its picture file, which brings its sound files along.
            for (const QString& file : without_clip_sound(walked.files))
                add(file, tree_below(source, file));
        } else {
            add(source, QString());
        }
    }
    return found;
}

// Runs the job and prints what it reports; the program's exit status.
int run_job(QCoreApplication& app, const Sources& found, const JobOptions& options)
{
    const QStringList& runnable = found.runnable;
    Tally tally;
    tally.failed = found.failed;
    ProgressLine progress_line;
    Job job(runnable, options);
    // The tools run in process groups of their own, so a Ctrl-C at the terminal, a kill
    // or a closed terminal reaches only this program; it stops the job as Cancel does.
    SignalWatcher watcher({SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM});
    QObject::connect(&watcher, &SignalWatcher::received, &app, [&job] { job.stop_after_signal(); });
    std::atomic<bool> output_gone{false};
    set_output_lost_handler([&job, &output_gone] {
        output_gone = true;
        job.stop();
    });
    // With more than one source the line says whose progress it is.
    QObject::connect(&job, &Job::progress_changed, &app, [&progress_line, &runnable](int index, const JobProgress& progress) {
        progress_line.draw(progress, runnable.size() > 1 ? QStringLiteral("[%1/%2] ").arg(index + 1).arg(runnable.size())
                                                         : QString());
    });
    QObject::connect(&job, &Job::warning, &app, [&](int index, const QString& text) {
        print_warning(runnable.size() > 1 ? QStringLiteral("'%1': %2").arg(runnable.value(index), text) : text);
    });
    QObject::connect(&job, &Job::message, &app, [](int, const Message& message) { print_message(message); });
    QObject::connect(&job, &Job::item_finished, &app, [&](int, const Outcome& outcome) {
        progress_line.clear();
        print_outcome(outcome);
        tally.count(outcome);
    });
    QObject::connect(&job, &Job::finished, &app, [&] {
        app.exit(end_of_run(tally, watcher.first_received(), output_gone, tally.status()));
    });
    job.start();
    return app.exec();
}

// --watch: its own usage errors, then the watch until a signal or the folder's end.
int watch_folder(QCoreApplication& app, const QCommandLineParser& parser, JobOptions options)
{
    const QString folder = parser.value(QStringLiteral("watch"));
    if (!parser.positionalArguments().isEmpty())
        return usage_error(parser, QStringLiteral("--watch takes its folder alone; the sources are what arrives in it."));
    if (!QFileInfo(openable_path(folder)).isDir())
        return usage_error(parser, QStringLiteral("The folder to watch, '%1', does not exist or is not a folder.").arg(folder));
    const QString out = canonical_path(options.output_dir);
    if (!out.isEmpty() && out == canonical_path(folder))
        return usage_error(parser, QStringLiteral("The output directory cannot be the watched folder itself; choose one "
                                                  "beside it or inside it."));
    bool settle_ok = false;
    const double settle = parser.value(QStringLiteral("settle")).toDouble(&settle_ok);
    if (!settle_ok || settle <= 0 || settle > 86'400)
        return usage_error(parser, QStringLiteral("--settle takes a number of seconds above 0, not '%1'.")
                                       .arg(parser.value(QStringLiteral("settle"))));
    WatchOptions watch;
    watch.range = range_of(parser);
    watch.folder.settle = std::chrono::milliseconds(qRound64(settle * 1000));
    watch.folder.scan = parser.isSet(QStringLiteral("scan"));
    watch.folder.follow_links = parser.isSet(QStringLiteral("follow-links"));
    return run_watch(app, folder, options, watch);
}

// The presets: the choices of each --preset put before the options given (which override
// them), --list-presets, and --save-preset, which ends the program where no source follows.
// The status to end with, or nothing to go on.
std::optional<int> take_presets(QCommandLineParser& parser, const QStringList& arguments)
{
    const auto expanded = with_presets(arguments, Program::CommandLine);
    if (const QString* problem = std::get_if<QString>(&expanded))
        return usage_error(parser, *problem);
    if (!parser.parse(std::get<QStringList>(expanded)))
        return usage_error(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("list-presets"))) {
        for (const QString& name : preset_names())
            print_note(name);
        return 0;
    }
    if (!parser.isSet(QStringLiteral("save-preset")))
        return std::nullopt;
    const QString name = parser.value(QStringLiteral("save-preset"));
    if (const auto problem = preset_name_problem(name))
        return usage_error(parser, *problem);
    if (const auto problem = options_problem(parser, Program::CommandLine))
        return usage_error(parser, *problem);
    if (const auto problem = write_preset(name, options_given(parser, Program::CommandLine, true))) {
        print_error(*problem);
        return 1;
    }
    print_note(QStringLiteral("Saved the preset '%1' as '%2'.").arg(name, preset_path(name)));
    if (parser.positionalArguments().isEmpty() && !parser.isSet(QStringLiteral("watch")))
        return 0;
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A closed standard output (`| head`) is noticed when a line cannot be written, and
    // handled like a hangup, instead of ending the program mid-conversion.
    std::signal(SIGPIPE, SIG_IGN);
    quiet_qt_locale_notice();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mezzanine-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MEZZANINE_VERSION));
    // Only the help is in the user's language: every line printed while the program runs
    // stays English, for the scripts that read it.
    install_translations(QStringLiteral("mezzanine-cli"), false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        HelpWords::tr("Converts videos, local files or web addresses, into DNxHR or ProRes .mov files with PCM audio.") + QStringLiteral("\n\n")
        + HelpWords::tr("Exit status: 0 every source converted (or passed over); 1 a source that will not convert as it "
                        "is; 2 a usage error; 75 only failures for now (no room, the source being converted elsewhere, "
                        "the output folder missing), worth trying again later; 128 + n stopped by signal n."));
    add_options(parser, Program::CommandLine);
    parser.addPositionalArgument(QStringLiteral("source"),
                                 HelpWords::tr("Local video files, folders of them, or http:// and https:// addresses."),
                                 HelpWords::tr("SOURCE..."));

    const QStringList arguments = arguments_as_given(argc, argv);
    if (!parser.parse(arguments))
        return usage_error(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        install_qt_translation();
        parser.showHelp(0);
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        // Qt's parser prints it, Qt's own options among them, and ends the program.
        install_qt_translation();
        parser.process(QCoreApplication::arguments());
    }
    if (parser.isSet(QStringLiteral("version"))) {
        // The program's version, and the tools it will run.
        print_note(QStringLiteral("mezzanine-cli %1").arg(QStringLiteral(MEZZANINE_VERSION)));
        for (const QString& line : tool_version_lines())
            print_note(line);
        return 0;
    }
    if (const auto status = take_presets(parser, arguments))
        return *status;

    if (const auto problem = options_problem(parser, Program::CommandLine))
        return usage_error(parser, *problem);
    JobOptions options = job_options_of(parser, Program::CommandLine);
    if (options.output_dir.isEmpty())
        return usage_error(parser, QStringLiteral("No output directory given (--output-dir)."));
    // Sources and the watched folder keep their bytes; the output folder is named by every
    // file written into it, by Qt and by ffmpeg, which take names as UTF-8.
    if (holds_raw_bytes(options.output_dir))
        return usage_error(parser, QStringLiteral("The name '%1' is not valid UTF-8; rename the output directory to use it.")
                                       .arg(escape_control_characters(options.output_dir)));
    if (parser.isSet(QStringLiteral("watch")))
        return watch_folder(app, parser, options);
    for (const char* watch_only : {"settle", "scan", "follow-links"}) {
        if (parser.isSet(QLatin1String(watch_only)))
            return usage_error(parser, QStringLiteral("--settle, --scan and --follow-links go with --watch."));
    }
    const QStringList sources = parser.positionalArguments();
    if (sources.isEmpty())
        return usage_error(parser, QStringLiteral("No source given."));
    const Sources found = gather_sources(sources, options.output_dir);
    options.output_subdirs = found.subdirs;
    for (qsizetype i = 0; i < found.runnable.size(); ++i)
        options.ranges << range_of(parser);
    return run_job(app, found, options);
}
