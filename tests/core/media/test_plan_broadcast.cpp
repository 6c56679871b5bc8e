// Broadcast and recorder footage, made by ffmpeg in the test: a transport stream of several
// programmes, a recorder's clock that jumps, a raw stream whose header guesses its length.
// Each source goes through a job; what was written is read back.
#include "plan_fixture.h"

namespace {

// A transport stream made of recordings one after the other (as `cat` joins them), each
// from its own ffmpeg arguments, the timestamps of each starting at its offset.
void join_recordings(const WorkingDirectory& work, const QList<QStringList>& parts, const QStringList& offsets,
                     const QString& joined_path)
{
    QByteArray joined;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString piece = work.file(QStringLiteral("part%1.ts").arg(i));
        make_media(parts[i] + QStringList{"-c:v", "libx264", "-c:a", "aac", "-output_ts_offset", offsets[i], "-f", "mpegts", piece});
        QFile file(piece);
        QVERIFY(file.open(QIODevice::ReadOnly));
        joined += file.readAll();
    }
    QFile file(joined_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(joined);
}

// Dark and silent for `seconds`; with `flash_at`, a white flash over a beep at that time.
QStringList dark(double seconds, double flash_at = -1)
{
    const QString flash = flash_at < 0 ? QString()
                                       : QStringLiteral(",drawbox=c=white:t=fill:enable='gte(t,%1)*lt(t,%2)'").arg(flash_at).arg(flash_at + 0.2);
    const QString beep = flash_at < 0 ? QStringLiteral("0")
                                      : QStringLiteral("if(gte(t,%1)*lt(t,%2),sin(2*PI*1000*t),0)").arg(flash_at).arg(flash_at + 0.1);
    return {"-f", "lavfi", "-i", QStringLiteral("color=c=black:s=640x360:r=25:d=%1%2").arg(seconds).arg(flash),
            "-f", "lavfi", "-i", QStringLiteral("aevalsrc='%1':s=48000:d=%2").arg(beep).arg(seconds)};
}

double length_of(const QJsonObject& stream) { return stream.value("duration").toString().toDouble(); }

}  // namespace

