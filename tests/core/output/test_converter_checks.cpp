// What ffmpeg wrote, checked against the source: its length and its pictures.
#include "converter_fixture.h"

class TestConverterChecks final : public QObject {
    Q_OBJECT
private slots:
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
        QVERIFY2(convert_video(work.file("grain.mkv"), work.path(), choices("low", encoder), {}, nullptr, said.report()),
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

    // The picture's comparison starts while the encode nears its end and waits for the kept
    // frames on a pipe. An encode that fails then leaves nothing waiting; a comparison that
    // ends before it has its frames is run again on the file, and still finds a wrong picture.
    void a_comparison_started_ahead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("the encode fails after it") << "encode fails";
        QTest::newRow("it ends unfed") << "comparison fails";
    }

    void a_comparison_started_ahead()
    {
        QFETCH(QString, kind);
        WorkingDirectory work;
        make_clip(work.file("source.mp4"), {320, 240, 3.0, true});
        const QString runs = work.file("comparisons.txt");
        // Each comparison's run is noted, the one started ahead by its pipe.
        const QString note = QStringLiteral("case \"$*\" in *psnr*) echo \"$*\" | grep -o 'pipe:[0-9]*' >> %1 || echo file >> %1;; esac; ").arg(runs);
        if (kind == "encode fails")
            qputenv("MEZZANINE_FAKE_SCRIPT", (note + "case \"$*\" in *-progress*) ffmpeg \"$@\"; exit 1;; esac; exec ffmpeg \"$@\"").toUtf8());
        else
            qputenv("MEZZANINE_FAKE_SCRIPT",
                    (note + "case \"$*\" in *'nut -i pipe:'*) exit 1;; esac; exec bash -c 'args=(); for a; do "
                            "args+=(\"${a/\"[clip][check]\"/\"[wrong][check];[wrong]shuffleplanes=0:2:1[clip]\"}\"); done; "
                            "exec ffmpeg \"${args[@]}\"' bash \"$@\"")
                        .toUtf8());
        Said said;
        QVERIFY(!convert_saying(said, "source.mp4", "."));
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        const QStringList ran = read_text_file(runs).value_or(QString()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(!ran.isEmpty() && ran.first().startsWith("pipe:"), qPrintable(ran.join(' ')));
        if (kind == "encode fails") {
            QCOMPARE(ran.size(), 1);
            QVERIFY2(said.all_errors().contains("Error: Conversion failed"), qPrintable(said.all_errors()));
        } else {
            QCOMPARE(ran, (QStringList{ran.first(), "file"}));
            QVERIFY2(said.errors().last().contains("does not match the source: its U plane is at"), qPrintable(said.all_errors()));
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
        plain.timing.frame_rate = 25;
        plain.timing.duration = 10;
        QTest::newRow("25 fps, 10 s") << plain << QList<double>{1.99, 4.99, 7.99};
        ConversionPlan picture = plain;
        picture.expected.video_duration = 8;
        QTest::newRow("the picture's own length, not the file's") << picture << QList<double>{1.59, 3.99, 6.39};
        ConversionPlan fields = plain;
        fields.timing.frame_rate = 50;
        fields.source.field_order = "tt";
        QTest::newRow("deinterlaced, a frame per field") << fields << QList<double>{1.99, 4.99, 7.99};
        ConversionPlan late = plain;
        late.timing.duration = 12;
        late.timing.picture_start = 2;
        QTest::newRow("a picture starting 2 s late") << late << QList<double>{3.99, 6.99, 9.99};
        ConversionPlan ntsc = plain;
        ntsc.timing.frame_rate = 30000.0 / 1001;
        QTest::newRow("29.97 fps") << ntsc
                                   << QList<double>{59.75 * 1001 / 30000, 149.75 * 1001 / 30000, 239.75 * 1001 / 30000};
        // Too short for three: each frame once, none past the last.
        for (const auto& [frames, name, times] : {std::tuple{3, "three frames", QList<double>{0.03, 0.07}},
                                                  std::tuple{2, "two frames", QList<double>{0, 0.03}},
                                                  std::tuple{1, "one frame", QList<double>{0}}}) {
            ConversionPlan short_clip = plain;
            short_clip.timing.duration = frames / 25.0;
            QTest::newRow(name) << short_clip << times;
        }

        ConversionPlan copied = plain;
        copied.video_codec = "copy";
        QTest::newRow("a copied picture") << copied << QList<double>();
        ConversionPlan variable = plain;
        variable.source.variable_rate = true;
        QTest::newRow("a variable rate made constant") << variable << QList<double>();
        ConversionPlan film = plain;
        film.source.telecine = true;
        QTest::newRow("film returned from its pulldown") << film << QList<double>();
        ConversionPlan joined = plain;
        joined.expected.longer_allowed = true;
        QTest::newRow("timestamps that start again") << joined << QList<double>();
        ConversionPlan no_rate = plain;
        no_rate.timing.frame_rate.reset();
        QTest::newRow("no rate") << no_rate << QList<double>();
        ConversionPlan zero_rate = plain;
        zero_rate.timing.frame_rate = 0;
        QTest::newRow("a rate of 0") << zero_rate << QList<double>();
        ConversionPlan no_length = plain;
        no_length.timing.duration.reset();
        QTest::newRow("no length") << no_length << QList<double>();
        ConversionPlan zero_length = plain;
        zero_length.timing.duration = 0;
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
};

QTEST_GUILESS_MAIN(TestConverterChecks)
#include "test_converter_checks.moc"
