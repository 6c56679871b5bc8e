/*
 * Runs the probe on real clips and on scripted answers and checks what it returns and what it
 * reports. One probe result feeds the readers of video, sound and duration, while a Said object
 * collects the lines reported on the way. Tests with real files make them in a WorkingDirectory;
 * the scripted ones put a shell line in MEZZANINE_FAKE_SCRIPT, whose output is then taken as
 * ffprobe's. That variable belongs to the whole process, so it is cleared before each test.
 */
#include "converter.h"
#include "naming.h"
#include "probe.h"
#include "support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <QJsonArray>
#include <QTest>

#include <thread>

#include <sys/stat.h>

using namespace mezzanine;
using namespace testing_support;

// Slots ending in _data only fill a table: Qt Test runs the slot of the same name once for each
// row.
class TestProbe final : public QObject {
    Q_OBJECT
private slots:
    // One run answers all three questions.
    void one_run_gives_video_audio_and_duration()
    {
        WorkingDirectory work;
        // The fields are width, height, seconds and whether there is sound; the checks below read
        // each of them back.
        make_clip(work.file("clip.mp4"), {640, 360, 1.0, true});
        make_clip(work.file("silent.mp4"), {320, 240, 0.2, false});
        Said said;
        const ProbeResult result = probe_saying(said, work.file("clip.mp4"));
        QCOMPARE(result.status, ToolStatus::Completed);
        const QJsonObject stream = get_video_info(*result.probe).value("streams").toArray().first().toObject();
        QCOMPARE(stream.value("width").toInt(), 640);
        QCOMPARE(stream.value("height").toInt(), 360);
        QCOMPARE(get_audio_info(*result.probe).value("streams").toArray().size(), 1);
        const auto duration = get_video_duration(*result.probe);
        // A tolerance, since a file holds whole frames of picture and sound and need not last
        // exactly one second.
        QVERIFY(duration && qAbs(*duration - 1.0) < 0.1);

        const ProbeResult silent = probe_media(work.file("silent.mp4"));
        QVERIFY(get_audio_info(*silent.probe).value("streams").toArray().isEmpty());
        QCOMPARE(said.errors(), QStringList());
    }

