// Footage as people bring it, made by ffmpeg in the test: each source is converted and
// what was written is read back.
#include "converter.h"
#include "job.h"
#include "plan.h"
#include "probe.h"
#include "support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace mezzanine;
using namespace testing_support;

namespace {

const QStringList picture(const QString& size, double seconds = 1.0, int rate = 25)
{
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds)};
}

const QStringList sound(double seconds = 1.0)
{
    return {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
}

// When the picture first turns bright, by ffmpeg's signalstats, in seconds of the file.
double first_bright_frame(const QString& path)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-f", "lavfi", QStringLiteral("movie=%1,signalstats").arg(path), "-show_entries",
                            "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of", "csv=p=0"});
    probe.waitForFinished(-1);
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n')) {
        if (line.section(',', 1, 1).toDouble() > 100)
            return line.section(',', 0, 0).toDouble();
    }
    return -1;
}

// When the first track's sound first rises out of silence, by ffmpeg's silencedetect.
double first_sound(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-i", path, "-map", "0:a:0", "-af", "silencedetect=n=-30dB:d=0.2", "-f", "null", "-"});
    ffmpeg.waitForFinished(-1);
    const auto match = QRegularExpression("silence_end: ([0-9.]+)").match(QString::fromUtf8(ffmpeg.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// One source through a job: the warnings it said (but that of a source without sound) and
// how it ended; waits until the job has finished.
struct Converted {
    QStringList warnings;
    QList<Outcome> outcomes;
};

Converted convert_one(const QString& source, const JobOptions& options)
{
    Job job({source}, options);
    Converted result;
    QObject::connect(&job, &Job::warning, [&](int, const QString& text) {
        if (!text.startsWith("No audio"))
            result.warnings << text;
    });
    QObject::connect(&job, &Job::item_finished, [&](int, const Outcome& outcome) { result.outcomes << outcome; });
    bool finished = false;
    QObject::connect(&job, &Job::finished, [&] { finished = true; });
    job.start();
    if (!QTest::qWaitFor([&] { return finished; }, 120'000))
        result.outcomes.clear();  // it never finished: nothing to look at
    return result;
}

double rate_value(const QString& text)
{
    const double den = text.section('/', 1, 1).toDouble();
    return den > 0 ? text.section('/', 0, 0).toDouble() / den : 0;
}

}  // namespace

class TestPlan final : public QObject {
    Q_OBJECT
private slots:
    // Footage converted on its own (convert_video): the profile, pixel format and upright
    // size written, exactly the warnings each source calls for, and what each kind must
    // keep: its colours, one constant rate, its fields made frames, its PCM, its dates, its
    // subtitles beside it.
    void footage_profile_size_and_warnings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("pix_fmt");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("warning");
        QTest::newRow("turned 90°") << "turned 90" << "medium" << "DNXHR SQ" << "yuv422p" << "360x640" << "";
        QTest::newRow("turned 270°, odd size") << "turned 270 odd" << "medium" << "DNXHR SQ" << "yuv422p" << "360x640"
                                               << "4:4:4 source written 4:2:2 at medium; high or archive keeps its colour detail\n"
                                                  "The video is 361×641; the output is 360×640, since 4:2:2 needs an even size.";
        QTest::newRow("10-bit HLG HEVC at medium") << "hlg" << "medium" << "DNXHR HQX" << "yuv422p10le" << "640x360"
                                                   << "10-bit source: written as DNxHR HQX to keep its depth";
        QTest::newRow("10-bit SDR at high") << "10-bit" << "high" << "DNXHR HQX" << "yuv422p10le" << "640x360"
                                            << "10-bit source: written as DNxHR HQX to keep its depth";
        QTest::newRow("10-bit SDR at low") << "10-bit" << "low" << "DNXHR LB" << "yuv422p" << "640x360"
                                           << "10-bit source written 8-bit at low; medium or above keeps its depth";
        QTest::newRow("variable frame rate 30+24") << "vfr" << "medium" << "DNXHR SQ" << "yuv422p" << "640x360"
                                                   << "variable frame rate: written at a constant 29.97 fps, about 6 of 90 frames repeated";
        QTest::newRow("576i top field first") << "576i" << "medium" << "DNXHR SQ" << "yuv422p" << "720x576"
                                              << "interlaced source (top field first): deinterlaced to 50 fps, one frame per field";
        QTest::newRow("Motion JPEG in Matroska") << "mjpeg" << "medium" << "DNXHR SQ" << "yuv422p" << "640x360" << "";
        QTest::newRow("PNG in Matroska") << "png" << "medium" << "DNXHR SQ" << "yuv422p" << "640x360"
                                         << "4:4:4 source written 4:2:2 at medium; high or archive keeps its colour detail";
        QTest::newRow("24-bit PCM") << "pcm24" << "medium" << "DNXHR SQ" << "yuv422p" << "640x360" << "";
        QTest::newRow("shooting date and file date") << "dates" << "medium" << "DNXHR SQ" << "yuv422p" << "640x360" << "";
        QTest::newRow("Matroska with subrip") << "subrip" << "medium" << "DNXHR SQ" << "yuv422p" << "640x360" << "";
    }

    void footage_profile_size_and_warnings()
    {
        QFETCH(QString, kind);
        QFETCH(QString, quality);
        QFETCH(QString, profile);
        QFETCH(QString, pix_fmt);
        QFETCH(QString, size);
        QFETCH(QString, warning);
        WorkingDirectory work;
        QDir().mkdir("out");
        QString source = work.file("source.mp4");
        if (kind == "turned 90") {
            make_media(picture("640x360") + sound() + QStringList{"-c:v", "libx264", "-c:a", "aac", work.file("flat.mp4")});
            make_media(turned_copy(work.file("flat.mp4"), 90, source));
        } else if (kind == "turned 270 odd") {
            make_media(picture("640x360") + QStringList{"-vf", "scale=641:361", "-c:v", "libx264", "-pix_fmt", "yuv444p",
                                                         work.file("flat.mp4")});
            make_media(turned_copy(work.file("flat.mp4"), 270, source));
        } else if (kind == "hlg") {
            source = work.file("source.mov");
            make_media(picture("640x360", 0.5) + sound(0.5)
                       + QStringList{"-vf", "setparams=color_primaries=bt2020:color_trc=arib-std-b67:colorspace=bt2020nc",
                                     "-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le",
                                     "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc",
                                     "-tag:v", "hvc1", "-c:a", "aac", source});
        } else if (kind == "10-bit") {
            make_media(picture("640x360", 0.5) + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p10le", source});
        } else if (kind == "vfr") {
            make_media(picture("640x360", 2, 30) + picture("640x360", 1, 24) + sound(3)
                       + QStringList{"-filter_complex", "[0][1]concat=n=2:v=1:a=0[v]", "-map", "[v]", "-map", "2",
                                     "-fps_mode", "vfr", "-c:v", "libx264", "-c:a", "aac", source});
        } else if (kind == "576i") {
            source = work.file("source.mpg");
            make_media(picture("720x576") + sound()
                       + QStringList{"-vf", "setfield=tff", "-flags", "+ildct+ilme", "-c:v", "mpeg2video",
                                     "-c:a", "mp2", source});
        } else if (kind == "mjpeg" || kind == "png") {
            source = work.file("source.mkv");
            make_media(picture("640x360", 0.5) + sound(0.5)
                       + QStringList{"-c:v", kind == "png" ? "png" : "mjpeg", "-c:a", "aac", source});
        } else if (kind == "pcm24") {
            source = work.file("source.mov");
            make_media(picture("640x360", 0.5) + sound(0.5) + sound(0.5)
                       + QStringList{"-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a:0", "pcm_s24le",
                                     "-c:a:1", "pcm_s16le", source});
        } else if (kind == "dates") {
            source = work.file("source.mov");
            make_media(picture("640x360", 0.5) + sound(0.5)
                       + QStringList{"-c:v", "mpeg4", "-c:a", "aac", "-metadata", "creation_time=2021-05-01T10:00:00Z",
                                     "-timecode", "01:00:00:00", source});
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2021, 5, 1), QTime(12, 0), QTimeZone::utc()), QFileDevice::FileModificationTime));
        } else if (kind == "subrip") {
            source = work.file("source.mkv");
            QFile subtitles(work.file("words.srt"));
            QVERIFY(subtitles.open(QIODevice::WriteOnly));
            subtitles.write("1\n00:00:00,000 --> 00:00:00,400\nHello there\n\n");
            subtitles.close();
            make_media(picture("640x360", 0.5) + sound(0.5)
                       + QStringList{"-i", work.file("words.srt"), "-map", "0", "-map", "1", "-map", "2", "-map", "2",
                                     "-c:v", "mpeg4", "-c:a", "aac", "-c:s", "srt", "-metadata:s:s:0", "language=eng",
                                     source});
        }

        Said said;
        QVERIFY2(convert_saying(said, source, "out", quality), qPrintable(said.all_errors()));
        const QString output = work.file("out/" + QFileInfo(source).completeBaseName() + "_DR_compatible.mov");
        const ProbeResult written = probe_media(output);
        QVERIFY(written.probe);
        const QJsonObject video = *chosen_video_stream(*written.probe);
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("dnxhd"));
        QCOMPARE(video.value("profile").toString(), profile);
        QCOMPARE(video.value("pix_fmt").toString(), pix_fmt);
        QCOMPARE(QStringLiteral("%1x%2").arg(video.value("width").toInt()).arg(video.value("height").toInt()), size);
        // Upright as written: no turn left for the player to make.
        QCOMPARE(display_rotation(video), 0);
        const QStringList warnings = said.errors().filter(QRegularExpression("^Warning: (?!No audio)"));
        QStringList expected;  // one warning a line, in order
        for (const QString& line : warning.split('\n', Qt::SkipEmptyParts))
            expected << "Warning: " + line;
        QCOMPARE(warnings, expected);

        const QList<QJsonObject> audio = audio_streams(*written.probe);
        const double rate = rate_value(video.value("avg_frame_rate").toString());
        const QJsonObject format = written.probe->document.value("format").toObject();
        if (kind == "hlg") {
            QCOMPARE(video.value("color_transfer").toString(), QStringLiteral("arib-std-b67"));
            QCOMPARE(video.value("color_primaries").toString(), QStringLiteral("bt2020"));
        } else if (kind == "vfr") {
            // One constant rate, not the 120 fps the timestamps would give.
            QCOMPARE(video.value("r_frame_rate").toString(), QStringLiteral("30000/1001"));
            QVERIFY(qAbs(rate - 29.97) < 0.01);
            const double frames = video.value("nb_frames").toString().toDouble();
            QVERIFY2(qAbs(frames - 3.0 * 29.97) <= 2, qPrintable(QString::number(frames)));
        } else if (kind == "576i") {
            QCOMPARE(rate, 50.0);
            QVERIFY(qAbs(video.value("nb_frames").toString().toInt() - 50) <= 1);
            QVERIFY(video.value("field_order").toString().isEmpty() || video.value("field_order").toString() == "progressive");
        } else if (kind == "pcm24") {
            QCOMPARE(audio.size(), 2);
            QCOMPARE(audio[0].value("codec_name").toString(), QStringLiteral("pcm_s24le"));
            QCOMPARE(audio[1].value("codec_name").toString(), QStringLiteral("pcm_s16le"));
        } else if (kind == "dates") {
            QCOMPARE(format.value("tags").toObject().value("creation_time").toString(), QStringLiteral("2021-05-01T10:00:00.000000Z"));
            QCOMPARE(format.value("tags").toObject().value("timecode").toString().isEmpty()
                         ? video.value("tags").toObject().value("timecode").toString()
                         : format.value("tags").toObject().value("timecode").toString(),
                     QStringLiteral("01:00:00:00"));
            QCOMPARE(QFileInfo(output).lastModified().toUTC(), QDateTime(QDate(2021, 5, 1), QTime(12, 0), QTimeZone::utc()));
        } else if (kind == "subrip") {
            // The same track twice: the second is named by its number.
            const QStringList beside = QDir("out").entryList({"*.srt"}, QDir::Files, QDir::Name);
            QCOMPARE(beside, (QStringList{"source_DR_compatible.2.srt", "source_DR_compatible.eng.srt"}));
            QFile srt("out/source_DR_compatible.eng.srt");
            QVERIFY(srt.open(QIODevice::ReadOnly));
            QVERIFY(srt.readAll().contains("Hello there"));
            QCOMPARE(audio.size(), 1);
            for (const QJsonValue& stream : written.probe->document.value("streams").toArray())
                QVERIFY(stream.toObject().value("codec_type").toString() != "subtitle");
        }
        if (kind != "pcm24" && !audio.isEmpty())
            QCOMPARE(audio[0].value("codec_name").toString(), QStringLiteral("pcm_s16le"));
    }

    // Footage through a job, each output at its rate and with its colours stated: tapes, slow
    // motion, HDR for upload, a cover stored as a track, language codes, untagged colour, a
    // stream copied with a cut, recordings joined, a picture ffmpeg cannot read cleanly. Each
    // row: how the source is made, and what must come out.
    void footage_rate_and_colours_stated_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("making");  // ffmpeg's arguments after the inputs
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("rate");       // of the output
        QTest::addColumn<QString>("warning");    // a warning that must be said; "" for none at all
        const QStringList dv_sound{"-f", "lavfi", "-i", "sine=duration=1:sample_rate=48000"};
        QTest::newRow("PAL DV in .avi") << "dv" << "pal.avi"
                                        << (picture("720x576") + dv_sound + QStringList{"-target", "pal-dv"}) << false << "50/1"
                                        << "interlaced source (bottom field first): deinterlaced to 50 fps, one frame per field";
        QTest::newRow("NTSC DV in .dv")
            << "dv" << "ntsc.dv"
            << (QStringList{"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001:duration=1"} + dv_sound
                + QStringList{"-target", "ntsc-dv"})
            << false << "60000/1001" << "interlaced source (bottom field first): deinterlaced to 59.94 fps, one frame per field";
        // One frame in eight dropped, neither the first nor the last: a stream starting after
        // the file's zero is a length each release of ffprobe states its own way.
        QTest::newRow("240 fps slow motion, variable")
            << "slow motion" << "slowmo.mp4"
            << (picture("640x360", 2, 240) + QStringList{"-vf", "select='not(eq(mod(n\\,8)\\,4))'", "-fps_mode", "vfr",
                                                         "-c:v", "libx264", "-pix_fmt", "yuv420p"})
            << false << "240/1" << "variable frame rate: written at a constant 240 fps, about 60 of 480 frames repeated";
        QTest::newRow("120 fps, constant") << "plain" << "fast.mp4"
                                           << (picture("640x360", 1, 120) + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"})
                                           << false << "120/1" << "";
        for (const char* transfer : {"smpte2084", "arib-std-b67"})
            QTest::newRow(qPrintable(QStringLiteral("HDR (%1) for upload").arg(transfer)))
                << "tone mapped" << "hdr.mp4"
                << (picture("640x360")
                    + QStringList{"-vf", QStringLiteral("setparams=color_primaries=bt2020:color_trc=%1:colorspace=bt2020nc").arg(transfer),
                                  "-c:v", "libx264", "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc",
                                  transfer, "-colorspace", "bt2020nc"})
                << true << "25/1" << "HDR source: tone-mapped to SDR (BT.709) for upload";
        QTest::newRow("PNG cover before H.264 in .mkv")
            << "cover" << "cover.mkv"
            << (QStringList{"-f", "lavfi", "-i", "testsrc=size=1000x1000:duration=0.1"} + picture("640x360", 3) + sound(3)
                + QStringList{"-map", "0:v", "-map", "1:v", "-map", "2:a", "-c:v:0", "png", "-c:v:1", "libx264", "-c:a", "aac"})
            << false << "25/1" << "";
        QTest::newRow("deu, fre and nld tracks")
            << "languages" << "talk.mkv"
            << (picture("640x360") + sound() + sound() + sound()
                + QStringList{"-map", "0", "-map", "1", "-map", "2", "-map", "3", "-c:v", "libx264", "-c:a", "aac",
                              "-metadata:s:a:0", "language=deu", "-metadata:s:a:1", "language=fre", "-metadata:s:a:2",
                              "language=nld"})
            << false << "25/1" << "";
        QTest::newRow("full-range Motion JPEG in .avi")
            << "jpeg" << "camera.avi" << (picture("640x480", 1, 30) + QStringList{"-c:v", "mjpeg", "-pix_fmt", "yuvj422p"})
            << false << "30/1" << "";
        QTest::newRow("H.264 cut by copying (an edit list)")
            << "cut" << "cut.mp4" << QStringList() << false << "25/1" << "";
        QTest::newRow("720p and 1080p joined as MPEG-TS, timestamps restarting")
            << "joined" << "joined.ts" << QStringList{"1280x720", "1920x1080", "0"} << false << "25/1"
            << "the picture changes size (1280×720, 1920×1080); every part is fitted into 1280×720, keeping its shape";
        QTest::newRow("960×720 and 1280×720 joined as MPEG-TS, timestamps going on")
            << "joined" << "joined.ts" << QStringList{"960x720", "1280x720", "2"} << false << "25/1"
            << "the picture changes size (960×720, 1280×720); every part is fitted into 960×720, keeping its shape";
        QTest::newRow("AVC-Intra tag on a 4:2:2 10-bit stream")
            << "undecodable" << "intra.mov"
            << (picture("1280x720") + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv422p10le", "-profile:v", "high422",
                                                  "-x264-params", "keyint=1", "-tag:v", "ai12"})
            << false << "25/1" << "ffmpeg met errors decoding the video";
    }

    void footage_rate_and_colours_stated()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, making);
        QFETCH(bool, upload);
        QFETCH(QString, rate);
        QFETCH(QString, warning);
        WorkingDirectory work;
        const QString source = work.file(file);
        if (kind == "cut") {
            make_media(picture("640x360", 6) + QStringList{"-c:v", "libx264", "-g", "25", work.file("whole.mp4")});
            make_media({"-ss", "1.5", "-i", work.file("whole.mp4"), "-c", "copy", source});
        } else if (kind == "joined") {
            // Two recordings, one after the other in one file (as `cat` joins them).
            QByteArray joined;
            for (int part = 0; part < 2; ++part) {
                const QString piece = work.file(QStringLiteral("part%1.ts").arg(part));
                make_media(picture(making[part], 2) + sound(2)
                           + QStringList{"-c:v", "libx264", "-c:a", "aac", "-output_ts_offset",
                                         part == 0 ? QStringLiteral("0") : making[2], "-f", "mpegts", piece});
                QFile file(piece);
                QVERIFY(file.open(QIODevice::ReadOnly));
                joined += file.readAll();
            }
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(joined);
        } else {
            make_media(making + QStringList{source});
        }
        JobOptions options;
        options.output_dir = work.path();
        options.plan.target = upload ? Target::Upload : Target::Resolve;
        const auto [warnings, outcomes] = convert_one(source, options);
        QCOMPARE(outcomes.size(), 1);
        QVERIFY2(outcomes[0].kind == Outcome::Kind::Converted, qPrintable(outcomes[0].cause));
        if (warning.isEmpty())
            QCOMPARE(warnings, QStringList());
        else
            QVERIFY2(std::any_of(warnings.cbegin(), warnings.cend(), [&](const QString& said) { return said.startsWith(warning); }),
                     qPrintable(warnings.join(" | ")));

        const ProbeResult written = probe_media(outcomes[0].output_path);
        QVERIFY(written.probe);
        const QJsonObject video = *chosen_video_stream(*written.probe);
        QCOMPARE(video.value("avg_frame_rate").toString(), rate);
        // Every output says what its colours are.
        for (const char* tag : {"color_primaries", "color_transfer", "color_space"})
            QVERIFY2(!video.value(tag).toString().isEmpty() && video.value(tag).toString() != "unknown", tag);
        const QList<QJsonObject> audio = audio_streams(*written.probe);
        if (kind == "slow motion") {
            // Never fewer frames than the clip has.
            QVERIFY(video.value("nb_frames").toString().toInt() >= 420);
        } else if (kind == "tone mapped") {
            for (const char* tag : {"color_primaries", "color_transfer", "color_space"})
                QCOMPARE(video.value(tag).toString(), QStringLiteral("bt709"));
            QCOMPARE(video.value("pix_fmt").toString(), QStringLiteral("yuv420p"));
        } else if (kind == "cover") {
            QCOMPARE(video.value("width").toInt(), 640);
            QVERIFY(video.value("nb_frames").toString().toInt() >= 74);
        } else if (kind == "languages") {
            QStringList languages;
            for (const QJsonObject& track : audio)
                languages << track.value("tags").toObject().value("language").toString();
            QCOMPARE(languages, (QStringList{"ger", "fra", "dut"}));
        } else if (kind == "jpeg") {
            // BT.601, as JPEG pictures are; the full range made the video range DNxHR has.
            QCOMPARE(video.value("color_space").toString(), QStringLiteral("bt470bg"));
            QCOMPARE(video.value("color_primaries").toString(), QStringLiteral("smpte170m"));
            QCOMPARE(video.value("color_range").toString(), QStringLiteral("tv"));
        } else if (kind == "joined") {
            // The first part's frame, the whole length of both, the second part fitted in.
            QCOMPARE(QStringLiteral("%1x%2").arg(video.value("width").toInt()).arg(video.value("height").toInt()), making[0]);
            QVERIFY2(video.value("nb_frames").toString().toInt() >= 98, qPrintable(video.value("nb_frames").toString()));
        } else if (kind == "dv") {
            QCOMPARE(video.value("color_space").toString(), file.startsWith("pal") ? QStringLiteral("bt470bg")
                                                                                  : QStringLiteral("smpte170m"));
        }
    }

    // Footage through a job, each output at its rate and with its fields stated, its picture
    // and sound in step: edit lists and late pictures, raw Motion JPEG, IMX, telecined DVD,
    // 4:4:4, rates a hair off, fields kept, the tracks not carried, and what Resolve Studio
    // plays. Each row: how the source is made, what is asked, and what must come out.
    void footage_rate_and_fields_stated_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("making");  // ffmpeg's arguments after the inputs
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("rate");       // of the output
        QTest::addColumn<QString>("warning");    // a warning that must be said; "" for none at all
        // A white flash under a beep, both 1.5 s into the file (the picture starting 0.5 s late).
        const QStringList flash{"-f", "lavfi", "-i",
                                "color=c=black:s=640x360:r=24000/1001:d=3,drawbox=c=white:t=fill:enable='gte(t,1)*lt(t,1.2)'"};
        const QString beep = "if(gte(t,1.5)*lt(t,1.6),sin(2*PI*1000*t),0)";
        QTest::newRow("H.264 starting 0.5 s late by an edit list") << "edit list" << "late.mp4" << QStringList() << "medium"
                                                                   << "25/1" << "";
        QTest::newRow("late picture in Matroska, 7.1 AAC at 23.976")
            << "in step" << "late.mkv"
            << (QStringList{"-itsoffset", "0.5"} + flash
                + QStringList{"-f", "lavfi", "-i", QStringLiteral("aevalsrc='%1|%1|0|0|0|0|0|0':s=48000:d=3.5:c=7.1").arg(beep),
                              "-map", "0", "-map", "1", "-c:v", "libx264", "-c:a", "aac"})
            << "medium" << "24000/1001" << "";
        QTest::newRow("late picture in MPEG-TS starting at 1.4 s")
            << "in step" << "late.ts"
            << (QStringList{"-itsoffset", "0.5"} + flash
                + QStringList{"-f", "lavfi", "-i", QStringLiteral("aevalsrc='%1':s=48000:d=3.5").arg(beep), "-map", "0", "-map",
                              "1", "-c:v", "libx264", "-c:a", "aac", "-output_ts_offset", "1.4", "-f", "mpegts"})
            << "medium" << "24000/1001" << "";
        QTest::newRow("raw Motion JPEG") << "raw jpeg" << "camera.mjpeg"
                                         << (picture("640x360", 2) + QStringList{"-c:v", "mjpeg", "-f", "mjpeg"}) << "medium"
                                         << "25/1" << "raw Motion JPEG states no frame rate: read at 25 fps";
        QTest::newRow("IMX (D-10), 16:9")
            << "imx" << "imx.mxf"
            << (picture("720x608") + QStringList{"-f", "lavfi", "-i", "sine=duration=1:sample_rate=48000", "-c:v", "mpeg2video",
                                                 "-pix_fmt", "yuv422p", "-vf", "setfield=tff", "-flags", "+ildct+ilme", "-intra_vlc", "1",
                                                 "-g", "1", "-b:v", "50M", "-minrate", "50M", "-maxrate", "50M", "-bufsize",
                                                 "2000000", "-rc_init_occupancy", "2000000", "-aspect", "16:9", "-c:a",
                                                 "pcm_s16le", "-f", "mxf_d10"})
            << "medium" << "50/1" << "interlaced source (top field first): deinterlaced to 50 fps, one frame per field";
        QTest::newRow("hard-telecined DVD")
            << "telecine" << "film.mpg"
            << QStringList{"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=24000/1001:duration=3", "-vf",
                           "telecine=first_field=t:pattern=23,setfield=tff", "-c:v", "mpeg2video", "-b:v", "8M", "-flags",
                           "+ildct+ilme", "-f", "dvd"}
            << "medium" << "24000/1001" << "telecined film (3:2 pulldown): returned to its 23.976 fps";
        // mjpegtools' MPEG-2 encoder flags film for pulldown (ffmpeg's cannot): its 72 frames
        // of 3 s shown at 29.97, as a DVD of a film holds them.
        QTest::newRow("soft-telecined DVD")
            << "telecine" << "film.vob" << QStringList{"soft"} << "medium" << "24000/1001"
            << "telecined film (3:2 pulldown): returned to its 23.976 fps";
        QTest::newRow("4:4:4 screen capture at high")
            << "444" << "screen.mkv" << (picture("640x360") + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv444p"}) << "high"
            << "25/1" << "4:4:4 source: written as DNxHR 444 to keep its colour detail";
        QTest::newRow("12 fps animation at 1000000/83333")
            << "plain" << "anim.mp4"
            << QStringList{"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=1000000/83333:duration=2", "-c:v", "libx264"}
            << "medium" << "12/1" << "frame rate 1000000/83333 written as the standard 12 fps";
        // An animated PNG: its average 12/1, its base rate 100000/8333 beside it.
        QTest::newRow("12 fps animated PNG")
            << "plain" << "anim.png"
            << QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=12:duration=2", "-plays", "0", "-f", "apng"}
            << "medium" << "12/1" << "4:4:4 source written 4:2:2 at medium; high or archive keeps its colour detail";
        QTest::newRow("interlaced DNxHD, copied")
            << "fields kept" << "interlaced.mxf"
            << QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=1", "-c:v", "dnxhd", "-b:v", "120M",
                           "-pix_fmt", "yuv422p", "-flags", "+ildct", "-field_order", "tt", "-f", "mxf"}
            << "medium" << "25/1" << "";
        QTest::newRow("GoPro telemetry track") << "plain" << "gopro.mov" << QStringList() << "medium" << "25/1"
                                               << "the camera's telemetry track (gpmd) is not carried";
        QTest::newRow("EIA-608 captions") << "plain" << "captions.mov" << QStringList() << "medium" << "30000/1001"
                                          << "closed captions (EIA-608) are not carried";
        QTest::newRow("4:2:2 H.264 with Resolve Studio")
            << "studio" << "studio.mp4"
            << (picture("640x360") + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv422p"}) << "medium" << "25/1" << "";
        QTest::newRow("4:2:0 10-bit H.265 with Resolve Studio")
            << "studio kept" << "studio10.mp4"
            << (picture("640x360") + QStringList{"-c:v", "libx265", "-pix_fmt", "yuv420p10le"}) << "medium" << "25/1"
            << "H.265 kept for Resolve Studio, which decodes it on an NVIDIA GPU only";
    }

    void footage_rate_and_fields_stated()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, making);
        QFETCH(QString, quality);
        QFETCH(QString, rate);
        QFETCH(QString, warning);
        WorkingDirectory work;
        const QString source = work.file(file);
        if (kind == "edit list") {
            // The picture of an MP4 starts late by an edit list: 3 s of it under 3.5 s of sound.
            make_media(picture("640x360", 3) + QStringList{"-c:v", "libx264", work.file("v.mp4")});
            make_media({"-f", "lavfi", "-i", "sine=duration=3.5", "-c:a", "aac", work.file("a.m4a")});
            make_media({"-itsoffset", "0.5", "-i", work.file("v.mp4"), "-i", work.file("a.m4a"), "-map", "0", "-map", "1",
                        "-c", "copy", source});
        } else if (file == "gopro.mov") {
            QFile telemetry(work.file("telemetry.bin"));
            QVERIFY(telemetry.open(QIODevice::WriteOnly));
            telemetry.write(QByteArray(2000, 'g'));
            telemetry.close();
            make_media(picture("640x360") + QStringList{"-f", "data", "-i", telemetry.fileName(), "-map", "0", "-map", "1",
                                                        "-c:v", "libx264", "-c:d", "copy", "-tag:d", "gpmd", "-f", "mov", source});
        } else if (file == "captions.mov") {
            QFile captions(work.file("captions.scc"));
            QVERIFY(captions.open(QIODevice::WriteOnly));
            captions.write("Scenarist_SCC V1.0\n\n00:00:00:00\t9420 9420 94ae 94ae 9452 9452 97a2 97a2 c845 4c4c cf80 942c "
                           "942c 942f 942f\n\n");
            captions.close();
            make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30000/1001:duration=1", "-i", captions.fileName(),
                        "-map", "0", "-map", "1", "-c:v", "libx264", "-c:s", "copy", source});
        } else if (making == QStringList{"soft"}) {
            QProcess encode;
            encode.setWorkingDirectory(work.path());
            encode.start("bash", {"-c", "set -o pipefail; ffmpeg -v error -f lavfi -i testsrc2=size=720x480:rate=24000/1001:duration=3 "
                                        "-pix_fmt yuv420p -f yuv4mpegpipe - | mpeg2enc -v 0 -f 8 -p -a 2 -o film.m2v"});
            QVERIFY(encode.waitForFinished(-1) && encode.exitCode() == 0);
            make_media({"-i", work.file("film.m2v"), "-f", "lavfi", "-i", "sine=duration=3:sample_rate=48000", "-c:v", "copy",
                        "-c:a", "mp2", "-f", "vob", source});
        } else {
            make_media(making + QStringList{source});
        }
        JobOptions options;
        options.output_dir = work.path();
        options.plan.quality = *quality_named(quality);
        if (kind.startsWith("studio"))
            options.plan.edition = Edition::Studio;
        const auto [warnings, outcomes] = convert_one(source, options);
        QCOMPARE(outcomes.size(), 1);
        QVERIFY2(outcomes[0].kind == Outcome::Kind::Converted, qPrintable(outcomes[0].cause));
        if (warning.isEmpty())
            QCOMPARE(warnings, QStringList());
        else
            QVERIFY2(warnings.contains(warning), qPrintable(warnings.join(" | ")));

        const QString output = outcomes[0].output_path;
        const ProbeResult written = probe_media(output);
        QVERIFY(written.probe);
        const QJsonObject video = *chosen_video_stream(*written.probe);
        QCOMPARE(video.value("avg_frame_rate").toString(), rate);
        // Every output says how its fields are: an encoded picture is progressive, a copied one
        // keeps its order.
        QCOMPARE(video.value("field_order").toString(), kind == "fields kept" ? QStringLiteral("tt") : QStringLiteral("progressive"));
        if (kind == "edit list") {
            // The picture from the file's start, its first frame filling the lead.
            QVERIFY(std::abs(video.value("duration").toString().toDouble() - 3.5) < 0.1);
        } else if (kind == "in step") {
            // The flash and the beep together, within a quarter of a frame at 23.976.
            const double flash_at = first_bright_frame(output);
            const double beep_at = first_sound(output);
            QVERIFY2(flash_at > 1 && std::abs(flash_at - beep_at) < 0.25 / 23.976,
                     qPrintable(QStringLiteral("flash at %1 s, beep at %2 s").arg(flash_at).arg(beep_at)));
        } else if (kind == "raw jpeg") {
            QCOMPARE(video.value("nb_frames").toString(), QStringLiteral("50"));
        } else if (kind == "imx") {
            // The blanking cut off; the pixels of a 16:9 576-line picture.
            QCOMPARE(video.value("height").toInt(), 576);
            QCOMPARE(video.value("sample_aspect_ratio").toString(), QStringLiteral("64:45"));
            QVERIFY2(!warnings.join('\n').contains("even size"), qPrintable(warnings.join(" | ")));  // nothing odd about 608
            QCOMPARE(video.value("color_space").toString(), QStringLiteral("bt470bg"));
        } else if (kind == "telecine") {
            // The film's 72 frames in 3 s, no more.
            QCOMPARE(video.value("nb_frames").toString(), QStringLiteral("72"));
        } else if (kind == "444") {
            QCOMPARE(video.value("profile").toString(), QStringLiteral("DNXHR 444"));
            QCOMPARE(video.value("pix_fmt").toString(), QStringLiteral("yuv444p10le"));
        } else if (kind == "studio") {
            QCOMPARE(video.value("codec_name").toString(), QStringLiteral("dnxhd"));
        } else if (kind == "studio kept") {
            QCOMPARE(video.value("codec_name").toString(), QStringLiteral("hevc"));
        }
    }

    // A picture format ffmpeg knows but cannot decode is said as such, not as no video.
    void an_undecodable_picture_is_named()
    {
        WorkingDirectory work;
        make_media(picture("320x240", 1, 10) + QStringList{"-c:v", "libwebp_anim", "-loop", "0", work.file("anim.webp")});
        // FFmpeg 9 decodes animated WebP; what is tested is an ffmpeg that cannot.
        QProcess decode;
        decode.start("ffmpeg", {"-v", "error", "-nostdin", "-i", work.file("anim.webp"), "-frames:v", "1", "-f", "null", "-"});
        QVERIFY(decode.waitForFinished(-1));
        if (decode.exitCode() == 0 && decode.readAllStandardError().trimmed().isEmpty())
            QSKIP("this ffmpeg decodes animated WebP");
        JobOptions options;
        options.output_dir = work.path();
        const QList<Outcome> outcomes = convert_one(work.file("anim.webp"), options).outcomes;
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes[0].cause, QStringLiteral("ffmpeg cannot decode the video of '%1' (webp).").arg(work.file("anim.webp")));
    }

    // A still picture, whatever holds it: one frame, a picture codec whose length is a
    // frame's, a cover; not a moving picture in a picture codec, nor one frame of H.264.
    void still_pictures()
    {
        const auto stream = [](const QString& codec, const QString& frames, const QString& duration_tag) {
            QJsonObject s{{"codec_type", "video"}, {"codec_name", codec}, {"avg_frame_rate", "25/1"}};
            if (!frames.isEmpty())
                s.insert("nb_frames", frames);
            if (!duration_tag.isEmpty())
                s.insert("tags", QJsonObject{{"DURATION", duration_tag}});
            return s;
        };
        QVERIFY(is_still_picture(stream("png", "1", "")));
        QVERIFY(!is_still_picture(stream("png", "250", "")));
        QVERIFY(!is_still_picture(stream("mjpeg", "", "00:00:10.000000000")));
        QVERIFY(is_still_picture(stream("mjpeg", "", "00:00:00.040000000")));
        QVERIFY(!is_still_picture(stream("h264", "1", "")));
        QJsonObject cover = stream("h264", "", "");
        cover.insert("disposition", QJsonObject{{"attached_pic", 1}});
        QVERIFY(is_still_picture(cover));
    }

    // The depth of a pixel format, planar, packed or RGB.
    void bit_depths()
    {
        for (const auto& [pix_fmt, bits] : {std::pair{"yuv420p", 8}, std::pair{"yuv420p10le", 10}, std::pair{"p010le", 10},
                                           std::pair{"yuv422p12be", 12}, std::pair{"nv12", 8}, std::pair{"rgb24", 8},
                                           std::pair{"rgb48le", 16}, std::pair{"gbrp10le", 10}, std::pair{"yuyv422", 8}})
            QCOMPARE(picture_bit_depth(QJsonObject{{"pix_fmt", pix_fmt}}), bits);
    }

    // The standard rate a variable rate is written at: the nearest to its average, and for
    // high rates the one that keeps slow motion, never below the average.
    void standard_rates()
    {
        QCOMPARE(nearest_standard_rate(27.8).text(), QStringLiteral("30000/1001"));
        QCOMPARE(nearest_standard_rate(24.1).text(), QStringLiteral("24/1"));
        QCOMPARE(nearest_standard_rate(240).text(), QStringLiteral("60/1"));
        QCOMPARE(high_standard_rate(240, 210).text(), QStringLiteral("240/1"));
        QCOMPARE(high_standard_rate(120, 118).text(), QStringLiteral("120/1"));
        QCOMPARE(high_standard_rate(100, 130).text(), QStringLiteral("240/1"));
    }

    // Language codes in the form a .mov keeps.
    void quicktime_languages()
    {
        QCOMPARE(quicktime_language("deu"), QStringLiteral("ger"));
        QCOMPARE(quicktime_language("fre"), QStringLiteral("fra"));
        QCOMPARE(quicktime_language("pol"), QStringLiteral("pol"));
    }
};

QTEST_GUILESS_MAIN(TestPlan)
#include "test_plan.moc"
