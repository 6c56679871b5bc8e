// Camera cards that keep a clip in OP-Atom MXF files, its picture and each sound channel in a
// file of its own, made by ffmpeg in the test: a card folder lists one source per clip, and
// each clip becomes one .mov with all its channels.
#include "clip_files.h"
#include "naming.h"
#include "plan_fixture.h"

namespace {

// One OP-Atom file of `clip` (its material package numbered so, as a camera numbers it
// apart from the card's other clips): the picture, or a channel of sound at `tone` Hz.
void write_atom(const QString& path, int clip, int tone = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // ffmpeg names a package by chance unless asked to be exact, when every file names the
    // same one; a clip's own number then goes into it (the material number's first byte).
    const QStringList input = tone > 0 ? QStringList{"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=2").arg(tone),
                                                     "-c:a", "pcm_s24le"}
                                       : QStringList{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=2", "-c:v", "mpeg2video"};
    make_media(input + QStringList{"-fflags", "+bitexact", "-f", "mxf_opatom", path});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const QByteArray label = QByteArray::fromHex("060A2B340101010501010D0013");
    const QByteArray exact = label + QByteArray(18, '\0');
    QVERIFY(bytes.contains(exact));
    bytes.replace(exact, label + QByteArray(3, '\0') + char(clip) + QByteArray(14, '\0'));
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

class TestPlanCards final : public QObject {
    Q_OBJECT
private slots:
    // Each row: how the card keeps its clips (each file: its path, its clip, its tone or 0 for
    // the picture), the sources the card folder lists, and each one's sound channels.
    void card_clips_data()
    {
        QTest::addColumn<QStringList>("files");  // "path:clip:tone"
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QList<int>>("channels");
        QTest::newRow("P2-like card, one clip of two channels")
            << QStringList{"CONTENTS/VIDEO/0001AB.MXF:1:0", "CONTENTS/AUDIO/0001AB00.MXF:1:440",
                           "CONTENTS/AUDIO/0001AB01.MXF:1:880"}
            << QStringList{"CONTENTS/VIDEO/0001AB.MXF"} << QList<int>{2};
        QTest::newRow("P2-like card, two clips of two and one channels")
            << QStringList{"CONTENTS/VIDEO/0001AB.MXF:1:0", "CONTENTS/AUDIO/0001AB00.MXF:1:440",
                           "CONTENTS/AUDIO/0001AB01.MXF:1:880", "CONTENTS/VIDEO/0002CD.MXF:2:0",
                           "CONTENTS/AUDIO/0002CD00.MXF:2:660"}
            << QStringList{"CONTENTS/VIDEO/0001AB.MXF", "CONTENTS/VIDEO/0002CD.MXF"} << QList<int>{2, 1};
        // Names that say nothing of the clip: only the package tells whose sound is whose.
        QTest::newRow("an editor's media folder, two clips side by side")
            << QStringList{"MXF/1/A1.mxf:1:440", "MXF/1/B1.mxf:2:660", "MXF/1/B2.mxf:2:990", "MXF/1/V1.mxf:1:0",
                           "MXF/1/V2.mxf:2:0"}
            << QStringList{"MXF/1/V1.mxf", "MXF/1/V2.mxf"} << QList<int>{1, 2};
    }

    void card_clips()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, sources);
        QFETCH(QList<int>, channels);
        WorkingDirectory work;
        QDir().mkdir("card");
        for (const QString& file : files)
            write_atom(work.file("card/" + file.section(':', 0, 0)), file.section(':', 1, 1).toInt(), file.section(':', 2, 2).toInt());
        // The card folder as a source: one for each clip.
        const QStringList listed = without_clip_sound(walk_video_folder(work.file("card")).files);
        QStringList relative;
        for (const QString& file : listed)
            relative << QDir(work.file("card")).relativeFilePath(file);
        QCOMPARE(relative, sources);

        for (qsizetype i = 0; i < listed.size(); ++i) {
            JobOptions options;
            options.output_dir = work.file(QStringLiteral("out%1").arg(i));
            QDir().mkdir(options.output_dir);
            const auto [warnings, outcomes] = convert_one(listed[i], options);
            QCOMPARE(outcomes.size(), 1);
            QVERIFY2(outcomes[0].kind == Outcome::Kind::Converted, qPrintable(outcomes[0].cause));
            const ProbeResult written = probe_media(outcomes[0].output_path);
            QVERIFY(written.probe);
            QCOMPARE(chosen_video_stream(*written.probe)->value("width").toInt(), 1280);
            // Every channel of the clip, each a track of its own, as long as the picture, its
            // depth kept.
            const QList<QJsonObject> audio = audio_streams(*written.probe);
            QCOMPARE(audio.size(), qsizetype(channels[i]));
            for (const QJsonObject& track : audio) {
                QCOMPARE(track.value("codec_name").toString(), QStringLiteral("pcm_s24le"));
                QVERIFY2(std::abs(track.value("duration").toString().toDouble() - 2.0) < 0.05,
                         qPrintable(track.value("duration").toString()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPlanCards)
#include "test_plan_cards.moc"
