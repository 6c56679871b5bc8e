// mezzanine-cli: the conversion pipeline for scripts and batches.
#include "config.h"
#include "converter.h"
#include "downloader.h"
#include "tool_runner.h"
#include "utils.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace mezzanine;

namespace {

// Shared by the signal handler, the download and the conversion. Nothing here resets it, so one
// request holds for the rest of the run.
StopToken stop_token;
// Set in the handler and read by main, which uses it to leave the source loop and choose the exit
// status.
volatile std::sig_atomic_t interrupted = 0;

// The tools run in process groups of their own, so a Ctrl-C at the terminal reaches only
// this program; it is passed on through the stop token.
void on_interrupt(int)
{
    interrupted = 1;
    stop_token.request_stop();
}

bool is_web_address(const QString& source)
{
    return source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"));
}

// One line on the terminal with the percentage, speed and time left, redrawn in place.
class ProgressLine {
public:
    // The drawing thread starts only when stderr is a terminal, so redirected output gets no
    // control sequences. Otherwise thread_ stays unjoinable and the destructor returns at once.
    explicit ProgressLine(std::optional<double> duration) : duration_(duration)
    {
        if (::isatty(STDERR_FILENO))
            thread_ = std::thread([this] { run(); });
    }
    ~ProgressLine()
    {
        if (!thread_.joinable())
            return;
        // Must come before join(), since run() loops until it sees the flag. The wait can include
        // the rest of a 100 ms sleep.
        done_ = true;
        thread_.join();
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    void run()
    {
        ProgressReader reader(PROGRESS_FILE_PATH);
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done_) {
            // A poll that returns false leaves the line on screen as it was.
            if (reader.poll())
                draw(reader, elapsed.elapsed() / 1000.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    void draw(const ProgressReader& reader, double elapsed)
    {
        const double position = reader.out_time_seconds().value_or(0);
        QString line;
        // Without a positive duration there is nothing to divide by, so the other branch shows
        // only the position reached and the speed.
        if (duration_ && *duration_ > 0) {
            const double fraction = progress_fraction(position, *duration_);
            line = QStringLiteral("%1%").arg(qRound(fraction * 100), 3);
            // Clamped so that a position past the probed duration leaves 0 seconds rather than a
            // negative time.
            const double remaining = *duration_ - std::min(position, *duration_);
            // The reported speed is preferred: at 30 s of 120 s and 2x, 90 / 2 gives 45 s left.
            // Without it, the average so far is used: if those 30 s took 20 s of wall time, 20 *
            // 90 / 30 gives 60 s. At position 0 neither the average nor a time left can be given.
            if (reader.speed() && *reader.speed() > 0)
                line += QStringLiteral("  %1x  %2 left").arg(*reader.speed(), 0, 'f', 2).arg(format_clock(remaining / *reader.speed()));
            else if (position > 0)
                line += QStringLiteral("  %1 left").arg(format_clock(elapsed * remaining / position));
        } else {
            line = format_clock(position);
            if (reader.speed())
                line += QStringLiteral("  %1x").arg(*reader.speed(), 0, 'f', 2);
        }
        // Return to column one and clear to the end of the line, or a shorter text would leave the
        // tail of a longer one behind. No newline, so the next redraw lands on the same row.
        const QByteArray bytes = "\r\033[K" + line.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }

    std::optional<double> duration_;
    // Atomic because the destroying thread writes it while the drawing thread reads it.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

bool convert_source_unguarded(const QString& source, const QString& output_dir, const QString& quality,
                              const QString& cookies)
{
    QString input_path = source;
    if (is_web_address(source)) {
        print_out(QStringLiteral("Downloading video: ") + source);
        const auto downloaded = download_video(source, output_dir, cookies, &stop_token);
        if (!downloaded) {
            // A stop also ends the download without a file, but it is not reported as a failure;
            // main prints "Interrupted." instead.
            if (!stop_token.stop_requested())
                print_err(QStringLiteral("Error: Download failed."));
            return false;
        }
        input_path = *downloaded;
    }
    // Catches a stop that arrived before the conversion began, so the file is not probed or
    // converted.
    if (stop_token.stop_requested())
        return false;
    const auto duration = get_video_duration(input_path);
    // Has to precede the ProgressLine, whose thread begins polling in the constructor and could
    // otherwise pick up the previous source's figures.
    reset_progress_file();
    bool converted = false;
    {
        // The inner scope joins the thread and erases the line before the result is printed. An
        // exception from the conversion passes through the same destructor.
        ProgressLine progress_line(duration);
        converted = convert_video(input_path, output_dir, quality, config::DEFAULT_VIDEO_CODEC,
                                  config::DEFAULT_AUDIO_CODEC, config::OUTPUT_SUFFIX, config::OUTPUT_PREFIX,
                                  config::DEFAULT_CONTAINER, &stop_token);
    }
    if (converted)
        print_out(QStringLiteral("Conversion successful: '%1'").arg(source));
    else if (!stop_token.stop_requested())
        print_err(QStringLiteral("Error: Conversion failed. Check logs for details."));
    return converted;
}

// Turns a standard exception into a failed source, so that the batch goes on with the next one.
bool convert_source(const QString& source, const QString& output_dir, const QString& quality,
                    const QString& cookies)
{
    try {
        return convert_source_unguarded(source, output_dir, quality, cookies);
    } catch (const std::exception& error) {
        print_err(QStringLiteral("Error: ") + QString::fromLocal8Bit(error.what()));
        return false;
    }
}

// The help goes to stderr with the message, keeping stdout free of it; the returned 2 becomes the
// exit status.
int usage_error(const QCommandLineParser& parser, const QString& message)
{
    print_err(QStringLiteral("Error: ") + message);
    const QByteArray help = parser.helpText().toLocal8Bit();
    std::fwrite(help.constData(), 1, static_cast<size_t>(help.size()), stderr);
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mezzanine-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MEZZANINE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts videos, local files or web addresses, into DNxHR .mov files with PCM audio."));
    parser.addHelpOption();
    parser.addVersionOption();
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
                                 QStringLiteral("Local video files, or http:// and https:// addresses."),
                                 QStringLiteral("SOURCE..."));

    // parse() reports errors back instead of exiting as process() does, which lets usage_error
    // choose the status. In return, help and version must be handled by hand; both show calls end
    // the program.
    if (!parser.parse(QCoreApplication::arguments()))
        return usage_error(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    const QString quality = parser.value(quality_option);
    const QString cookies = parser.value(cookies_option);
    const QString output_dir = parser.value(output_option);
    const QStringList sources = parser.positionalArguments();
    if (!config::quality_levels().contains(quality))
        return usage_error(parser, QStringLiteral("Unknown quality '%1'.").arg(quality));
    if (cookies != QLatin1String("none") && !config::COOKIE_BROWSERS.contains(cookies))
        return usage_error(parser, QStringLiteral("Unknown browser '%1' for cookies.").arg(cookies));
    if (output_dir.isEmpty())
        return usage_error(parser, QStringLiteral("No output directory given (--output-dir)."));
    if (sources.isEmpty())
        return usage_error(parser, QStringLiteral("No source given."));

    if (::isatty(STDERR_FILENO)) {
        // A message clears the live progress line first, so that it starts a line of its own;
        // the next redraw puts the progress back under it.
        set_console_sink([](bool is_error, const QString& line) {
            std::fputs("\r\033[K", stderr);
            // stdout and stderr are buffered separately, so the erase is flushed before a message
            // that may go to the other stream.
            std::fflush(stderr);
            std::FILE* stream = is_error ? stderr : stdout;
            const QByteArray bytes = line.toLocal8Bit() + '\n';
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
            std::fflush(stream);
        });
    }

    // Zeroed flags mean no SA_RESTART, so a blocking system call may return early with EINTR when
    // a signal arrives. Until this point the signals keep their default action.
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // One failure does not stop the batch: if the second of three sources fails, the third is
    // still tried and the exit status is 1.
    bool all_converted = true;
    for (const QString& source : sources) {
        if (!convert_source(source, output_dir, quality, cookies))
            all_converted = false;
        if (interrupted)
            break;
    }
    if (interrupted) {
        print_err(QStringLiteral("Interrupted."));
        // The shell convention of 128 plus the signal number, here SIGINT's 2; SIGTERM gives the
        // same status. It takes precedence over the result of the conversions.
        return 130;
    }
    return all_converted ? 0 : 1;
}
