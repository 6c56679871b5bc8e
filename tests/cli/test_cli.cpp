#include "support.h"
#include "utils.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// `program`: what runs the command line (unshare, with the command line among its arguments).
Run run_cli(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
            const QString& program = QStringLiteral(MEZZANINE_CLI_PATH))
{
    QProcess cli;
    cli.setProcessEnvironment(environment);
    ends_with_the_test(cli);
    cli.start(program, arguments);
    cli.waitForFinished(300'000);
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromLocal8Bit(cli.readAllStandardOutput()), QString::fromLocal8Bit(cli.readAllStandardError())};
}

// The environment of a run whose YTDLP_PATH is a yt-dlp of the test's own: it writes each
// command it is given to used.txt in `work` and hands over to the real one, but with OLD set,
// when it says it is a yt-dlp from 2020 that takes cookies from brave and chrome only.
QProcessEnvironment with_ytdlp_wrapper(const WorkingDirectory& work)
{
    const QString wrapper = write_script(work.path(), "my-yt-dlp",
                                         "echo \"$@\" >> '" + work.file("used.txt") + "'\n"
                                         "[ \"$1\" = --version ] && [ -n \"$OLD\" ] && { echo 2020.01.01; exit 0; }\n"
                                         "[ \"$1\" = --help ] && [ -n \"$OLD\" ] && {\n"
                                         "  echo '  Currently supported browsers are: brave, chrome.'; exit 0; }\n"
                                         "exec yt-dlp \"$@\"");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("YTDLP_PATH", wrapper);
    return environment;
}

}  // namespace

