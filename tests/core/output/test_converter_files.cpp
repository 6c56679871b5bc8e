// The output's file and its log: names, links and file systems, sources that fail, the disk
// and the room, a stop and a stall.
#include "converter_fixture.h"
#include "sshfs_share.h"

class TestConverterFiles final : public QObject {
    Q_OBJECT
private slots:
    // A FAT folder (a camera card, a stick shared with other systems, through FUSE): no rename
    // that refuses to replace and no hard link, so the finished name is taken by an exclusive
    // create and the file renamed over it, still never replacing one; a name with a character
    // FAT refuses fails saying so.
    void a_fat_folder()
    {
        WorkingDirectory work;
        FatMount fat(work.file("card.img"), work.file("card"), 64);
        if (!fat.mounted())
            QSKIP("a FAT file system cannot be mounted here (fusefat, mkfs.vfat and root are needed)");
        make_clip(work.file("clip.mp4"));
        for (const char* written : {"card/clip_DR_compatible.mov", "card/clip_DR_compatible_1.mov"}) {
            Said said;
            QVERIFY2(convert_saying(said, work.file("clip.mp4"), work.file("card")), qPrintable(said.all_errors()));
            QVERIFY(first_stream_of_type(probe_streams(work.file(written)), "video").value("codec_name") == "dnxhd");
        }
        QCOMPARE(QDir(work.file("card")).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QVERIFY(QFile::copy(work.file("clip.mp4"), work.file("a:b.mp4")));
        Said said;
        QVERIFY(!convert_saying(said, work.file("a:b.mp4"), work.file("card")));
        QVERIFY2(said.all_errors().contains("the folder's file system may refuse the ':' in the name"), qPrintable(said.all_errors()));
        // A finished name refused where the work file's was taken: said to be the cause too.
        QString error;
        QVERIFY(!move_without_replacing(work.file("card/clip_DR_compatible.mov"), work.file("card/a:b.mov"), &error));
        QVERIFY2(error.contains("the folder's file system may refuse the ':' in the name"), qPrintable(error));
        QVERIFY(QFile::exists(work.file("card/clip_DR_compatible.mov")));
    }

    // An sshfs folder (a share reached over SSH): no rename that refuses to replace (EINVAL), so
    // the finished name is taken by a hard link and the work file's name let go, still never
    // replacing a file; a second conversion takes the next name.
    void an_sshfs_folder()
    {
        WorkingDirectory work;
        SshfsShare share(work.file("shared"));
        const QString folder = share.mount("mounted");
        if (folder.isEmpty())
            QSKIP(qPrintable("no sshfs folder here: " + share.unavailable()));
        make_clip(work.file("clip.mp4"));
        for (const char* written : {"clip_DR_compatible.mov", "clip_DR_compatible_1.mov"}) {
            Said said;
            QVERIFY2(convert_saying(said, work.file("clip.mp4"), folder), qPrintable(said.all_errors()));
            QVERIFY(first_stream_of_type(probe_streams(QDir(folder).filePath(written)), "video").value("codec_name") == "dnxhd");
        }
        QCOMPARE(QDir(share.folder()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"clip_DR_compatible.mov", "clip_DR_compatible_1.mov"}));
    }

    void never_overwrites()
    {
        WorkingDirectory work;
        QDir().mkpath("in");
        QDir().mkpath("out");
        make_clip(work.file("in/a.mp4"));
        const QString base = "out/a_DR_compatible.mov";
        for (int run = 0; run < 3; ++run) {
            Said said;
            QVERIFY(convert_saying(said, "in/a.mp4", "out"));
            // Said once for each source, naming the name it takes.
            QCOMPARE(said.count_errors_containing("Warning: Output file 'out/a_DR_compatible.mov' already exists."), run > 0 ? 1 : 0);
            if (run == 2)
                QCOMPARE(said.errors().last(),
                         QStringLiteral("Warning: Output file '%1' already exists. Trying 'out/a_DR_compatible_2.mov'.").arg(base));
        }
        QCOMPARE(QDir("out").entryList(QDir::Files),
                 (QStringList{"a_DR_compatible.mov", "a_DR_compatible_1.mov", "a_DR_compatible_2.mov"}));
    }

    void own_directory_gets_the_prefix()
    {
        WorkingDirectory work;
        QDir().mkpath("in");
        make_clip(work.file("in/b.mp4"));
        QVERIFY(convert_video("in/b.mp4", "in/../in/"));
        QVERIFY(QFile::exists("in/recoded_b_DR_compatible.mov"));
    }

