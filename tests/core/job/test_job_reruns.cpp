// A job after other runs: the work files of a killed run, a source converted elsewhere, a rerun
// that finishes, and what it finds again of an earlier run's output.
#include "job_fixture.h"

class TestJobReruns final : public QObject {
    Q_OBJECT
private slots:
    // What a killed run left in a folder is seen to by the next run into it: a work file
    // that plays takes its incomplete name, one that does not goes, and so does a partial
    // download; the work file of a run that still lives (it holds the lock) stays.
    void a_killed_runs_work_files_are_recovered()
    {
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        QDir().mkpath(work.file("out/.mezzanine-download-abc123"));
        QVERIFY(QFile::copy(work.file("clip.mp4"), work.file("out/.old_DR_compatible.mov.part")));
        for (const char* name : {"out/.broken_DR_compatible.mov.part", "out/.live_DR_compatible.mov.part",
                                 "out/.mezzanine-download-abc123/.lock", "out/.mezzanine-download-abc123/v.mp4.part"}) {
            QFile file(work.file(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no index");
        }
        QFile live(work.file("out/.live_DR_compatible.mov.part"));
        QVERIFY(live.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(live.handle(), LOCK_EX | LOCK_NB), 0);
        JobOptions options;
        options.output_dir = work.file("out");
        Job job({work.file("clip.mp4")}, options);
        QStringList warnings;
        connect(&job, &Job::warning, this, [&warnings](int, const QString& text) { warnings << text; });
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QCOMPARE(record.events.last(), QStringLiteral("0 converted"));
        QCOMPARE(QDir(work.file("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{".live_DR_compatible.mov.part", "clip_DR_compatible.mov",
                              "old_DR_compatible.incomplete.mov"}));
        QCOMPARE(warnings.filter("an earlier run ended").size(), 3);
        QVERIFY(warnings.contains("an earlier run ended before 'old_DR_compatible.mov' was finished; what it wrote is "
                                  "kept as 'old_DR_compatible.incomplete.mov'"));
    }

    // A finished output is done only with its subtitle files: a resume writes the missing
    // one beside it, and converts nothing again. No hidden work file stays behind.
    void resume_writes_missing_sidecars()
    {
        WorkingDirectory work;
        QFile subtitles(work.file("words.srt"));
        QVERIFY(subtitles.open(QIODevice::WriteOnly));
        subtitles.write("1\n00:00:00,000 --> 00:00:00,900\nHello\n\n");
        subtitles.close();
        make_media({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-i", work.file("words.srt"),
                    "-c:v", "mpeg4", "-c:s", "srt", "-metadata:s:s:0", "language=eng", work.file("talk.mkv")});
        JobOptions options;
        options.output_dir = work.file("out");
        QDir().mkpath(options.output_dir);
        options.skip_existing = true;
        const auto run = [&] {
            Job job({work.file("talk.mkv")}, options);
            Record record(job);
            job.start();
            [&] { QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000); }();
            return record.outcomes.value(0);
        };
        const Outcome first = run();
        QCOMPARE(first.kind, Outcome::Kind::Converted);
        QCOMPARE(first.subtitle_paths.size(), 1);
        const QString sidecar = first.subtitle_paths[0];
        QVERIFY(QFileInfo(sidecar).size() > 0);
        QFile::remove(sidecar);
        const Outcome second = run();
        QVERIFY(second.already_converted);
        QCOMPARE(second.subtitle_paths, QStringList{sidecar});
        QVERIFY(QFileInfo(sidecar).size() > 0);
        QCOMPARE(QDir(options.output_dir).entryList({"*.part", "*_1.mov"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void init()
    {
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        qunsetenv("MEZZANINE_PROBE_LOG");
    }

    // One copy per source across hosts on one shared folder: a live claim of another host's
    // on the same source fails it for now (no "_1" copy), or, passing over what was
    // converted, is waited for and its finished file taken.
    void a_source_being_converted_elsewhere_is_not_copied()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        QVERIFY(QDir().mkdir(work.file("out")) && QDir().mkdir(work.file("elsewhere")));
        const QString output = work.file("out/a_DR_compatible.mov");
        const QString claim_path = claim_as_host(output, work.file("a.mp4"), "node2");
        QVERIFY(QFileInfo::exists(claim_path));
        std::optional<RenewedElsewhere> node2(std::in_place, claim_path);

        JobOptions options;
        options.output_dir = work.file("out");
        const Ended held = run_one(work.file("a.mp4"), options);
        QVERIFY(held.outcome);
        QCOMPARE(held.outcome->kind, Outcome::Kind::Failed);
        QVERIFY(held.outcome->held_elsewhere && held.outcome->temporary());
        QCOMPARE(held.outcome->cause, QStringLiteral("'%1' is being converted on host node2.").arg(work.file("a.mp4")));
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files), QStringList());

        // What node2 writes meanwhile.
        JobOptions there;
        there.output_dir = work.file("elsewhere");
        const Ended elsewhere = run_one(work.file("a.mp4"), there);
        QVERIFY(elsewhere.outcome);
        QCOMPARE(elsewhere.outcome->kind, Outcome::Kind::Converted);
        options.skip_existing = true;
        Job job({work.file("a.mp4")}, options);
        Record record(job);
        connect(&job, &Job::message, this, [&](int, const Message& message) {
            if (!message.text.endsWith("waiting for it."))
                return;
            QVERIFY(QFile::copy(work.file("elsewhere/a_DR_compatible.mov"), output));
            node2.reset();
            QVERIFY(QFile::remove(claim_path));
        });
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QVERIFY(record.messages.contains(
            QStringLiteral("'%1' is being converted on host node2; waiting for it.").arg(work.file("a.mp4"))));
        QCOMPARE(record.outcomes[0].kind, Outcome::Kind::Converted);
        QVERIFY(record.outcomes[0].already_converted);
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"a_DR_compatible.mov"});
    }

