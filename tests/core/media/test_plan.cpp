// Footage as people bring it, made by ffmpeg in the test: each source is converted and
// what was written is read back: its profile, size and warnings, and the facts of a source.
#include "plan_fixture.h"

// The first two tests run ffmpeg and go through a real conversion. The others, from still_pictures
// on, hand made-up stream descriptions or plain values to the functions that decide on them, so a
// failure there points at one rule rather than at the whole chain.
class TestPlan final : public QObject {
    Q_OBJECT
private slots:
    // Footage converted on its own (convert_video): the profile, pixel format and upright
    // size written, exactly the warnings each source calls for, and what each kind must
    // keep: its colours, one constant rate, its fields made frames, its PCM, its dates, its
    // subtitles beside it.
    void footage_profile_size_and_warnings_data()
    {
        // The kind picks the branch that builds the source and, later, the extra checks, so a new
        // kind needs a branch of its own or there is no source to convert. The warning column
        // holds one warning per line without its "Warning: " prefix; empty means that none may be
        // said.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("pix_fmt");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("warning");
        QTest::newRow("turned 90°") << "turned 90" << "medium" << "DNXHR SQ" << "yuv422p" << "360x640" << "";
        // A 641×361 picture turned on its side is 361×641, and each side is rounded down to even,
        // giving 360×640. The two warnings are expected in this order.
        QTest::newRow("turned 270°, odd size") << "turned 270 odd" << "medium" << "DNXHR SQ" << "yuv422p" << "360x640"
                                               << "4:4:4 source written 4:2:2 at medium; high or archive keeps its colour detail\n"
                                                  "The video is 361×641; the output is 360×640, since 4:2:2 needs an even size.";
        QTest::newRow("10-bit HLG HEVC at medium") << "hlg" << "medium" << "DNXHR HQX" << "yuv422p10le" << "640x360"
                                                   << "10-bit source: written as DNxHR HQX to keep its depth";
        QTest::newRow("10-bit SDR at high") << "10-bit" << "high" << "DNXHR HQX" << "yuv422p10le" << "640x360"
                                            << "10-bit source: written as DNxHR HQX to keep its depth";
        // Low is the one quality here where 10-bit footage loses depth, so the warning changes
        // from what is kept to what is lost.
        QTest::newRow("10-bit SDR at low") << "10-bit" << "low" << "DNXHR LB" << "yuv422p" << "640x360"
                                           << "10-bit source written 8-bit at low; medium or above keeps its depth";
        // The source has 2 s at 30 fps and 1 s at 24 fps: 60 + 24 = 84 frames, an average of 28.
        // The nearest standard rate is 29.97, which needs about 90 frames in 3 s, so about 6 are
        // repeated.
        QTest::newRow("variable frame rate 30+24") << "vfr" << "medium" << "DNXHR SQ" << "yuv422p" << "640x360"
                                                   << "variable frame rate: written at a constant 29.97 fps, about 6 of 90 frames repeated";
        QTest::newRow("576i top field first") << "576i" << "medium" << "DNXHR SQ" << "yuv422p" << "720x576"
                                              << "interlaced source (top field first): deinterlaced to 50 fps, one frame per field";
        QTest::newRow("Motion JPEG in Matroska") << "mjpeg" << "medium" << "DNXHR SQ" << "yuv422p" << "640x360" << "";
        // PNG stores RGB, with full colour for every pixel, so it counts as a 4:4:4 source; the
        // Motion JPEG row above gets no such warning.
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
        // The output goes to a folder other than the source's, so its name gets no "recoded_"
        // prefix. The path put together after the conversion depends on that.
        QDir().mkdir("out");
        // Branches that need another container replace this path before making the file.
        QString source = work.file("source.mp4");
        if (kind == "turned 90") {
            make_media(picture("640x360") + sound() + QStringList{"-c:v", "libx264", "-c:a", "aac", work.file("flat.mp4")});
            make_media(turned_copy(work.file("flat.mp4"), 90, source));
        } else if (kind == "turned 270 odd") {
            // An odd size needs 4:4:4 here, because x264 refuses odd sides with 4:2:0 colour. The
            // same choice brings on the second warning.
            make_media(picture("640x360") + QStringList{"-vf", "scale=641:361", "-c:v", "libx264", "-pix_fmt", "yuv444p",
                                                         work.file("flat.mp4")});
            make_media(turned_copy(work.file("flat.mp4"), 270, source));
        } else if (kind == "hlg") {
            source = work.file("source.mov");
            // setparams marks the frames as HLG and the -color options mark the stream; neither
            // changes the pixels. The test is about whether the marks reach the output.
            make_media(picture("640x360", 0.5) + sound(0.5)
                       + QStringList{"-vf", "setparams=color_primaries=bt2020:color_trc=arib-std-b67:colorspace=bt2020nc",
                                     "-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le",
                                     "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc",
                                     "-tag:v", "hvc1", "-c:a", "aac", source});
        } else if (kind == "10-bit") {
            make_media(picture("640x360", 0.5) + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p10le", source});
        } else if (kind == "vfr") {
            // The two pictures are inputs 0 and 1, joined by the concat filter, and the sound is
            // input 2. The vfr mode keeps each frame's own time instead of evening the rate out.
            make_media(picture("640x360", 2, 30) + picture("640x360", 1, 24) + sound(3)
                       + QStringList{"-filter_complex", "[0][1]concat=n=2:v=1:a=0[v]", "-map", "[v]", "-map", "2",
                                     "-fps_mode", "vfr", "-c:v", "libx264", "-c:a", "aac", source});
        } else if (kind == "576i") {
            source = work.file("source.mpg");
            // setfield only marks the frames as top field first, while the flags ask the encoder
            // for interlaced coding. The test pattern itself is not woven from two moments in
            // time.
            make_media(picture("720x576") + sound()
                       + QStringList{"-vf", "setfield=tff", "-flags", "+ildct+ilme", "-c:v", "mpeg2video",
                                     "-c:a", "mp2", source});
        } else if (kind == "mjpeg" || kind == "png") {
            source = work.file("source.mkv");
            make_media(picture("640x360", 0.5) + sound(0.5)
                       + QStringList{"-c:v", kind == "png" ? "png" : "mjpeg", "-c:a", "aac", source});
        } else if (kind == "pcm24") {
            source = work.file("source.mov");
            // Without the maps ffmpeg would take just one of the two sound inputs. The tracks get
            // different depths, so a single depth applied to both would show.
            make_media(picture("640x360", 0.5) + sound(0.5) + sound(0.5)
                       + QStringList{"-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a:0", "pcm_s24le",
                                     "-c:a:1", "pcm_s16le", source});
        } else if (kind == "dates") {
            source = work.file("source.mov");
            make_media(picture("640x360", 0.5) + sound(0.5)
                       + QStringList{"-c:v", "mpeg4", "-c:a", "aac", "-metadata", "creation_time=2021-05-01T10:00:00Z",
                                     "-timecode", "01:00:00:00", source});
            // The file time is set after ffmpeg has finished, since writing the file would change
            // it again, and setFileTime needs an open file. It is 12:00 where the creation_time
            // inside is 10:00, so the checks can tell which date went where.
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2021, 5, 1), QTime(12, 0), QTimeZone::utc()), QFileDevice::FileModificationTime));
        } else if (kind == "subrip") {
            source = work.file("source.mkv");
            QFile subtitles(work.file("words.srt"));
            QVERIFY(subtitles.open(QIODevice::WriteOnly));
            subtitles.write("1\n00:00:00,000 --> 00:00:00,400\nHello there\n\n");
            subtitles.close();
            // The subtitle file is input 2 and is mapped twice, but only the first copy gets a
            // language. That leaves the second with nothing but its number to be named by.
            make_media(picture("640x360", 0.5) + sound(0.5)
                       + QStringList{"-i", work.file("words.srt"), "-map", "0", "-map", "1", "-map", "2", "-map", "2",
                                     "-c:v", "mpeg4", "-c:a", "aac", "-c:s", "srt", "-metadata:s:s:0", "language=eng",
                                     source});
        }

        Said said;
        QVERIFY2(convert_saying(said, source, "out", quality), qPrintable(said.all_errors()));
        // completeBaseName drops only the last extension, in line with the naming rule for
        // outputs.
        const QString output = work.file("out/" + QFileInfo(source).completeBaseName() + "_DR_compatible.mov");
        const ProbeResult written = probe_media(output);
        QVERIFY(written.probe);
        const QJsonObject video = *chosen_video_stream(*written.probe);
        // ffprobe reports DNxHR under the codec name dnxhd; it is the profile that tells the two
        // apart.
        QCOMPARE(video.value("codec_name").toString(), QStringLiteral("dnxhd"));
        QCOMPARE(video.value("profile").toString(), profile);
        QCOMPARE(video.value("pix_fmt").toString(), pix_fmt);
        QCOMPARE(QStringLiteral("%1x%2").arg(video.value("width").toInt()).arg(video.value("height").toInt()), size);
        // Upright as written: no turn left for the player to make.
        QCOMPARE(display_rotation(video), 0);
        // Some sources, such as the 10-bit one, are made without sound, so the warning about
        // missing audio is left out by the lookahead. All other warnings stay in, and one too many
        // fails the comparison.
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
            // 30000/1001 is 29.97003, hence a tolerance instead of equality.
            QVERIFY(qAbs(rate - 29.97) < 0.01);
            // ffprobe gives nb_frames as a string, so it is read as text first. 3 × 29.97 is 89.9,
            // and a margin of 2 accepts 88 to 91 frames.
            const double frames = video.value("nb_frames").toString().toDouble();
            QVERIFY2(qAbs(frames - 3.0 * 29.97) <= 2, qPrintable(QString::number(frames)));
        } else if (kind == "576i") {
            QCOMPARE(rate, 50.0);
            // One second at 25 frames holds 50 fields, and each becomes a frame; one more or less
            // is allowed at the ends.
            QVERIFY(qAbs(video.value("nb_frames").toString().toInt() - 50) <= 1);
            // A progressive stream may be reported with no field order at all, so both forms pass.
            QVERIFY(video.value("field_order").toString().isEmpty() || video.value("field_order").toString() == "progressive");
        } else if (kind == "pcm24") {
            QCOMPARE(audio.size(), 2);
            QCOMPARE(audio[0].value("codec_name").toString(), QStringLiteral("pcm_s24le"));
            QCOMPARE(audio[1].value("codec_name").toString(), QStringLiteral("pcm_s16le"));
        } else if (kind == "dates") {
            QCOMPARE(format.value("tags").toObject().value("creation_time").toString(), QStringLiteral("2021-05-01T10:00:00.000000Z"));
            // The timecode may be reported on the file or on the video stream; the file's is used
            // if there is one, otherwise the stream's.
            QCOMPARE(format.value("tags").toObject().value("timecode").toString().isEmpty()
                         ? video.value("tags").toObject().value("timecode").toString()
                         : format.value("tags").toObject().value("timecode").toString(),
                     QStringLiteral("01:00:00:00"));
            QCOMPARE(QFileInfo(output).lastModified().toUTC(), QDateTime(QDate(2021, 5, 1), QTime(12, 0), QTimeZone::utc()));
        } else if (kind == "subrip") {
            // The same track twice: the second is named by its number.
            const QStringList beside = QDir("out").entryList({"*.srt"}, QDir::Files, QDir::Name);
            // Sorted by name, "2" comes before "eng", although the track with the language is the
            // first in the source.
            QCOMPARE(beside, (QStringList{"source_DR_compatible.2.srt", "source_DR_compatible.eng.srt"}));
            QFile srt("out/source_DR_compatible.eng.srt");
            QVERIFY(srt.open(QIODevice::ReadOnly));
            QVERIFY(srt.readAll().contains("Hello there"));
            QCOMPARE(audio.size(), 1);
            // The subtitles belong beside the .mov only, so no subtitle stream may be found inside
            // it.
            for (const QJsonValue& stream : written.probe->document.value("streams").toArray())
                QVERIFY(stream.toObject().value("codec_type").toString() != "subtitle");
        }
        // Compressed sound is written as 16-bit PCM. The 24-bit source has been checked above, and
        // sources without sound have no track to look at.
        if (kind != "pcm24" && !audio.isEmpty())
            QCOMPARE(audio[0].value("codec_name").toString(), QStringLiteral("pcm_s16le"));
    }

    // A picture format ffmpeg knows but cannot decode is said as such, not as no video.
    void an_undecodable_picture_is_named()
    {
        WorkingDirectory work;
        make_media(picture("320x240", 1, 10) + QStringList{"-c:v", "libwebp_anim", "-loop", "0", work.file("anim.webp")});
        // FFmpeg 9 decodes animated WebP; what is tested is an ffmpeg that cannot.
        QProcess decode;
        // Decoding a single frame into the null output shows whether this ffmpeg can read the
        // format, and "-v error" keeps stderr empty unless something fails.
        decode.start("ffmpeg", {"-v", "error", "-nostdin", "-i", work.file("anim.webp"), "-frames:v", "1", "-f", "null", "-"});
        QVERIFY(decode.waitForFinished(-1));
        // Both signs are needed, as ffmpeg can report decoding errors and still exit with 0.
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
        // Builds a stream description like ffprobe's. An empty argument leaves its field out
        // altogether, as when a container gives no frame count, so the length has to decide.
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
        // At 25 fps a frame lasts 0.04 s. Ten seconds are 250 frames, a moving picture; the 0.04 s
        // in the next case are exactly one frame, a still.
        QVERIFY(!is_still_picture(stream("mjpeg", "", "00:00:10.000000000")));
        QVERIFY(is_still_picture(stream("mjpeg", "", "00:00:00.040000000")));
        QVERIFY(!is_still_picture(stream("h264", "1", "")));
        // With neither a frame count nor a length, the attached_pic mark alone makes this a still,
        // even though H.264 is no picture codec.
        QJsonObject cover = stream("h264", "", "");
        cover.insert("disposition", QJsonObject{{"attached_pic", 1}});
        QVERIFY(is_still_picture(cover));
    }

    // The depth of a pixel format, planar, packed or RGB.
    void bit_depths()
    {
        // The number in a format's name is not always its depth: rgb24 and rgb48le count all three
        // channels, giving 8 and 16 bits each, and the 12 in nv12 is the average per pixel of an
        // 8-bit format.
        for (const auto& [pix_fmt, bits] : {std::pair{"yuv420p", 8}, std::pair{"yuv420p10le", 10}, std::pair{"p010le", 10},
                                           std::pair{"yuv422p12be", 12}, std::pair{"nv12", 8}, std::pair{"rgb24", 8},
                                           std::pair{"rgb48le", 16}, std::pair{"gbrp10le", 10}, std::pair{"yuyv422", 8}})
            QCOMPARE(picture_bit_depth(QJsonObject{{"pix_fmt", pix_fmt}}), bits);
    }

    // The standard rate a variable rate is written at: the nearest to its average, and for
    // high rates the one that keeps slow motion, never below the average.
    void standard_rates()
    {
        // 27.8 is 2.17 away from 29.97 and 2.8 away from 25, so it goes up. In the next case 24.1
        // is slightly nearer to 24 than to 23.976.
        QCOMPARE(nearest_standard_rate(27.8).text(), QStringLiteral("30000/1001"));
        QCOMPARE(nearest_standard_rate(24.1).text(), QStringLiteral("24/1"));
        // The plain choice brings 240 down to 60; keeping such a rate is left to
        // high_standard_rate.
        QCOMPARE(nearest_standard_rate(240).text(), QStringLiteral("60/1"));
        QCOMPARE(high_standard_rate(240, 210).text(), QStringLiteral("240/1"));
        QCOMPARE(high_standard_rate(120, 118).text(), QStringLiteral("120/1"));
        // 120 is the nearer rate to 100 but lies below the average of 130, which would drop
        // frames, so the next one up, 240, is taken.
        QCOMPARE(high_standard_rate(100, 130).text(), QStringLiteral("240/1"));
    }

    // Language codes in the form a .mov keeps.
    void quicktime_languages()
    {
        // The two changes run in opposite directions between the ISO 639-2 code sets: deu becomes
        // the bibliographic ger, while fre becomes the terminological fra. Turning everything into
        // one set would break one of them. Polish has a single code, which passes through
        // unchanged.
        QCOMPARE(quicktime_language("deu"), QStringLiteral("ger"));
        QCOMPARE(quicktime_language("fre"), QStringLiteral("fra"));
        QCOMPARE(quicktime_language("pol"), QStringLiteral("pol"));
    }
};

QTEST_GUILESS_MAIN(TestPlan)
#include "test_plan.moc"
