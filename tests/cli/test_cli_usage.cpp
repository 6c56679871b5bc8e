// What the command line tells: its exit statuses, usage errors, help and version, the tools the
// environment names, and its lines in any locale.
#include "cli_fixture.h"

// Starts the command line as a process of its own and judges it from outside: by its exit status,
// its two output streams and the files it leaves. Qt Test runs a slot once for each row of the
// slot of the same name ending in _data, where there is one. Tests that need files make a
// WorkingDirectory first and then reach the same folder by relative paths such as "out" and by
// work.file(), so it has to come before the files and the run. Variables are set in a copy of the
// environment that is handed to the process, so one test's settings do not reach the next.
class TestCliUsage final : public QObject {
    Q_OBJECT
private slots:
    // Exit statuses a scheduler can act on: 0 all converted, 1 a source that will not convert
    // as it is, 75 only failures for now (here the source is being converted on another host,
    // and no copy of it is written), 2 a usage error.
    void exit_statuses_data()
    {
        QTest::addColumn<QStringList>("sources");
        // The column types must match the QFETCH lines of the test exactly, and the rows stream
        // their values in the order of the columns.
        QTest::addColumn<int>("status");
        QTest::newRow("all converted") << QStringList{"a.mp4"} << 0;
        // One failure is enough for 1, although a.mp4 converts in the same run.
        QTest::newRow("a broken source") << QStringList{"a.mp4", "broken.mp4"} << 1;
        QTest::newRow("held on another host") << QStringList{"a.mp4", "held.mp4"} << 75;
        // With both kinds of failure in one run, 1 outweighs 75: trying again later would not mend
        // broken.mp4.
        QTest::newRow("held and broken") << QStringList{"held.mp4", "broken.mp4"} << 1;
        // The column holds options as well as files; 0 lies just below the 1 to 64 that --jobs
        // takes.
        QTest::newRow("a usage error") << QStringList{"--jobs", "0", "a.mp4"} << 2;
    }

