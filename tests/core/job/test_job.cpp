// A job's batch: each source in order through its stages, side by side, stopped, joined by new
// sources, with the room its plans need, and a range cut from a source.
#include "job_fixture.h"

class TestJob final : public QObject {
    Q_OBJECT
private slots:
    // Good, missing, good: each in order, with its stages; the missing one is refused before
    // any tool runs on it, and each source is probed once.
    void each_source_in_order_through_its_stages()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {320, 240, 1.0, true});
        make_clip(work.file("c.mp4"), {320, 240, 0.3, false});
        QDir().mkdir("out");
        qputenv("MEZZANINE_PROBE_LOG", work.file("probes.txt").toLocal8Bit());
        JobOptions options;
        options.output_dir = work.file("out");
        options.parallel = 1;
        Job job({work.file("a.mp4"), work.file("b.mp4"), work.file("c.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        qunsetenv("MEZZANINE_PROBE_LOG");

        QCOMPARE(record.events, (QStringList{"0 probing", "0 converting", "0 converted", "1 failed", "2 probing",
                                             "2 converting", "2 converted"}));
        QCOMPARE(record.outcomes[0].output_path, work.file("out/a_DR_compatible.mov"));
        QCOMPARE(record.outcomes[2].output_path, work.file("out/c_DR_compatible.mov"));
        QCOMPARE(record.outcomes[1].cause, QStringLiteral("Source '%1' does not exist.").arg(work.file("b.mp4")));
        QVERIFY(record.outcomes[1].log_path.isEmpty());
        QCOMPARE(probe_runs(work.file("probes.txt")), 2);

        // Progress starts at 0 of a known length and ends full.
        const QList<JobProgress>& progress = record.progress_of[0];
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.first().fraction, std::optional<double>(0.0));
        QCOMPARE(progress.last().fraction, std::optional<double>(1.0));
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(*progress[i].fraction >= *progress[i - 1].fraction);
        QVERIFY(!record.progress_of.contains(1));
    }

    // Sources no tool should be started on.
    void refused_up_front_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("directory") << "dir" << "Source '%1' is a directory, not a video file.";
        QTest::newRow("pipe") << "fifo" << "Source '%1' is not a regular file.";
        QTest::newRow("device") << "device" << "Source '%1' is not a regular file.";
        QTest::newRow("dangling link") << "link" << "Source '%1' does not exist.";
    }

    void refused_up_front()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        WorkingDirectory work;
        QString source = work.file("source");
        if (kind == "dir")
            QDir().mkdir(source);
        else if (kind == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
        else if (kind == "device")
            source = "/dev/zero";
        else
            QVERIFY(QFile::link(work.file("nowhere"), source));
        qputenv("MEZZANINE_PROBE_LOG", work.file("probes.txt").toLocal8Bit());
        JobOptions options;
        options.output_dir = work.path();
        Job job({source}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        qunsetenv("MEZZANINE_PROBE_LOG");
        QCOMPARE(record.events, QStringList{"0 failed"});
        QCOMPARE(record.outcomes[0].cause, cause.arg(source));
        QCOMPARE(probe_runs(work.file("probes.txt")), 0);
    }

    // Stop in the middle: the encoder goes at once, its file stays valid, and the sources
    // after it are cancelled without being touched.
    void stop_in_the_middle()
    {
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 60);
        make_clip(work.file("next.mp4"));
        JobOptions options;
        options.output_dir = work.path();
        options.parallel = 1;
        Job job({work.file("long.mpg"), work.file("next.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.progress_of[0].size() >= 2, 30'000);
        const QList<qint64> encoders = encoders_of(work.file("long.mpg"));
        QCOMPARE(encoders.size(), 1);
        job.stop();
        QVERIFY(job.wait(60'000));
        QVERIFY(!process_alive(encoders[0]));
        QTRY_VERIFY(record.finished);
        QCOMPARE(record.events, (QStringList{"0 probing", "0 converting", "0 cancelled", "1 cancelled"}));
        // The finished name is not taken by a file that was stopped half-way.
        QCOMPARE(record.outcomes[0].output_path, work.file("recoded_long_DR_compatible.incomplete.mov"));
        QVERIFY(!QFile::exists(work.file("recoded_long_DR_compatible.mov")));
        QCOMPARE(first_stream_of_type(probe_streams(work.file("recoded_long_DR_compatible.incomplete.mov")), "video")
                     .value("codec_name")
                     .toString(),
                 QStringLiteral("dnxhd"));
        QVERIFY(!QFile::exists(work.file("recoded_next_DR_compatible.mov")));
    }

    // A batch starts by its work: a long clip listed last starts first, and on two cores it
    // takes both (the short ones wait for its encode); each source's work is told as its
    // probe ahead finds it.
    void the_longest_starts_first()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {320, 240, 0.5, true});
        make_clip(work.file("b.mp4"), {320, 240, 0.5, false});
        make_long_clip(work.file("long.mpg"), 4);
        JobOptions options;
        options.output_dir = work.path();
        options.cores = 2;
        Job job({work.file("a.mp4"), work.file("b.mp4"), work.file("long.mpg")}, options);
        Record record(job);
        QMap<int, double> works;
        connect(&job, &Job::weighed, this, [&](int index, double weight) { works.insert(index, weight); });
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 120'000);
        QCOMPARE(record.events.filter("converted").size(), 3);
        const QStringList started = record.events.filter("converting");
        QCOMPARE(started.first(), QStringLiteral("2 converting"));
        QVERIFY2(record.events.indexOf("0 converting") > record.events.indexOf("2 converting"), qPrintable(record.events.join(", ")));
        QCOMPARE(works.keys(), (QList<int>{0, 1, 2}));
        QVERIFY(works[2] > 50 * works[0]);
    }

    // Two sources at once: each has its own progress, log and outcome, on the job's own
    // named threads that end with it (two workers for each source at once, so that one is
    // read back while the next encodes; one for each probe ahead, a core's worth up to
    // eight; one that keeps its claims); a stop reaches both encoders.
    void two_at_once()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {640, 360, 1.0, true});
        make_clip(work.file("b.mp4"), {320, 240, 1.0, false});
        make_long_clip(work.file("long1.mpg"), 60);
        QFile::copy(work.file("long1.mpg"), work.file("long2.mpg"));
        JobOptions options;
        options.output_dir = work.path();
        options.parallel = 2;
        options.cores = 4;
        {
            Job job({work.file("a.mp4"), work.file("b.mp4")}, options);
            Record record(job);
            job.start();
            QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
            QVERIFY(record.events.contains("0 converted") && record.events.contains("1 converted"));
            QCOMPARE(record.outcomes.size(), 2);
            QVERIFY(record.outcomes[0].log_path != record.outcomes[1].log_path);
            QCOMPARE(record.progress_of[0].last().fraction, std::optional<double>(1.0));
            QCOMPARE(record.progress_of[1].last().fraction, std::optional<double>(1.0));
            QCOMPARE(first_stream_of_type(probe_streams(work.file("recoded_b_DR_compatible.mov")), "video").value("width").toInt(), 320);
        }
        // Joined: a thread may still be on its way out of the kernel for a moment.
        QTRY_COMPARE(threads_named("job "), QStringList());
        Job job({work.file("long1.mpg"), work.file("long2.mpg")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(!encoders_of(work.file("long1.mpg")).isEmpty() && !encoders_of(work.file("long2.mpg")).isEmpty(),
                                 30'000);
        const QList<qint64> encoders = encoders_of(work.file("long1.mpg")) + encoders_of(work.file("long2.mpg"));
        QCOMPARE(threads_named("job "), QStringList({"job 1", "job 2", "job 3", "job 4", "job 5", "job 6", "job 7", "job 8", "job 9"}));
        job.stop();
        QVERIFY(job.wait(60'000));
        for (qint64 pid : encoders)
            QVERIFY(!process_alive(pid));
        QTRY_VERIFY(record.finished);
        QVERIFY(record.events.contains("0 cancelled") && record.events.contains("1 cancelled"));
    }

    // A probe that never answers is stopped like any tool; destroying a running job stops
    // it and waits.
    void stop_reaches_the_probe()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        // A length of its own, so that another suite's sleep on this machine is not taken for it.
        const QString sleeper = QStringLiteral("sleep 301.%1").arg(QCoreApplication::applicationPid());
        qputenv("MEZZANINE_FAKE_SCRIPT", ("exec " + sleeper).toUtf8());
        {
            JobOptions options;
            options.output_dir = work.path();
            Job job({work.file("a.mp4")}, options);
            job.start();
            QTRY_VERIFY_WITH_TIMEOUT(!processes_with_argument(sleeper).isEmpty(), 10'000);
        }
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QVERIFY(processes_with_argument(sleeper).isEmpty());
    }

    // Nothing is written in the working directory: a directory no one can write is fine.
    void working_directory_that_cannot_be_written()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        QDir::setCurrent("/proc");
        JobOptions options;
        options.output_dir = work.path();
        Job job({work.file("a.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QCOMPARE(record.events.last(), QStringLiteral("0 converted"));
        QCOMPARE(work.logs().size(), 1);
    }

    // The room check says how far it is and takes a probe made earlier while its file is
    // unchanged; a source added while the job runs is converted in it, and once the job has
    // taken its last source it takes no more.
    void sources_added_while_it_runs()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {320, 240, 1.0, true});
        make_clip(work.file("b.mp4"), {320, 240, 0.3, true});
        make_clip(work.file("c.mp4"), {320, 240, 0.3, true});
        const ProbeResult earlier = probe_media(work.file("a.mp4"));
        QVERIFY(earlier.probe);
        qputenv("MEZZANINE_PROBE_LOG", work.file("probes.txt").toLocal8Bit());
        JobOptions options;
        options.output_dir = work.path();
        options.parallel = 1;
        options.confirm_total_room = true;
        options.earlier_probes.insert(work.file("a.mp4"), remembered(*earlier.probe, work.file("a.mp4")));
        Job job({work.file("a.mp4"), work.file("c.mp4")}, options);
        Record record(job);
        QStringList checked;
        connect(&job, &Job::checking, this, [&](int done, int total) { checked << QStringLiteral("%1/%2").arg(done).arg(total); });
        QList<int> planned;
        connect(&job, &Job::planned, this, [&](int index, const ConversionPlan& plan) {
            planned << index;
            QCOMPARE(plan.width, 320);
        });
        int added = -1;
        connect(&job, &Job::stage_changed, this, [&](int index, Stage stage) {
            if (index == 0 && stage == Stage::Converting)
                added = job.add_source(work.file("b.mp4"));
        });
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        qunsetenv("MEZZANINE_PROBE_LOG");
        QCOMPARE(checked, (QStringList{"0/2", "1/2", "2/2"}));
        QCOMPARE(added, 2);
        QCOMPARE(record.events.filter("converted"), (QStringList{"0 converted", "1 converted", "2 converted"}));
        QCOMPARE(record.outcomes.last().output_path, work.file("recoded_b_DR_compatible.mov"));
        QVERIFY(planned.contains(2));
        // c and b were probed; a's earlier probe held.
        QCOMPARE(probe_runs(work.file("probes.txt")), 2);
        QCOMPARE(job.add_source(work.file("b.mp4")), -1);
    }

    // A source on a mount that stops answering: the encoder that waits on it, killed, still
    // waits in the kernel; its source fails a moment later, and the batch goes on. A probe
    // that stalls the same way fails its source too, and so does the program's own look at
    // the file's first bytes.
    void a_stalled_mount_fails_only_its_source()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10,noise=alls=60:allf=t", "-c:v",
                    "mpeg2video", "-q:v", "2", work.file("noisy.mpg")});
        make_clip(work.file("last.mp4"));
        const qint64 size = QFileInfo(work.file("noisy.mpg")).size();
        QVERIFY(size > 8'000'000);
        // The middle stalls: ffprobe reads the start and the end, ffmpeg goes through it.
        StallingMount middle(work.file("middle"), work.file("noisy.mpg"), size / 2, size / 2 + 1'000'000);
        // Past the first 64 kB: ffprobe waits already.
        StallingMount early(work.file("early"), work.file("noisy.mpg"), 64 * 1024, size);
        // From the first byte: the program's own look at the file's start waits.
        StallingMount start(work.file("start"), work.file("noisy.mpg"), 0, size);
        if (!middle.ready() || !early.ready() || !start.ready())
            QSKIP("FUSE cannot be mounted here");
        JobOptions options;
        options.output_dir = work.path();
        options.parallel = 1;
        options.idle_limit = std::chrono::seconds(2);
        Job job({middle.path(), early.path(), start.path(), work.file("last.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 120'000);
        QCOMPARE(record.events.filter(QRegularExpression("converted|failed")),
                 (QStringList{"0 failed", "1 failed", "2 failed", "3 converted"}));
        QCOMPARE(record.outcomes[2].cause,
                 QStringLiteral("'%1' stopped answering (a stalled disk or network mount?).").arg(start.path()));
        QVERIFY2(record.outcomes[0].cause.startsWith(QStringLiteral("'%1' stopped answering (a stalled disk or network mount?).")
                                                         .arg(middle.path())),
                 qPrintable(record.outcomes[0].cause));
        QCOMPARE(record.outcomes[1].cause,
                 QStringLiteral("'%1' stopped answering (a stalled disk or network mount?).").arg(early.path()));
    }

    void init()
    {
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        qunsetenv("MEZZANINE_PROBE_LOG");
    }

    // A range holds exactly its frames, its sound in step, and starts at the source's
    // timecode plus the in point, under the source's reel: encoded (with the timecode moved
    // on), copied from an edit codec (the very packets), given as timecodes at 29.97 (read at
    // that rate), and refused when it lies outside the source.
    void ranges_are_cut_exactly()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "color=black:s=320x240:r=25:d=6,drawbox=enable='between(t,2,2.035)':color=white:t=fill",
                    "-f", "lavfi", "-i", "aevalsrc='if(between(t,2,2.04),sin(2*PI*1000*t),0)':s=48000:d=6", "-c:v", "libx264",
                    "-c:a", "pcm_s16le", "-timecode", "01:00:10:00", "-metadata:s:v:0", "reel_name=A001C003",
                    work.file("tc.mov")});
        make_media({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=4", "-f", "lavfi", "-i", "sine=d=4", "-c:v", "prores_ks",
                    "-c:a", "pcm_s16le", work.file("prores.mov")});
        make_media({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30000/1001:d=4", "-an", work.file("ntsc.mp4")});
        make_clip(work.file("short.mp4"), {320, 240, 2.0, true});
        QVERIFY(QFile::copy(work.file("short.mp4"), work.file("pal.mp4")));
        const auto point = [](const char* text) { return time_point_named(QString::fromLatin1(text)); };
        JobOptions options;
        options.output_dir = work.path();
        options.ranges = {{point("1"), point("3")}, {point("1"), point("2.6")},
                          {point("00:00:01:15"), point("00:00:02:15")}, {point("0:05"), point("0:09")},
                          {point("00:00:00:99"), std::nullopt}};
        Job job({work.file("tc.mov"), work.file("prores.mov"), work.file("ntsc.mp4"), work.file("short.mp4"), work.file("pal.mp4")},
                options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 120'000);
        QCOMPARE(record.outcomes.size(), 5);

        const QJsonObject cut = first_stream_of_type(probe_streams(work.file("recoded_tc_DR_compatible.mov")), "video");
        QCOMPARE(cut.value("nb_frames").toString(), QStringLiteral("50"));
        QCOMPARE(tag_of(cut, "timecode"), QStringLiteral("01:00:11:00"));
        QCOMPARE(tag_of(first_stream_of_type(probe_streams(work.file("recoded_tc_DR_compatible.mov")), "data"), "reel_name"),
                 QStringLiteral("A001C003"));
        const auto [flash, beep] = flash_and_beep(work.file("recoded_tc_DR_compatible.mov"));
        QVERIFY2(std::abs(flash - 1.0) < 0.001 && std::abs(beep - 1.0) < 0.02, qPrintable(QString("%1 %2").arg(flash).arg(beep)));

        const QString copied = work.file("recoded_prores_DR_compatible.mov");
        QCOMPARE(first_stream_of_type(probe_streams(copied), "video").value("codec_name").toString(), QStringLiteral("prores"));
        QCOMPARE(packet_sums(copied), packet_sums(work.file("prores.mov")).mid(25, 40));

        const QJsonObject ntsc = first_stream_of_type(probe_streams(work.file("recoded_ntsc_DR_compatible.mov")), "video");
        QCOMPARE(ntsc.value("nb_frames").toString(), QStringLiteral("30"));
        QCOMPARE(tag_of(ntsc, "timecode"), QStringLiteral("00:00:01:15"));

        const auto refused = std::find_if(record.outcomes.cbegin(), record.outcomes.cend(),
                                          [](const Outcome& outcome) { return outcome.source.endsWith("short.mp4"); });
        QCOMPARE(refused->kind, Outcome::Kind::Failed);
        QCOMPARE(refused->cause,
                 QStringLiteral("The range 0:05–0:09 is not inside '%1', which is 0:02 long.").arg(work.file("short.mp4")));
        const auto too_many = std::find_if(record.outcomes.cbegin(), record.outcomes.cend(),
                                           [](const Outcome& outcome) { return outcome.source.endsWith("pal.mp4"); });
        QCOMPARE(too_many->cause,
                 QStringLiteral("The timecode 00:00:00:99 counts 99 frames, but '%1' has 25 a second.").arg(work.file("pal.mp4")));
    }

    // The room the whole list needs is worked out from the same plans the sources are
    // converted with: with the Studio edition an H.264 source is copied, and needs what its
    // copy takes, not what a DNxHR encode of it would.
    void total_room_follows_the_plans()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=2", "-f", "lavfi", "-i",
                    "sine=duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", work.file("master.mp4")});
        JobOptions options;
        options.output_dir = work.path();
        options.plan.quality = Quality::Archive;
        options.plan.edition = Edition::Studio;
        options.confirm_total_room = true;
        // Room for the copy (a few MB) and the margin, not for 50 frames of DNxHR HQX.
        options.free_space = [](const QString&) { return qint64(40'000'000); };
        Job job({work.file("master.mp4")}, options);
        bool asked = false;
        connect(&job, &Job::room_short, this, [&](qint64, qint64) {
            asked = true;
            job.answer_room(false);
        });
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QVERIFY(!asked);
        QCOMPARE(record.outcomes.size(), 1);
        QCOMPARE(record.outcomes[0].kind, Outcome::Kind::Converted);
        QCOMPARE(record.outcomes[0].notes, QStringList{"video copied"});
    }
};

QTEST_GUILESS_MAIN(TestJob)
#include "test_job.moc"
