// A batch on the command line: its sources in order and each once, folders walked and resumed,
// the room it shares with other runs, and what it makes of each source.
#include "cli_fixture.h"
#include "sshfs_share.h"

class TestCliBatch final : public QObject {
    Q_OBJECT
private slots:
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

    // Names whose bytes are not UTF-8 (a card or an archive from a system in another encoding),
    // given as they are or found in a folder, or a folder's own: each converted, its output named
    // with the byte written %XX, and every line naming it with \xNN, so that the terminal is fed
    // UTF-8 alone. Two names that differ only in such a byte are two sources.
    void names_not_utf8_data()
    {
        QTest::addColumn<QByteArrayList>("files");
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QString>("said");
        QTest::newRow("a file") << QByteArrayList{"caf\xe9.mp4"} << QByteArray("caf\xe9.mp4")
                                << QStringList{"caf%E9_DR_compatible.mov"}
                                << QStringLiteral("Converted 'caf\\xe9.mp4' to 'out/caf%E9_DR_compatible.mov'");
        QTest::newRow("two in a folder") << QByteArrayList{"shoot/caf\xe9.mp4", "shoot/caf\xe8.mp4"} << QByteArray("shoot")
                                         << QStringList{"caf%E8_DR_compatible.mov", "caf%E9_DR_compatible.mov"}
                                         << QStringLiteral("Converted 'shoot/caf\\xe8.mp4' to 'out/caf%E8_DR_compatible.mov'");
        QTest::newRow("folders so named") << QByteArrayList{"day\xe8/card\xe9/a.mp4"} << QByteArray("day\xe8")
                                          << QStringList{"card%E9/a_DR_compatible.mov"}
                                          << QStringLiteral("Converted 'day\\xe8/card\\xe9/a.mp4' to 'out/card%E9/a_DR_compatible.mov'");
    }
    void names_not_utf8()
    {
        QFETCH(QByteArrayList, files);
        QFETCH(QByteArray, given);
        QFETCH(QStringList, outputs);
        QFETCH(QString, said);
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"), {320, 240, 0.5, true});
        for (const QByteArray& file : files) {
            const QByteArray path = QFile::encodeName(work.path()) + '/' + file;
            for (qsizetype slash = path.indexOf('/', 1); slash >= 0; slash = path.indexOf('/', slash + 1))
                ::mkdir(path.left(slash).constData(), 0700);
            QCOMPARE(::link(QFile::encodeName(work.file("clip.mp4")).constData(), path.constData()), 0);
        }
        QVERIFY(QDir().mkpath("out"));
        // The name reaches the program as its bytes: the shell's printf makes them from octal.
        QByteArray format;
        for (const char byte : given)
            format += quint8(byte) < 0x80 ? QByteArray(1, byte) : "\\" + QByteArray::number(quint8(byte), 8);
        const Run run = run_cli({"-c", "exec \"$0\" --output-dir out \"$(printf \"$1\")\"", MEZZANINE_CLI_PATH,
                                 QString::fromLatin1(format)},
                                QProcessEnvironment::systemEnvironment(), "sh");
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(said + '\n'), qPrintable(run.out));
        QVERIFY2(!(run.out + run.err).contains(QChar::ReplacementCharacter), qPrintable(run.out + run.err));
        QVERIFY(run.out.endsWith(QStringLiteral("Done: %1 converted, 0 failed, 0 cancelled.\n").arg(outputs.size())));
        QStringList written;
        for (QDirIterator it(work.file("out"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            written << QDir(work.file("out")).relativeFilePath(it.next());
        written.sort();
        QCOMPARE(written, outputs);
        // Qt could not remove them, nor the folders they are in.
        for (const QByteArray& file : files) {
            QByteArray path = QFile::encodeName(work.path()) + '/' + file;
            QCOMPARE(::unlink(path.constData()), 0);
            while ((path = path.left(path.lastIndexOf('/'))).size() > QFile::encodeName(work.path()).size())
                ::rmdir(path.constData());
        }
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
        QVERIFY(first.waitForFinished(-1) && second.waitForFinished(-1));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(QDir().entryList(QDir::Files),
                 (QStringList{"a.mpg", "b.mp4", "recoded_a_DR_compatible.mov", "recoded_b_DR_compatible.mov"}));
        QCOMPARE(work.logs().size(), 2);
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

    // On an sshfs folder, where flock holds on each host alone, another host's encode under
    // way (its work file, its claim that may live) is no leftover of a killed run: a run
    // starting into the folder leaves it alone, and converts its own source.
    void another_hosts_work_on_an_sshfs_folder()
    {
        WorkingDirectory work;
        SshfsShare share(work.file("shared"));
        const QString folder = share.mount("host2");
        if (folder.isEmpty())
            QSKIP(qPrintable("no sshfs folder here: " + share.unavailable()));
        make_clip(work.file("mine.mp4"));
        // node1, as it writes take.mp4's output there.
        const QString part = QDir(share.folder()).filePath(".take_DR_compatible.mov.part");
        QVERIFY(QFile::copy(work.file("mine.mp4"), part));
        QFile claim(QDir(share.folder()).filePath(".take_DR_compatible.mov.claim"));
        QVERIFY(claim.open(QIODevice::WriteOnly));
        claim.write("node1 0e5c3a1e-1111-2222-3333-444455556666 4242 98765\n12345 1700000000000 take.mp4\n");
        claim.close();
        const Run run = run_cli({"--output-dir", folder, "mine.mp4"});
        QCOMPARE(run.status, 0);
        QVERIFY2(!run.err.contains("an earlier run ended"), qPrintable(run.err));
        QVERIFY(QFile::exists(part));
        QVERIFY(QFile::exists(QDir(share.folder()).filePath("mine_DR_compatible.mov")));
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
        QVERIFY(first.waitForFinished(-1) && second.waitForFinished(-1));
        const QString said = QString::fromUtf8(first.readAllStandardError() + second.readAllStandardError());
        const QStringList written = QDir("small").entryList(QDir::Files | QDir::Hidden);
        QProcess::execute("umount", {work.file("small")});
        QCOMPARE(first.exitCode() + second.exitCode(), 75);
        QVERIFY2(!said.contains("nearly full") && !said.contains("No space left"), qPrintable(said));
        QCOMPARE(said.count("Error: Not enough space in 'small'"), 1);
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().endsWith("_DR_compatible.mov"));
    }

    // A folder's walk accounts for every entry: a folder that cannot be read is a failure
    // with its name; an output folder inside the source
    // folder, and what the program wrote there, are never taken as sources.
    void folder_walks_miss_nothing()
    {
        WorkingDirectory work;
        QDir().mkpath("shoot/locked");
        make_clip(work.file("shoot/a.mp4"));
        make_clip(work.file("shoot/locked/b.mp4"));
        QVERIFY(QFile::copy("shoot/a.mp4", "shoot/a_DR_compatible.incomplete.mov"));
        QVERIFY(::chmod("shoot/locked", 0) == 0);
        // Root reads any folder: the run is made as nobody then.
        QStringList command{QStringLiteral(MEZZANINE_CLI_PATH)};
        if (::geteuid() == 0) {
            QVERIFY(::chmod(work.path().toLocal8Bit().constData(), 0777) == 0);
            for (const char* path : {"shoot", "shoot/a.mp4", "shoot/a_DR_compatible.incomplete.mov"})
                QVERIFY(::chmod(path, 0777) == 0);
            command = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
        }
        const auto walk = [&] {
            QProcess cli;
            cli.start(command.first(), command.mid(1) + QStringList{"--output-dir", "shoot/out", "shoot"});
            cli.waitForFinished(-1);
            return Run{cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()), QString::fromUtf8(cli.readAllStandardError())};
        };
        QDir().mkdir("shoot/out");
        QVERIFY(::chmod("shoot/out", 0777) == 0);
        for (int round = 0; round < 2; ++round) {
            const Run run = walk();
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains("Error: The folder 'shoot/locked' cannot be read (Permission denied); its files are left out.\n"),
                     qPrintable(run.err));
            QVERIFY2(run.out.endsWith("Done: 1 converted, 1 failed, 0 cancelled.\n"), qPrintable(run.out));
            QVERIFY(!run.out.contains("already compatible"));
        }
        QVERIFY(::chmod("shoot/locked", 0755) == 0);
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
        QVERIFY(parallel.waitForFinished(-1));
        QCOMPARE(parallel.exitCode(), 0);
        const QStringList written = QDir("out").entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QCOMPARE(written, (QStringList{"clip_DR_compatible.mov", "clip_DR_compatible_1.mov", "clip_DR_compatible_2.mov",
                                       "clip_DR_compatible_3.mov"}));
        for (const QString& file : written)
            QCOMPARE(first_stream_of_type(probe_streams("out/" + file), "video").value("codec_name").toString(),
                     QStringLiteral("dnxhd"));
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
};

QTEST_GUILESS_MAIN(TestCliBatch)
#include "test_cli_batch.moc"