    void exit_statuses()
    {
        QFETCH(QStringList, sources);
        QFETCH(int, status);
        WorkingDirectory work;
        // All three sources are made for every row, so that a row differs from the others only in
        // what it passes.
        make_clip(work.file("a.mp4"));
        make_clip(work.file("held.mp4"));
        QFile broken(work.file("broken.mp4"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a video");
        // Closed before the run, so that the text is out of the buffer and on disk when the
        // command line opens the file.
        broken.close();
        QVERIFY(QDir().mkdir("out"));
        // The claim is on the name that held.mp4 would be converted to, and has to be there before
        // the run starts.
        const QString claim = claim_as_host(work.file("out/held_DR_compatible.mov"), work.file("held.mp4"), "node2");
        QVERIFY(!claim.isEmpty());
        // Kept in a named variable so that it lives until the test returns, past the run; a
        // temporary would be gone at the end of this line.
        RenewedElsewhere node2(claim);
        // The row's arguments come last, which lets "--jobs 0" be read as an option with its
        // value.
        const Run run = run_cli(QStringList{"--output-dir", "out"} + sources);
        QCOMPARE(run.status, status);
        if (sources.contains("held.mp4")) {
            // Checked for the row that ends in 75 and for the one that ends in 1: the message must
            // not be lost where another failure sets the status.
            QVERIFY2(run.err.contains("Error: 'held.mp4' is being converted on host node2.\n"), qPrintable(run.err));
            // Neither the claimed name nor the numbered one beside it may appear, so the run did
            // not step around the claim.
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
        // Qt Test turns a plain string literal in a row into a QString, which is what the columns
        // for kind and cause need.
        QTest::newRow("missing") << "missing" << 75 << "Error: Output directory 'out' does not exist or is not a directory.";
        // The message is the same as for a missing folder, so only the status tells the two apart:
        // 1 here, 75 there.
        QTest::newRow("a file in its place") << "file" << 1 << "Error: Output directory 'out' does not exist or is not a directory.";
        // Root may write whatever the permission bits say, so as root this folder would not be
        // read-only and the row is left out.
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
        // The kind "missing" has no branch: no folder is made, and that is its case.
        if (kind == "file") {
            QFile file("out");
            // Opening for writing creates the empty file, and the end of the block closes it.
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "read-only") {
            QVERIFY(QDir().mkdir("out"));
            // Read and enter but not write (0500), so the folder is found and only writing to it
            // fails.
            QVERIFY(QFile::setPermissions("out", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else if (kind == "removed") {
            // The encode's ffmpeg takes the folder away as it starts (its files stay open).
            QVERIFY(QDir().mkdir("out"));
            QVERIFY(QDir().mkdir("bin"));
            // The pattern wants " -f mov " with a space on either side within the joined
            // arguments, so other calls of ffmpeg leave the folder alone. The final exec looks for
            // ffmpeg along PATH, to which bin is not added here; the wrapper is reached through
            // FFMPEG_PATH and so does not call itself.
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
        // Written as faketime's -f takes an offset from the real time: a sign, a number and s for
        // seconds, so +300s is five minutes ahead.
        QTest::newRow("five minutes ahead") << "+300s";
        QTest::newRow("five minutes behind") << "-300s";
        QTest::newRow("an hour ahead") << "+3600s";
    }

    void hosts_whose_clocks_disagree()
    {
        QFETCH(QString, offset);
        // The namespace is tried out with a command that does nothing, because root in a container
        // may still be refused one. QProcess::execute gives a negative number where unshare cannot
        // be started, so that skips the test too.
        if (::geteuid() != 0 || QStandardPaths::findExecutable("faketime").isEmpty() || QProcess::execute("unshare", {"--uts", "true"}) != 0)
            QSKIP("two hosts need root (a UTS namespace each) and faketime");
        WorkingDirectory work;
        // Read at its own pace, a clip of 40 seconds keeps the first encode busy for about that
        // long, which is the time the second host has to come and be turned away.
        make_clip(work.file("a.mp4"), {640, 360, 40.0, true});
        QVERIFY(QDir().mkdir("out") && QDir().mkdir("bin"));
        // The first host's encode reads its source at the pace it plays, so that it is still
        // under way while the second host comes.
        write_script(work.file("bin"), "ffmpeg", "exec ffmpeg -re \"$@\"");
        QProcessEnvironment paced = QProcessEnvironment::systemEnvironment();
        // Only the first host gets the slowed ffmpeg; the second runs with the system's
        // environment.
        paced.insert("FFMPEG_PATH", work.file("bin/ffmpeg"));
        QProcess first;
        first.setProcessEnvironment(paced);
        // The first host's output goes straight to the test's own, so no pipe has to be read while
        // the second runs, and its errors show in the test's log.
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        ends_with_the_test(first);
        // After sh -c and its script, the next argument becomes $0 and the rest "$@", so the
        // script runs the command line with its options untouched. The new host name holds only
        // inside the namespace. unshare and the shell each replace themselves with what they run,
        // so the process started here ends up being the command line, and the later SIGTERM
        // reaches it.
        first.start("unshare", {"--uts", "sh", "-c", "hostname first-host && exec \"$0\" \"$@\"", MEZZANINE_CLI_PATH,
                                "--output-dir", "out", "a.mp4"});
        // Both files are awaited: the claim shows that the first host holds the output, the .part
        // file that its encode has begun. Starting the second host sooner would leave open which
        // of them came first.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("out/.a_DR_compatible.mov.claim") && QFile::exists("out/.a_DR_compatible.mov.part"),
                                 60'000);
        // The last argument makes unshare the program to run, with the command line among its
        // arguments. faketime comes after hostname and shifts the clock for the command line
        // alone. The call returns once the second host has finished, while the first is still
        // encoding.
        const Run second = run_cli({"--uts", "sh", "-c", QStringLiteral("hostname second-host && exec faketime -f '%1' \"$0\" \"$@\"").arg(offset),
                                    MEZZANINE_CLI_PATH, "--output-dir", "out", "a.mp4"},
                                   QProcessEnvironment::systemEnvironment(), "unshare");
        // The first host is stopped and waited for before anything is compared, since a failing
        // comparison returns from the test at once, and the folder must have settled before it is
        // listed.
        signal_process(first, SIGTERM);
        QVERIFY(first.waitForFinished(-1));
        QCOMPARE(second.status, 75);
        QVERIFY2(second.err.contains("Error: 'a.mp4' is being converted on host first-host."), qPrintable(second.err));
        // The pattern would also match a_DR_compatible_1.mov, so a second copy would show in the
        // list. The one file expected is what the stopped first encode leaves.
        QCOMPARE(QDir("out").entryList({"a_DR_compatible*"}, QDir::Files | QDir::Hidden), QStringList{"a_DR_compatible.incomplete.mov"});
    }

    void usage_errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Compared with the start of standard error, so a row may stop before the part that
        // varies, as "Error: Unknown option" does.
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
        // The largest signed 32-bit number: it can be read as a number, so it has to be refused
        // for its range.
        QTest::newRow("jobs beyond the most") << QStringList{"--jobs", "2147483647", "--output-dir", ".", "a.mp4"}
                                              << "Error: --jobs takes a whole number from 1 to 64, not '2147483647'.";
        // Five fields, one more than the longest form takes.
        QTest::newRow("range not a time") << QStringList{"--from", "1:2:3:4:5", "--output-dir", ".", "a.mp4"}
                                          << "Error: --from takes seconds, MM:SS, HH:MM:SS[.mmm] or HH:MM:SS:FF, not '1:2:3:4:5'.";
        // 0:10 is ten seconds, so 5 lies before it; the message repeats both times as they were
        // typed.
        QTest::newRow("range backwards") << QStringList{"--from", "0:10", "--to", "5", "--output-dir", ".", "a.mp4"}
                                         << "Error: --to 5 is not after --from 0:10.";
        // An end equal to the start is refused too, as the range would hold nothing.
        QTest::newRow("range empty, timecodes") << QStringList{"--from", "00:00:02:10", "--to", "00:00:02:10", "--output-dir", ".", "a.mp4"}
                                                << "Error: --to 00:00:02:10 is not after --from 00:00:02:10.";
        // Second 1 and 24 frames lies before second 2 at any rate that has a frame 24, so it comes
        // before 3 seconds and can be refused without knowing the source's rate.
        QTest::newRow("range backwards, mixed") << QStringList{"--from", "3", "--to", "00:00:01:24", "--output-dir", ".", "a.mp4"}
                                                << "Error: --to 00:00:01:24 is not after --from 3.";
        // Twenty nines do not fit in a 64-bit integer, yet the answer must be the plain one about
        // the length of a day.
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
        QTest::newRow("programme not a number") << QStringList{"--program", "first", "--output-dir", ".", "a.mp4"}
                                                << "Error: --program takes a programme's number, a whole number, not 'first'.";
        // The path is put together when the rows are made. usage_errors does not change folder, so
        // the run starts in the same one. The text stops after the colon, where the reason
        // follows.
        QTest::newRow("a LUT that cannot be read") << QStringList{"--lut", "missing.cube", "--output-dir", ".", "a.mp4"}
                                                   << "Error: Cannot read the LUT '" + QDir::currentPath() + "/missing.cube': ";
        QTest::newRow("tracks not numbers") << QStringList{"--audio-tracks", "1,first", "--output-dir", ".", "a.mp4"}
                                            << "Error: --audio-tracks takes track numbers from 1, each once, separated by commas "
                                               "(1,3), not '1,first'.";
        QTest::newRow("channels split for upload") << QStringList{"--split-channels", "--for", "upload", "--output-dir", ".", "a.mp4"}
                                                   << "Error: Channels are split into tracks of their own for DaVinci Resolve; the "
                                                      "upload file has one sound track.";
        // A proxy is asked for so that the text has a copy to go on and the unknown word is the
        // only mistake.
        QTest::newRow("unknown burn-in") << QStringList{"--burn-in", "logo", "--proxy", "half", "--output-dir", ".", "a.mp4"}
                                         << "Error: Unknown --burn-in 'logo'; choose timecode, name, timecode,name or name,timecode.";
        // The reverse of the row above: the word is known, but neither a proxy nor an upload file
        // is asked for to carry it.
        QTest::newRow("burn-in on a Resolve clip") << QStringList{"--burn-in", "timecode", "--output-dir", ".", "a.mp4"}
                                                   << "Error: Text is burnt into review copies only, the proxies or the upload "
                                                      "file, never into the clip for DaVinci Resolve: make proxies to have it there.";
    }

    void usage_errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // No a.mp4 is made for these rows, so the mistake in the options has to be reported before
        // the sources are looked at; a missing source would give 1, not 2.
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
        // Counted in the simplified text, where runs of spaces and line breaks are single spaces,
        // so the width at which the help wraps does not matter.
        QCOMPARE(words.count("resolve ("), 1);
        QCOMPARE(words.count("upload ("), 1);
        QVERIFY2(words.contains("Edit codec of a file for DaVinci Resolve: dnxhr or prores."), qPrintable(words));
        // --help-all is the same help, with Qt's own options; nothing is converted.
        const Run help_all = run_cli({"--help-all"});
        QCOMPARE(help_all.status, 0);
        QVERIFY2(help_all.out.contains("--output-dir") && help_all.out.contains("--help-all"), qPrintable(help_all.out));
        const Run version = run_cli({"--version"});
        QCOMPARE(version.status, 0);
        QVERIFY(version.out.startsWith("mezzanine-cli "));
        // A locale that is not UTF-8 (a cron job's, a bare container's) adds nothing of Qt's.
        QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
        // LC_ALL outranks LC_CTYPE, which outranks LANG; setting all three leaves nothing of the
        // machine's own locale to show through.
        for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE"})
            plain.insert(QString::fromLatin1(name), QStringLiteral("C"));
        const Run in_c = run_cli({"--version"}, plain);
        QCOMPARE(in_c.status, 0);
        // Compared with nothing at all, so a single stray line on standard error fails the test.
        QCOMPARE(in_c.err, QString());
    }

    // Under a German locale the help is German; what a run prints stays English, for the
    // scripts that read it (its notes, warnings, errors and the summary).
    void a_german_help_and_english_lines()
    {
        WorkingDirectory work;
        // Ten bits a sample are what bring up the warning about depth looked for below; half a
        // second of video keeps the encode short.
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.5", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p10le", work.file("deep.mp4")});
        QProcessEnvironment german = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"})
            german.insert(QString::fromLatin1(name), QStringLiteral("de_DE.UTF-8"));
        // LANGUAGE is a list of preferred languages that can outrank the other variables for
        // messages, so one set on the machine must not stay in force.
        german.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
        const Run help = run_cli({"--help"}, german);
        QCOMPARE(help.status, 0);
        QVERIFY2(help.out.contains("Aufruf:") && help.out.contains("Ordner für konvertierte (und"), qPrintable(help.out));
        // The targets' descriptions too, which come from their table.
        QVERIFY2(help.out.simplified().contains("upload (eine H.264-.mp4 für Videoseiten)"), qPrintable(help.out));
        // One source that converts with a warning and one that does not exist bring a result line,
        // a warning, an error and the summary out of a single run.
        const Run run = run_cli({"--output-dir", work.path(), work.file("deep.mp4"), work.file("missing.mp4")}, german);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains("Converted '" + work.file("deep.mp4") + "' to '"), qPrintable(run.out));
        QVERIFY2(run.out.contains("Done: 1 converted, 1 failed, 0 cancelled."), qPrintable(run.out));
        QVERIFY2(run.err.contains("Error: Source '" + work.file("missing.mp4") + "' does not exist."), qPrintable(run.err));
        // With more than one source the warning names the file it belongs to; warnings_printed,
        // with one source, expects it without a name.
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
        // The line break is part of the text counted, so the line has to end there, and a repeat
        // of it would make the count 2.
        QCOMPARE(run.err.count("Warning: 10-bit source: written as DNxHR HQX to keep its depth\n"), 1);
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
        // The source is sound and only this variable is changed, so a run that quietly fell back
        // to a tool on PATH would convert the clip and fail the test.
        environment.insert(variable, "/nonexistent/tool");
        const Run run = run_cli({"--output-dir", ".", "a.mp4"}, environment);
        QCOMPARE(run.status, 1);
        // The message must be the last thing on standard error; unlike a usage error, it is not
        // followed by the usage text.
        QVERIFY2(run.err.endsWith(message), qPrintable(run.err));
    }

    // On a terminal one line shows the percentage, speed and time left; under a
    // decimal-comma locale it reads as it does everywhere.
    void decimal_comma_locale()
    {
        WorkingDirectory work;
        QDir().mkdir("locales");
        QProcess localedef;
        // The German locale is compiled into the test's own folder, so the machine need not have
        // it installed; LOCPATH then points the C library there.
        localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", work.file("locales/de_DE.UTF-8")});
        QVERIFY(localedef.waitForFinished(-1));
        QVERIFY2(localedef.exitCode() == 0, localedef.readAllStandardError().constData());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LOCPATH", work.file("locales"));
        environment.insert("LC_ALL", "de_DE.UTF-8");
        QProcess check;
        check.setProcessEnvironment(environment);
        // Proves that the locale works before it is relied on: were it not found, programs would
        // fall back to a decimal point and the check of the progress line would pass for the wrong
        // reason. The full path avoids a shell's built-in printf.
        check.start("/usr/bin/printf", {"%.2f", "1.5"});
        QVERIFY(check.waitForFinished(-1));
        QCOMPARE(check.readAllStandardOutput(), QByteArray("1,50"));  // the locale is in force

        make_long_clip(work.file("clip.mpg"), 20);
        QProcess terminal;
        terminal.setProcessEnvironment(environment);
        // script runs the command on a pseudo-terminal, which the pipes of QProcess are not. Its
        // -e hands on the command's exit status, without which the check of the exit code would
        // say nothing about the conversion, and /dev/null takes the recording, as the screen is
        // read from standard output.
        terminal.start("script", {"-qec", QStringLiteral("'%1' --output-dir . clip.mpg").arg(MEZZANINE_CLI_PATH),
                                  "/dev/null"});
        QVERIFY(terminal.waitForFinished(-1));
        QCOMPARE(terminal.exitCode(), 0);
        const QString screen = QString::fromUtf8(terminal.readAllStandardOutput());
        // A carriage return and the code that clears to the end of the line, then percentage,
        // speed and time left. "45%  3.20x  0:07 left" fits after them; "3,20x" does not, which is
        // how a decimal comma would be caught.
        static const QRegularExpression line(QStringLiteral("\\r\\x1b\\[K *\\d+%  \\d+\\.\\d\\dx  \\d+:\\d\\d left"));
        QVERIFY2(screen.contains(line), qPrintable(screen));
        QVERIFY(screen.contains("Done: 1 converted, 0 failed, 0 cancelled."));
    }
};

// Makes a main with a QCoreApplication, so the tests need no display. The .moc file is included
// after it because the class with Q_OBJECT is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestCliUsage)
#include "test_cli_usage.moc"
