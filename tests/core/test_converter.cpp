/*
 * Runs convert_video on small real clips and checks what it leaves behind: the output as
 * probe_streams reports it, the console lines, the log files and the directory listing. A test
 * first creates its WorkingDirectory, because relative paths such as "in/a.mp4" and the paths from
 * work.file() must name the same place. Sources come next, then the conversion, with a
 * ConsoleRecord in place beforehand where the messages matter. The cases cover good sources, name
 * clashes, sources that must be refused, log placement and a stop from another thread.
 */
#include "converter.h"
#include "support.h"
#include "tool_runner.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <thread>

using namespace mezzanine;
using namespace testing_support;

// Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name without the suffix, which then runs once per row.
class TestConverter final : public QObject {
    Q_OBJECT
private slots:
    // Every cell of the profile table gives a file ffprobe reads back with that profile,
    // a pixel format the profile takes, and PCM audio.
    void profile_cells_data()
    {
        // Column names and types must match the QFETCH lines in profile_cells, since Qt looks them
        // up by name at run time.
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("pix_fmt");
        // At 2160 lines each quality moves up one profile: low goes from LB to SQ, medium from SQ
        // to HQ, high from HQ to HQX and archive from HQX to 444. The HQX and 444 rows expect a
        // 10-bit pixel format.
        QTest::newRow("low 1080p") << "low" << 1920 << 1080 << "DNXHR LB" << "yuv422p";
        QTest::newRow("medium 1080p") << "medium" << 1920 << 1080 << "DNXHR SQ" << "yuv422p";
        QTest::newRow("high 1080p") << "high" << 1920 << 1080 << "DNXHR HQ" << "yuv422p";
        QTest::newRow("archive 1080p") << "archive" << 1920 << 1080 << "DNXHR HQX" << "yuv422p10le";
        QTest::newRow("low 2160p") << "low" << 3840 << 2160 << "DNXHR SQ" << "yuv422p";
        QTest::newRow("medium 2160p") << "medium" << 3840 << 2160 << "DNXHR HQ" << "yuv422p";
        QTest::newRow("high 2160p") << "high" << 3840 << 2160 << "DNXHR HQX" << "yuv422p10le";
        QTest::newRow("archive 2160p") << "archive" << 3840 << 2160 << "DNXHR 444" << "yuv444p10le";
        // Guards against choosing the profile by width: 2560 is wider than 1920, yet with 1080
        // lines the clip must keep the SQ of "medium 1080p".
        QTest::newRow("wide but 1080 high") << "medium" << 2560 << 1080 << "DNXHR SQ" << "yuv422p";
    }

