// Camera cards that keep a clip in OP-Atom MXF files, its picture and each sound channel in a
// file of its own, made by ffmpeg in the test: a card folder lists one source per clip, and
// each clip becomes one .mov with all its channels.
#include "clip_files.h"
#include "naming.h"
#include "plan_fixture.h"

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
            make_clip_atom(work.file("card/" + file.section(':', 0, 0)), file.section(':', 1, 1).toInt(), file.section(':', 2, 2).toInt());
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
