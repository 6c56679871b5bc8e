#include "converter.h"
#include "ffmpeg_arguments.h"
#include "picture_check.h"
#include "plan.h"
#include "quicktime_fields.h"
#include "support.h"
#include "tool_runner.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTest>

#include <thread>

Q_DECLARE_METATYPE(mezzanine::ConversionPlan)

namespace {

// The field order ffprobe reads in the first video stream of `path`.
QString field_order_of(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=field_order", "-of",
                              "default=nw=1:nk=1", path});
    ffprobe.waitForFinished(-1);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mezzanine::AudioPlan track(int index, const QString& language, const QString& codec, int channels = 2)
{
    mezzanine::AudioPlan track;
    track.index = index;
    track.language = language;
    track.codec = codec;
    track.channels = channels;
    return track;
}

}  // namespace

using namespace mezzanine;
using namespace testing_support;

class TestConverter final : public QObject {
    Q_OBJECT
private slots:
    // What ffmpeg is asked for, from the plan alone: the streams mapped, the codec and its
    // profile, the filters, a forced rate, the colour description, the sound, the tags and
    // the container, each where ffmpeg wants it.
    void arguments_from_the_plan_data()
    {
        QTest::addColumn<ConversionPlan>("plan");
        QTest::addColumn<QStringList>("expected");
        const QStringList head{config::FFMPEG_PATH, "-hide_banner", "-nostats", "-loglevel", "info"};
        const QStringList input{"-nostdin", "-y", "-progress", "pipe:1", "-i", "file:/clips/a.mp4"};

        ConversionPlan dnxhr;
        dnxhr.video_index = 1;
        dnxhr.profile = Profile::DnxhrHq;
        dnxhr.pix_fmt = "yuv422p";
        dnxhr.filters = {"yadif=mode=send_field:parity=tff", "scale=1920:1080"};
        dnxhr.audio = {track(0, "eng", "pcm_s16le"), track(2, "", "pcm_s24le")};
        dnxhr.creation_time = "2024-05-01T10:00:00Z";
        QTest::newRow("DNxHR, two tracks, tags")
            << dnxhr
            << head + input
                   + QStringList{"-map", "0:1", "-map", "0:0", "-map", "0:2", "-c:v", "dnxhd", "-profile:v", "dnxhr_hq",
                                 "-pix_fmt", "yuv422p", "-vf", "yadif=mode=send_field:parity=tff,scale=1920:1080",
                                 "-metadata:s:a:0", "language=eng", "-c:a:0", "pcm_s16le", "-c:a:1", "pcm_s24le",
                                 "-metadata", "creation_time=2024-05-01T10:00:00Z", "-truncate", "0", "-f", "mov", "file:/dev/fd/7"};

        ConversionPlan silent_variable = dnxhr;
        silent_variable.video_index = 0;
        silent_variable.filters.clear();
        silent_variable.audio.clear();
        silent_variable.creation_time.clear();
        silent_variable.constant_rate = Rate{30000, 1001};
        silent_variable.color_primaries = "bt709";
        silent_variable.color_trc = "bt709";
        silent_variable.colorspace = "bt709";
        QTest::newRow("no sound, variable rate, colour given")
            << silent_variable
            << head + input
                   + QStringList{"-map", "0:0", "-c:v", "dnxhd", "-profile:v", "dnxhr_hq", "-pix_fmt", "yuv422p",
                                 "-fps_mode", "cfr", "-r", "30000/1001", "-color_primaries", "bt709", "-color_trc", "bt709",
                                 "-colorspace", "bt709", "-an", "-truncate", "0", "-f", "mov", "file:/dev/fd/7"};

        ConversionPlan copied;
        copied.video_codec = "copy";
        copied.filters = {"never used"};
        copied.audio = {track(1, "", "pcm_s16le")};
        copied.expected.longer_allowed = true;
        QTest::newRow("video copied, joined stream")
            << copied
            << head + input
                   + QStringList{"-map", "0:0", "-map", "0:1", "-c:v", "copy", "-c:a:0", "pcm_s16le", "-truncate", "0", "-f", "mov",
                                 "file:/dev/fd/7"};

        // A proxy from the same run: the clip's filters once, the picture split; every output
        // its own length and tags, the timecode told to both.
        ConversionPlan with_proxy = dnxhr;
        with_proxy.field_order = "tt";
        with_proxy.cut_length = 2;
        with_proxy.reel_name = "A001";
        with_proxy.proxy = ProxyPlan{960, 540, "10:00:00:00", {}, {}};
        const QStringList tags{"-t", "2.000000", "-metadata", "creation_time=2024-05-01T10:00:00Z", "-timecode",
                               "10:00:00:00", "-metadata:s:v:0", "reel_name=A001", "-truncate", "0", "-f", "mov"};
        QTest::newRow("a half proxy beside a deinterlaced clip, cut")
            << with_proxy
            << head + input
                   + QStringList{"-filter_complex",
                                 "[0:1]yadif=mode=send_field:parity=tff,scale=1920:1080,split=2[clip][tail];"
                                 "[tail]scale=960:540[proxy]",
                                 "-map", "[clip]", "-map", "0:0", "-map", "0:2", "-c:v", "dnxhd", "-profile:v", "dnxhr_hq",
                                 "-pix_fmt", "yuv422p", "-metadata:s:a:0", "language=eng", "-c:a:0", "pcm_s16le", "-c:a:1",
                                 "pcm_s24le"}
                   + tags + QStringList{"file:/dev/fd/7", "-map", "[proxy]", "-map", "0:0", "-map", "0:2", "-c:v", "dnxhd",
                                        "-profile:v", "dnxhr_lb", "-pix_fmt", "yuv422p", "-metadata:s:a:0", "language=eng",
                                        "-c:a:0", "pcm_s16le", "-c:a:1", "pcm_s16le"}
                   + tags + QStringList{"file:/dev/fd/8"};

        // Only the proxy of a copied clip: decoded as the clip is stored, not turned, its fields
        // scaled each on its own.
        ConversionPlan proxy_only = copied;
        proxy_only.expected.longer_allowed = false;
        proxy_only.proxy_only = true;
        proxy_only.proxy = ProxyPlan{320, 180, "00:59:59:28", {}, {}};
        proxy_only.field_order = "bb";
        QTest::newRow("only the proxy of a copied interlaced clip")
            << proxy_only
            << head
                   + QStringList{"-nostdin", "-y", "-progress", "pipe:1", "-noautorotate", "-i", "file:/clips/a.mp4",
                                 "-filter_complex", "[0:0]scale=320:180:interl=1[proxy]", "-map", "[proxy]", "-map", "0:1", "-c:v",
                                 "dnxhd", "-profile:v", "dnxhr_lb", "-pix_fmt", "yuv422p", "-c:a:0", "pcm_s16le",
                                 "-timecode", "00:59:59:28", "-truncate", "0", "-f", "mov", "file:/dev/fd/7"};

        // ProRes from its row: prores_ks and its profile by name, 10-bit; the proxy in ProRes
        // 422 Proxy from the same graph.
        ConversionPlan prores = dnxhr;
        prores.codec = Codec::Prores;
        prores.proxy_codec = Codec::Prores;
        prores.video_codec = "prores_ks";
        prores.profile = Profile::Prores422;
        prores.pix_fmt = "yuv422p10le";
        prores.filters = {"scale=1920:1080"};
        prores.audio = {track(0, "", "pcm_s16le")};
        prores.creation_time.clear();
        prores.proxy = ProxyPlan{960, 540, "01:00:00:00", {}, {}, Profile::ProresProxy};
        QTest::newRow("ProRes 422 and its ProRes 422 Proxy")
            << prores
            << head + input
                   + QStringList{"-filter_complex", "[0:1]scale=1920:1080,split=2[clip][tail];[tail]scale=960:540[proxy]",
                                 "-map", "[clip]", "-map", "0:0", "-c:v", "prores_ks", "-profile:v", "standard", "-pix_fmt",
                                 "yuv422p10le", "-c:a:0", "pcm_s16le", "-timecode", "01:00:00:00", "-truncate", "0", "-f", "mov",
                                 "file:/dev/fd/7", "-map", "[proxy]", "-map", "0:0", "-c:v", "prores_ks", "-profile:v",
                                 "proxy", "-pix_fmt", "yuv422p10le", "-c:a:0", "pcm_s16le", "-timecode", "01:00:00:00",
                                 "-truncate", "0", "-f", "mov", "file:/dev/fd/8"};

        ConversionPlan upload;
        upload.target = Target::Upload;
        upload.video_codec = "libx264";
        upload.profile = Profile::H264High;
        upload.pix_fmt = "yuv420p";
        upload.crf = 20;
        upload.max_bitrate = 12'000'000;
        upload.expected.longer_allowed = true;
        upload.filters = {"zscale=t=linear", "tonemap=hable"};
        upload.audio = {track(1, "deu", "aac", 6)};
        QTest::newRow("upload, verbose for a joined stream")
            << upload
            << QStringList{config::FFMPEG_PATH, "-hide_banner", "-nostats", "-loglevel", "info", "-loglevel", "verbose"} + input
                   + QStringList{"-map", "0:0", "-map", "0:1", "-c:v", "libx264", "-profile:v", "high",
                                 "-preset", "medium", "-crf", "20", "-maxrate", "12000000", "-bufsize", "24000000",
                                 "-pix_fmt", "yuv420p", "-vf", "zscale=t=linear,tonemap=hable", "-metadata:s:a:0",
                                 "language=deu", "-c:a", "aac", "-b:a", "320000", "-ar", "48000", "-ac", "6",
                                 "-movflags", "+faststart", "-truncate", "0", "-f", "mp4", "file:/dev/fd/7"};
    }

