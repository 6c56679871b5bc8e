// A run that is stopped: by a signal, a closed standard output, a dead mount or a kill, and what
// the next run into the folder finds.
#include "cli_fixture.h"

class TestCliStops final : public QObject {
    Q_OBJECT
private slots:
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
        QVERIFY(cli.waitForFinished(-1));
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
        QVERIFY(shell.waitForFinished(-1));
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
        // The recorder and the yt-dlp that started it: those given this test's address, so that
        // another test's yt-dlp is never waited for.
        const QList<qint64> recording = processes_with_argument(server.url("live.m3u8"));
        signal_process(cli, SIGKILL);
        QVERIFY(cli.waitForFinished(-1));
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
        QVERIFY(cli.waitForFinished(-1));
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
};

QTEST_GUILESS_MAIN(TestCliStops)
#include "test_cli_stops.moc"