class TestCli final : public QObject {
    Q_OBJECT
private slots:
    // Exit statuses a scheduler can act on: 0 all converted, 1 a source that will not convert
    // as it is, 75 only failures for now (here the source is being converted on another host,
    // and no copy of it is written), 2 a usage error.
    void exit_statuses_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<int>("status");
        QTest::newRow("all converted") << QStringList{"a.mp4"} << 0;
        QTest::newRow("a broken source") << QStringList{"a.mp4", "broken.mp4"} << 1;
        QTest::newRow("held on another host") << QStringList{"a.mp4", "held.mp4"} << 75;
        QTest::newRow("held and broken") << QStringList{"held.mp4", "broken.mp4"} << 1;
        QTest::newRow("a usage error") << QStringList{"--jobs", "0", "a.mp4"} << 2;
    }
    void exit_statuses()
    {
        QFETCH(QStringList, sources);
        QFETCH(int, status);
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        make_clip(work.file("held.mp4"));
        QFile broken(work.file("broken.mp4"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a video");
        broken.close();
        QVERIFY(QDir().mkdir("out"));
        const QString claim = claim_as_host(work.file("out/held_DR_compatible.mov"), work.file("held.mp4"), "node2");
        QVERIFY(!claim.isEmpty());
        RenewedElsewhere node2(claim);
        const Run run = run_cli(QStringList{"--output-dir", "out"} + sources);
        QCOMPARE(run.status, status);
        if (sources.contains("held.mp4")) {
            QVERIFY2(run.err.contains("Error: 'held.mp4' is being converted on host node2.\n"), qPrintable(run.err));
            QVERIFY(!QFileInfo::exists("out/held_DR_compatible_1.mov") && !QFileInfo::exists("out/held_DR_compatible.mov"));
        }
    }

    // What is wrong with the output folder, told as a scheduler can act on it: 75 for what may
    // pass (a folder not there yet, one taken away while ffmpeg wrote), 1 for what will fail
    // again until someone mends it (a file in its place, a folder that cannot be written).
    void output_folder_statuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing") << "missing" << 75 << "Error: Output directory 'out' does not exist or is not a directory.";
        QTest::newRow("a file in its place") << "file" << 1 << "Error: Output directory 'out' does not exist or is not a directory.";
        if (::geteuid() != 0)
            QTest::newRow("read-only") << "read-only" << 1 << "Error: Output directory 'out' is not writable.";
        QTest::newRow("taken away mid-encode") << "removed" << 75 << "Error: Output directory 'out' went away during the conversion.";
    }

    void output_folder_statuses()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, cause);
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {320, 240, 2.0, true});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (kind == "file") {
            QFile file("out");
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "read-only") {
            QVERIFY(QDir().mkdir("out"));
            QVERIFY(QFile::setPermissions("out", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else if (kind == "removed") {
            // The encode's ffmpeg takes the folder away as it starts (its files stay open).
            QVERIFY(QDir().mkdir("out"));
            QVERIFY(QDir().mkdir("bin"));
            write_script(work.file("bin"), "ffmpeg",
                         QStringLiteral("case \"$*\" in *' -f mov '*) rm -rf '%1';; esac\nexec ffmpeg \"$@\"\n").arg(work.file("out")));
            environment.insert("FFMPEG_PATH", work.file("bin/ffmpeg"));
        }
        const Run run = run_cli({"--output-dir", "out", "a.mp4"}, environment);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(cause), qPrintable(run.err));
    }

    // Two hosts on one shared folder (each a UTS namespace of its own, with a name of its
    // own), the second with its clock minutes ahead or behind: it neither takes the first's
    // live claim nor writes a second copy, but fails for now naming the first host, as a host
    // whose clock agrees does.
    void hosts_whose_clocks_disagree_data()
    {
        QTest::addColumn<QString>("offset");
        QTest::newRow("five minutes ahead") << "+300s";
        QTest::newRow("five minutes behind") << "-300s";
        QTest::newRow("an hour ahead") << "+3600s";
    }

    void hosts_whose_clocks_disagree()
    {
        QFETCH(QString, offset);
        if (::geteuid() != 0 || QStandardPaths::findExecutable("faketime").isEmpty() || QProcess::execute("unshare", {"--uts", "true"}) != 0)
            QSKIP("two hosts need root (a UTS namespace each) and faketime");
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {640, 360, 40.0, true});
        QVERIFY(QDir().mkdir("out") && QDir().mkdir("bin"));
        // The first host's encode reads its source at the pace it plays, so that it is still
        // under way while the second host comes.
        write_script(work.file("bin"), "ffmpeg", "exec ffmpeg -re \"$@\"");
        QProcessEnvironment paced = QProcessEnvironment::systemEnvironment();
        paced.insert("FFMPEG_PATH", work.file("bin/ffmpeg"));
        QProcess first;
        first.setProcessEnvironment(paced);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        ends_with_the_test(first);
        first.start("unshare", {"--uts", "sh", "-c", "hostname first-host && exec \"$0\" \"$@\"", MEZZANINE_CLI_PATH,
                                "--output-dir", "out", "a.mp4"});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("out/.a_DR_compatible.mov.claim") && QFile::exists("out/.a_DR_compatible.mov.part"),
                                 60'000);
        const Run second = run_cli({"--uts", "sh", "-c", QStringLiteral("hostname second-host && exec faketime -f '%1' \"$0\" \"$@\"").arg(offset),
                                    MEZZANINE_CLI_PATH, "--output-dir", "out", "a.mp4"},
                                   QProcessEnvironment::systemEnvironment(), "unshare");
        signal_process(first, SIGTERM);
        QVERIFY(first.waitForFinished(-1));
        QCOMPARE(second.status, 75);
        QVERIFY2(second.err.contains("Error: 'a.mp4' is being converted on host first-host."), qPrintable(second.err));
        QCOMPARE(QDir("out").entryList({"a_DR_compatible*"}, QDir::Files | QDir::Hidden), QStringList{"a_DR_compatible.incomplete.mov"});
    }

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
        QTest::newRow("jobs not a number") << QStringList{"--jobs", "two", "--output-dir", ".", "a.mp4"}
                                           << "Error: --jobs takes a whole number from 1 to 64, not 'two'.";
        QTest::newRow("jobs beyond the most") << QStringList{"--jobs", "2147483647", "--output-dir", ".", "a.mp4"}
                                              << "Error: --jobs takes a whole number from 1 to 64, not '2147483647'.";
        QTest::newRow("range not a time") << QStringList{"--from", "1:2:3:4:5", "--output-dir", ".", "a.mp4"}
                                          << "Error: --from takes seconds, MM:SS, HH:MM:SS[.mmm] or HH:MM:SS:FF, not '1:2:3:4:5'.";
        QTest::newRow("range backwards") << QStringList{"--from", "0:10", "--to", "5", "--output-dir", ".", "a.mp4"}
                                         << "Error: --to 5 is not after --from 0:10.";
        QTest::newRow("range empty, timecodes") << QStringList{"--from", "00:00:02:10", "--to", "00:00:02:10", "--output-dir", ".", "a.mp4"}
                                                << "Error: --to 00:00:02:10 is not after --from 00:00:02:10.";
        QTest::newRow("range backwards, mixed") << QStringList{"--from", "3", "--to", "00:00:01:24", "--output-dir", ".", "a.mp4"}
                                                << "Error: --to 00:00:01:24 is not after --from 3.";
        QTest::newRow("range beyond a day") << QStringList{"--to", "99999999999999999999", "--output-dir", ".", "a.mp4"}
                                            << "Error: --to 99999999999999999999 lies more than a day into the source.";
        QTest::newRow("frames no rate has") << QStringList{"--from", "00:00:01:250", "--output-dir", ".", "a.mp4"}
                                            << "Error: --from 00:00:01:250 counts 250 frames; no video has that many a second.";
        QTest::newRow("unknown proxy size") << QStringList{"--proxy", "tiny", "--output-dir", ".", "a.mp4"}
                                            << "Error: Unknown proxy size 'tiny'; choose half, quarter or none.";
        QTest::newRow("proxies for upload") << QStringList{"--proxy", "half", "--for", "upload", "--output-dir", ".", "a.mp4"}
                                            << "Error: Proxies are for DaVinci Resolve; --proxy cannot be used with --for upload.";
        QTest::newRow("unknown codec") << QStringList{"--codec", "cineform", "--output-dir", ".", "a.mp4"}
                                       << "Error: Unknown codec 'cineform'; choose dnxhr or prores.";
        QTest::newRow("unknown proxy codec") << QStringList{"--proxy-codec", "h264", "--output-dir", ".", "a.mp4"}
                                             << "Error: Unknown codec 'h264'; choose dnxhr or prores.";
    }

    void usage_errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = run_cli(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
        QVERIFY(run.err.contains("Usage:"));
    }

    void help_and_version()
    {
        const Run help = run_cli({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains("--output-dir"));
        // Each target and codec named once, from the table of targets.
        const QString words = help.out.simplified();
        QCOMPARE(words.count("resolve ("), 1);
        QCOMPARE(words.count("upload ("), 1);
        QVERIFY2(words.contains("Edit codec of a file for DaVinci Resolve: dnxhr or prores."), qPrintable(words));
        const Run version = run_cli({"--version"});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.startsWith("mezzanine-cli "));
        // A locale that is not UTF-8 (a cron job's, a bare container's) adds nothing of Qt's.
        QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE"})
            plain.insert(QString::fromLatin1(name), QStringLiteral("C"));
        const Run in_c = run_cli({"--version"}, plain);
        QCOMPARE(in_c.status, 0);
        QCOMPARE(in_c.err, QString());
    }

    // Under a German locale the help is German; what a run prints stays English, for the
    // scripts that read it (its notes, warnings, errors and the summary).
    void a_german_help_and_english_lines()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.5", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p10le", work.file("deep.mp4")});
        QProcessEnvironment german = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"})
            german.insert(QString::fromLatin1(name), QStringLiteral("de_DE.UTF-8"));
        german.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
        const Run help = run_cli({"--help"}, german);
        QCOMPARE(help.status, 0);
        QVERIFY2(help.out.contains("Aufruf:") && help.out.contains("Ordner für konvertierte (und"), qPrintable(help.out));
        const Run run = run_cli({"--output-dir", work.path(), work.file("deep.mp4"), work.file("missing.mp4")}, german);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains("Converted '" + work.file("deep.mp4") + "' to '"), qPrintable(run.out));
        QVERIFY2(run.out.contains("Done: 1 converted, 1 failed, 0 cancelled."), qPrintable(run.out));
        QVERIFY2(run.err.contains("Error: Source '" + work.file("missing.mp4") + "' does not exist."), qPrintable(run.err));
        QVERIFY2(run.err.contains("Warning: '" + work.file("deep.mp4") + "': 10-bit source: written as DNxHR HQX to keep its depth"),
                 qPrintable(run.err));
        const Run bad = run_cli({"--speed"}, german);
        QVERIFY2(bad.err.startsWith("Error: Unknown option 'speed'."), qPrintable(bad.err));
    }

    // The plan's warnings are printed once each, on standard error.
    void warnings_printed()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.5", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p10le", work.file("deep.mp4")});
        const Run run = run_cli({"--output-dir", work.path(), work.file("deep.mp4")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err.count("Warning: 10-bit source: written as DNxHR HQX to keep its depth\n"), 1);
    }

    // A local file, a missing one and a web address, in order: one line for each converted
    // source, the missing one refused in one line before any tool runs on it, a summary.
    void converts_sources_in_order()
    {
        WorkingDirectory work;
        WebVideo web;
        make_clip(work.file("local clip.mp4"), {320, 240, 0.2, false});
        QDir().mkdir("out");
        const Run run = run_cli({"--jobs", "1", "--quality", "high", "--output-dir", "out", "local clip.mp4",
                                 "missing.mp4", web.url()});
        QCOMPARE(run.status, 1);
        const QStringList out = run.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(out.contains("Converted 'local clip.mp4' to 'out/local clip_DR_compatible.mov'"));
        QVERIFY(out.indexOf("Converted 'local clip.mp4' to 'out/local clip_DR_compatible.mov'")
                < out.indexOf(QStringLiteral("Converted '%1' to 'out/web_DR_compatible.mov'")
                                  .arg(web.url())));
        QCOMPARE(out.last(), QStringLiteral("Done: 2 converted, 1 failed, 0 cancelled."));
        QCOMPARE(run.err.count("missing.mp4"), 1);
        QVERIFY2(run.err.contains("Error: Source 'missing.mp4' does not exist.\n"), qPrintable(run.err));
        QVERIFY(QFile::exists("out/web.mp4"));
        QCOMPARE(first_stream_of_type(probe_streams("out/local clip_DR_compatible.mov"), "video").value("profile").toString(),
                 QStringLiteral("DNXHR HQ"));

        const Run again = run_cli({"--output-dir", "out", "local clip.mp4"});
        QCOMPARE(again.status, 0);
        QVERIFY(again.out.endsWith("Done: 1 converted, 0 failed, 0 cancelled.\n"));
        QVERIFY(QFile::exists("out/local clip_DR_compatible_1.mov"));
    }

    // A room ledger the run cannot use is said, naming it, and the source fails: nothing
    // waits on a folder, a link, a FIFO or another user's file at its name.
    void a_room_ledger_that_cannot_be_used_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("a folder") << "folder" << "cannot be opened: Is a directory.";
        QTest::newRow("a symbolic link") << "link" << "cannot be opened: it is a symbolic link.";
        QTest::newRow("a FIFO") << "fifo" << "is not a regular file.";
        if (::geteuid() != 0)
            QTest::newRow("another user's file") << "unreadable" << "cannot be opened: Permission denied.";
    }

    void a_room_ledger_that_cannot_be_used()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        QDir().mkdir("out");
        const QString ledger = work.file("out/.mezzanine-room");
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(ledger));
        } else if (kind == "link") {
            QVERIFY(QFile::link(work.file("elsewhere"), ledger));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(ledger).constData(), 0600), 0);
        } else {
            QFile file(ledger);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        }
        const Run run = run_cli({"--output-dir", "out", "clip.mp4"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Error: The room ledger 'out/.mezzanine-room' ") + cause), qPrintable(run.err));
        QVERIFY(!QFile::exists(work.file("elsewhere")));
    }

    // A batch's lines, every one of them, in order: what each source's way through the
    // program says on standard output and standard error.
    void a_batchs_lines()
    {
        WorkingDirectory work;
        WebVideo web;
        make_clip(work.file("silent.mp4"), {320, 240, 0.2, false});
        make_clip(work.file("a b.mp4"));
        QDir().mkdir("out");
        QVERIFY(QFile("out/a b_DR_compatible.mov").open(QIODevice::WriteOnly));
        const Run run = run_cli({"--jobs", "1", "--output-dir", "out", "silent.mp4", "missing.mp4", "a b.mp4",
                                 web.url(), web.url("nothing.mp4")});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out.split('\n'),
                 (QStringList{"Analyzing input file: silent.mp4", "Converting 'silent.mp4' to 'out/silent_DR_compatible.mov'",
                              "Converted 'silent.mp4' to 'out/silent_DR_compatible.mov'", "Analyzing input file: a b.mp4",
                              "Converting 'a b.mp4' to 'out/a b_DR_compatible_1.mov'",
                              "Converted 'a b.mp4' to 'out/a b_DR_compatible_1.mov'", "Downloading video: " + web.url(),
                              "Analyzing input file: out/web.mp4", "Converting 'out/web.mp4' to 'out/web_DR_compatible.mov'",
                              "Converted '" + web.url() + "' to 'out/web_DR_compatible.mov'",
                              "Downloading video: " + web.url("nothing.mp4"), "Done: 3 converted, 2 failed, 0 cancelled.", ""}));
        QStringList err = run.err.split('\n');
        // yt-dlp's command names the download's own folder, which is new each run.
        QCOMPARE(err.size(), 7);
        QVERIFY2(err[3].startsWith("Error running yt-dlp: Command 'yt-dlp --ignore-config ")
                     && err[3].endsWith(" -- " + web.url("nothing.mp4") + "' returned non-zero exit status 1."),
                 qPrintable(err[3]));
        err[3].clear();
        // A newer yt-dlp names the video's id before its message ("[generic] nothing: …").
        err[4].replace("[generic] nothing: ", "[generic] ");
        err[5].replace("Download failed: nothing: ", "Download failed: ");
        QCOMPARE(err, (QStringList{"Warning: No audio stream found or parsed. Output will be video-only.",
                                   "Error: Source 'missing.mp4' does not exist.",
                                   "Warning: Output file 'out/a b_DR_compatible.mov' already exists. Trying 'out/a b_DR_compatible_1.mov'.",
                                   "",
                                   "yt-dlp Stderr: ERROR: [generic] Unable to download webpage: HTTP Error 404: File not found "
                                   "(caused by <HTTPError 404: File not found>)",
                                   "Error: Download failed: Unable to download webpage: HTTP Error 404: File not found.", ""}));
    }

    void tools_named_by_the_environment_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("message");
        QTest::newRow("FFMPEG_PATH naming nothing")
            << "FFMPEG_PATH" << "Error: FFmpeg not found. Please ensure FFmpeg is installed and in your PATH.\n";
        QTest::newRow("FFPROBE_PATH naming nothing")
            << "FFPROBE_PATH" << "Error: ffprobe not found. Please ensure FFmpeg is installed and in your PATH.\n";
    }

    void tools_named_by_the_environment()
    {
        QFETCH(QString, variable);
        QFETCH(QString, message);
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(variable, "/nonexistent/tool");
        const Run run = run_cli({"--output-dir", ".", "a.mp4"}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.endsWith(message), qPrintable(run.err));
    }

    // A name whose bytes are not UTF-8 cannot be passed on as it stands; it is said so.
    void name_not_utf8()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        QProcess shell;
        shell.start("sh", {"-c", "name=$(printf 'caf\\351.mp4'); cp a.mp4 \"$name\"; \"$0\" --output-dir . \"$name\"; s=$?; rm \"$name\"; exit $s",
                           MEZZANINE_CLI_PATH});
        QVERIFY(shell.waitForFinished(60'000));
        QCOMPARE(shell.exitCode(), 1);
        const QString err = QString::fromUtf8(shell.readAllStandardError());
        QVERIFY2(err.startsWith("Error: The name 'caf") && err.contains("' is not valid UTF-8; rename the file to convert it."),
                 qPrintable(err));
        QVERIFY(shell.readAllStandardOutput().endsWith("Done: 0 converted, 1 failed, 0 cancelled.\n"));
    }

    // Two runs in one working directory at once share nothing.
    void two_runs_in_one_working_directory()
    {
        WorkingDirectory work;
        make_long_clip(work.file("a.mpg"), 6);
        make_clip(work.file("b.mp4"), {640, 360, 3.0, true});
        QProcess first;
        QProcess second;
        first.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--output-dir", ".", "a.mpg"});
        second.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--output-dir", ".", "b.mp4"});
        QVERIFY(first.waitForFinished(120'000) && second.waitForFinished(120'000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(QDir().entryList(QDir::Files),
                 (QStringList{"a.mpg", "b.mp4", "recoded_a_DR_compatible.mov", "recoded_b_DR_compatible.mov"}));
        QCOMPARE(work.logs().size(), 2);
    }

    // Ctrl-C at a terminal, a kill, a closed terminal: each reaches only the program, which
    // stops ffmpeg as Cancel does and says how it ended. A scheduler's SIGTERM reaches every
    // process of the task, ffmpeg too: its file is whole all the same.
    void signals_stop_the_encoder_data()
    {
        QTest::addColumn<int>("signal_number");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("to_every_process");
        QTest::newRow("SIGINT") << int(SIGINT) << 130 << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143 << false;
        QTest::newRow("SIGTERM to every process, as Slurm sends it") << int(SIGTERM) << 143 << true;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 129 << false;
        QTest::newRow("SIGUSR1") << int(SIGUSR1) << 128 + SIGUSR1 << false;
        QTest::newRow("SIGALRM") << int(SIGALRM) << 128 + SIGALRM << false;
        QTest::newRow("SIGKILL") << int(SIGKILL) << -1 << false;
    }

    void signals_stop_the_encoder()
    {
        QFETCH(int, signal_number);
        QFETCH(int, status);
        QFETCH(bool, to_every_process);
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 60);
        QVERIFY(QFile::copy("long.mpg", "again.mpg"));
        QProcess cli;
        cli.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--jobs", "1", "--output-dir", ".", "long.mpg", "again.mpg"});
        QTRY_VERIFY_WITH_TIMEOUT(!encoders_of(work.file("long.mpg")).isEmpty(), 60'000);
        const QList<qint64> encoders = encoders_of(work.file("long.mpg"));
        // Something written, so that there is a file to check.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(".recoded_long_DR_compatible.mov.part").size() > 1'000'000, 60'000);
        signal_process(cli, signal_number);
        if (to_every_process) {
            for (const qint64 pid : encoders)
                ::kill(static_cast<pid_t>(pid), signal_number);
        }
        QVERIFY(cli.waitForFinished(60'000));
        if (signal_number == SIGKILL) {
            // No cleaning up is possible, yet no encoder is left, and no finished name taken.
            QTRY_VERIFY_WITH_TIMEOUT(encoders_of(work.file("long.mpg")).isEmpty(), 5'000);
            QCOMPARE(QDir(".").entryList({"*.mov"}, QDir::Files), QStringList());
            return;
        }
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), status);
        for (qint64 pid : encoders)
            QVERIFY(!process_alive(pid));
        QVERIFY(cli.readAllStandardOutput().endsWith("Done: 0 converted, 0 failed, 2 cancelled.\n"));
        // The second source was not started; the first one's file is whole.
        QVERIFY(QDir(".").entryList({"recoded_again*"}, QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(first_stream_of_type(probe_streams("recoded_long_DR_compatible.incomplete.mov"), "video").value("codec_name").toString(),
                 QStringLiteral("dnxhd"));
    }

    // SIGTERM while a whole output is read back for its check: it is kept as incomplete, and
    // a line says that it holds the whole conversion, unchecked. (The first read-back waits
    // here, by a stand-in ffprobe, until it is stopped.)
    void a_signal_during_the_check()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        QVERIFY(QDir().mkdir("bin"));
        write_script(work.file("bin"), "ffprobe",
                     QStringLiteral("case \"$*\" in *.part) [ -e '%1' ] || { touch '%1'; exec sleep 600; };; esac\n"
                                    "exec ffprobe \"$@\"")
                         .arg(work.file("checking")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FFPROBE_PATH", work.file("bin/ffprobe"));
        QProcess cli;
        cli.setProcessEnvironment(environment);
        ends_with_the_test(cli);
        cli.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--output-dir", ".", "a.mp4"});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("checking"), 60'000);
        signal_process(cli, SIGTERM);
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), 143);
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(err.contains("Warning: Conversion stopped while its output was checked. './recoded_a_DR_compatible.incomplete.mov' "
                              "holds the whole conversion, unchecked."),
                 qPrintable(err));
        QCOMPARE(first_stream_of_type(probe_streams("recoded_a_DR_compatible.incomplete.mov"), "video").value("codec_name").toString(),
                 QStringLiteral("dnxhd"));
    }

    // A closed standard output (`| head`) stops the job like a hangup: no encoder left, no
    // empty file, the summary on standard error.
    void closed_standard_output()
    {
        WorkingDirectory work;
        QStringList sources;
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"}) {
            make_clip(work.file(name));
            sources << name;
        }
        QProcess shell;
        shell.start("bash", {"-c", QStringLiteral("'%1' --jobs 1 --output-dir . %2 2>err.txt | head -n 3 >/dev/null; "
                                                  "echo ${PIPESTATUS[0]} >status.txt")
                                       .arg(MEZZANINE_CLI_PATH, sources.join(' '))});
        QVERIFY(shell.waitForFinished(120'000));
        QFile status("status.txt");
        QVERIFY(status.open(QIODevice::ReadOnly));
        QCOMPARE(status.readAll().trimmed(), QByteArray("129"));
        QFile err("err.txt");
        QVERIFY(err.open(QIODevice::ReadOnly));
        const QString said = QString::fromUtf8(err.readAll());
        QVERIFY2(said.contains(QRegularExpression("Done: \\d converted, 0 failed, \\d cancelled\\.\n$")), qPrintable(said));
        for (const QString& file : QDir(".").entryList({"*.mov"}, QDir::Files))
            QVERIFY(QFileInfo(file).size() > 0);
        QVERIFY(encoders_of(work.file("a.mp4")).isEmpty() && encoders_of(work.file("d.mp4")).isEmpty());
    }

    // Hostile surroundings end in a failed source, never in an abort or a wait for ever.
    void hostile_sources()
    {
        WorkingDirectory work;
        // A list that would have ffmpeg wait on a pipe.
        QVERIFY(::mkfifo(work.file("fifo").toLocal8Bit().constData(), 0600) == 0);
        QFile list(work.file("list.mp4"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("ffconcat version 1.0\nfile 'fifo'\n");
        list.close();
        Run run = run_cli({"--output-dir", ".", "list.mp4"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("Error: Source 'list.mp4' is a list of other files, not a video.\n"), qPrintable(run.err));

        // An ffprobe that cannot be run.
        make_clip(work.file("clip.mp4"));
        QFile prober(work.file("ffprobe"));
        QVERIFY(prober.open(QIODevice::WriteOnly));
        prober.write("#!/bin/sh\n");
        prober.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FFPROBE_PATH", work.file("ffprobe"));
        run = run_cli({"--output-dir", ".", "clip.mp4"}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("Error: Could not start '" + work.file("ffprobe") + "'"), qPrintable(run.err));
    }

    // Two encodes side by side share the room: two sources that fit one at a time do not
    // both start on a disk that holds only one; the second waits, then is refused.
    void room_shared_between_encodes()
    {
        WorkingDirectory work;
        make_long_clip(work.file("a.mpg"), 6);
        make_long_clip(work.file("b.mpg"), 6);
        if (!mount_tmpfs(work.file("small"), 170))
            QSKIP("a tmpfs cannot be mounted here");
        const Run run = run_cli({"--jobs", "2", "--output-dir", "small", "a.mpg", "b.mpg"});
        const QStringList written = QDir("small").entryList(QDir::Files | QDir::Hidden);
        QProcess::execute("umount", {work.file("small")});
        // No room is a failure for now: a scheduler may try the source again later.
        QCOMPARE(run.status, 75);
        QVERIFY2(!run.err.contains("No space left"), qPrintable(run.err));
        QCOMPARE(run.err.count("Error: Not enough space in 'small'"), 1);
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().endsWith("_DR_compatible.mov"));
    }

    // The same across processes: two command lines into one small disk (a batch split over
    // several runs) see each other's room; one converts, the other is refused, and neither
    // is stopped by a full disk.
    void room_shared_between_runs()
    {
        WorkingDirectory work;
        make_long_clip(work.file("a.mpg"), 6);
        make_long_clip(work.file("b.mpg"), 6);
        if (!mount_tmpfs(work.file("small"), 170))
            QSKIP("a tmpfs cannot be mounted here");
        QProcess first;
        QProcess second;
        first.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--jobs", "1", "--output-dir", "small", "a.mpg"});
        second.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--jobs", "1", "--output-dir", "small", "b.mpg"});
        QVERIFY(first.waitForFinished(300'000) && second.waitForFinished(300'000));
        const QString said = QString::fromUtf8(first.readAllStandardError() + second.readAllStandardError());
        const QStringList written = QDir("small").entryList(QDir::Files | QDir::Hidden);
        QProcess::execute("umount", {work.file("small")});
        QCOMPARE(first.exitCode() + second.exitCode(), 75);
        QVERIFY2(!said.contains("nearly full") && !said.contains("No space left"), qPrintable(said));
        QCOMPARE(said.count("Error: Not enough space in 'small'"), 1);
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().endsWith("_DR_compatible.mov"));
    }

    // A source on a mount whose reads never answer, from its first byte: the program's look at
    // its start waits in a child, and SIGTERM still ends the run at once (cancelled, not
    // failed by the watchdog a minute later).
    void a_stop_ends_a_run_held_by_a_dead_mount()
    {
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"), {320, 240, 1.0, true});
        make_clip(work.file("next.mp4"));
        StallingMount dead(work.file("dead"), work.file("clip.mp4"), 0, QFileInfo(work.file("clip.mp4")).size());
        if (!dead.ready())
            QSKIP("FUSE cannot be mounted here");
        QProcess cli;
        QSignalSpy ended(&cli, &QProcess::finished);
        cli.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--jobs", "1", "--output-dir", ".", dead.path(), "next.mp4"});
        // The look at the start: a `head` that waits in the kernel.
        QTRY_VERIFY_WITH_TIMEOUT(!processes_with_argument(dead.path()).isEmpty(), 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(catches_signal(cli.processId(), SIGTERM), 60'000);
        signal_process(cli, SIGTERM);
        // Its end, as an event (the watchdog's own minute would end it as "failed").
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 600'000);
        const QString said = QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), 143);
        QVERIFY2(said.contains("Done: 0 converted, 0 failed, 2 cancelled."), qPrintable(said));
    }

    // A live stream is recorded by an ffmpeg that yt-dlp starts; a SIGKILL of the program (a
    // crash, the OOM killer) ends that ffmpeg too, not only the program's own children. The next
    // run into the folder keeps what was recorded, which plays, and removes the rest.
    void a_recorders_own_child_dies_with_the_program()
    {
        WorkingDirectory work;
        QTemporaryDir site;
        make_live_segments(site.path(), 4, 1);
        WebServer server(site.path(), WebServer::Pace::Live);
        const auto recorders = [&server] {
            QList<qint64> found;
            for (const qint64 pid : processes_with_argument(server.url("live.m3u8"))) {
                QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
                if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "ffmpeg")
                    found << pid;
            }
            return found;
        };
        QProcess cli;
        cli.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--output-dir", ".", server.url("live.m3u8")});
        QTRY_VERIFY_WITH_TIMEOUT(!recorders().isEmpty(), 60'000);
        // Some seconds of the stream recorded.
        const auto recorded = [] {
            qint64 bytes = 0;
            for (const QString& dir : QDir(".").entryList({".mezzanine-download-*"}, QDir::Dirs | QDir::Hidden))
                for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
                    bytes += file.fileName() == ".lock" ? 0 : file.size();
            return bytes;
        };
        QTRY_VERIFY_WITH_TIMEOUT(recorded() > 200'000, 60'000);
        const QList<qint64> recording = recorders() + processes_with_argument("yt-dlp");
        signal_process(cli, SIGKILL);
        QVERIFY(cli.waitForFinished(60'000));
        for (const qint64 pid : recording)
            QTRY_VERIFY_WITH_TIMEOUT(!process_alive(pid), 60'000);
        // The next run into the folder clears what the killed one was fetching.
        QVERIFY(!QDir(".").entryList({".mezzanine-download-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
        make_clip(work.file("clip.mp4"));
        const Run run = run_cli({"--output-dir", ".", "clip.mp4"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains("an earlier run ended during a download"), qPrintable(run.err));
        QCOMPARE(QDir(".").entryList({".mezzanine-download-*"}, QDir::Dirs | QDir::Hidden), QStringList());
        // What was recorded cannot be fetched again: it is kept, and it plays.
        const QStringList kept = QDir(".").entryList({"*.incomplete.*"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(run.err.contains(QStringLiteral("what it fetched plays and is kept as '%1'").arg(kept.first())), qPrintable(run.err));
        QVERIFY(!first_stream_of_type(probe_streams(work.file(kept.first())), "video").isEmpty());
        // Named for what it holds: the recording's own MPEG-TS, whatever it was to become.
        QProcess format;
        format.start("ffprobe", {"-v", "error", "-show_entries", "format=format_name", "-of", "default=nw=1:nk=1", kept.first()});
        QVERIFY(format.waitForFinished(-1));
        const QString container = QString::fromUtf8(format.readAllStandardOutput()).trimmed();
        QVERIFY2(container != "mpegts" || kept.first().endsWith(".incomplete.ts"), qPrintable(container + " in " + kept.first()));
        QVERIFY2(!container.startsWith("mov,") || kept.first().endsWith(".incomplete.mp4"), qPrintable(container + " in " + kept.first()));
    }

    // A folder's walk accounts for every entry: a name that is not UTF-8 and a folder that
    // cannot be read are failures with their names; an output folder inside the source
    // folder, and what the program wrote there, are never taken as sources.
    void folder_walks_miss_nothing()
    {
        WorkingDirectory work;
        QDir().mkpath("shoot/locked");
        make_clip(work.file("shoot/a.mp4"));
        make_clip(work.file("shoot/locked/b.mp4"));
        QVERIFY(QFile::copy("shoot/a.mp4", "shoot/c.mp4"));
        QVERIFY(::rename("shoot/c.mp4", "shoot/caf\xe9.mp4") == 0);
        QVERIFY(QFile::copy("shoot/a.mp4", "shoot/a_DR_compatible.incomplete.mov"));
        QVERIFY(::chmod("shoot/locked", 0) == 0);
        // Root reads any folder: the run is made as nobody then.
        QStringList command{QStringLiteral(MEZZANINE_CLI_PATH)};
        if (::geteuid() == 0) {
            QVERIFY(::chmod(work.path().toLocal8Bit().constData(), 0777) == 0);
            for (const char* path : {"shoot", "shoot/a.mp4", "shoot/caf\xe9.mp4", "shoot/a_DR_compatible.incomplete.mov"})
                QVERIFY(::chmod(path, 0777) == 0);
            command = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
        }
        const auto walk = [&] {
            QProcess cli;
            cli.start(command.first(), command.mid(1) + QStringList{"--output-dir", "shoot/out", "shoot"});
            cli.waitForFinished(120'000);
            return Run{cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()), QString::fromUtf8(cli.readAllStandardError())};
        };
        QDir().mkdir("shoot/out");
        QVERIFY(::chmod("shoot/out", 0777) == 0);
        for (int round = 0; round < 2; ++round) {
            const Run run = walk();
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains("Error: 'shoot/caf\\xe9.mp4' has a name that is not UTF-8; rename it to convert it.\n"),
                     qPrintable(run.err));
            QVERIFY2(run.err.contains("Error: The folder 'shoot/locked' cannot be read (Permission denied); its files are left out.\n"),
                     qPrintable(run.err));
            QVERIFY2(run.out.endsWith("Done: 1 converted, 2 failed, 0 cancelled.\n"), qPrintable(run.out));
            QVERIFY(!run.out.contains("already compatible"));
        }
        QVERIFY(::chmod("shoot/locked", 0755) == 0);
        QVERIFY(::rename("shoot/caf\xe9.mp4", "shoot/c.mp4") == 0);  // so that the folder can go
        QCOMPARE(QDir("shoot/out").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"a_DR_compatible.mov", "a_DR_compatible_1.mov"}));
    }

    // Each source once, said safely: a file named twice is converted once; an empty file is
    // refused without a tool; a name with terminal escapes is printed escaped in every line.
    void each_source_once_and_said_safely()
    {
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        QVERIFY(QFile(work.file("empty.mp4")).open(QIODevice::WriteOnly));
        QVERIFY(QFile::copy("clip.mp4", "x\033[2Jy.mp4"));
        const Run run = run_cli({"--output-dir", ".", "clip.mp4", "./clip.mp4", work.file("clip.mp4"), "empty.mp4",
                                 "x\033[2Jy.mp4"});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out.count("Converted '"), 2);
        QVERIFY(run.err.contains("Error: 'empty.mp4' is empty.\n"));
        QVERIFY(!run.out.contains("Analyzing input file: empty.mp4"));
        QVERIFY(!(run.out + run.err).contains(QChar(0x1b)));
        QVERIFY2(run.out.contains("Analyzing input file: x\\x1b[2Jy.mp4\n")
                     && run.out.contains("Converting 'x\\x1b[2Jy.mp4' to './recoded_x\\x1b[2Jy_DR_compatible.mov'\n"),
                 qPrintable(run.out));
        QVERIFY(run.out.endsWith("Done: 2 converted, 1 failed, 0 cancelled.\n"));
    }

    // Only the work Resolve needs: an edit codec is copied and only its sound converted; a
    // file Resolve reads as it is is not written again, unless asked; with Studio, H.264
    // is kept.
    void only_the_work_needed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("video_codec");  // of the output; empty: nothing written
        QTest::addColumn<bool>("copied");
        QTest::newRow("ProRes and AAC") << "prores" << QStringList{} << "prores" << true;
        QTest::newRow("DNxHR and PCM in .mov") << "dnxhr" << QStringList{} << "" << true;
        QTest::newRow("the same, always converted") << "dnxhr" << QStringList{"--always-convert"} << "dnxhd" << true;
        QTest::newRow("ProRes for a ProRes .mov") << "prores" << QStringList{"--codec", "prores"} << "prores" << true;
        QTest::newRow("ProRes made DNxHR, always converted") << "prores" << QStringList{"--always-convert"} << "dnxhd" << false;
        QTest::newRow("DNxHR made ProRes, always converted") << "dnxhr" << QStringList{"--always-convert", "--codec", "prores"}
                                                             << "prores" << false;
        QTest::newRow("H.264 and AAC, Studio") << "h264" << QStringList{"--edition", "studio"} << "h264" << true;
        QTest::newRow("H.264 and AAC, free") << "h264" << QStringList{} << "dnxhd" << false;
    }

    void only_the_work_needed()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, options);
        QFETCH(QString, video_codec);
        QFETCH(bool, copied);
        WorkingDirectory work;
        const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=1",
                                  "-f", "lavfi", "-i", "sine=duration=1"};
        QString source;
        if (kind == "prores") {
            source = "source.mov";
            make_media(picture + QStringList{"-c:v", "prores_ks", "-profile:v", "2", "-c:a", "aac", source});
        } else if (kind == "dnxhr") {
            source = "source.mov";
            make_media(picture + QStringList{"-c:v", "dnxhd", "-profile:v", "dnxhr_sq", "-pix_fmt", "yuv422p",
                                             "-c:a", "pcm_s16le", source});
        } else {
            source = "source.mp4";
            make_media(picture + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", source});
        }
        QDir().mkdir("out");
        const Run run = run_cli(QStringList{"--output-dir", "out"} + options + QStringList{source});
        QCOMPARE(run.status, 0);
        // A source passed over is counted as such, not as converted.
        QVERIFY2(run.out.endsWith(video_codec.isEmpty() ? "Done: 0 converted, 0 failed, 0 cancelled, 1 already usable.\n"
                                                        : "Done: 1 converted, 0 failed, 0 cancelled.\n"),
                 qPrintable(run.out));
        if (video_codec.isEmpty()) {
            QVERIFY2(run.out.contains("'source.mov' is already compatible with DaVinci Resolve.\n"), qPrintable(run.out));
            QCOMPARE(QDir("out").entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        const QJsonObject streams = probe_streams("out/source_DR_compatible.mov");
        QCOMPARE(first_stream_of_type(streams, "video").value("codec_name").toString(), video_codec);
        QCOMPARE(first_stream_of_type(streams, "audio").value("codec_name").toString(), QStringLiteral("pcm_s16le"));
        QCOMPARE(run.out.contains("out/source_DR_compatible.mov' (video copied)\n"), copied);
    }

    // A folder keeps its tree below the output directory; --skip-existing resumes a batch,
    // after a full run (nothing new) and after a stopped one (only the rest converted).
    void folders_and_resume()
    {
        WorkingDirectory work;
        QDir().mkpath("shoot/day1");
        QDir().mkpath("shoot/day2");
        make_clip(work.file("shoot/day1/a.mp4"));
        make_clip(work.file("shoot/day2/a.mp4"));
        make_clip(work.file("shoot/b.mp4"));
        QDir().mkdir("out");
        Run run = run_cli({"--output-dir", "out", "shoot"});
        QCOMPARE(run.status, 0);
        const QStringList tree{"out/b_DR_compatible.mov", "out/day1/a_DR_compatible.mov", "out/day2/a_DR_compatible.mov"};
        for (const QString& file : tree)
            QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));

        run = run_cli({"--skip-existing", "--output-dir", "out", "shoot"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.count("Already converted: '"), 3);
        QVERIFY2(run.out.endsWith("Done: 0 converted, 0 failed, 0 cancelled, 3 already converted.\n"), qPrintable(run.out));
        QCOMPARE(QDirIterator("out", QDir::Files, QDirIterator::Subdirectories).hasNext(), true);
        int files = 0;
        for (QDirIterator it("out", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++files;
        QCOMPARE(files, 3);

        // A stopped run leaves an incomplete file, which a resumed run does not count.
        QFile::remove("out/day2/a_DR_compatible.mov");
        QFile incomplete("out/day2/a_DR_compatible.incomplete.mov");
        QVERIFY(QFile::copy("out/day1/a_DR_compatible.mov", incomplete.fileName()));
        run = run_cli({"--skip-existing", "--output-dir", "out", "shoot"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.count("Already converted: '"), 2);
        QVERIFY2(run.out.contains("Converted 'shoot/day2/a.mp4' to 'out/day2/a_DR_compatible.mov'\n"), qPrintable(run.out));

        // Proxies asked for later are made alone, each in a Proxy folder beside its clip; a
        // quarter of 320×240 is below what DNxHR writes, and the proxy is the smallest it does.
        run = run_cli({"--skip-existing", "--proxy", "quarter", "--output-dir", "out", "shoot"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("Already converted: 'out/day1/a_DR_compatible.mov'; its proxy is "
                                  "'out/day1/Proxy/a_DR_compatible.mov'\n"),
                 qPrintable(run.out));
        QVERIFY2(run.err.contains("A quarter of 320×240 is smaller than DNxHR writes; the proxy is 256×192."), qPrintable(run.err));
        for (const QString& clip : tree) {
            const QString proxy = QFileInfo(clip).path() + "/Proxy/" + QFileInfo(clip).fileName();
            QCOMPARE(first_stream_of_type(probe_streams(proxy), "video").value("width").toInt(), 256);
        }

        // Something that is no video at the clip's name: the conversion takes the next number,
        // and a resumed run finds it there instead of converting again, run after run.
        QVERIFY(QFile::remove("out/b_DR_compatible.mov"));
        QFile notes("out/b_DR_compatible.mov");
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a video\n");
        notes.close();
        for (int again = 0; again < 2; ++again) {
            run = run_cli({"--skip-existing", "--output-dir", "out", "shoot/b.mp4"});
            QCOMPARE(run.status, 0);
        }
        QVERIFY2(run.out.contains("Already converted: 'out/b_DR_compatible_1.mov'"), qPrintable(run.out));
        QCOMPARE(QDir("out").entryList({"b_DR_compatible*"}, QDir::Files), (QStringList{"b_DR_compatible.mov", "b_DR_compatible_1.mov"}));
    }

    // Many machines, or many runs on one: GNU parallel over four sources of one name into one
    // folder gives four distinct, checked files, since names are claimed atomically.
    void runs_side_by_side_with_gnu_parallel()
    {
        WorkingDirectory work;
        QStringList sources;
        for (const char* dir : {"a", "b", "c", "d"}) {
            QDir().mkdir(dir);
            make_clip(work.file(QStringLiteral("%1/clip.mp4").arg(dir)));
            sources << QStringLiteral("%1/clip.mp4").arg(dir);
        }
        QDir().mkdir("out");
        QProcess parallel;
        parallel.start("parallel", QStringList{"--will-cite", "-j2", MEZZANINE_CLI_PATH, "--output-dir",
                                               "out", "{}", ":::"} + sources);
        QVERIFY(parallel.waitForFinished(120'000));
        QCOMPARE(parallel.exitCode(), 0);
        const QStringList written = QDir("out").entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(written, (QStringList{"clip_DR_compatible.mov", "clip_DR_compatible_1.mov", "clip_DR_compatible_2.mov",
                                       "clip_DR_compatible_3.mov"}));
        for (const QString& file : written)
            QCOMPARE(first_stream_of_type(probe_streams("out/" + file), "video").value("codec_name").toString(),
                     QStringLiteral("dnxhd"));
    }

    // A site whose format yt-dlp cannot fetch in part (a stand-in that says so, as yt-dlp
    // does, whenever it is asked for a section): the whole video is fetched, the range cut
    // from it, and a warning says so.
    void a_site_without_sections()
    {
        WorkingDirectory work;
        WebVideo web({320, 240, 8.0, true}, WebServer::Pace::Ranges);
        const QString wrapper = write_script(work.path(), "no-sections",
                                             "case \"$*\" in *--download-sections*)\n"
                                             "  echo 'ERROR: [generic] web: This format cannot be partially downloaded. Aborting' >&2; exit 1;;\n"
                                             "esac\n"
                                             "exec yt-dlp \"$@\"");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("YTDLP_PATH", wrapper);
        const Run run = run_cli({"--from", "5", "--to", "6", "--output-dir", ".", web.url()}, environment);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains("Warning: The site gives no part of this video alone: all of it was fetched, and the range "
                                  "cut from it.\n"),
                 qPrintable(run.err));
        QVERIFY(!run.err.contains("Error"));
        QCOMPARE(first_stream_of_type(probe_streams("web_DR_compatible.mov"), "video").value("nb_frames").toString(),
                 QStringLiteral("25"));
    }

    // YTDLP_PATH names the yt-dlp to run: --version says which one and its version, and a
    // web address is fetched with it.
    void ytdlp_path_names_the_ytdlp_that_runs()
    {
        WorkingDirectory work;
        WebVideo web;
        const QProcessEnvironment environment = with_ytdlp_wrapper(work);
        const QString wrapper = environment.value("YTDLP_PATH");
        Run run = run_cli({"--version"}, environment);
        QCOMPARE(run.status, 0);
        QVERIFY2(QRegularExpression("\nyt-dlp \\d{4}\\.\\d+\\.\\d+ \\(" + QRegularExpression::escape(wrapper) + "\\)\n")
                     .match(run.out).hasMatch(), qPrintable(run.out));
        run = run_cli({"--output-dir", ".", web.url()}, environment);
        QCOMPARE(run.status, 0);
        QVERIFY(QFile::exists("web_DR_compatible.mov"));
        QVERIFY(mezzanine::read_text_file(work.file("used.txt"))->contains(web.url()));
    }

    // A site a yt-dlp over a year old cannot read says it may be too old; a page that is gone
    // does not.
    void an_old_ytdlp_is_named_where_it_cannot_read_the_site()
    {
        WorkingDirectory work;
        WebVideo web;
        QProcessEnvironment environment = with_ytdlp_wrapper(work);
        environment.insert("OLD", "1");
        Run run = run_cli({"--output-dir", ".", web.url("gone.mp4")}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("HTTP Error 404") && !run.err.contains("may be too old"), qPrintable(run.err));
        QFile page(web.file("page.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body>No video here.</body></html>");
        page.close();
        run = run_cli({"--output-dir", ".", web.url("page.html")}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("Unsupported URL")
                     && run.err.contains(" yt-dlp 2020.01.01 may be too old for this site; see the README on updating it.\n"),
                 qPrintable(run.err));
    }

    // A browser that the yt-dlp in use does not take cookies from is refused before anything
    // is fetched.
    void a_browser_the_ytdlp_does_not_take_is_refused()
    {
        WorkingDirectory work;
        WebVideo web;
        QProcessEnvironment environment = with_ytdlp_wrapper(work);
        environment.insert("OLD", "1");
        const Run run = run_cli({"--cookies-from-browser", "firefox", "--output-dir", ".", web.url()}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("yt-dlp 2020.01.01 cannot take cookies from 'firefox'; it takes them from: brave, chrome."),
                 qPrintable(run.err));
        QVERIFY(!mezzanine::read_text_file(work.file("used.txt")).value_or(QString()).contains(web.url()));  // nothing fetched
    }

    // The way back: a file for upload, H.264 and AAC with the index first.
    void a_file_for_upload_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("DNxHR and PCM from Resolve") << "dnxhr";
        QTest::newRow("10-bit ProRes") << "prores";
        QTest::newRow("no sound") << "silent";
    }

    void a_file_for_upload()
    {
        QFETCH(QString, kind);
        WorkingDirectory work;
        QStringList arguments{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=2"};
        if (kind != "silent")
            arguments << QStringList{"-f", "lavfi", "-i", "sine=duration=2:sample_rate=48000", "-ac", "2"};
        if (kind == "dnxhr")
            arguments << QStringList{"-c:v", "dnxhd", "-profile:v", "dnxhr_sq", "-pix_fmt", "yuv422p", "-c:a", "pcm_s16le"};
        else if (kind == "prores")
            arguments << QStringList{"-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt", "yuv422p10le", "-c:a", "pcm_s24le"};
        else
            arguments << QStringList{"-c:v", "dnxhd", "-profile:v", "dnxhr_lb", "-pix_fmt", "yuv422p"};
        make_media(arguments + QStringList{work.file("master.mov")});
        QDir().mkdir("out");
        const Run run = run_cli({"--for", "upload", "--output-dir", "out", "master.mov"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("Converted 'master.mov' to 'out/master_upload.mp4'\n"), qPrintable(run.out));
        const QJsonObject streams = probe_streams("out/master_upload.mp4");
        const QJsonObject video = first_stream_of_type(streams, "video");
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("h264"));
        QCOMPARE(video.value("profile").toString(), QStringLiteral("High"));
        QCOMPARE(video.value("pix_fmt").toString(), QStringLiteral("yuv420p"));
        const QJsonObject audio = first_stream_of_type(streams, "audio");
        if (kind == "silent") {
            QVERIFY(audio.isEmpty());
        } else {
            QCOMPARE(audio.value("codec_name").toString(), QStringLiteral("aac"));
            QCOMPARE(audio.value("channels").toInt(), 2);
        }
        // The index comes before the media, so that the file plays while it downloads.
        QFile file("out/master_upload.mp4");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(1 << 20);
        QVERIFY(head.indexOf("moov") >= 0 && head.indexOf("moov") < head.indexOf("mdat"));
    }

    // --codec prores: the clip in ProRes 422 HQ at archive with its sound as PCM, its proxy
    // ProRes 422 Proxy, under the names a DNxHR clip takes; a ProRes master with --codec dnxhr
    // is one Resolve reads as it is.
    void prores_on_the_command_line()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=1", "-f", "lavfi", "-i",
                    "sine=duration=1:sample_rate=48000", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
                    work.file("camera.mp4")});
        QDir().mkdir("out");
        const Run run = run_cli({"--codec", "prores", "--quality", "archive", "--proxy", "half", "--output-dir", "out",
                                 "camera.mp4"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("Converted 'camera.mp4' to 'out/camera_DR_compatible.mov' and its proxy"), qPrintable(run.out));
        const QJsonObject video = first_stream_of_type(probe_streams("out/camera_DR_compatible.mov"), "video");
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("prores"));
        QCOMPARE(video.value("profile").toString(), QStringLiteral("HQ"));
        QCOMPARE(video.value("pix_fmt").toString(), QStringLiteral("yuv422p10le"));
        QCOMPARE(first_stream_of_type(probe_streams("out/camera_DR_compatible.mov"), "audio").value("codec_name").toString(),
                 QStringLiteral("pcm_s16le"));
        const QJsonObject proxy = first_stream_of_type(probe_streams("out/Proxy/camera_DR_compatible.mov"), "video");
        QCOMPARE(proxy.value("profile").toString(), QStringLiteral("Proxy"));
        QCOMPARE(proxy.value("width").toInt(), 640);

        const Run again = run_cli({"--codec", "dnxhr", "--output-dir", "out", "out/camera_DR_compatible.mov"});
        QCOMPARE(again.status, 0);
        QVERIFY2(again.out.contains("already compatible"), qPrintable(again.out));
    }

    // Stopped, an upload file keeps the incomplete name as a .mov does.
    void an_upload_stopped()
    {
        WorkingDirectory work;
        // Small busy frames: x264 writes its first bytes at once and has minutes of them to go.
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=120", "-c:v", "mpeg2video", "-q:v", "8",
                    work.file("long.mpg")});
        QProcess cli;
        cli.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--for", "upload", "--output-dir", ".", "long.mpg"});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(".recoded_long_upload.mp4.part").size() > 20'000, 150'000);
        signal_process(cli, SIGINT);
        QVERIFY(cli.waitForFinished(60'000));
        QCOMPARE(cli.exitCode(), 130);
        QVERIFY(!QFile::exists("recoded_long_upload.mp4"));
        QCOMPARE(first_stream_of_type(probe_streams("recoded_long_upload.incomplete.mp4"), "video").value("codec_name").toString(),
                 QStringLiteral("h264"));
    }

    // A download stopped half-way leaves what it fetched in its folder, said, with its lock let
    // go; the next run into the folder knows that run is over and takes the folder away.
    void a_stopped_downloads_folder_goes_with_the_next_run()
    {
        WorkingDirectory work;
        WebVideo web({640, 360, 4.0, true}, WebServer::Pace::SlowWithLength);
        QProcess cli;
        ends_with_the_test(cli);
        cli.start(QStringLiteral(MEZZANINE_CLI_PATH), {"--output-dir", ".", web.url()});
        const auto fetched = [] {
            qint64 bytes = 0;
            for (const QString& dir : QDir(".").entryList({".mezzanine-download-*"}, QDir::Dirs | QDir::Hidden))
                for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden))
                    bytes += file.fileName() == ".lock" ? 0 : file.size();
            return bytes;
        };
        QTRY_VERIFY_WITH_TIMEOUT(fetched() > 0, 60'000);
        signal_process(cli, SIGTERM);
        QVERIFY(cli.waitForFinished(-1));
        QCOMPARE(cli.exitCode(), 143);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains("What was downloaded so far stays in '"));
        QCOMPARE(QDir(".").entryList({".mezzanine-download-*"}, QDir::Dirs | QDir::Hidden).size(), 1);
        make_clip(work.file("clip.mp4"));
        const Run run = run_cli({"--output-dir", ".", "clip.mp4"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains("an earlier run ended during a download"), qPrintable(run.err));
        QCOMPARE(QDir(".").entryList({".mezzanine-download-*"}, QDir::Dirs | QDir::Hidden), QStringList());
    }

    // A download on a terminal shows its percentage, speed and time left as it comes.
    void download_progress_on_a_terminal()
    {
        WorkingDirectory work;
        WebVideo web({320, 240, 2.0, true}, WebServer::Pace::SlowWithLength);
        QProcess terminal;
        terminal.start("script", {"-qec", QStringLiteral("'%1' --output-dir . '%2'").arg(MEZZANINE_CLI_PATH, web.url()),
                                  "/dev/null"});
        QVERIFY(terminal.waitForFinished(120'000));
        QCOMPARE(terminal.exitCode(), 0);
        const QString screen = QString::fromUtf8(terminal.readAllStandardOutput());
        static const QRegularExpression line(QStringLiteral("\\r\\x1b\\[K\\d+% · \\d+ (bytes|[kMG]B)/s · \\d+:\\d\\d left"));
        QVERIFY2(screen.count(line) >= 3, qPrintable(screen));
        // Nothing of the progress leaks into the messages.
        QVERIFY(!screen.contains("mezzanine-download"));
    }

    // On a terminal one line shows the percentage, speed and time left; under a
    // decimal-comma locale it reads as it does everywhere.
    void decimal_comma_locale()
    {
        WorkingDirectory work;
        QDir().mkdir("locales");
        QProcess localedef;
        localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", work.file("locales/de_DE.UTF-8")});
        QVERIFY(localedef.waitForFinished(60'000));
        QVERIFY2(localedef.exitCode() == 0, localedef.readAllStandardError().constData());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LOCPATH", work.file("locales"));
        environment.insert("LC_ALL", "de_DE.UTF-8");
        QProcess check;
        check.setProcessEnvironment(environment);
        check.start("/usr/bin/printf", {"%.2f", "1.5"});
        QVERIFY(check.waitForFinished(10'000));
        QCOMPARE(check.readAllStandardOutput(), QByteArray("1,50"));  // the locale is in force

        make_long_clip(work.file("clip.mpg"), 20);
        QProcess terminal;
        terminal.setProcessEnvironment(environment);
        terminal.start("script", {"-qec", QStringLiteral("'%1' --output-dir . clip.mpg").arg(MEZZANINE_CLI_PATH),
                                  "/dev/null"});
        QVERIFY(terminal.waitForFinished(120'000));
        QCOMPARE(terminal.exitCode(), 0);
        const QString screen = QString::fromUtf8(terminal.readAllStandardOutput());
        static const QRegularExpression line(QStringLiteral("\\r\\x1b\\[K *\\d+%  \\d+\\.\\d\\dx  \\d+:\\d\\d left"));
        QVERIFY2(screen.contains(line), qPrintable(screen));
        QVERIFY(screen.contains("Done: 1 converted, 0 failed, 0 cancelled."));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