    // A finished conversion takes away what earlier runs of it left stopped half-way, and
    // says so; the claim it held goes with it.
    void a_finished_rerun_removes_the_incomplete_leftovers()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        QVERIFY(QDir().mkdir(work.file("out")));
        for (const char* name : {"out/a_DR_compatible.incomplete.mov", "out/a_DR_compatible.incomplete_1.mov"}) {
            QFile leftover(work.file(name));
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("an earlier, stopped run");
        }
        JobOptions options;
        options.output_dir = work.file("out");
        const Ended ended = run_one(work.file("a.mp4"), options);
        QVERIFY(ended.outcome);
        QCOMPARE(ended.outcome->kind, Outcome::Kind::Converted);
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"a_DR_compatible.mov"});
        QCOMPARE(ended.messages.filter("which an earlier run stopped half-way").size(), 2);
        QVERIFY(ended.messages.contains(QStringLiteral("Removed '%1', which an earlier run stopped half-way.")
                                             .arg(work.file("out/a_DR_compatible.incomplete.mov"))));
    }

    // A source whose name is too long for its output's suffix gets a shortened output name;
    // a rerun with --skip-existing finds it by that name and passes over it.
    void a_long_name_is_found_again()
    {
        WorkingDirectory work;
        const QString name = QString(240, QLatin1Char('n')) + QStringLiteral(".mp4");
        make_clip(work.file(name));
        QVERIFY(QDir().mkdir(work.file("out")));
        JobOptions options;
        options.output_dir = work.file("out");
        options.skip_existing = true;
        const Ended first = run_one(work.file(name), options);
        QVERIFY(first.outcome);
        QCOMPARE(first.outcome->kind, Outcome::Kind::Converted);
        QVERIFY(!first.outcome->already_converted);
        QVERIFY(QFileInfo(first.outcome->output_path).fileName().size() < name.size());
        const Ended again = run_one(work.file(name), options);
        QVERIFY(again.outcome);
        QVERIFY(again.outcome->already_converted);
        QCOMPARE(again.outcome->output_path, first.outcome->output_path);
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files), QStringList{QFileInfo(first.outcome->output_path).fileName()});
    }
};

QTEST_GUILESS_MAIN(TestJobReruns)
#include "test_job_reruns.moc"
