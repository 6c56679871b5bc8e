// The sound in step with the picture in the written file, for each kind of container the
// program reads, and a phone's constant clip written at its own rate: made by ffmpeg in the
// test, a white flash under a beep at one instant, measured in the source and in the output.
#include "converter_fixture.h"

namespace {

// A moving dark picture (no two frames alike, which some encoders would leave out) that turns
// white at 1 s, and a 1 kHz beep at 1 s, in `seconds`.
QStringList flash_and_beep_sources(double seconds)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("testsrc2=s=320x240:r=25:d=%1,lutyuv=y=val/4,drawbox=c=white:t=fill:enable='gte(t,1)*lt(t,1.2)'")
                .arg(seconds),
            "-f", "lavfi", "-i",
            QStringLiteral("aevalsrc='if(gte(t,1)*lt(t,1.1),0.5*sin(2*PI*1000*t),0)':s=48000:d=%1").arg(seconds)};
}

// How much later the beep is heard than the flash is seen, in seconds.
double beep_after_flash(const QString& path)
{
    const auto [flash, beep] = flash_and_beep(path);
    return flash > 0 && beep > 0 ? beep - flash : -100;
}

// The source converted: its outcome, and the file written (or kept).
ConversionResult converted(const QString& source, const QString& dir)
{
    ConversionRequest request;
    request.input_file_path = source;
    request.output_dir = dir;
    const ProbeResult probe = probe_media(source);
    if (!probe.probe)
        return {};
    return convert_media(request, *probe.probe);
}

}  // namespace

class TestConverterSync final : public QObject {
    Q_OBJECT
private slots:
    // Each row: a container and its codecs as ffmpeg writes them. The offset of the beep from
    // the flash (a lossy codec's own smear, a muxer's rounding) is the output's too, to 2 ms.
    void sound_keeps_its_instant_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("codecs");
        QTest::newRow("ASF: WMV 8 and WMA 2 (their decoder's delay)") << "clip.wmv" << QStringList{"-c:v", "wmv2", "-c:a", "wmav2"};
        QTest::newRow("WebM: VP9 and Opus (its pre-skip)")
            << "clip.webm" << QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"};
        QTest::newRow("WebM: VP8 and Vorbis")
            << "clip.webm" << QStringList{"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libvorbis"};
        QTest::newRow("Matroska: H.264 and Opus") << "clip.mkv" << QStringList{"-c:v", "libx264", "-c:a", "libopus"};
        QTest::newRow("MP4: H.264 and AAC") << "clip.mp4" << QStringList{"-c:v", "libx264", "-c:a", "aac"};
        QTest::newRow("fragmented MP4: H.264 with B-frames and AAC")
            << "clip.mp4" << QStringList{"-c:v", "libx264", "-bf", "2", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov"};
        QTest::newRow("fragmented MP4 cut short, its part kept")
            << "cut.mp4" << QStringList{"-c:v", "libx264", "-bf", "2", "-g", "25", "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov"};
        QTest::newRow("QuickTime: H.264 and PCM") << "clip.mov" << QStringList{"-c:v", "libx264", "-c:a", "pcm_s16le"};
        QTest::newRow("MPEG-TS: H.264 and AAC") << "clip.ts" << QStringList{"-c:v", "libx264", "-c:a", "aac", "-f", "mpegts"};
        QTest::newRow("MPEG-PS: MPEG-2 and MP2") << "clip.mpg" << QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpeg"};
        QTest::newRow("AVI: MPEG-4 and MP3") << "clip.avi" << QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame"};
        QTest::newRow("FLV: H.264 and AAC") << "clip.flv" << QStringList{"-c:v", "libx264", "-c:a", "aac", "-f", "flv"};
        QTest::newRow("Ogg: Theora and Vorbis") << "clip.ogv" << QStringList{"-c:v", "libtheora", "-c:a", "libvorbis"};
        QTest::newRow("MXF: MPEG-2 and PCM") << "clip.mxf" << QStringList{"-c:v", "mpeg2video", "-c:a", "pcm_s16le", "-f", "mxf"};
        QTest::newRow("DV: PAL, interlaced") << "clip.dv" << QStringList{"-target", "pal-dv"};
    }