    void bad_sources_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << "Error: ffprobe could not read '";
        QTest::newRow("directory") << "directory" << "Error: ffprobe could not read '";
        QTest::newRow("text renamed .mp4") << "text" << "Error: ffprobe could not read '";
        QTest::newRow("audio only") << "audio" << "source.mp4' has no video stream.";
        QTest::newRow("below the encoder's minimum") << "tiny" << "source.mp4' is 128×64; DNxHR needs a frame of at least 256×120.";
        QTest::newRow("above the encoder's maximum") << "huge" << "source.mkv' is 8200×240; DNxHR takes frames of at most 8192×8192.";
        QTest::newRow("encoder fails") << "encoder fails" << "Last 10 lines of FFmpeg log:";
        QTest::newRow("source gone before ffmpeg opened it")
            << "gone" << ": No such file or directory. Check ";
        QTest::newRow("sound that cannot be decoded") << "sound" << "Error: ffmpeg cannot decode the sound (ac3) of '";
        QTest::newRow("output directory missing") << "no-output-dir" << "Error: Output directory 'nowhere' does not exist or is not a directory.";
    }

    void bad_sources()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        WorkingDirectory work;
        QString source = work.file("source.mp4");
        QString output_dir = work.path();
        if (kind == "directory") {
            QDir().mkdir(source);
        } else if (kind == "text") {
            QFile text(source);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a video\n");
        } else if (kind == "audio") {
            QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", source});
        } else if (kind == "tiny") {
            make_clip(source, {128, 64, 0.2, true});
        } else if (kind == "huge") {
            source = work.file("source.mkv");
            make_media({"-f", "lavfi", "-i", "color=size=8200x240:duration=0.04", "-c:v", "ffv1", source});
        } else if (kind == "encoder fails") {
            make_clip(source);
            qputenv("MEZZANINE_FAKE_SCRIPT", FAILING_ENCODER);
        } else if (kind == "no-output-dir") {
            make_clip(source);
            output_dir = "nowhere";
        } else if (kind == "gone") {
            // What ffmpeg says of a source deleted after the probe.
            make_clip(source);
            qputenv("MEZZANINE_FAKE_SCRIPT", "ffmpeg -hide_banner -nostdin -i file:/nonexistent/source.mp4 -f null -; exit 1");
        } else if (kind == "sound") {
            make_media({"-f", "lavfi", "-i", "testsrc2=d=1", "-f", "lavfi", "-i", "sine=d=1", "-c:v", "libx264", "-c:a", "ac3", source});
            qputenv("MEZZANINE_FAKE_SCRIPT", "echo '[ac3 @ 0x55d0c0ffee00] frame sync error' >&2; "
                                             "echo 'Error while decoding stream #0:1: Invalid data found when processing input' >&2; exit 1");
        }
        const QStringList before = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        Said said;
        QVERIFY(!convert_saying(said, source, output_dir));
        if (kind == "sound") {
            // Errors in the sound of a file that was written are a warning of its own.
            qputenv("MEZZANINE_FAKE_SCRIPT", "ffmpeg \"$@\"; status=$?; "
                                             "echo 'Error while decoding stream #0:1: Invalid data found when processing input' >&2; "
                                             "exit $status");
            Said written;
            QVERIFY(convert_saying(written, source, output_dir));
            QVERIFY2(written.count_errors_containing("Warning: ffmpeg met errors decoding the sound (ac3); listen to it") == 1,
                     qPrintable(written.all_errors()));
            QVERIFY(QFile::remove(work.file("recoded_source_DR_compatible.mov")));
        }
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QVERIFY2(said.count_errors_containing(message) > 0, qPrintable(said.all_errors()));
        if (kind == "tiny" || kind == "audio" || kind == "huge")
            QVERIFY(work.logs().isEmpty());  // refused before ffmpeg starts
        if (kind == "encoder fails") {
            // The .mov ffmpeg left holds nothing: it is not kept.
            QVERIFY(!QFile::exists(work.file("recoded_source_DR_compatible.mov")));
            QCOMPARE(work.logs().size(), 1);
            QVERIFY(said.errors().contains("Check " + work.logs().first() + " for details."));
            QVERIFY(said.errors().first().startsWith("Error during FFmpeg conversion: Command '"));
            QCOMPARE(said.errors().last(),
                     "Error: Conversion failed. Check " + work.logs().first() + " for details.");
        }
        // Nothing else is added, nothing existing is touched.
        QStringList after = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        after.removeAll("recoded_source_DR_compatible.mov");  // what ffmpeg began before failing
        QCOMPARE(after, before);
    }

    // Each conversion has a log of its own, named after its output, outside the working
    // directory; a link planted at a log's name is not written through.
    void a_log_of_its_own()
    {
        WorkingDirectory work;
        make_clip(work.file("tiny.mp4"));
        make_clip(work.file("good.mp4"));
        QDir().mkpath(work.data_home() + "/mezzanine/logs");
        QFile precious(work.file("precious.txt"));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.close();
        QVERIFY(QFile::link(work.file("precious.txt"), work.data_home() + "/mezzanine/logs/recoded_good_DR_compatible.log"));
        qputenv("MEZZANINE_FAKE_SCRIPT", FAILING_ENCODER);
        QVERIFY(!convert_video("tiny.mp4", "."));
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QVERIFY(convert_video("good.mp4", "."));
        QCOMPARE(QFileInfo(work.file("precious.txt")).size(), 0);
        const QStringList logs = work.logs();
        QCOMPARE(logs.size(), 3);
        QVERIFY(QFileInfo(logs[0]).isSymLink());
        QCOMPARE(QFileInfo(logs[1]).fileName(), QStringLiteral("recoded_good_DR_compatible_1.log"));
        QVERIFY(read_text_file(logs[1])->contains("good.mp4"));
        // A log names the user's files: theirs alone, in a folder of theirs alone.
        QCOMPARE(QFileInfo(logs[1]).permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QFileInfo(QFileInfo(logs[1]).path()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QFileInfo(logs[2]).fileName(), QStringLiteral("recoded_tiny_DR_compatible.log"));
        QVERIFY(read_text_file(logs[2])->contains("testsrc2"));
        QVERIFY(!read_text_file(logs[2])->contains("good.mp4"));
        QCOMPARE(QDir(work.path()).entryList({"*.log"}, QDir::Files), QStringList());
    }

    // A name past the file system's limit is shortened in its stem, never replacing anything.
    void a_long_name_is_shortened_in_its_stem()
    {
        WorkingDirectory work;
        const QString long_name = QString(240, QLatin1Char('a')) + ".mp4";
        make_clip(work.file(long_name));
        QDir().mkdir("out");
        QVERIFY(convert_video(long_name, "out"));
        QVERIFY(convert_video(long_name, "out"));
        const QStringList written = QDir("out").entryList(QDir::Files, QDir::Name);
        QCOMPARE(written.size(), 2);
        for (const QString& name : written) {
            QVERIFY(name.toUtf8().size() <= 255);
            QVERIFY(name.startsWith("aaaa"));
        }
        QVERIFY(written[0].endsWith("_DR_compatible.mov"));
        QVERIFY(written[1].endsWith("_DR_compatible_1.mov"));
    }

    // A link planted at the output's name is passed over, not written through.
    void a_link_at_the_outputs_name_is_passed_over()
    {
        WorkingDirectory work;
        QDir().mkdir("out");
        QFile precious(work.file("precious.txt"));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.close();
        make_clip(work.file("b.mp4"));
        QVERIFY(QFile::link(work.file("precious.txt"), work.file("out/b_DR_compatible.mov")));
        QVERIFY(convert_video("b.mp4", "out"));
        QCOMPARE(QFileInfo(work.file("precious.txt")).size(), 0);
        QVERIFY(QFileInfo(work.file("out/b_DR_compatible_1.mov")).size() > 0);
    }

    // Room first: a source that does not fit fails before ffmpeg starts.
    void a_source_that_does_not_fit_fails_before_ffmpeg_starts()
    {
        WorkingDirectory work;
        if (!mount_tmpfs(work.file("small"), 40))
            QSKIP("a tmpfs cannot be mounted here; the room check is covered by the job's injected figure");
        make_long_clip(work.file("long.mpg"), 10);
        Said said;
        QVERIFY(!convert_saying(said, "long.mpg", "small", "high"));
        QProcess::execute("umount", {work.file("small")});
        QVERIFY2(QRegularExpression("^Error: Not enough space in 'small': about \\d+ MB needed, \\d+ MB free\\.$")
                     .match(said.errors().last())
                     .hasMatch(),
                 qPrintable(said.all_errors()));
        QVERIFY(work.logs().isEmpty());  // ffmpeg never started
    }

    // A disk that fills anyway: the cause says so, and the partial file is kept and named.
    void a_disk_that_fills_keeps_the_partial_file()
    {
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"), {640, 360, 4.0, true});
        qputenv("MEZZANINE_FAKE_SCRIPT",
                R"(ffmpeg -t 0.5 "$@"; echo 'av_interleaved_write_frame(): No space left on device' >&2; exit 1)");
        Said said;
        QVERIFY(!convert_saying(said, "clip.mp4", "."));
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QCOMPARE(said.errors().last(),
                 QStringLiteral("Error: No space left on device in '.'. What was converted until then is kept in "
                                "'./recoded_clip_DR_compatible.incomplete.mov'."));
        QVERIFY(QFileInfo("recoded_clip_DR_compatible.incomplete.mov").size() > 0);
    }

    // A stop ends ffmpeg, which closes the file it was writing: what is there plays, under
    // a name that says it is incomplete; the finished name stays free for the next run.
    void stop_leaves_a_playable_file()
    {
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 60);
        StopToken stop;
        std::thread stopper([&stop] {
            // Once something is written, so that there is a file to keep.
            QElapsedTimer waited;
            waited.start();
            while (QFileInfo(".recoded_long_DR_compatible.mov.part").size() < 1'000'000 && waited.elapsed() < 30'000)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stop.request_stop();
        });
        Said said;
        const bool converted = convert_video("long.mpg", ".", choices("medium"), {}, &stop, said.report());
        stopper.join();
        QVERIFY(!converted);
        QVERIFY2(QRegularExpression(R"(^Warning: Conversion stopped\. '\./recoded_long_DR_compatible\.incomplete\.mov' holds the first \d+\.\d s\.$)")
                     .match(said.errors().last()).hasMatch(), qPrintable(said.all_errors()));
        const QJsonObject video = first_stream_of_type(probe_streams("recoded_long_DR_compatible.incomplete.mov"), "video");
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("dnxhd"));
        QCOMPARE(QDir(".").entryList({"*.mov", ".*.part"}, QDir::Files | QDir::Hidden),
                 QStringList{"recoded_long_DR_compatible.incomplete.mov"});
        // Converting again takes the clean name.
        QFile::remove("long.mpg");
        make_clip(work.file("long.mpg"), {320, 240, 0.2, false});
        QVERIFY(convert_saying(said, "long.mpg", "."));
        QVERIFY(QFile::exists("recoded_long_DR_compatible.mov"));
    }

    // A stall is no work, not no words: an encoder that works silently past the limit (as a
    // starved one on a busy machine does) converts; one that does nothing is stopped.
    void only_an_encoder_that_does_nothing_is_stalled_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<bool>("converts");
        QTest::newRow("works silently, then writes") << R"(timeout 4 sh -c 'while :; do :; done'; exec ffmpeg "$@")" << true;
        // A length of its own, so that another test's sleep (or another suite's on this machine)
        // is not taken for this one's.
        QTest::newRow("does nothing") << QStringLiteral("exec sleep 300.%1").arg(QCoreApplication::applicationPid()) << false;
    }

    void only_an_encoder_that_does_nothing_is_stalled()
    {
        QFETCH(QString, encoder);
        QFETCH(bool, converts);
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        ConversionRequest request;
        request.input_file_path = "clip.mp4";
        request.output_dir = work.path();
        request.idle_limit = std::chrono::seconds(2);
        const MediaProbe probe = *probe_media("clip.mp4").probe;
        qputenv("MEZZANINE_FAKE_SCRIPT", encoder.toUtf8());
        const ConversionResult result = convert_media(request, probe);
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        if (converts) {
            QCOMPARE(result.status, ToolStatus::Completed);
            QCOMPARE(result.output_path, work.file("recoded_clip_DR_compatible.mov"));
        } else {
            QCOMPARE(result.status, ToolStatus::Failed);
            QCOMPARE(result.cause, QStringLiteral("ffmpeg did no work for 2 s: a stalled disk or network mount?"));
            QVERIFY(processes_with_argument(encoder.mid(QStringLiteral("exec ").size())).isEmpty());
        }
    }

    // The disk is watched while ffmpeg writes: when it nears full (here the projection was
    // wrong, the file grew past it), ffmpeg is stopped as Cancel would, and the file it wrote
    // plays. A projection that no longer fits stops it at once (here the room check was told
    // wrong).
    void watched_disk()
    {
        WorkingDirectory work;
        // 460 MB of DNxHR HQ into 300 MB: room for the watch to see the rate and stop ffmpeg
        // where it writes black frames at 700 MB/s (an 8-core machine), as where it writes 50.
        make_long_clip(work.file("long.mpg"), 20);
        if (!mount_tmpfs(work.file("small"), 300))
            QSKIP("a tmpfs cannot be mounted here");
        ConversionRequest request;
        request.input_file_path = "long.mpg";
        request.output_dir = "small";
        request.plan.quality = Quality::High;
        request.free_space = [](const QString&) { return qint64(100'000'000'000); };
        const MediaProbe probe = *probe_media("long.mpg").probe;
        ConversionPlan told_wrong = *make_plan(probe, "high", "long.mpg").plan;
        told_wrong.projected_bytes = 10'000'000;
        const ConversionResult result = convert_planned(request, told_wrong);
        const qint64 left = QStorageInfo(work.file("small")).bytesAvailable();
        const QJsonObject video = first_stream_of_type(probe_streams("small/long_DR_compatible.incomplete.mov"), "video");
        QProcess::execute("umount", {work.file("small")});
        QCOMPARE(result.status, ToolStatus::Failed);
        QVERIFY2(QRegularExpression(R"(^Stopped: the disk 'small' is nearly full; 'small/long_DR_compatible\.incomplete\.mov' holds the first \d+\.\d s\.$)")
                     .match(result.cause).hasMatch(), qPrintable(result.cause));
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("dnxhd"));
        QVERIFY2(left > 4'000'000, qPrintable(QString::number(left)));  // never filled

        QVERIFY(mount_tmpfs(work.file("small"), 300));
        const ConversionResult at_once = convert_media(request, probe);
        const QStringList left_there = QDir("small").entryList(QDir::Files | QDir::Hidden);
        QProcess::execute("umount", {work.file("small")});
        QCOMPARE(at_once.status, ToolStatus::Failed);
        QVERIFY2(at_once.cause.startsWith("Stopped: the disk 'small' is nearly full."), qPrintable(at_once.cause));
        QCOMPARE(left_there, QStringList());
    }

    // Logs keep themselves: old ones go before a run; a log directory that cannot be
    // written never stops a conversion.
    void logs_keep_themselves()
    {
        WorkingDirectory work;
        const QString logs = work.data_home() + "/mezzanine/logs";
        QDir().mkpath(logs);
        for (int i = 0; i < 300; ++i) {
            QFile log(QStringLiteral("%1/old_%2_DR_compatible.log").arg(logs).arg(i));
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.setFileTime(QDateTime::currentDateTime().addDays(-40), QFileDevice::FileModificationTime);
        }
        // Only its own logs: another program's file, and a link to one, stay whatever their age.
        const QString elsewhere = work.file("other-program.log");
        for (const QString& path : {QString(logs + "/notes.log"), elsewhere}) {
            QFile other(path);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.setFileTime(QDateTime::currentDateTime().addDays(-40), QFileDevice::FileModificationTime);
        }
        QVERIFY(QFile::link(elsewhere, logs + "/linked_DR_compatible.log"));
        make_clip(work.file("clip.mp4"));
        QVERIFY(convert_video("clip.mp4", "."));
        QCOMPARE(QDir(logs).entryList({"*.log"}, QDir::Files | QDir::System),
                 (QStringList{"linked_DR_compatible.log", "notes.log", "recoded_clip_DR_compatible.log"}));
        QVERIFY(QFileInfo::exists(elsewhere));

        QFile blocker(work.file("not-a-directory"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray data_home = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", work.file("not-a-directory").toLocal8Bit());
        Said said;
        const bool converted = convert_saying(said, "clip.mp4", ".");
        qputenv("XDG_DATA_HOME", data_home);
        QVERIFY(converted);
        QVERIFY2(said.errors().last().startsWith("Warning: the log directory '" + work.file("not-a-directory")
                                                    + "/mezzanine/logs' cannot be written; this conversion's log is '"),
                 qPrintable(said.all_errors()));
    }
};

QTEST_GUILESS_MAIN(TestConverterFiles)
#include "test_converter_files.moc"
