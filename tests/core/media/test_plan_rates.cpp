// Footage as people bring it, made by ffmpeg in the test: its rate, colours and fields as the
// written file states them.
#include "plan_fixture.h"

class TestPlanRates final : public QObject {
    Q_OBJECT
private slots:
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
        // A phone's constant clip whose first frame waited 185 ms for the recording: its
        // average is no rate it was shot at.
        QTest::newRow("phone clip at 30 fps, its first frame 185 ms")
            << "plain" << "phone.mp4"
            << (picture("640x360", 2, 30) + sound(1.52)
                + QStringList{"-vf", "trim=end_frame=41,settb=1/90000,setpts='if(eq(N\\,0)\\,0\\,0.185+(N-1)/30)/TB'",
                              "-fps_mode", "passthrough", "-enc_time_base", "1/90000", "-video_track_timescale", "90000",
                              "-c:v", "libx264", "-c:a", "aac"})
            << false << "30/1" << "";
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
};

QTEST_GUILESS_MAIN(TestPlanRates)
#include "test_plan_rates.moc"
