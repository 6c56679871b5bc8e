// A job's web addresses: downloaded, a section of one, and the progress of a download.
#include "job_fixture.h"

class TestJobWeb final : public QObject {
    Q_OBJECT
private slots:
    // A web address is downloaded, then converted as the file its own yt-dlp wrote.
    void web_address()
    {
        WorkingDirectory work;
        WebVideo web;
        JobOptions options;
        options.output_dir = work.path();
        options.parallel = 1;
        Job job({web.url(), web.url("gone.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QCOMPARE(record.events, (QStringList{"0 downloading", "0 probing", "0 converting", "0 converted",
                                             "1 downloading", "1 failed"}));
        // Named after the video's title, without the prefix of a source in its own folder.
        QCOMPARE(record.outcomes[0].downloaded_path, work.file("web.mp4"));
        QCOMPARE(record.outcomes[0].output_path, work.file("web_DR_compatible.mov"));
        QVERIFY2(record.outcomes[1].cause.startsWith("Download failed: ") && record.outcomes[1].cause.contains("404"),
                 qPrintable(record.outcomes[1].cause));
        QVERIFY(!record.outcomes[1].details.isEmpty());
    }

    // A web address with a range: only the section is fetched where the server answers byte
    // ranges; one that ignores them (and a file whose index comes last) gives no section, so
    // the whole video is fetched, with a warning, and the range cut from it. Either way the
    // cut starts at the very frame.
    void web_section_data()
    {
        QTest::addColumn<bool>("ranges");
        QTest::newRow("byte ranges answered") << true;
        QTest::newRow("byte ranges ignored") << false;
    }

    void web_section()
    {
        QFETCH(bool, ranges);
        WorkingDirectory work;
        QTemporaryDir site;
        make_media(QStringList{"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=20", "-f", "lavfi", "-i", "sine=d=20", "-c:v",
                               "libx264", "-g", "25", "-c:a", "aac"}
                   + (ranges ? QStringList{"-movflags", "+faststart"} : QStringList()) + QStringList{site.filePath("talk.mp4")});
        WebServer server(site.path(), ranges ? WebServer::Pace::Ranges : WebServer::Pace::Fast);
        JobOptions options;
        options.output_dir = work.path();
        options.ranges = {{time_point_named("4"), time_point_named("6")}};
        Job job({server.url("talk.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QCOMPARE(record.events.last(), QStringLiteral("0 converted"));
        if (ranges) {
            QVERIFY(record.outcomes[0].warnings.isEmpty());
            QVERIFY(QFileInfo(record.outcomes[0].downloaded_path).size() < QFileInfo(site.filePath("talk.mp4")).size() / 2);
        } else {
            QVERIFY(record.outcomes[0].warnings.contains(
                QStringLiteral("The site gives no part of this video alone: all of it was fetched, and the range cut from it.")));
            QCOMPARE(QFileInfo(record.outcomes[0].downloaded_path).size(), QFileInfo(site.filePath("talk.mp4")).size());
            QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".mezzanine-download"),
                     QStringList());
        }
        const QString cut = work.file("talk_DR_compatible.mov");
        QCOMPARE(first_stream_of_type(probe_streams(cut), "video").value("nb_frames").toString(), QStringLiteral("50"));
        // Its first frame is the video's at 4 s: its picture comes closer to that frame than
        // to either neighbour.
        const auto difference = [&](const QString& at) {
            const QString log = ffmpeg_says(cut, {"-ss", at, "-i", site.filePath("talk.mp4"), "-filter_complex",
                                                  "[0:v]trim=end_frame=1[a];[1:v]trim=end_frame=1,scale=320:240[b];[a][b]psnr",
                                                  "-f", "null", "-"});
            return QRegularExpression("average:([0-9.]+)").match(log).captured(1).toDouble();
        };
        QVERIFY2(difference("4") > difference("3.96") + 3 && difference("4") > difference("4.04") + 3,
                 qPrintable(QString("%1 %2 %3").arg(difference("3.96")).arg(difference("4")).arg(difference("4.04"))));
    }

    // A download reports its progress as it comes: fractions and a speed when the server
    // announces the size, the bytes so far when it does not; then the conversion.
    void download_progress_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("size announced") << true;
        QTest::newRow("size not announced") << false;
    }

    void download_progress()
    {
        QFETCH(bool, announced);
        WorkingDirectory work;
        WebVideo web({320, 240, 2.0, true}, announced ? WebServer::Pace::SlowWithLength : WebServer::Pace::SlowWithoutLength);
        JobOptions options;
        options.output_dir = work.path();
        Job job({web.url()}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QCOMPARE(record.events.last(), QStringLiteral("0 converted"));

        QList<JobProgress> downloads;
        for (const JobProgress& progress : record.progress_of[0]) {
            if (progress.download)
                downloads << progress;
        }
        QVERIFY2(downloads.size() >= 5, qPrintable(QString::number(downloads.size())));
        bool speed_seen = false;
        for (qsizetype i = 1; i < downloads.size(); ++i) {
            QVERIFY(downloads[i].download->downloaded_bytes >= downloads[i - 1].download->downloaded_bytes);
            speed_seen = speed_seen || downloads[i].download->bytes_per_second.has_value();
            if (announced && !downloads[i].download->finished) {
                QVERIFY(downloads[i].fraction);
                QVERIFY(*downloads[i].fraction >= *downloads[i - 1].fraction);
            } else if (!downloads[i].download->finished) {
                QVERIFY(!downloads[i].fraction);
            }
        }
        QVERIFY(speed_seen);
        // Then the conversion's progress, from 0 of a known length.
        QCOMPARE(record.events, (QStringList{"0 downloading", "0 probing", "0 converting", "0 converted"}));
        QVERIFY(!record.progress_of[0].last().download);
        QCOMPARE(record.progress_of[0].last().fraction, std::optional<double>(1.0));
    }

    void init()
    {
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        qunsetenv("MEZZANINE_PROBE_LOG");
    }
};

QTEST_GUILESS_MAIN(TestJobWeb)
#include "test_job_web.moc"