    // Names that could be read as options or protocols, and names beyond ASCII.
    void awkward_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces and quotes") << QStringLiteral("my \"best\" 'take'.mp4");
        QTest::newRow("leading dash") << QStringLiteral("-i.mp4");
        QTest::newRow("colon") << QStringLiteral("http:clip.mp4");
        QTest::newRow("non-ASCII") << QStringLiteral("Überblick café.mp4");
    }

    void awkward_names()
    {
        QFETCH(QString, name);
        WorkingDirectory work;
        make_clip(work.file("plain.mp4"));
        // Made under a plain name and then renamed, so the awkward name is first met by the probe,
        // not by the making of the clip.
        QVERIFY(QFile::rename(work.file("plain.mp4"), work.file(name)));
        // Relative, as a user in that directory would type it.
        QVERIFY(probe_media(name).probe);
        QDir().mkdir("out");
        Said said;
        QVERIFY(convert_saying(said, name, "out"));
        // For "-i.mp4" this is "out/-i_DR_compatible.mov": only the extension is replaced, the
        // dash stays.
        const QString output = "out/" + split_extension(name).first + "_DR_compatible.mov";
        QCOMPARE(said.output().last(), QStringLiteral("Converting '%1' to '%2'").arg(name, output));
        QCOMPARE(first_stream_of_type(probe_streams(output), "video").value("codec_name").toString(),
                 QStringLiteral("dnxhd"));
    }

    void not_media_names_the_cause()
    {
        WorkingDirectory work;
        QFile text(work.file("notes.mp4"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just some text\n");
        // QFile buffers its writes; without the close ffprobe, another process, could find the
        // file still empty.
        text.close();
        Said said;
        const ProbeResult result = probe_saying(said, work.file("notes.mp4"));
        QCOMPARE(result.status, ToolStatus::Failed);
        QVERIFY(!result.probe);
        QCOMPARE(result.cause, QStringLiteral("ffprobe could not read '%1': Invalid data found when processing input.")
                                   .arg(work.file("notes.mp4")));
        QVERIFY(said.errors().value(0).startsWith("Error running ffprobe: Command '"));
        QVERIFY(said.errors().value(0).contains("returned non-zero exit status 1."));
        QVERIFY(said.errors().value(1).startsWith("ffprobe Stderr: "));
        // An MP4 cut short before its index was written says so.
        make_clip(work.file("clip.mp4"), {320, 240, 1.0, true});
        QFile whole(work.file("clip.mp4"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        // An MP4 box starts with its size, four bytes big-endian, then its four-letter type, so
        // the size lies just before "moov". The check below also fails when the type is not found,
        // as indexOf then gives -1.
        const qsizetype index = bytes.indexOf("moov");
        QVERIFY(index > 4);
        QFile cut(work.file("cut.mp4"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // What comes before the index, and what after it, as if it had never been written.
        const qint64 length = qFromBigEndian<quint32>(bytes.constData() + index - 4);
        // The size counts the box's own header. With "moov" at 1000 and a size of 800, bytes 0 to
        // 995 are kept and copying resumes at 1796.
        cut.write(bytes.left(index - 4) + bytes.mid(index - 4 + length));
        cut.close();
        const ProbeResult unindexed = probe_media(work.file("cut.mp4"));
        QCOMPARE(unindexed.cause, QStringLiteral("'%1' cannot be read: its index (the moov atom) is missing, as in a "
                                                 "recording cut short before it was closed.")
                                      .arg(work.file("cut.mp4")));
    }

    // A fake ffprobe for what the real one will not print: platform notices, "N/A",
    // output that is not JSON, an answer that never comes.
    void fake_prober_outputs_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected_errors");
        QTest::newRow("platform notices only")
            << QStringLiteral("echo 'mpp_soc: rk3588' >&2; echo 'x mpp_platform y' >&2; echo '{\"streams\":[]}'")
            << QStringList();
        // The line with mpp_soc is dropped; the prefix goes on the first line left, "real
        // warning", and "more" follows bare.
        QTest::newRow("notices filtered from other lines")
            << QStringLiteral("printf 'mpp_soc a\\nreal warning\\nmore\\n' >&2; echo '{\"streams\":[]}'")
            << QStringList{"ffprobe Stderr: real warning", "more"};
    }

    void fake_prober_outputs()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected_errors);
        WorkingDirectory work;
        qputenv("MEZZANINE_FAKE_SCRIPT", script.toUtf8());
        Said said;
        // any.mp4 is never created: the answer comes from the script alone.
        QVERIFY(probe_saying(said, work.file("any.mp4")).probe);
        QCOMPARE(said.errors(), expected_errors);
    }

    void duration_not_a_number()
    {
        qputenv("MEZZANINE_FAKE_SCRIPT", R"(echo '{"streams":[],"format":{"duration":"N/A"}}')");
        Said said;
        const ProbeResult result = probe_saying(said, "clip.mp4");
        QVERIFY(!get_video_duration(*result.probe, said.report()));
        QCOMPARE(said.errors(),
                 QStringList{"Error getting video duration: could not read 'N/A' as a number of seconds"});
        qputenv("MEZZANINE_FAKE_SCRIPT", R"(echo '{"streams":[],"format":{"duration":"0.000000"}}')");
        // A duration of zero is a value, distinct from the empty optional that "N/A" gives.
        QCOMPARE(get_video_duration(*probe_media("clip.mp4").probe), std::optional<double>(0.0));
    }

    void unparsable_answer_is_a_failure()
    {
        // The script exits with status 0, so the failure comes from parsing the answer, not from
        // the exit status.
        qputenv("MEZZANINE_FAKE_SCRIPT", "echo 'not json'");
        const ProbeResult result = probe_media("clip.mp4");
        QCOMPARE(result.status, ToolStatus::Failed);
        QVERIFY2(result.cause.startsWith("ffprobe gave an answer on 'clip.mp4' that could not be read: "),
                 qPrintable(result.cause));
    }

    // ffprobe on a pipe that no one writes waits for ever; the limit and a stop end it.
    void a_pipe_cannot_hang_the_probe()
    {
        WorkingDirectory work;
        QVERIFY(::mkfifo(QFile::encodeName(work.file("pipe")).constData(), 0600) == 0);
        // The null pointer means no stop token, so only the limit can end this run; its 500 ms
        // appear as "0.5 s" in the cause.
        const ProbeResult limited = probe_media(work.file("pipe"), nullptr, std::chrono::milliseconds(500));
        QCOMPARE(limited.status, ToolStatus::TimedOut);
        QCOMPARE(limited.cause,
                 QStringLiteral("ffprobe did no work on '%1' for 0.5 s: a stalled disk or network mount?").arg(work.file("pipe")));

        StopToken stop;
        // The probe blocks this thread, so the stop must come from another. It holds a reference
        // to the token, and destroying a thread not yet joined ends the program: join before any
        // check that could return early.
        std::thread stopper([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.request_stop();
        });
        const ProbeResult stopped = probe_media(work.file("pipe"), &stop);
        stopper.join();
        QCOMPARE(stopped.status, ToolStatus::Stopped);
        // Both probes had this path as an argument, so an empty list shows that neither left a
        // process behind; it is polled because a process may take a moment to vanish.
        QTRY_VERIFY_WITH_TIMEOUT(processes_with_argument(work.file("pipe")).isEmpty(), 2000);
    }

    // Qt Test calls this before every test and every data row, so a script set by one test cannot
    // answer for the real ffprobe in the next.
    void init() { qunsetenv("MEZZANINE_FAKE_SCRIPT"); }
};

QTEST_GUILESS_MAIN(TestProbe)
#include "test_probe.moc"
