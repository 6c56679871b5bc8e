// What the written file holds of the source: its colours, its streams and tracks, its field order.
#include "converter_fixture.h"

class TestConverterStreams final : public QObject {
    Q_OBJECT
private slots:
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
        QVERIFY2(convert_video(source, work.file("out"), choices("high", encoder), {}, nullptr, said.report()),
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
        // The order ffprobe reads afterwards; empty: no video; "as written": what it read before
        // (how an ffmpeg states an interlaced ProRes stream differs by release).
        QTest::addColumn<QString>("kept");
        const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.4"};
        const QStringList dnxhr{"-c:v", "dnxhd", "-profile:v", "dnxhr_lb", "-pix_fmt", "yuv422p"};
        QTest::newRow("ffmpeg's own order") << picture + QStringList{"-c:v", "prores_ks", "-flags", "+ildct", "-field_order", "tt"}
                                            << "bb" << true << "as written";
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
        const QString order_before = field_order_of(clip);
        QCOMPARE(state_field_order(clip, order), stated);
        QCOMPARE(contents(clip), before);
        if (kept == "as written") {
            QVERIFY2(QStringList({"tt", "bb", "tb", "bt"}).contains(order_before), qPrintable(order_before));
            QCOMPARE(field_order_of(clip), order_before);
        } else {
            QCOMPARE(field_order_of(clip), kept);
        }
    }
};

QTEST_GUILESS_MAIN(TestConverterStreams)
#include "test_converter_streams.moc"