    void arguments_from_the_plan()
    {
        QFETCH(ConversionPlan, plan);
        QFETCH(QStringList, expected);
        const QString proxy = plan.proxy && !plan.proxy_only ? QStringLiteral("file:/dev/fd/8") : QString();
        QCOMPARE(ffmpeg_arguments(plan, "/clips/a.mp4", "file:/dev/fd/7", proxy), expected);
    }

    // Every cell of the profile tables, DNxHR's and ProRes', gives a file ffprobe reads back
    // with that profile, a pixel format the profile takes, and PCM audio; the projection the
    // room check uses is within 5% of what was written. ProRes spends bits by the picture's
    // detail, so its sources are detailed ones (grain on every frame, kept losslessly); a
    // 4:4:4 or alpha source at high and archive is written as 4444.
    void profile_cells_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("source_pix_fmt");  // a detailed source in this; empty: a plain clip
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("pix_fmt");
        QTest::newRow("low 1080p") << "dnxhd" << "low" << 1920 << 1080 << "" << "DNXHR LB" << "yuv422p";
        QTest::newRow("medium 1080p") << "dnxhd" << "medium" << 1920 << 1080 << "" << "DNXHR SQ" << "yuv422p";
        QTest::newRow("high 1080p") << "dnxhd" << "high" << 1920 << 1080 << "" << "DNXHR HQ" << "yuv422p";
        QTest::newRow("archive 1080p") << "dnxhd" << "archive" << 1920 << 1080 << "" << "DNXHR HQX" << "yuv422p10le";
        QTest::newRow("low 2160p") << "dnxhd" << "low" << 3840 << 2160 << "" << "DNXHR SQ" << "yuv422p";
        QTest::newRow("medium 2160p") << "dnxhd" << "medium" << 3840 << 2160 << "" << "DNXHR HQ" << "yuv422p";
        QTest::newRow("high 2160p") << "dnxhd" << "high" << 3840 << 2160 << "" << "DNXHR HQX" << "yuv422p10le";
        QTest::newRow("archive 2160p") << "dnxhd" << "archive" << 3840 << 2160 << "" << "DNXHR 444" << "yuv444p10le";
        QTest::newRow("wide but 1080 high") << "dnxhd" << "medium" << 2560 << 1080 << "" << "DNXHR SQ" << "yuv422p";
        QTest::newRow("ProRes low 1080p") << "prores_ks" << "low" << 1920 << 1080 << "yuv420p" << "Proxy" << "yuv422p10le";
        QTest::newRow("ProRes medium 1080p") << "prores_ks" << "medium" << 1920 << 1080 << "yuv420p" << "LT" << "yuv422p10le";
        QTest::newRow("ProRes high 1080p") << "prores_ks" << "high" << 1920 << 1080 << "yuv420p" << "Standard" << "yuv422p10le";
        QTest::newRow("ProRes archive 1080p") << "prores_ks" << "archive" << 1920 << 1080 << "yuv420p" << "HQ" << "yuv422p10le";
        QTest::newRow("ProRes archive 720p") << "prores_ks" << "archive" << 1280 << 720 << "yuv420p" << "HQ" << "yuv422p10le";
        QTest::newRow("ProRes archive 576p") << "prores_ks" << "archive" << 720 << 576 << "yuv420p" << "HQ" << "yuv422p10le";
        QTest::newRow("ProRes high, 4:4:4") << "prores_ks" << "high" << 1920 << 1080 << "yuv444p" << "4444" << "yuv444p12le";
        QTest::newRow("ProRes archive, alpha") << "prores_ks" << "archive" << 1280 << 720 << "yuva420p" << "4444" << "yuva444p12le";
        QTest::newRow("ProRes medium, alpha") << "prores_ks" << "medium" << 1280 << 720 << "yuva420p" << "LT" << "yuv422p10le";
        // DNxHR has no alpha: said, with the codec that keeps it.
        QTest::newRow("DNxHR high, alpha") << "dnxhd" << "high" << 1280 << 720 << "yuva420p" << "DNXHR HQ" << "yuv422p";
    }

    void profile_cells()
    {
        QFETCH(QString, encoder);
        QFETCH(QString, quality);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, source_pix_fmt);
        QFETCH(QString, profile);
        QFETCH(QString, pix_fmt);
        WorkingDirectory work;
        QDir().mkdir("out");
        const QString source = work.file(source_pix_fmt.isEmpty() ? "src.mp4" : "src.mkv");
        if (source_pix_fmt.isEmpty())
            make_clip(source, {width, height, 0.5, true});
        else
            make_media({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=0.5,noise=alls=12:allf=t").arg(width).arg(height),
                        "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-c:v", "ffv1", "-pix_fmt", source_pix_fmt,
                        "-c:a", "pcm_s16le", source});
        Said said;
        QVERIFY(convert_video(source, work.file("out"), quality, encoder, config::DEFAULT_AUDIO_CODEC, config::OUTPUT_SUFFIX,
                              config::OUTPUT_PREFIX, config::DEFAULT_CONTAINER, nullptr, said.report()));
        const QString output = work.file("out/src_DR_compatible.mov");
        const auto probed = probe_media(source).probe;
        PlanOptions options;
        options.quality = *quality_named(quality);
        options.codec = encoder == "prores_ks" ? Codec::Prores : Codec::Dnxhr;
        const double projected = double(*make_plan(*probed, options, source).plan->projected_bytes);
        const double written = double(QFileInfo(output).size());
        // prores_ks sets its alpha pictures no real bound of bits: their projection is one.
        if (pix_fmt.startsWith("yuva"))
            QVERIFY2(projected >= written, qPrintable(QStringLiteral("projected %1, written %2").arg(projected).arg(written)));
        else
            QVERIFY2(qAbs(projected - written) / written < 0.05,
                     qPrintable(QStringLiteral("projected %1, written %2").arg(projected).arg(written)));
        const QJsonObject streams = probe_streams(output);
        const QJsonObject video = first_stream_of_type(streams, "video");
        QCOMPARE(video.value("codec_name").toString(), encoder == "prores_ks" ? QStringLiteral("prores") : QStringLiteral("dnxhd"));
        QCOMPARE(video.value("profile").toString(), profile);
        QCOMPARE(video.value("pix_fmt").toString(), pix_fmt);
        QCOMPARE(first_stream_of_type(streams, "audio").value("codec_name").toString(), QStringLiteral("pcm_s16le"));
        QCOMPARE(said.output(),
                 (QStringList{"Analyzing input file: " + source, QStringLiteral("Converting '%1' to '%2'").arg(source, output)}));
        // A 4:4:4 or alpha source is told what became of its detail; nothing else is said.
        const bool told = source_pix_fmt.startsWith("yuva") || source_pix_fmt == "yuv444p";
        QCOMPARE(said.errors().size(), told ? 1 : 0);
        if (encoder == "dnxhd" && told)
            QVERIFY2(said.errors().first().contains("--codec prores"), qPrintable(said.errors().first()));
    }

    // A flat patch keeps its values through the conversion, tagged or not: the colour a
    // source is in is stated, never converted into the encoder's tags (ffmpeg 7 converts
    // frames of one stated colour into another). A full-range picture alone is made limited.
    void colour_values_kept_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("stated");  // setparams on the source's frames; empty: untagged
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QList<double>>("expected");  // Y, Cb, Cr, 8-bit
        const QList<double> patch{145, 54, 34};
        QTest::newRow("untagged 1080p") << "1920x1080" << "" << "dnxhd" << patch;
        QTest::newRow("untagged 576p") << "720x576" << "" << "dnxhd" << patch;
        QTest::newRow("untagged 640×360") << "640x360" << "" << "dnxhd" << patch;
        QTest::newRow("untagged 1080p in ProRes") << "1920x1080" << "" << "prores_ks" << patch;
        QTest::newRow("BT.601 576p") << "720x576" << "color_primaries=smpte170m:color_trc=smpte170m:colorspace=smpte170m"
                                     << "dnxhd" << patch;
        QTest::newRow("BT.709 1080p") << "1920x1080" << "color_primaries=bt709:color_trc=bt709:colorspace=bt709" << "dnxhd"
                                      << patch;
        // 16 + 145 × 219/255, 128 + (54 − 128) × 224/255, 128 + (34 − 128) × 224/255.
        QTest::newRow("full-range 1080p") << "1920x1080" << "range=pc" << "dnxhd" << QList<double>{140.5, 63.0, 45.4};
    }

    void colour_values_kept()
    {
        QFETCH(QString, size);
        QFETCH(QString, stated);
        QFETCH(QString, encoder);
        QFETCH(QList<double>, expected);
        WorkingDirectory work;
        const int width = size.section('x', 0, 0).toInt();
        const int height = size.section('x', 1, 1).toInt();
        // Ten frames of one flat colour as raw 4:2:0 samples, kept losslessly.
        QFile raw(work.file("patch.yuv"));
        QVERIFY(raw.open(QIODevice::WriteOnly));
        const QByteArray frame = QByteArray(width * height, char(145)) + QByteArray(width * height / 4, char(54))
                                 + QByteArray(width * height / 4, char(34));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(raw.write(frame), frame.size());
        raw.close();
        QStringList making{"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-r", "25", "-i", raw.fileName()};
        if (!stated.isEmpty()) {
            making << "-vf" << "setparams=" + stated;
            for (const QString& field : stated.split(':')) {
                const QString name = field.section('=', 0, 0);
                making << "-" + (name == "range" ? QStringLiteral("color_range") : name) << field.section('=', 1);
            }
        }
        const QString source = work.file("patch.mp4");
        make_media(making + QStringList{"-c:v", "libx264", "-qp", "0", source});
        QDir().mkdir("out");
        Said said;
        QVERIFY2(convert_video(source, work.file("out"), "high", encoder, config::DEFAULT_AUDIO_CODEC, config::OUTPUT_SUFFIX,
                               config::OUTPUT_PREFIX, config::DEFAULT_CONTAINER, nullptr, said.report()),
                 qPrintable(said.all_errors()));
        // The output's samples at the picture's centre, as stored (a crop converts nothing).
        const QString output = work.file("out/patch_DR_compatible.mov");
        const QString pix_fmt = first_stream_of_type(probe_streams(output), "video").value("pix_fmt").toString();
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-i", output, "-vf",
                                QStringLiteral("crop=16:16:%1:%2").arg(width / 2).arg(height / 2), "-frames:v", "1", "-f",
                                "rawvideo", "pipe:1"});
        QVERIFY(ffmpeg.waitForFinished(-1));
        const QByteArray samples = ffmpeg.readAllStandardOutput();
        const bool deep = pix_fmt.contains("10");
        const int bytes = deep ? 2 : 1;
        const int chroma = pix_fmt.startsWith("yuv422") ? 8 * 16 : 16 * 16;
        QCOMPARE(samples.size(), (16 * 16 + 2 * chroma) * bytes);
        const auto sample = [&](int offset) {
            const auto byte = [&](int i) { return int(static_cast<unsigned char>(samples[offset * bytes + i])); };
            return deep ? (byte(0) | byte(1) << 8) / 4.0 : double(byte(0));
        };
        const QList<double> found{sample(0), sample(16 * 16), sample(16 * 16 + chroma)};
        for (int plane = 0; plane < 3; ++plane)
            QVERIFY2(qAbs(found[plane] - expected[plane]) <= 2,
                     qPrintable(QStringLiteral("%1: Y, Cb, Cr %2, %3, %4; the source's %5, %6, %7")
                                    .arg(pix_fmt).arg(found[0]).arg(found[1]).arg(found[2])
                                    .arg(expected[0]).arg(expected[1]).arg(expected[2])));
    }

    // A FAT folder (a camera card, a stick shared with other systems, through FUSE): no rename
    // that refuses to replace and no hard link, so the finished name is taken by an exclusive
    // create and the file renamed over it, still never replacing one; a name with a character
    // FAT refuses fails saying so.
    void a_fat_folder()
    {
        WorkingDirectory work;
        FatMount fat(work.file("card.img"), work.file("card"), 64);
        if (!fat.mounted())
            QSKIP("a FAT file system cannot be mounted here (fusefat, mkfs.vfat and root are needed)");
        make_clip(work.file("clip.mp4"));
        for (const char* written : {"card/clip_DR_compatible.mov", "card/clip_DR_compatible_1.mov"}) {
            Said said;
            QVERIFY2(convert_saying(said, work.file("clip.mp4"), work.file("card")), qPrintable(said.all_errors()));
            QVERIFY(first_stream_of_type(probe_streams(work.file(written)), "video").value("codec_name") == "dnxhd");
        }
        QCOMPARE(QDir(work.file("card")).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QVERIFY(QFile::copy(work.file("clip.mp4"), work.file("a:b.mp4")));
        Said said;
        QVERIFY(!convert_saying(said, work.file("a:b.mp4"), work.file("card")));
        QVERIFY2(said.all_errors().contains("the folder's file system may refuse the ':' in the name"), qPrintable(said.all_errors()));
    }

    void silent_source_gives_video_only()
    {
        WorkingDirectory work;
        make_clip(work.file("silent.mp4"), {320, 240, 0.2, false});
        Said said;
        QVERIFY(convert_saying(said, "silent.mp4", "."));
        QCOMPARE(said.errors(), QStringList{"Warning: No audio stream found or parsed. Output will be video-only."});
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
            Said said;
            QVERIFY(convert_saying(said, "in/a.mp4", "out"));
            // Said once for each source, naming the name it takes.
            QCOMPARE(said.count_errors_containing("Warning: Output file 'out/a_DR_compatible.mov' already exists."), run > 0 ? 1 : 0);
            if (run == 2)
                QCOMPARE(said.errors().last(),
                         QStringLiteral("Warning: Output file '%1' already exists. Trying 'out/a_DR_compatible_2.mov'.").arg(base));
        }
        QCOMPARE(QDir("out").entryList(QDir::Files),
                 (QStringList{"a_DR_compatible.mov", "a_DR_compatible_1.mov", "a_DR_compatible_2.mov"}));
    }

    void own_directory_gets_the_prefix()
    {
        WorkingDirectory work;
        QDir().mkpath("in");
        make_clip(work.file("in/b.mp4"));
        QVERIFY(convert_video("in/b.mp4", "in/../in/"));
        QVERIFY(QFile::exists("in/recoded_b_DR_compatible.mov"));
    }

    void bad_sources_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << "Error: ffprobe could not read '";
        QTest::newRow("directory") << "directory" << "Error: ffprobe could not read '";
        QTest::newRow("text renamed .mp4") << "text" << "Error: ffprobe could not read '";
        QTest::newRow("audio only") << "audio" << "source.mp4' has no video stream.";
        QTest::newRow("below the encoder's minimum") << "tiny" << "source.mp4' is 128×64; DNxHR needs a frame of at least 256×120.";
        QTest::newRow("above the encoder's maximum") << "huge" << "source.mkv' is 8200×240; DNxHR takes frames of at most 8192×8192.";
        QTest::newRow("encoder fails") << "encoder fails" << "Last 10 lines of FFmpeg log:";
        QTest::newRow("source gone before ffmpeg opened it")
            << "gone" << ": No such file or directory. Check ";
        QTest::newRow("sound that cannot be decoded") << "sound" << "Error: ffmpeg cannot decode the sound (ac3) of '";
        QTest::newRow("output directory missing") << "no-output-dir" << "Error: Output directory 'nowhere' does not exist or is not a directory.";
    }

    void bad_sources()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        WorkingDirectory work;
        QString source = work.file("source.mp4");
        QString output_dir = work.path();
        if (kind == "directory") {
            QDir().mkdir(source);
        } else if (kind == "text") {
            QFile text(source);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a video\n");
        } else if (kind == "audio") {
            QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", source});
        } else if (kind == "tiny") {
            make_clip(source, {128, 64, 0.2, true});
        } else if (kind == "huge") {
            source = work.file("source.mkv");
            make_media({"-f", "lavfi", "-i", "color=size=8200x240:duration=0.04", "-c:v", "ffv1", source});
        } else if (kind == "encoder fails") {
            make_clip(source);
            qputenv("MEZZANINE_FAKE_SCRIPT", FAILING_ENCODER);
        } else if (kind == "no-output-dir") {
            make_clip(source);
            output_dir = "nowhere";
        } else if (kind == "gone") {
            // What ffmpeg says of a source deleted after the probe.
            make_clip(source);
            qputenv("MEZZANINE_FAKE_SCRIPT", "ffmpeg -hide_banner -nostdin -i file:/nonexistent/source.mp4 -f null -; exit 1");
        } else if (kind == "sound") {
            make_media({"-f", "lavfi", "-i", "testsrc2=d=1", "-f", "lavfi", "-i", "sine=d=1", "-c:v", "libx264", "-c:a", "ac3", source});
            qputenv("MEZZANINE_FAKE_SCRIPT", "echo '[ac3 @ 0x55d0c0ffee00] frame sync error' >&2; "
                                             "echo 'Error while decoding stream #0:1: Invalid data found when processing input' >&2; exit 1");
        }
        const QStringList before = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        Said said;
        QVERIFY(!convert_saying(said, source, output_dir));
        if (kind == "sound") {
            // Errors in the sound of a file that was written are a warning of its own.
            qputenv("MEZZANINE_FAKE_SCRIPT", "ffmpeg \"$@\"; status=$?; "
                                             "echo 'Error while decoding stream #0:1: Invalid data found when processing input' >&2; "
                                             "exit $status");
            Said written;
            QVERIFY(convert_saying(written, source, output_dir));
            QVERIFY2(written.count_errors_containing("Warning: ffmpeg met errors decoding the sound (ac3); listen to it") == 1,
                     qPrintable(written.all_errors()));
            QVERIFY(QFile::remove(work.file("recoded_source_DR_compatible.mov")));
        }
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QVERIFY2(said.count_errors_containing(message) > 0, qPrintable(said.all_errors()));
        if (kind == "tiny" || kind == "audio" || kind == "huge")
            QVERIFY(work.logs().isEmpty());  // refused before ffmpeg starts
        if (kind == "encoder fails") {
            // The .mov ffmpeg left holds nothing: it is not kept.
            QVERIFY(!QFile::exists(work.file("recoded_source_DR_compatible.mov")));
            QCOMPARE(work.logs().size(), 1);
            QVERIFY(said.errors().contains("Check " + work.logs().first() + " for details."));
            QVERIFY(said.errors().first().startsWith("Error during FFmpeg conversion: Command '"));
            QCOMPARE(said.errors().last(),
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
        make_clip(work.file("tiny.mp4"));
        make_clip(work.file("good.mp4"));
        QDir().mkpath(work.data_home() + "/mezzanine/logs");
        QFile precious(work.file("precious.txt"));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.close();
        QVERIFY(QFile::link(work.file("precious.txt"), work.data_home() + "/mezzanine/logs/recoded_good_DR_compatible.log"));
        qputenv("MEZZANINE_FAKE_SCRIPT", FAILING_ENCODER);
        QVERIFY(!convert_video("tiny.mp4", "."));
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QVERIFY(convert_video("good.mp4", "."));
        QCOMPARE(QFileInfo(work.file("precious.txt")).size(), 0);
        const QStringList logs = work.logs();
        QCOMPARE(logs.size(), 3);
        QVERIFY(QFileInfo(logs[0]).isSymLink());
        QCOMPARE(QFileInfo(logs[1]).fileName(), QStringLiteral("recoded_good_DR_compatible_1.log"));
        QVERIFY(read_text_file(logs[1])->contains("good.mp4"));
        // A log names the user's files: theirs alone, in a folder of theirs alone.
        QCOMPARE(QFileInfo(logs[1]).permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QFileInfo(QFileInfo(logs[1]).path()).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QFileInfo(logs[2]).fileName(), QStringLiteral("recoded_tiny_DR_compatible.log"));
        QVERIFY(read_text_file(logs[2])->contains("testsrc2"));
        QVERIFY(!read_text_file(logs[2])->contains("good.mp4"));
        QCOMPARE(QDir(work.path()).entryList({"*.log"}, QDir::Files), QStringList());
    }

    // What ffmpeg wrote is checked against the source: a run that ends early with status 0
    // and a source cut short both fail, naming the mismatch, and keep the file.
    void result_checked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("seconds");  // of the source
        QTest::addColumn<QString>("message");
        QTest::newRow("encoder stops early") << "early" << 6.0 << "Error: Output's video is 1.0 s long; the source's is 6.0 s.";
        QTest::newRow("source cut short") << "truncated" << 5.0 << "; the source's is 5.0 s.";
        QTest::newRow("picture cut short under full sound") << "picture short" << 3.0
                                                            << "Error: Output's video is 0.4 s long; the source's is 3.0 s.";
        // Streams and lengths right, the picture wrong: only its comparison with the source tells.
        QTest::newRow("colour planes swapped") << "shuffleplanes=0:2:1" << 3.0 << "does not match the source: its U plane is at";
        QTest::newRow("black frames") << "lutyuv=y=16:u=128:v=128" << 3.0 << "does not match the source: its Y plane is at";
        QTest::newRow("BT.601 taken for BT.709") << "colormatrix=bt709:bt601" << 3.0 << "does not match the source: its Y plane is at";
        // So short that a fifth, a half and four fifths of it are not three frames.
        QTest::newRow("colour planes swapped in a clip of three frames") << "shuffleplanes=0:2:1" << 0.12
                                                                         << "does not match the source: its U plane is at";
    }

    // A right file of heavy grain at the lowest profile of either codec, which keeps little of
    // the grain, passes its picture check.
    void heavy_grain_at_low_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::newRow("DNxHR LB") << "dnxhd";
        QTest::newRow("ProRes 422 Proxy") << "prores_ks";
    }

    void heavy_grain_at_low()
    {
        QFETCH(QString, encoder);
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=1,noise=alls=30:allf=t", "-c:v", "ffv1",
                    "-pix_fmt", "yuv420p", work.file("grain.mkv")});
        Said said;
        QVERIFY2(convert_video(work.file("grain.mkv"), work.path(), "low", encoder, config::DEFAULT_AUDIO_CODEC,
                               config::OUTPUT_SUFFIX, config::OUTPUT_PREFIX, config::DEFAULT_CONTAINER, nullptr, said.report()),
                 qPrintable(said.all_errors()));
        QVERIFY(QFile::exists(work.file("recoded_grain_DR_compatible.mov")));
    }

    // A range that starts half a frame off the source's frames: the output begins with its
    // first frame twice, and the check still compares each output frame with the one it
    // holds (every other frame negative: paired a frame off, it would fail a right file or,
    // missing one, compare nothing). The comparison's own log is read to see it compared.
    void a_range_off_the_frames_is_checked_frame_for_frame()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=4,negate=enable='mod(n,2)'", "-c:v", "ffv1",
                    work.file("flicker.mkv")});
        const QString log = work.file("comparison.log");
        // Written whole before the comparison ends: the tool's group goes with it.
        qputenv("MEZZANINE_FAKE_SCRIPT", QStringLiteral("case \"$*\" in *psnr*) ffmpeg \"$@\" 2> %1; status=$?; cat %1 >&2; exit $status;; "
                                                        "esac; exec ffmpeg \"$@\"")
                                             .arg(log)
                                             .toUtf8());
        ConversionRequest request;
        request.input_file_path = work.file("flicker.mkv");
        request.output_dir = work.path();
        request.plan.range = SourceRange{time_point_named("0.54"), time_point_named("3.5")};
        const ConversionResult result = convert_media(request, *probe_media(request.input_file_path).probe);
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QVERIFY2(result.status == ToolStatus::Completed, qPrintable(result.cause));
        const QStringList compared = read_text_file(log).value_or(QString()).split('\n').filter("PSNR y:");
        QCOMPARE(compared.size(), 6);
        for (const QString& line : compared) {
            const double y = line.section("PSNR y:", 1).section(' ', 0, 0).toDouble();
            QVERIFY2(y > 40 || line.contains("y:inf"), qPrintable(line));
        }
    }

    // The frames kept for the picture check go to the temporary folder: one too small for them
    // leaves the picture uncompared, and the conversion goes on.
    void a_full_temporary_folder()
    {
        WorkingDirectory work;
        make_clip(work.file("source.mp4"), {1280, 720, 2.0, true});
        if (!mount_tmpfs(work.file("small"), 1))
            QSKIP("a tmpfs cannot be mounted here");
        const QByteArray previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", work.file("small").toLocal8Bit());
        Said said;
        const bool converted = convert_saying(said, "source.mp4", ".");
        if (previous.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous);
        QProcess::execute("umount", {work.file("small")});
        QVERIFY2(converted, qPrintable(said.all_errors()));
        QVERIFY(QFile::exists("recoded_source_DR_compatible.mov"));
    }

    void result_checked()
    {
        QFETCH(QString, kind);
        QFETCH(double, seconds);
        QFETCH(QString, message);
        WorkingDirectory work;
        if (kind == "early") {
            make_clip(work.file("source.mp4"), {320, 240, seconds, true});
            qputenv("MEZZANINE_FAKE_SCRIPT", R"(exec ffmpeg -t 1 "$@")");
        } else if (kind == "picture short") {
            // Ten frames of picture, the whole sound: the container's length is right.
            make_clip(work.file("source.mp4"), {320, 240, seconds, true});
            qputenv("MEZZANINE_FAKE_SCRIPT", "exec bash -c 'args=(); for a; do args+=(\"$a\"); [ \"$a\" = \"[clip]\" ] && args+=(-frames:v 10); done; "
                                             "exec ffmpeg \"${args[@]}\"' bash \"$@\"");
        } else if (kind.contains('=')) {
            // An encoder that writes its picture wrong: a step of its own between the frames it
            // keeps for the check and the encoder. The comparison's own run is left alone.
            make_clip(work.file("source.mp4"), {320, 240, seconds, true});
            qputenv("MEZZANINE_FAKE_SCRIPT", QStringLiteral("exec bash -c 'args=(); for a; do "
                                                            "args+=(\"${a/\"[clip][check]\"/\"[wrong][check];[wrong]%1[clip]\"}\"); done; "
                                                            "exec ffmpeg \"${args[@]}\"' bash \"$@\"")
                                                 .arg(kind)
                                                 .toUtf8());
        } else {
            make_media({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1").arg(seconds), "-c:v", "mpeg4",
                        "-movflags", "+faststart", work.file("whole.mp4")});
            QFile whole(work.file("whole.mp4"));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            QFile half(work.file("source.mp4"));
            QVERIFY(half.open(QIODevice::WriteOnly));
            half.write(whole.read(whole.size() / 2));
        }
        Said said;
        QVERIFY(!convert_saying(said, "source.mp4", "."));
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QVERIFY2(said.errors().last().contains(message), qPrintable(said.all_errors()));
        QVERIFY(said.errors().last().endsWith(" '" + QStringLiteral("./recoded_source_DR_compatible.incomplete.mov") + "' is kept."));
        QVERIFY(QFile::exists("recoded_source_DR_compatible.incomplete.mov"));
        QVERIFY(!QFile::exists("recoded_source_DR_compatible.mov"));
    }

    // The video stream is chosen once, and every audio track is kept with its channels.
    void streams_chosen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("two audio tracks") << "two tracks";
        QTest::newRow("cover art before the video") << "cover";
        QTest::newRow("720p before 2160p") << "two videos";
        QTest::newRow("odd frame size") << "odd";
    }

    void streams_chosen()
    {
        QFETCH(QString, kind);
        WorkingDirectory work;
        const QStringList video{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=1"};
        QString source = work.file("source.mkv");
        if (kind == "two tracks") {
            make_media(video + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-f", "lavfi", "-i",
                                           "sine=frequency=880:duration=1", "-map", "0", "-map", "1", "-map", "2",
                                           "-ac:a:0", "2", "-ac:a:1", "1", "-c:v", "mpeg4", "-c:a", "aac", source});
        } else if (kind == "cover") {
            make_media({"-f", "lavfi", "-i", "color=red:size=600x600:duration=0.04", "-frames:v", "1",
                        work.file("cover.png")});
            make_media(QStringList{"-i", work.file("cover.png")} + video
                       + QStringList{"-map", "0", "-map", "1", "-c:v:0", "png", "-c:v:1", "mpeg4",
                                     "-disposition:v:0", "attached_pic", source});
        } else if (kind == "two videos") {
            make_media(video + QStringList{"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=25:duration=1", "-map",
                                           "0", "-map", "1", "-c:v", "mpeg4", source});
        } else {
            make_media({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-vf", "scale=321:241",
                        "-c:v", "ffv1", "-pix_fmt", "yuv444p", source});
        }
        Said said;
        QVERIFY2(convert_saying(said, source, "."), qPrintable(said.all_errors()));
        const QJsonObject streams = probe_streams("recoded_source_DR_compatible.mov");
        const QJsonArray all = streams.value("streams").toArray();
        const QJsonObject picture = first_stream_of_type(streams, "video");
        QCOMPARE(picture.value("codec_name").toString(), QStringLiteral("dnxhd"));
        if (kind == "two tracks") {
            QCOMPARE(all.size(), 3);
            QCOMPARE(all[1].toObject().value("codec_name").toString(), QStringLiteral("pcm_s16le"));
            QCOMPARE(all[1].toObject().value("channels").toInt(), 2);
            QCOMPARE(all[2].toObject().value("channels").toInt(), 1);
        } else if (kind == "odd") {
            QCOMPARE(picture.value("width").toInt(), 320);
            QCOMPARE(picture.value("height").toInt(), 240);
            QVERIFY(said.errors().contains(
                "Warning: The video is 321×241; the output is 320×240, since 4:2:2 needs an even size."));
        } else {
            QCOMPARE(all.size(), 1);
            QCOMPARE(picture.value("width").toInt(), 1280);
            QCOMPARE(picture.value("height").toInt(), 720);
            QCOMPARE(picture.value("profile").toString(), QStringLiteral("DNXHR SQ"));
            QVERIFY(qAbs(probe_media("recoded_source_DR_compatible.mov").probe->document.value("format").toObject()
                             .value("duration").toString().toDouble() - 1.0) < 0.1);
        }
    }

    // The picture check's frames: a fifth, a half and four fifths into the picture (after a
    // late start, of what follows it), each a quarter of a source frame before one, so that
    // a frame per field meets the field it came from; none where the output's frames are not
    // the source's one for one, or its rate or length is not known.
    void picture_check_times_data()
    {
        QTest::addColumn<ConversionPlan>("plan");
        QTest::addColumn<QList<double>>("times");
        ConversionPlan plain;
        plain.frame_rate = 25;
        plain.duration = 10;
        QTest::newRow("25 fps, 10 s") << plain << QList<double>{1.99, 4.99, 7.99};
        ConversionPlan picture = plain;
        picture.expected.video_duration = 8;
        QTest::newRow("the picture's own length, not the file's") << picture << QList<double>{1.59, 3.99, 6.39};
        ConversionPlan fields = plain;
        fields.frame_rate = 50;
        fields.field_order = "tt";
        QTest::newRow("deinterlaced, a frame per field") << fields << QList<double>{1.99, 4.99, 7.99};
        ConversionPlan late = plain;
        late.duration = 12;
        late.picture_start = 2;
        QTest::newRow("a picture starting 2 s late") << late << QList<double>{3.99, 6.99, 9.99};
        ConversionPlan ntsc = plain;
        ntsc.frame_rate = 30000.0 / 1001;
        QTest::newRow("29.97 fps") << ntsc
                                   << QList<double>{59.75 * 1001 / 30000, 149.75 * 1001 / 30000, 239.75 * 1001 / 30000};
        // Too short for three: each frame once, none past the last.
        for (const auto& [frames, name, times] : {std::tuple{3, "three frames", QList<double>{0.03, 0.07}},
                                                  std::tuple{2, "two frames", QList<double>{0, 0.03}},
                                                  std::tuple{1, "one frame", QList<double>{0}}}) {
            ConversionPlan short_clip = plain;
            short_clip.duration = frames / 25.0;
            QTest::newRow(name) << short_clip << times;
        }

        ConversionPlan copied = plain;
        copied.video_codec = "copy";
        QTest::newRow("a copied picture") << copied << QList<double>();
        ConversionPlan variable = plain;
        variable.variable_rate = true;
        QTest::newRow("a variable rate made constant") << variable << QList<double>();
        ConversionPlan film = plain;
        film.telecine = true;
        QTest::newRow("film returned from its pulldown") << film << QList<double>();
        ConversionPlan joined = plain;
        joined.expected.longer_allowed = true;
        QTest::newRow("timestamps that start again") << joined << QList<double>();
        ConversionPlan no_rate = plain;
        no_rate.frame_rate.reset();
        QTest::newRow("no rate") << no_rate << QList<double>();
        ConversionPlan zero_rate = plain;
        zero_rate.frame_rate = 0;
        QTest::newRow("a rate of 0") << zero_rate << QList<double>();
        ConversionPlan no_length = plain;
        no_length.duration.reset();
        QTest::newRow("no length") << no_length << QList<double>();
        ConversionPlan zero_length = plain;
        zero_length.duration = 0;
        zero_length.expected.video_duration = 0;
        QTest::newRow("no picture") << zero_length << QList<double>();
    }

    void picture_check_times()
    {
        QFETCH(ConversionPlan, plan);
        QFETCH(QList<double>, times);
        const QList<double> found = mezzanine::picture_check_times(plan);
        QCOMPARE(found.size(), times.size());
        for (qsizetype i = 0; i < times.size(); ++i)
            QVERIFY2(std::abs(found[i] - times[i]) < 1e-9, qPrintable(QStringLiteral("%1 against %2").arg(found[i]).arg(times[i])));
    }

    // A .mov as ffmpeg writes DNxHR, which states no field order (its sound first, as a
    // camera may lay it out): the order is stated in the video's sample description, ffprobe
    // reads it back, and the media is as it was. A file that states one already keeps it.
    void the_field_order_stated_data()
    {
        QTest::addColumn<QString>("order");
        for (const char* order : {"progressive", "tt", "bb", "tb", "bt"})
            QTest::newRow(order) << order;
    }

    void the_field_order_stated()
    {
        QFETCH(QString, order);
        WorkingDirectory work;
        const QString clip = work.file("clip.mov");
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.4", "-f", "lavfi", "-i", "sine=duration=0.4",
                    "-map", "1:a", "-map", "0:v", "-c:v", "dnxhd", "-profile:v", "dnxhr_lb", "-pix_fmt", "yuv422p", "-c:a",
                    "pcm_s16le", clip});
        QCOMPARE(field_order_of(clip), QStringLiteral("unknown"));
        const QByteArray before = contents(clip);
        QVERIFY(state_field_order(clip, order));
        QCOMPARE(field_order_of(clip), order);
        const QByteArray after = contents(clip);
        QCOMPARE(after.size(), before.size() + 10);
        const qsizetype moov = before.lastIndexOf("moov") - 4;
        QCOMPARE(after.left(moov), before.left(moov));  // the media itself untouched
        QCOMPARE(first_stream_of_type(probe_streams(clip), "video").value("nb_frames").toString(), QStringLiteral("10"));
        QProcess decode;
        decode.start("ffmpeg", {"-v", "error", "-nostdin", "-i", clip, "-f", "null", "-"});
        QVERIFY(decode.waitForFinished(-1));
        QCOMPARE(decode.exitCode(), 0);
        QCOMPARE(decode.readAllStandardError(), QByteArray());

        // Stated: asked again, with another order, it is left as it is.
        QVERIFY(state_field_order(clip, order == "tt" ? "bb" : "tt"));
        QCOMPARE(contents(clip), after);
    }

    // What it leaves alone, saying whether the file states an order: one ffmpeg wrote with
    // its own (true), and one whose index comes first, one without a video track or an order
    // it does not know (false); each file as it was.
    void a_field_order_left_alone_data()
    {
        QTest::addColumn<QStringList>("making");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("stated");
        QTest::addColumn<QString>("kept");  // the order ffprobe reads afterwards; empty: no video
        const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.4"};
        const QStringList dnxhr{"-c:v", "dnxhd", "-profile:v", "dnxhr_lb", "-pix_fmt", "yuv422p"};
        QTest::newRow("ffmpeg's own order") << picture + QStringList{"-c:v", "prores_ks", "-flags", "+ildct", "-field_order", "tt"}
                                            << "bb" << true << "tt";
        QTest::newRow("the index first") << picture + dnxhr + QStringList{"-movflags", "+faststart"} << "tt" << false
                                         << "unknown";
        QTest::newRow("no video track") << QStringList{"-f", "lavfi", "-i", "sine=duration=0.4", "-c:a", "pcm_s16le"} << "tt"
                                        << false << "";
        QTest::newRow("an order it does not know") << picture + dnxhr << "top first" << false << "unknown";
    }

    void a_field_order_left_alone()
    {
        QFETCH(QStringList, making);
        QFETCH(QString, order);
        QFETCH(bool, stated);
        QFETCH(QString, kept);
        WorkingDirectory work;
        const QString clip = work.file("clip.mov");
        make_media(making + QStringList{clip});
        const QByteArray before = contents(clip);
        QCOMPARE(state_field_order(clip, order), stated);
        QCOMPARE(contents(clip), before);
        QCOMPARE(field_order_of(clip), kept);
    }

    // A name past the file system's limit is shortened in its stem, never replacing anything.
    void a_long_name_is_shortened_in_its_stem()
    {
        WorkingDirectory work;
        const QString long_name = QString(240, QLatin1Char('a')) + ".mp4";
        make_clip(work.file(long_name));
        QDir().mkdir("out");
        QVERIFY(convert_video(long_name, "out"));
        QVERIFY(convert_video(long_name, "out"));
        const QStringList written = QDir("out").entryList(QDir::Files, QDir::Name);
        QCOMPARE(written.size(), 2);
        for (const QString& name : written) {
            QVERIFY(name.toUtf8().size() <= 255);
            QVERIFY(name.startsWith("aaaa"));
        }
        QVERIFY(written[0].endsWith("_DR_compatible.mov"));
        QVERIFY(written[1].endsWith("_DR_compatible_1.mov"));
    }

    // A link planted at the output's name is passed over, not written through.
    void a_link_at_the_outputs_name_is_passed_over()
    {
        WorkingDirectory work;
        QDir().mkdir("out");
        QFile precious(work.file("precious.txt"));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.close();
        make_clip(work.file("b.mp4"));
        QVERIFY(QFile::link(work.file("precious.txt"), work.file("out/b_DR_compatible.mov")));
        QVERIFY(convert_video("b.mp4", "out"));
        QCOMPARE(QFileInfo(work.file("precious.txt")).size(), 0);
        QVERIFY(QFileInfo(work.file("out/b_DR_compatible_1.mov")).size() > 0);
    }

    // Room first: a source that does not fit fails before ffmpeg starts.
    void a_source_that_does_not_fit_fails_before_ffmpeg_starts()
    {
        WorkingDirectory work;
        if (!mount_tmpfs(work.file("small"), 40))
            QSKIP("a tmpfs cannot be mounted here; the room check is covered by the job's injected figure");
        make_long_clip(work.file("long.mpg"), 10);
        Said said;
        QVERIFY(!convert_saying(said, "long.mpg", "small", "high"));
        QProcess::execute("umount", {work.file("small")});
        QVERIFY2(QRegularExpression("^Error: Not enough space in 'small': about \\d+ MB needed, \\d+ MB free\\.$")
                     .match(said.errors().last())
                     .hasMatch(),
                 qPrintable(said.all_errors()));
        QVERIFY(work.logs().isEmpty());  // ffmpeg never started
    }

    // A disk that fills anyway: the cause says so, and the partial file is kept and named.
    void a_disk_that_fills_keeps_the_partial_file()
    {
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"), {640, 360, 4.0, true});
        qputenv("MEZZANINE_FAKE_SCRIPT",
                R"(ffmpeg -t 0.5 "$@"; echo 'av_interleaved_write_frame(): No space left on device' >&2; exit 1)");
        Said said;
        QVERIFY(!convert_saying(said, "clip.mp4", "."));
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QCOMPARE(said.errors().last(),
                 QStringLiteral("Error: No space left on device in '.'. What was converted until then is kept in "
                                "'./recoded_clip_DR_compatible.incomplete.mov'."));
        QVERIFY(QFileInfo("recoded_clip_DR_compatible.incomplete.mov").size() > 0);
    }

    // A stop ends ffmpeg, which closes the file it was writing: what is there plays, under
    // a name that says it is incomplete; the finished name stays free for the next run.
    void stop_leaves_a_playable_file()
    {
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 60);
        StopToken stop;
        std::thread stopper([&stop] {
            // Once something is written, so that there is a file to keep.
            QElapsedTimer waited;
            waited.start();
            while (QFileInfo(".recoded_long_DR_compatible.mov.part").size() < 1'000'000 && waited.elapsed() < 30'000)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stop.request_stop();
        });
        Said said;
        const bool converted = convert_video("long.mpg", ".", "medium", QString(),
                                             config::DEFAULT_AUDIO_CODEC, config::OUTPUT_SUFFIX,
                                             config::OUTPUT_PREFIX, config::DEFAULT_CONTAINER, &stop, said.report());
        stopper.join();
        QVERIFY(!converted);
        QVERIFY2(QRegularExpression(R"(^Warning: Conversion stopped\. '\./recoded_long_DR_compatible\.incomplete\.mov' holds the first \d+\.\d s\.$)")
                     .match(said.errors().last()).hasMatch(), qPrintable(said.all_errors()));
        const QJsonObject video = first_stream_of_type(probe_streams("recoded_long_DR_compatible.incomplete.mov"), "video");
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("dnxhd"));
        QCOMPARE(QDir(".").entryList({"*.mov", ".*.part"}, QDir::Files | QDir::Hidden),
                 QStringList{"recoded_long_DR_compatible.incomplete.mov"});
        // Converting again takes the clean name.
        QFile::remove("long.mpg");
        make_clip(work.file("long.mpg"), {320, 240, 0.2, false});
        QVERIFY(convert_saying(said, "long.mpg", "."));
        QVERIFY(QFile::exists("recoded_long_DR_compatible.mov"));
    }

    // A stall is no work, not no words: an encoder that works silently past the limit (as a
    // starved one on a busy machine does) converts; one that does nothing is stopped.
    void only_an_encoder_that_does_nothing_is_stalled_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<bool>("converts");
        QTest::newRow("works silently, then writes") << R"(timeout 4 sh -c 'while :; do :; done'; exec ffmpeg "$@")" << true;
        QTest::newRow("does nothing") << "exec sleep 300" << false;
    }
    void only_an_encoder_that_does_nothing_is_stalled()
    {
        QFETCH(QString, encoder);
        QFETCH(bool, converts);
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        ConversionRequest request;
        request.input_file_path = "clip.mp4";
        request.output_dir = work.path();
        request.idle_limit = std::chrono::seconds(2);
        const MediaProbe probe = *probe_media("clip.mp4").probe;
        qputenv("MEZZANINE_FAKE_SCRIPT", encoder.toUtf8());
        const ConversionResult result = convert_media(request, probe);
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        if (converts) {
            QCOMPARE(result.status, ToolStatus::Completed);
            QCOMPARE(result.output_path, work.file("recoded_clip_DR_compatible.mov"));
        } else {
            QCOMPARE(result.status, ToolStatus::Failed);
            QCOMPARE(result.cause, QStringLiteral("ffmpeg did no work for 2 s: a stalled disk or network mount?"));
            QVERIFY(processes_with_argument("sleep 300").isEmpty());
        }
    }

    // The disk is watched while ffmpeg writes: when it nears full (here the projection was
    // wrong, the file grew past it), ffmpeg is stopped as Cancel would, and the file it wrote
    // plays. A projection that no longer fits stops it at once (here the room check was told
    // wrong).
    void watched_disk()
    {
        WorkingDirectory work;
        // 460 MB of DNxHR HQ into 300 MB: room for the watch to see the rate and stop ffmpeg
        // where it writes black frames at 700 MB/s (an 8-core machine), as where it writes 50.
        make_long_clip(work.file("long.mpg"), 20);
        if (!mount_tmpfs(work.file("small"), 300))
            QSKIP("a tmpfs cannot be mounted here");
        ConversionRequest request;
        request.input_file_path = "long.mpg";
        request.output_dir = "small";
        request.plan.quality = Quality::High;
        request.free_space = [](const QString&) { return qint64(100'000'000'000); };
        const MediaProbe probe = *probe_media("long.mpg").probe;
        ConversionPlan told_wrong = *make_plan(probe, "high", "long.mpg").plan;
        told_wrong.projected_bytes = 10'000'000;
        const ConversionResult result = convert_planned(request, told_wrong);
        const qint64 left = QStorageInfo(work.file("small")).bytesAvailable();
        const QJsonObject video = first_stream_of_type(probe_streams("small/long_DR_compatible.incomplete.mov"), "video");
        QProcess::execute("umount", {work.file("small")});
        QCOMPARE(result.status, ToolStatus::Failed);
        QVERIFY2(QRegularExpression(R"(^Stopped: the disk 'small' is nearly full; 'small/long_DR_compatible\.incomplete\.mov' holds the first \d+\.\d s\.$)")
                     .match(result.cause).hasMatch(), qPrintable(result.cause));
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("dnxhd"));
        QVERIFY2(left > 4'000'000, qPrintable(QString::number(left)));  // never filled

        QVERIFY(mount_tmpfs(work.file("small"), 300));
        const ConversionResult at_once = convert_media(request, probe);
        const QStringList left_there = QDir("small").entryList(QDir::Files | QDir::Hidden);
        QProcess::execute("umount", {work.file("small")});
        QCOMPARE(at_once.status, ToolStatus::Failed);
        QVERIFY2(at_once.cause.startsWith("Stopped: the disk 'small' is nearly full."), qPrintable(at_once.cause));
        QCOMPARE(left_there, QStringList());
    }

    // Logs keep themselves: old ones go before a run; a log directory that cannot be
    // written never stops a conversion.
    void logs_keep_themselves()
    {
        WorkingDirectory work;
        const QString logs = work.data_home() + "/mezzanine/logs";
        QDir().mkpath(logs);
        for (int i = 0; i < 300; ++i) {
            QFile log(QStringLiteral("%1/old_%2_DR_compatible.log").arg(logs).arg(i));
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.setFileTime(QDateTime::currentDateTime().addDays(-40), QFileDevice::FileModificationTime);
        }
        // Only its own logs: another program's file, and a link to one, stay whatever their age.
        const QString elsewhere = work.file("other-program.log");
        for (const QString& path : {QString(logs + "/notes.log"), elsewhere}) {
            QFile other(path);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.setFileTime(QDateTime::currentDateTime().addDays(-40), QFileDevice::FileModificationTime);
        }
        QVERIFY(QFile::link(elsewhere, logs + "/linked_DR_compatible.log"));
        make_clip(work.file("clip.mp4"));
        QVERIFY(convert_video("clip.mp4", "."));
        QCOMPARE(QDir(logs).entryList({"*.log"}, QDir::Files | QDir::System),
                 (QStringList{"linked_DR_compatible.log", "notes.log", "recoded_clip_DR_compatible.log"}));
        QVERIFY(QFileInfo::exists(elsewhere));

        QFile blocker(work.file("not-a-directory"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray data_home = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", work.file("not-a-directory").toLocal8Bit());
        Said said;
        const bool converted = convert_saying(said, "clip.mp4", ".");
        qputenv("XDG_DATA_HOME", data_home);
        QVERIFY(converted);
        QVERIFY2(said.errors().last().startsWith("Warning: the log directory '" + work.file("not-a-directory")
                                                    + "/mezzanine/logs' cannot be written; this conversion's log is '"),
                 qPrintable(said.all_errors()));
    }
};

QTEST_GUILESS_MAIN(TestConverter)
#include "test_converter.moc"
