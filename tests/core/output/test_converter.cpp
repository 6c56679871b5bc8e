// What ffmpeg is asked for by a plan, and every cell of the profile tables written and read back.
#include "converter_fixture.h"

// Covers a conversion from both ends: the exact argument list a plan turns into, and the file that
// a real run leaves on disk. Both tests are table-driven: Qt Test calls the slot ending in `_data`
// first, then the slot of the same name once for each row. The argument test builds its plans in
// memory and starts no ffmpeg. The profile test makes a source, converts it, then compares the
// size, the streams and the messages with what its row names. Rows share nothing at run time,
// since each one fetches its own values and the profile test opens a new working directory each
// time.
class TestConverter final : public QObject {
    Q_OBJECT
private slots:
    // What ffmpeg is asked for, from the plan alone: the streams mapped, the codec and its
    // profile, the filters, a forced rate, the colour description, the sound, the tags and
    // the container, each where ffmpeg wants it.
    void arguments_from_the_plan_data()
    {
        // QFETCH looks columns up by name and type, so these must agree with the slot that reads
        // them. A plan can be a column because the fixture header declares it as a metatype.
        QTest::addColumn<ConversionPlan>("plan");
        QTest::addColumn<QStringList>("expected");
        // Kept apart from `input` because some rows need something between the two: a second log
        // level, or options that ffmpeg applies only to the `-i` that follows them.
        const QStringList head{config::FFMPEG_PATH, "-hide_banner", "-nostats", "-loglevel", "info"};
        const QStringList input{"-nostdin", "-y", "-progress", "pipe:1", "-i", "file:/clips/a.mp4"};

        // Also the base that the silent, half proxy and ProRes rows copy, so a value changed here
        // changes what those rows expect.
        ConversionPlan dnxhr;
        // Indexes are the source's own stream numbers, but the output order is picture first, then
        // sound: picture 1 with tracks 0 and 2 maps as 0:1, 0:0, 0:2.
        dnxhr.video_index = 1;
        dnxhr.profile = Profile::DnxhrHq;
        dnxhr.pix_fmt = "yuv422p";
        // Joined by a comma into one `-vf` in list order. Deinterlacing has to come before
        // scaling, which would otherwise blend lines of the two fields.
        dnxhr.filters = {"yadif=mode=send_field:parity=tff", "scale=1920:1080"};
        // The language tag counts the output's audio tracks, not the source's streams. The second
        // track has no language and so gets no `-metadata:s:a:1`.
        dnxhr.audio = {track(0, "eng", "pcm_s16le"), track(2, "", "pcm_s24le")};
        dnxhr.tags.creation_time = "2024-05-01T10:00:00Z";
        QTest::newRow("DNxHR, two tracks, tags")
            << dnxhr
            << head + input
                   + QStringList{"-map", "0:1", "-map", "0:0", "-map", "0:2", "-c:v", "dnxhd", "-profile:v", "dnxhr_hq",
                                 "-pix_fmt", "yuv422p", "-vf", "yadif=mode=send_field:parity=tff,scale=1920:1080",
                                 "-metadata:s:a:0", "language=eng", "-c:a:0", "pcm_s16le", "-c:a:1", "pcm_s24le",
                                 "-metadata", "creation_time=2024-05-01T10:00:00Z", "-truncate", "0", "-f", "mov", "file:/dev/fd/7"};

        ConversionPlan silent_variable = dnxhr;
        silent_variable.video_index = 0;
        // An empty list must drop `-vf` altogether, not leave it with an empty value.
        silent_variable.filters.clear();
        // With no tracks the plan has to say so: `-an` takes the place of the audio maps and
        // codecs.
        silent_variable.audio.clear();
        silent_variable.tags.creation_time.clear();
        // Given as a fraction, 30000/1001, so that the rate stays exact; a rounded 29.97 would
        // drift from it over a long clip.
        silent_variable.timing.constant_rate = Rate{30000, 1001};
        silent_variable.colour.primaries = "bt709";
        silent_variable.colour.transfer = "bt709";
        silent_variable.colour.matrix = "bt709";
        QTest::newRow("no sound, variable rate, colour given")
            << silent_variable
            << head + input
                   + QStringList{"-map", "0:0", "-c:v", "dnxhd", "-profile:v", "dnxhr_hq", "-pix_fmt", "yuv422p",
                                 "-fps_mode", "cfr", "-r", "30000/1001", "-color_primaries", "bt709", "-color_trc", "bt709",
                                 "-colorspace", "bt709", "-an", "-truncate", "0", "-f", "mov", "file:/dev/fd/7"};

        ConversionPlan copied;
        copied.video_codec = "copy";
        // ffmpeg cannot filter a stream it copies, so this text must not turn up in the arguments.
        // The profile and the pixel format are left out as well.
        copied.filters = {"never used"};
        copied.audio = {track(1, "", "pcm_s16le")};
        // Leaves the arguments of a copied picture as they are; in the upload row, which encodes,
        // the same flag adds a second `-loglevel verbose`.
        copied.expected.longer_allowed = true;
        QTest::newRow("video copied, joined stream")
            << copied
            << head + input
                   + QStringList{"-map", "0:0", "-map", "0:1", "-c:v", "copy", "-c:a:0", "pcm_s16le", "-truncate", "0", "-f", "mov",
                                 "file:/dev/fd/7"};

        // A camera card's clip: its sound in files of its own, each an input cut where the
        // picture is, its tracks mapped from them in order.
        ConversionPlan card = copied;
        card.expected.longer_allowed = false;
        // Seconds, written with six decimals. `-ss` reaches only the input after it, so it is
        // repeated before all three; otherwise the sound would start 1.5 s ahead of the picture.
        card.timing.cut_from = 1.5;
        // Both indexes are 0 because each counts within its track's own file. The clip is input 0,
        // so the tracks become 1:0 and 2:0.
        card.audio = {track(0, "", "pcm_s24le"), track(0, "", "pcm_s24le")};
        card.audio[0].file = "/card/AUDIO/0001AB00.MXF";
        card.audio[1].file = "/card/AUDIO/0001AB01.MXF";
        QTest::newRow("a card's clip, its sound in files of its own, cut")
            << card
            << head
                   + QStringList{"-nostdin", "-y", "-progress", "pipe:1", "-ss", "1.500000", "-i", "file:/clips/a.mp4", "-ss",
                                 "1.500000", "-i", "file:/card/AUDIO/0001AB00.MXF", "-ss", "1.500000", "-i",
                                 "file:/card/AUDIO/0001AB01.MXF", "-map", "0:0", "-map", "1:0", "-map", "2:0", "-c:v", "copy",
                                 "-c:a:0", "pcm_s24le", "-c:a:1", "pcm_s24le", "-truncate", "0", "-f", "mov", "file:/dev/fd/7"};

        // A proxy from the same run: the clip's filters once, the picture split; every output
        // its own length and tags, the timecode told to both.
        ConversionPlan with_proxy = dnxhr;
        // The filters have already deinterlaced this picture, so the proxy's scale must not get
        // `interl=1`, although the source is interlaced.
        with_proxy.source.field_order = "tt";
        with_proxy.timing.cut_length = 2;
        with_proxy.tags.reel_name = "A001";
        // Width, height and start timecode. The proxy codec is left at its default, which the
        // expected list shows as DNxHR LB, with both tracks in 16-bit PCM even where the clip
        // keeps 24-bit.
        with_proxy.proxy = ProxyPlan{960, 540, "10:00:00:00", {}, {}};
        // Appears twice in the expected list because ffmpeg applies output options only to the
        // next output file; given once, the proxy would be neither cut nor tagged.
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
        // The proxy becomes the only output and therefore takes the first descriptor, 7, where the
        // clip would otherwise go.
        proxy_only.proxy_only = true;
        proxy_only.proxy = ProxyPlan{320, 180, "00:59:59:28", {}, {}};
        // Nothing has deinterlaced the copied picture, so here the field order does lead to
        // `interl=1` in the proxy's scale.
        proxy_only.source.field_order = "bb";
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
        // The clip's codec, the proxy's codec and the encoder name are separate fields of the
        // plan, and all three have to be moved off DNxHR.
        prores.codec = Codec::Prores;
        prores.proxy_codec = Codec::Prores;
        prores.video_codec = "prores_ks";
        prores.profile = Profile::Prores422;
        prores.pix_fmt = "yuv422p10le";
        prores.filters = {"scale=1920:1080"};
        prores.audio = {track(0, "", "pcm_s16le")};
        prores.tags.creation_time.clear();
        // The last value names the proxy's own profile, which ffmpeg receives as `proxy`, while
        // the clip's Prores422 is passed as `standard`.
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
        // Gives both `-maxrate` and a `-bufsize` of twice that: 12000000 and 24000000.
        upload.max_bitrate = 12'000'000;
        // Adds the second `-loglevel`; ffmpeg goes by the last one given, so `verbose` wins over
        // `info`.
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
        // A path for the second output is passed only when the clip and its proxy are both
        // written.
        const QString proxy = plan.proxy && !plan.proxy_only ? QStringLiteral("file:/dev/fd/8") : QString();
        // Compares the whole list in order, so an extra, missing or moved argument fails the row.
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
        // Spelled as ffprobe prints it, not as the encoder's option: `DNXHR LB` here is `dnxhr_lb`
        // on the command line.
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("pix_fmt");
        QTest::newRow("low 1080p") << "dnxhd" << "low" << 1920 << 1080 << "" << "DNXHR LB" << "yuv422p";
        QTest::newRow("medium 1080p") << "dnxhd" << "medium" << 1920 << 1080 << "" << "DNXHR SQ" << "yuv422p";
        QTest::newRow("high 1080p") << "dnxhd" << "high" << 1920 << 1080 << "" << "DNXHR HQ" << "yuv422p";
        QTest::newRow("archive 1080p") << "dnxhd" << "archive" << 1920 << 1080 << "" << "DNXHR HQX" << "yuv422p10le";
        // At 2160p each DNxHR quality lands one profile higher than at 1080p: low goes from LB to
        // SQ, archive from HQX to 444.
        QTest::newRow("low 2160p") << "dnxhd" << "low" << 3840 << 2160 << "" << "DNXHR SQ" << "yuv422p";
        QTest::newRow("medium 2160p") << "dnxhd" << "medium" << 3840 << 2160 << "" << "DNXHR HQ" << "yuv422p";
        QTest::newRow("high 2160p") << "dnxhd" << "high" << 3840 << 2160 << "" << "DNXHR HQX" << "yuv422p10le";
        QTest::newRow("archive 2160p") << "dnxhd" << "archive" << 3840 << 2160 << "" << "DNXHR 444" << "yuv444p10le";
        // Width alone does not move a picture up a profile: 2560x1080 at medium stays at SQ, where
        // 3840x2160 gets HQ.
        QTest::newRow("wide but 1080 high") << "dnxhd" << "medium" << 2560 << 1080 << "" << "DNXHR SQ" << "yuv422p";
        QTest::newRow("ProRes low 1080p") << "prores_ks" << "low" << 1920 << 1080 << "yuv420p" << "Proxy" << "yuv422p10le";
        QTest::newRow("ProRes medium 1080p") << "prores_ks" << "medium" << 1920 << 1080 << "yuv420p" << "LT" << "yuv422p10le";
        QTest::newRow("ProRes high 1080p") << "prores_ks" << "high" << 1920 << 1080 << "yuv420p" << "Standard" << "yuv422p10le";
        QTest::newRow("ProRes archive 1080p") << "prores_ks" << "archive" << 1920 << 1080 << "yuv420p" << "HQ" << "yuv422p10le";
        QTest::newRow("ProRes archive 720p") << "prores_ks" << "archive" << 1280 << 720 << "yuv420p" << "HQ" << "yuv422p10le";
        QTest::newRow("ProRes archive 576p") << "prores_ks" << "archive" << 720 << 576 << "yuv420p" << "HQ" << "yuv422p10le";
        QTest::newRow("ProRes high, 4:4:4") << "prores_ks" << "high" << 1920 << 1080 << "yuv444p" << "4444" << "yuv444p12le";
        QTest::newRow("ProRes archive, alpha") << "prores_ks" << "archive" << 1280 << 720 << "yuva420p" << "4444" << "yuva444p12le";
        // Below high the alpha is dropped and the picture is written as 4:2:2.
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
        // A relative name, so it relies on `work` having been created first.
        QDir().mkdir("out");
        // Matroska can hold the FFV1 picture and PCM sound of the detailed sources. The base name
        // is the same either way, so one output name serves all rows.
        const QString source = work.file(source_pix_fmt.isEmpty() ? "src.mp4" : "src.mkv");
        if (source_pix_fmt.isEmpty())
            make_clip(source, {width, height, 0.5, true});
        else
            make_media({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=0.5,noise=alls=12:allf=t").arg(width).arg(height),
                        "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-c:v", "ffv1", "-pix_fmt", source_pix_fmt,
                        "-c:a", "pcm_s16le", source});
        Said said;
        QVERIFY(convert_video(source, work.file("out"), choices(quality, encoder), {}, nullptr, said.report()));
        // No `recoded_` prefix here, because the output goes to a folder other than the source's.
        const QString output = work.file("out/src_DR_compatible.mov");
        const auto probed = probe_media(source).probe;
        PlanOptions options;
        options.quality = *quality_named(quality);
        // Must match the encoder used above, or the projection would be for another codec's
        // profile.
        options.codec = encoder == "prores_ks" ? Codec::Prores : Codec::Dnxhr;
        // The plan is made again from the same source and choices to get at its projection. For a
        // file of 10,000,000 bytes, a projection between 9,500,000 and 10,500,000 passes.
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
        // ffprobe names the format, not the encoder, so what `prores_ks` wrote reads back as
        // `prores`.
        QCOMPARE(video.value("codec_name").toString(), encoder == "prores_ks" ? QStringLiteral("prores") : QStringLiteral("dnxhd"));
        QCOMPARE(video.value("profile").toString(), profile);
        QCOMPARE(video.value("pix_fmt").toString(), pix_fmt);
        QCOMPARE(first_stream_of_type(streams, "audio").value("codec_name").toString(), QStringLiteral("pcm_s16le"));
        QCOMPARE(said.output(),
                 (QStringList{"Analyzing input file: " + source, QStringLiteral("Converting '%1' to '%2'").arg(source, output)}));
        // A 4:4:4 or alpha source is told what became of its detail; nothing else is said.
        const bool told = source_pix_fmt.startsWith("yuva") || source_pix_fmt == "yuv444p";
        // Goes by the source, not the result: alpha that ProRes 4444 keeps gets its one message
        // just as alpha that is dropped does.
        QCOMPARE(said.errors().size(), told ? 1 : 0);
        if (encoder == "dnxhd" && told)
            QVERIFY2(said.errors().first().contains("--codec prores"), qPrintable(said.errors().first()));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConverter)
#include "test_converter.moc"
