// The sound tracks kept, in the order asked for, and each channel a mono track of its own;
// read back from the written clip and its proxy.
#include "job.h"
#include "plan.h"
#include "probe.h"
#include "support.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace mezzanine;
using namespace testing_support;

namespace {

// Each sound track of `path`: its channels and its handler's name ("2 FL").
QStringList sound_tracks(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries", "stream=channels:stream_tags=handler_name",
                              "-of", "compact=p=0:nk=1", path});
    ffprobe.waitForFinished(-1);
    QStringList tracks;
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        tracks << line.split('|').join(' ');
    return tracks;
}

// A clip with three sound tracks: mono, stereo, 5.1.
void make_three_tracks(const QString& path)
{
    make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=1", "-f", "lavfi", "-i", "sine=f=440:d=1",
                "-f", "lavfi", "-i", "sine=f=550:d=1,aformat=channel_layouts=stereo", "-f", "lavfi", "-i",
                "sine=f=660:d=1,aformat=channel_layouts=5.1", "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-c:v",
                "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
}

}  // namespace

class TestTracks : public QObject {
    Q_OBJECT

private slots:
    // The tracks named, in their order; with the channels split, each channel a mono track
    // labelled by it; the proxy has the clip's tracks, as Resolve wants to link them.
    void tracks_in_the_written_files_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QStringList>("tracks");  // channels and handler name, each track
        QTest::newRow("every track") << QList<int>{} << false
                                     << QStringList{"1 SoundHandler", "2 SoundHandler", "6 SoundHandler"};
        QTest::newRow("the third and the first") << QList<int>{3, 1} << false << QStringList{"6 SoundHandler", "1 SoundHandler"};
        QTest::newRow("the second, split") << QList<int>{2} << true << QStringList{"1 FL", "1 FR"};
        QTest::newRow("the third and the first, split")
            << QList<int>{3, 1} << true << QStringList{"1 FL", "1 FR", "1 FC", "1 LFE", "1 BL", "1 BR", "1 FC"};
    }

    void tracks_in_the_written_files()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(bool, split);
        QFETCH(QStringList, tracks);
        QTemporaryDir dir;
        const QString source = dir.filePath("three.mp4");
        make_three_tracks(source);
        JobOptions options;
        options.output_dir = dir.filePath("out");
        QVERIFY(QDir().mkpath(options.output_dir));
        options.plan.proxy = ProxySize::Half;
        options.plan.tracks.numbers = numbers;
        options.plan.tracks.split_channels = split;
        const QList<Outcome> outcomes = run_job({source}, options);
        QCOMPARE(outcomes.size(), 1);
        QVERIFY2(outcomes[0].kind == Outcome::Kind::Converted, qPrintable(outcomes[0].cause + outcomes[0].details.join('\n')));
        QCOMPARE(sound_tracks(outcomes[0].output_path), tracks);
        QCOMPARE(sound_tracks(outcomes[0].proxy_path), tracks);
    }

    // A track the source does not have fails it with a sentence; the upload file, one sound
    // track, takes the first named and splits none.
    void tracks_that_cannot_be_kept()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("three.mp4");
        make_three_tracks(source);
        const ProbeResult probed = probe_media(source);
        QVERIFY(probed.probe);
        PlanOptions options;
        options.tracks.numbers = {2, 4};
        const PlanResult missing = make_plan(*probed.probe, options, source);
        QVERIFY(!missing.plan);
        QCOMPARE(missing.cause, QStringLiteral("'%1' has 3 sound tracks; there is no track 4 to keep.").arg(source));
        options.tracks.numbers = {3, 1};
        options.target = Target::Upload;
        const PlanResult upload = make_plan(*probed.probe, options, source);
        QVERIFY(upload.plan);
        QCOMPARE(upload.plan->audio.size(), 1);
        QCOMPARE(upload.plan->audio[0].number, 3);
        QVERIFY(!tracks_problem(options));
        options.tracks.split_channels = true;
        QVERIFY(tracks_problem(options).value_or(QString()).startsWith("Channels are split into tracks of their own"));
    }

    // A file Resolve reads as it is is written once tracks are chosen; its PCM is copied, and
    // made PCM of its own depth where its channels are split.
    void a_ready_source_with_tracks_chosen()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("ready.mov");
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.4", "-f", "lavfi", "-i",
                    "sine=d=0.4,aformat=channel_layouts=stereo", "-f", "lavfi", "-i", "sine=d=0.4", "-map", "0", "-map", "1",
                    "-map", "2", "-c:v", "prores_ks", "-c:a", "pcm_s24le", source});
        const ProbeResult probed = probe_media(source);
        QVERIFY(probed.probe);
        PlanOptions options;
        QVERIFY(make_plan(*probed.probe, options, source).plan->ready_already);
        options.tracks.numbers = {2};
        ConversionPlan plan = *make_plan(*probed.probe, options, source).plan;
        QVERIFY(!plan.ready_already && plan.copies_video());
        QCOMPARE(plan.audio.size(), 1);
        QCOMPARE(plan.audio[0].codec, QStringLiteral("copy"));
        options.tracks = {{1}, true};
        plan = *make_plan(*probed.probe, options, source).plan;
        QCOMPARE(plan.audio.size(), 2);
        QCOMPARE(plan.audio[1].codec, QStringLiteral("pcm_s24le"));
        QCOMPARE(plan.audio[1].label, QStringLiteral("FR"));
        QCOMPARE(plan.expected.audio_tracks(), 2);
    }

    void track_numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers");  // empty: not taken
        QTest::newRow("two") << "1,3" << QList<int>{1, 3};
        QTest::newRow("spaces") << " 3, 1 " << QList<int>{3, 1};
        QTest::newRow("twice") << "1,1" << QList<int>{};
        QTest::newRow("zero") << "0" << QList<int>{};
        QTest::newRow("a word") << "first" << QList<int>{};
        QTest::newRow("an empty one") << "1,,2" << QList<int>{};
    }

    void track_numbers()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        QCOMPARE(track_numbers_named(text).value_or(QList<int>()), numbers);
    }
};

QTEST_GUILESS_MAIN(TestTracks)
#include "test_tracks.moc"
