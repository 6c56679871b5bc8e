/*
 * Runs the built command-line program as a child process and checks what a user sees of it: the
 * exit status, the text on both output streams and the files it leaves behind. Tests that only
 * need the end result call run_cli, which blocks until the program is done and returns a Run. The
 * terminal and interrupt tests drive QProcess themselves, one to put a terminal in between, the
 * other to signal the program while it works. Relative names such as "out" mean the same place to
 * test and program because the child inherits the current directory, so a WorkingDirectory has to
 * exist before they are used.
 */
#include "support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

using namespace testing_support;

namespace {

// A status of -1 cannot be confused with a real exit code, which lies between 0 and 255.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The default environment is read anew at each call that omits it. A caller that wants a changed
// variable passes its own copy, which leaves the test process untouched.
Run run_cli(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(MEZZANINE_CLI_PATH), arguments);
    cli.waitForFinished(300'000);
    // An exit code means something only after a normal exit, so a crash is turned into -1. Both
    // streams are read after the wait, when the program has written all it will.
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromLocal8Bit(cli.readAllStandardOutput()), QString::fromLocal8Bit(cli.readAllStandardError())};
}

}  // namespace

class TestCli final : public QObject {
    Q_OBJECT
private slots:
    // Each row is a command line with one mistake in it. The rows with a bad value or option still
    // give an output directory and a source, so no other complaint can come first.
    void usage_errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown quality") << QStringList{"--quality", "ultra", "--output-dir", ".", "a.mp4"}
                                         << "Error: Unknown quality 'ultra'.";
        QTest::newRow("unknown browser") << QStringList{"--cookies-from-browser", "lynx", "--output-dir", ".", "a.mp4"}
                                         << "Error: Unknown browser 'lynx' for cookies.";
        QTest::newRow("no output directory") << QStringList{"a.mp4"} << "Error: No output directory given";
        QTest::newRow("no source") << QStringList{"--output-dir", "."} << "Error: No source given.";
        QTest::newRow("unknown option") << QStringList{"--speed", "--output-dir", ".", "a.mp4"} << "Error: Unknown option";
    }

    void usage_errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = run_cli(arguments);
        // Status 2 is kept for a command line that cannot be understood; a conversion that fails
        // gives 1. The message has to open the error text, with the usage help somewhere after it.
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
        QVERIFY(run.err.contains("Usage:"));
    }

    // Help that was asked for is a success and goes to standard output, while the same help after
    // a mistake goes to standard error with status 2.
    void help_and_version()
    {
        const Run help = run_cli({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains("--output-dir"));
        const Run version = run_cli({"--version"});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.startsWith("mezzanine-cli "));
    }

    // A local file and a web address, in order; one missing source makes the status 1
    // without stopping the others.
    void converts_sources_in_order()
    {
        WorkingDirectory work;
        // The served directory is separate from the working one, so web.mp4 can reach the program
        // only through its address.
        QTemporaryDir site;
        make_clip(site.filePath("web.mp4"));
        make_clip(work.file("local clip.mp4"), {320, 240, 0.2, false});
        WebServer server(site.path());
        QDir().mkdir("out");
        const Run run = run_cli({"--quality", "high", "--output-dir", "out", "local clip.mp4", "missing.mp4",
                                 server.url("web.mp4")});
        QCOMPARE(run.status, 1);
        QVERIFY(QFile::exists("out/local clip_DR_compatible.mov"));
        QVERIFY(QFile::exists("out/yt_dlp_downloaded_video.mp4"));
        // The download is stored in "out" and converted from there. Input and output directory are
        // then the same, which adds the "recoded_" prefix that the local clip does not get.
        QVERIFY(QFile::exists("out/recoded_yt_dlp_downloaded_video_DR_compatible.mov"));
        QVERIFY(run.out.indexOf("Analyzing input file: local clip.mp4") < run.out.indexOf("Analyzing input file: missing.mp4"));
        QVERIFY(run.err.contains("Error: Conversion failed. Check logs for details."));
        // The profile is read back from the finished file, which shows that "--quality high"
        // reached the encoder.
        QCOMPARE(first_stream_of_type(probe_streams("out/local clip_DR_compatible.mov"), "video").value("profile").toString(),
                 QStringLiteral("DNXHR HQ"));

        // The first run's result is still there, so the second must pick the next free name,
        // ending in "_1", and leave the old file alone.
        const Run again = run_cli({"--output-dir", "out", "local clip.mp4"});
        QCOMPARE(again.status, 0);
        QVERIFY(QFile::exists("out/local clip_DR_compatible_1.mov"));
    }

    // Without ffprobe three errors add up: the duration is lost, then the stream query fails, and
    // the missing stream information ends the conversion.
    void tools_named_by_the_environment_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("FFMPEG_PATH naming nothing")
            << "FFMPEG_PATH"
            << QStringList{"Error: FFmpeg not found. Please ensure FFmpeg is installed and in your PATH."};
        QTest::newRow("FFPROBE_PATH naming nothing")
            << "FFPROBE_PATH"
            << QStringList{"Error getting video duration: No such file or directory: '/nonexistent/tool'",
                           "Error: ffprobe not found. Please ensure FFmpeg is installed and in your PATH.",
                           "Error: Could not retrieve video stream information. Aborting conversion."};
    }

    void tools_named_by_the_environment()
    {
        QFETCH(QString, variable);
        QFETCH(QStringList, messages);
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(variable, "/nonexistent/tool");
        const Run run = run_cli({"--output-dir", ".", "a.mp4"}, environment);
        // A missing tool shows up during the conversion, not while the arguments are read, hence 1
        // and not 2.
        QCOMPARE(run.status, 1);
        for (const QString& message : messages)
            QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    // On a terminal one line shows the percentage, speed and time left.
    void live_progress_on_a_terminal()
    {
        WorkingDirectory work;
        make_long_clip(work.file("clip.mpg"), 20);
        QProcess terminal;
        // The script command runs the program on a pseudo-terminal. Its -e option hands on the
        // program's exit status, without which the check below would see only that of script
        // itself. The inner quotes keep a program path with spaces in one piece, and /dev/null
        // discards the recording.
        terminal.start("script", {"-qec", QStringLiteral("'%1' --output-dir . clip.mpg").arg(MEZZANINE_CLI_PATH),
                                  "/dev/null"});
        QVERIFY(terminal.waitForFinished(120'000));
        QVERIFY2(terminal.exitCode() == 0, terminal.readAllStandardError().constData());
        const QString screen = QString::fromLocal8Bit(terminal.readAllStandardOutput());
        // Matches a redraw such as "\r\x1b[K 42%  1.50x  0:07 left": back to the line start, erase
        // to its end, then the new values. The speed needs exactly two decimals.
        static const QRegularExpression line(QStringLiteral("\\r\\x1b\\[K *\\d+%  \\d+\\.\\d\\dx  \\d+:\\d\\d left"));
        QVERIFY2(screen.contains(line), qPrintable(screen));
    }

    // Ctrl-C at a terminal reaches only the program; it must pass it on to ffmpeg.
    void interrupt_stops_the_encoder()
    {
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 60);
        QProcess cli;
        // The same source is given twice, so a second conversion would betray itself by a file
        // ending in "_1".
        cli.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--output-dir", ".", "long.mpg", "long.mpg"});
        // The signal may go out only once an encoder is running, which is recognised by the output
        // path among its arguments. Sent earlier, it would leave nothing to stop.
        QTRY_VERIFY_WITH_TIMEOUT(!processes_with_argument(work.file("recoded_long_DR_compatible.mov")).isEmpty(), 20'000);
        // The process ids are taken before the signal, since an encoder that has ended can no
        // longer be found by its arguments.
        const QList<qint64> encoders = processes_with_argument(work.file("recoded_long_DR_compatible.mov"));
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(10'000));
        // By shell convention, 130 is 128 plus 2, the number of SIGINT.
        QCOMPARE(cli.exitCode(), 130);
        for (qint64 pid : encoders)
            QVERIFY(!process_alive(pid));
        // The second source was not started.
        QVERIFY(!QFile::exists("recoded_long_DR_compatible_1.mov"));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