    void profile_cells()
    {
        QFETCH(QString, quality);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, profile);
        QFETCH(QString, pix_fmt);
        WorkingDirectory work;
        QDir().mkdir("out");
        make_clip(work.file("src.mp4"), {width, height, 0.08, true});
        ConsoleRecord console;
        QVERIFY(convert_video(work.file("src.mp4"), work.file("out"), quality));
        const QJsonObject streams = probe_streams(work.file("out/src_DR_compatible.mov"));
        const QJsonObject video = first_stream_of_type(streams, "video");
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("dnxhd"));
        QCOMPARE(video.value("profile").toString(), profile);
        QCOMPARE(video.value("pix_fmt").toString(), pix_fmt);
        QCOMPARE(first_stream_of_type(streams, "audio").value("codec_name").toString(), QStringLiteral("pcm_s16le"));
        // The whole list is compared, so an extra, missing or reordered line fails the test, not
        // just a changed text.
        QCOMPARE(console.output(),
                 (QStringList{"Analyzing input file: " + work.file("src.mp4"),
                              QStringLiteral("Converting '%1' to '%2'").arg(work.file("src.mp4"), work.file("out/src_DR_compatible.mov"))}));
        QCOMPARE(console.errors(), QStringList());
    }

    void silent_source_gives_video_only()
    {
        WorkingDirectory work;
        // The final false leaves out the sound, which is what brings up the warning expected
        // below.
        make_clip(work.file("silent.mp4"), {320, 240, 0.2, false});
        ConsoleRecord console;
        // The output directory "." is also the source's own, so the name checked below carries the
        // "recoded_" prefix. In profile_cells the output goes to "out" and has none.
        QVERIFY(convert_video("silent.mp4", "."));
        QCOMPARE(console.errors(), QStringList{"Warning: No audio stream found or parsed. Output will be video-only."});
        const QJsonObject streams = probe_streams(work.file("recoded_silent_DR_compatible.mov"));
        QVERIFY(!first_stream_of_type(streams, "video").isEmpty());
        QVERIFY(first_stream_of_type(streams, "audio").isEmpty());
    }

    void never_overwrites()
    {
        WorkingDirectory work;
        QDir().mkpath("in");
        QDir().mkpath("out");
        make_clip(work.file("in/a.mp4"));
        const QString base = "out/a_DR_compatible.mov";
        for (int run = 0; run < 3; ++run) {
            // A new record for each run keeps the counts apart. Run 0 meets no earlier output, run
            // 1 warns once and run 2 twice, while a single record would have reached 3 by the last
            // run.
            ConsoleRecord console;
            QVERIFY(convert_video("in/a.mp4", "out"));
            QCOMPARE(console.count_errors_containing("Warning: Output file 'out/a_DR_compatible.mov' already exists."), run);
            // On the third run both the plain name and "_1" are taken. The last warning still
            // names the plain path as the existing one and offers "_2".
            if (run == 2)
                QCOMPARE(console.errors().last(),
                         QStringLiteral("Warning: Output file '%1' already exists. Trying 'out/a_DR_compatible_2.mov'.").arg(base));
        }
        // QDir sorts by name here and "." comes before "_", so the unnumbered file is first.
        QCOMPARE(QDir("out").entryList(QDir::Files),
                 (QStringList{"a_DR_compatible.mov", "a_DR_compatible_1.mov", "a_DR_compatible_2.mov"}));
    }

    void own_directory_gets_the_prefix()
    {
        WorkingDirectory work;
        QDir().mkpath("in");
        make_clip(work.file("in/b.mp4"));
        // The detour through ".." spells the source's directory differently, so comparing the two
        // paths as plain text would miss that they are the same and leave out the prefix.
        QVERIFY(convert_video("in/b.mp4", "in/../in/"));
        QVERIFY(QFile::exists("in/recoded_b_DR_compatible.mov"));
    }

    void bad_sources_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Messages are matched as the start of a line. This one stops at the opening quote because
        // the path that follows changes with each run.
        QTest::newRow("missing") << "missing" << "Error: ffprobe could not read '";
        QTest::newRow("directory") << "directory" << "Error: ffprobe could not read '";
        QTest::newRow("text renamed .mp4") << "text" << "Error: ffprobe could not read '";
        QTest::newRow("audio only") << "audio" << "Error: Could not retrieve video stream information. Aborting conversion.";
        QTest::newRow("below the encoder's minimum") << "tiny" << "Last 10 lines of FFmpeg log:";
        QTest::newRow("output directory missing") << "no-output-dir" << "Error: Output directory 'nowhere' does not exist or is not a directory.";
    }

    void bad_sources()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        WorkingDirectory work;
        QString source = work.file("source.mp4");
        QString output_dir = work.path();
        // The kind "missing" has no branch here, so its source is never created.
        if (kind == "directory") {
            QDir().mkdir(source);
        } else if (kind == "text") {
            // The file object goes out of scope at the end of this branch, which flushes and
            // closes it before the conversion reads the path.
            QFile text(source);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a video\n");
        } else if (kind == "audio") {
            // A lavfi sine source has sound and no picture: the file can be probed, and the
            // refusal must come from the missing video stream.
            QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", source});
        } else if (kind == "tiny") {
            make_clip(source, {128, 64, 0.2, true});
        } else if (kind == "no-output-dir") {
            make_clip(source);
            // The source stays a good clip, so the directory is the one thing wrong in this case.
            output_dir = "nowhere";
        }
        // Listed after the source is made and before the conversion, so a difference later can
        // only come from convert_video.
        const QStringList before = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        ConsoleRecord console;
        QVERIFY(!convert_video(source, output_dir));
        bool said = false;
        for (const QString& line : console.errors())
            said = said || line.startsWith(message);
        QVERIFY2(said, qPrintable(console.all_errors()));
        if (kind == "tiny") {
            // The count is checked first because first() below needs a list that is not empty.
            QCOMPARE(work.logs().size(), 1);
            // contains() on a string list compares whole lines, so this text must be a line of its
            // own. The failed command must be the first error and the summary the last.
            QVERIFY(console.errors().contains("Check " + work.logs().first() + " for details."));
            QVERIFY(console.errors().first().startsWith("Error during FFmpeg conversion: Command '"));
            QCOMPARE(console.errors().last(),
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
        make_clip(work.file("tiny.mp4"), {128, 64, 0.2, true});
        make_clip(work.file("good.mp4"));
        // The log directory must exist before the first conversion, or the link could not be
        // planted in it.
        QDir().mkpath(work.data_home() + "/mezzanine/logs");
        QFile precious(work.file("precious.txt"));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.close();
        // The link takes the very name the log of good.mp4 would get, which is why that log is
        // expected under "_1" below. The target starts empty, so a single byte written through the
        // link would show in its size.
        QVERIFY(QFile::link(work.file("precious.txt"), work.data_home() + "/mezzanine/logs/recoded_good_DR_compatible.log"));
        QVERIFY(!convert_video("tiny.mp4", "."));
        QVERIFY(convert_video("good.mp4", "."));
        QCOMPARE(QFileInfo(work.file("precious.txt")).size(), 0);
        const QStringList logs = work.logs();
        // The three entries are the planted link and one log for each conversion, the failed one
        // included. The indexes below rely on name order: good, good_1, tiny.
        QCOMPARE(logs.size(), 3);
        QVERIFY(QFileInfo(logs[0]).isSymLink());
        QCOMPARE(QFileInfo(logs[1]).fileName(), QStringLiteral("recoded_good_DR_compatible_1.log"));
        QVERIFY(read_text_file(logs[1])->contains("good.mp4"));
        QCOMPARE(QFileInfo(logs[2]).fileName(), QStringLiteral("recoded_tiny_DR_compatible.log"));
        QVERIFY(read_text_file(logs[2])->contains("tiny.mp4"));
        QVERIFY(!read_text_file(logs[2])->contains("good.mp4"));
        QCOMPARE(QDir(work.path()).entryList({"*.log"}, QDir::Files), QStringList());
    }

    // A stop ends ffmpeg, which closes the file it was writing: what is there plays.
    void stop_leaves_a_playable_file()
    {
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 60);
        StopToken stop;
        std::thread stopper([&stop] {
            // The delay has to end after ffmpeg has begun its output and before it has finished
            // the long clip. Otherwise there would be no file to probe, or the conversion would
            // succeed.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            stop.request_stop();
        });
        ConsoleRecord console;
        // The result is kept and not verified on the spot: a failing QVERIFY returns from the
        // function, and destroying a thread that has not been joined ends the whole program. The
        // defaults are spelled out because the stop token is the last parameter.
        const bool converted = convert_video("long.mpg", ".", "medium", config::DEFAULT_VIDEO_CODEC,
                                             config::DEFAULT_AUDIO_CODEC, config::OUTPUT_SUFFIX,
                                             config::OUTPUT_PREFIX, config::DEFAULT_CONTAINER, &stop);
        stopper.join();
        QVERIFY(!converted);
        QVERIFY(console.errors().last().startsWith("Warning: Conversion stopped."));
        // A QuickTime file cut off before its index is written cannot be probed, so finding the
        // codec shows that the file was closed properly.
        const QJsonObject video = first_stream_of_type(probe_streams("recoded_long_DR_compatible.mov"), "video");
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("dnxhd"));
    }
};

QTEST_GUILESS_MAIN(TestConverter)
#include "test_converter.moc"