class TestPlanBroadcast final : public QObject {
    Q_OBJECT
private slots:
    // Each row: the source, the programme asked for, the warning that must be said (or the
    // cause of a failure), and what must come out: the picture's size, its length and the
    // sound tracks' languages ("-" for a track without one).
    void broadcast_footage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("program");  // -1: none asked for
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("size");
        QTest::addColumn<double>("length");
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("MPEG-TS of two programmes, the first")
            << "programmes" << -1
            << "programme 1 (One) converted; left out: programme 2 (Two: 720×576 picture, 1 sound track in fra) "
               "(--program chooses another)"
            << "640x360" << 2.0 << QStringList{"-"};
        QTest::newRow("MPEG-TS of two programmes, --program 2")
            << "programmes" << 2
            << "programme 2 (Two) converted; left out: programme 1 (One: 640×360 picture, 1 sound track) "
               "(--program chooses another)"
            << "720x576" << 2.0 << QStringList{"fra"};
        QTest::newRow("MPEG-TS of two programmes, one not there")
            << "programmes" << 7 << "Source '%1' holds no programme 7; it holds 1 (One), 2 (Two)." << "" << 0.0 << QStringList();
        QTest::newRow("MPEG-TS whose clock jumps 60 s after 3 s")
            << "jump" << -1
            << "the timestamps jump (+60 s at 3.0 s), as a recorder's clock may: picture and sound written without the gap, in step"
            << "640x360" << 5.0 << QStringList{"-"};
        QTest::newRow("MPEG-TS whose clock jumps 4 s after 3 s")
            << "small jump" << -1
            << "the timestamps jump (+4 s at 3.0 s), as a recorder's clock may: picture and sound written without the gap, in step"
            << "640x360" << 5.0 << QStringList{"-"};
        QTest::newRow("MPEG-TS whose timestamps start again after 3 s")
            << "restart" << -1
            << "the timestamps jump (−3 s at 3.0 s), as a recorder's clock may: picture and sound written without the gap, in step"
            << "640x360" << 5.0 << QStringList{"-"};
        QTest::newRow("MPEG-TS whose 33-bit clock wraps around after 3 s")
            << "wrap" << -1
            << "the timestamps wrap around at 3.0 s (an MPEG clock starts again after 26.5 hours): picture and sound "
               "written across it, in step"
            << "640x360" << 5.0 << QStringList{"-"};
        QTest::newRow("raw MPEG-1 stream, its header's length a guess")
            << "raw mpeg-1" << -1 << "" << "352x288" << 3.0 << QStringList();
    }

    void broadcast_footage()
    {
        QFETCH(QString, kind);
        QFETCH(int, program);
        QFETCH(QString, said);
        QFETCH(QString, size);
        QFETCH(double, length);
        QFETCH(QStringList, languages);
        WorkingDirectory work;
        QString source = work.file("recording.ts");
        if (kind == "programmes") {
            // Two services of a multiplex: a 640×360 picture with its sound, and a 576-line one
            // with a French track.
            make_media(picture("640x360", 2) + sound(2) + picture("720x576", 2) + sound(2)
                       + QStringList{"-map", "0", "-map", "1", "-map", "2", "-map", "3", "-c:v", "mpeg2video", "-c:a", "mp2",
                                     "-metadata:s:a:1", "language=fra", "-program", "title=One:st=0:st=1", "-program",
                                     "title=Two:st=2:st=3", "-f", "mpegts", source});
        } else if (kind == "jump" || kind == "small jump" || kind == "restart") {
            // 3 s, then 2 s whose clock is a minute or 4 s on (or back at the start), a flash and a
            // beep 1 s into them.
            join_recordings(work, {dark(3), dark(2, 1.0)}, {"0", kind == "jump" ? "63" : kind == "small jump" ? "7" : "0"}, source);
        } else if (kind == "wrap") {
            // 5 s whose clock passes 2^33 ticks of 90 kHz (95443.7 s) 3 s in, the flash 4 s in.
            join_recordings(work, {dark(5, 4.0)}, {"95439.3"}, source);
        } else if (kind == "raw mpeg-1") {
            source = work.file("clip.mpg");
            make_media(QStringList{"-f", "lavfi", "-i", "testsrc2=size=352x288:rate=25:duration=3", "-c:v", "mpeg1video",
                                   "-f", "mpeg1video", source});
        }
        JobOptions options;
        options.output_dir = work.path();
        if (program >= 0)
            options.plan.program = program;
        const auto [warnings, outcomes] = convert_one(source, options);
        QCOMPARE(outcomes.size(), 1);
        if (size.isEmpty()) {
            QCOMPARE(outcomes[0].kind, Outcome::Kind::Failed);
            QCOMPARE(outcomes[0].cause, said.arg(source));
            return;
        }
        QVERIFY2(outcomes[0].kind == Outcome::Kind::Converted, qPrintable(outcomes[0].cause));
        QCOMPARE(warnings, said.isEmpty() ? QStringList() : QStringList{said});

        const ProbeResult written = probe_media(outcomes[0].output_path);
        QVERIFY(written.probe);
        const QJsonObject video = *chosen_video_stream(*written.probe);
        QCOMPARE(QStringLiteral("%1x%2").arg(video.value("width").toInt()).arg(video.value("height").toInt()), size);
        // The whole picture and the whole sound, the same length.
        QVERIFY2(std::abs(length_of(video) - length) < 0.1, qPrintable(video.value("duration").toString()));
        const QList<QJsonObject> audio = audio_streams(*written.probe);
        QStringList found;
        for (const QJsonObject& track : audio) {
            found << track.value("tags").toObject().value("language").toString(QStringLiteral("-"));
            QVERIFY2(std::abs(length_of(track) - length) < 0.1, qPrintable(track.value("duration").toString()));
        }
        QCOMPARE(found, languages);
        if (kind != "programmes" && kind != "raw mpeg-1") {
            // After the jump, the flash and the beep together, within a frame.
            const double flash_at = first_bright_frame(outcomes[0].output_path);
            const double beep_at = first_sound(outcomes[0].output_path);
            QVERIFY2(std::abs(flash_at - 4.0) < 0.1 && std::abs(flash_at - beep_at) < 0.04,
                     qPrintable(QStringLiteral("flash at %1 s, beep at %2 s").arg(flash_at).arg(beep_at)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPlanBroadcast)
#include "test_plan_broadcast.moc"