    void sound_keeps_its_instant()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, codecs);
        WorkingDirectory work;
        const QString source = work.file(file);
        const bool cut_short = file == "cut.mp4";
        make_media(flash_and_beep_sources(cut_short ? 6 : 3) + codecs + QStringList{work.file(cut_short ? "whole.mp4" : file)});
        if (cut_short) {
            // A recording that ended before it was closed: its first 3.3 s of fragments.
            QFile whole(work.file("whole.mp4"));
            QFile cut(source);
            QVERIFY(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
            cut.write(whole.read(whole.size() * 6 / 10));
        }
        const double offset = beep_after_flash(source);
        QVERIFY2(std::abs(offset) < 0.05, qPrintable(QString::number(offset)));  // the fixture as it should be
        QDir().mkdir(work.file("out"));
        const ConversionResult result = converted(source, work.file("out"));
        QVERIFY2(!result.output_path.isEmpty(), qPrintable(result.cause));
        if (cut_short)
            QVERIFY2(result.output_path.contains(".incomplete"), qPrintable(result.output_path));
        else
            QVERIFY2(result.status == ToolStatus::Completed, qPrintable(result.cause));
        const double written = beep_after_flash(result.output_path);
        QVERIFY2(std::abs(written - offset) < 0.002,
                 qPrintable(QStringLiteral("the beep %1 ms after the flash in the source, %2 ms in the output")
                                .arg(offset * 1000, 0, 'f', 2)
                                .arg(written * 1000, 0, 'f', 2)));
        // Every stream starts where the file does: no reader has to honour an edit list.
        for (const QJsonValue& stream : probe_media(result.output_path).probe->document.value("streams").toArray())
            QCOMPARE(stream.toObject().value("start_time").toString().toDouble(), 0.0);
    }

    // A phone's constant 30 fps clip whose first frame lasts 185 ms, every other 1/30 s: written
    // at 30 fps, the first frame held for its time and every other one once, in step.
    void phone_clip_at_its_own_rate()
    {
        WorkingDirectory work;
        const QString source = work.file("phone.mp4");
        make_media({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=2,lutyuv=y=val/4,drawbox=y=40:h=ih-40:c=white:t=fill:enable='gte(n,20)*lt(n,25)'",
                    "-f", "lavfi", "-i",
                    "aevalsrc='if(gte(t,0.8183)*lt(t,0.9183),0.5*sin(2*PI*1000*t),0)':s=48000:d=1.52", "-vf",
                    "trim=end_frame=41,settb=1/90000,setpts='if(eq(N\\,0)\\,0\\,0.185+(N-1)/30)/TB'", "-fps_mode",
                    "passthrough", "-enc_time_base", "1/90000", "-video_track_timescale", "90000", "-c:v", "libx264", "-bf",
                    "0", "-c:a", "aac", source});
        // The fixture as a phone writes it: 41 frames, the first 185 ms long.
        QProcess frames;
        frames.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=duration_time", "-of", "csv=p=0", source});
        frames.waitForFinished(-1);
        const QStringList lengths = QString::fromUtf8(frames.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lengths.size(), 41);
        QVERIFY2(std::abs(lengths[0].toDouble() - 0.185) < 0.001, qPrintable(lengths[0]));
        // (A newer ffmpeg leaves the last packet's length untold: it has no next one.)
        for (qsizetype i = 1; i < lengths.size(); ++i) {
            if (i == lengths.size() - 1 && lengths[i] == "N/A")
                continue;
            QVERIFY2(std::abs(lengths[i].toDouble() * 30 - 1) < 0.01, qPrintable(lengths[i]));
        }

        const ConversionPlan plan = *make_plan(*probe_media(source).probe, PlanOptions{}, source).plan;
        QVERIFY(!plan.source.variable_rate);
        QVERIFY2(plan.warnings.isEmpty(), qPrintable(plan.warnings.join(" | ")));
        const ConversionResult result = converted(source, work.path());
        QVERIFY2(result.status == ToolStatus::Completed, qPrintable(result.cause));
        const QJsonObject video = first_stream_of_type(probe_streams(result.output_path), "video");
        QCOMPARE(video.value("r_frame_rate").toString(), QStringLiteral("30/1"));
        // Frame for frame: the first for its 185 ms (six frames), each of the others once (the
        // flash leaves a strip of the moving picture, so that no two are alike), as many as
        // ffmpeg reads of the clip (7.1 reads its 41 packets as 40 frames).
        const auto runs_of = [](const QString& path) {
            QStringList runs;
            QString last;
            for (const QString& line : ffmpeg_says(path, {"-map", "0:v", "-f", "framemd5", "-"}).split('\n')) {
                const QString sum = line.section(',', 5).trimmed();
                if (line.startsWith('#') || sum.size() != 32)
                    continue;
                if (sum == last)
                    runs.last() = QString::number(runs.last().toInt() + 1);
                else
                    runs << "1";
                last = sum;
            }
            return runs;
        };
        const qsizetype decoded = runs_of(source).size();
        QVERIFY2(decoded == 40 || decoded == 41, qPrintable(QString::number(decoded)));
        QCOMPARE(runs_of(result.output_path), QStringList{"6"} + QStringList(decoded - 1, "1"));
        const double offset = beep_after_flash(source);
        QVERIFY2(std::abs(beep_after_flash(result.output_path) - offset) < 0.002, qPrintable(QString::number(offset)));
    }
};

QTEST_GUILESS_MAIN(TestConverterSync)
#include "test_converter_sync.moc"
