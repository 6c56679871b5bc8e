/*
 * Checks the helpers behind a conversion: probing media, choosing output names, trimming text and
 * following the progress that the encoder writes. Some probe tests use real clips, while others
 * set MEZZANINE_FAKE_SCRIPT to a shell command that supplies the prober's output. That variable
 * belongs to the whole process, so init removes it before each test and the tests that need it set
 * it again. ConsoleRecord collects the messages printed while it exists, so where it is created
 * decides which calls are covered. The naming and progress rules are mostly checked by tables of
 * input and expected result.
 */
#include "support.h"
#include "converter.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

using namespace mezzanine;
using namespace testing_support;

namespace {

// The file is closed when this returns, so the bytes have left Qt's buffer and are visible to a
// reader that polls next.
void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(bytes);
}

}  // namespace

class TestUtils final : public QObject {
    Q_OBJECT
private slots:
    void probes_of_a_clip_with_audio()
    {
        WorkingDirectory work;
        // The values are width, height, length in seconds and whether there is sound.
        make_clip(work.file("clip.mp4"), {640, 360, 1.0, true});
        ConsoleRecord console;
        const auto video = get_video_info(work.file("clip.mp4"));
        QVERIFY(video);
        const QJsonObject stream = video->value("streams").toArray().first().toObject();
        QCOMPARE(stream.value("width").toInt(), 640);
        QCOMPARE(stream.value("height").toInt(), 360);
        const auto audio = get_audio_info(work.file("clip.mp4"));
        QVERIFY(audio);
        // The clip has a picture and a sound stream, so a count of one shows that the audio query
        // leaves the picture out.
        QCOMPARE(audio->value("streams").toArray().size(), 1);
        const auto duration = get_video_duration(work.file("clip.mp4"));
        QVERIFY(duration);
        // A container's duration follows whole frames and audio packets, so it is compared with a
        // tolerance and not for equality.
        QVERIFY(qAbs(*duration - 1.0) < 0.1);
        QCOMPARE(console.errors(), QStringList());
    }

    // Names that could be read as options or protocols, and names beyond ASCII.
    void awkward_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces and quotes") << QStringLiteral("my \"best\" 'take'.mp4");
        QTest::newRow("leading dash") << QStringLiteral("-i.mp4");
        QTest::newRow("colon") << QStringLiteral("http:clip.mp4");
        QTest::newRow("non-ASCII") << QStringLiteral("Überblick café.mp4");
    }

    void awkward_names()
    {
        QFETCH(QString, name);
        WorkingDirectory work;
        make_clip(work.file("plain.mp4"));
        // The clip is made under a plain name and renamed, so that making it does not depend on
        // the awkward name being handled well.
        QVERIFY(QFile::rename(work.file("plain.mp4"), work.file(name)));
        // Relative, as a user in that directory would type it.
        QVERIFY(get_video_info(name));
        QVERIFY(get_video_duration(name));
        QDir().mkdir("out");
        // Created after the two probes, so that only the conversion's own messages are recorded.
        ConsoleRecord console;
        QVERIFY(convert_video(name, "out"));
        const QString output = "out/" + split_extension(name).first + "_DR_compatible.mov";
        // The message shows the name as it was given: whatever is done to keep "-i.mp4" from being
        // read as an option must not leak into what the user sees.
        QCOMPARE(console.output().last(), QStringLiteral("Converting '%1' to '%2'").arg(name, output));
        QCOMPARE(first_stream_of_type(probe_streams(output), "video").value("codec_name").toString(),
                 QStringLiteral("dnxhd"));
    }

    // A file without sound is a valid answer with an empty list, distinct from a failed probe,
    // which returns nothing and prints an error.
    void silent_file_has_empty_audio_streams()
    {
        WorkingDirectory work;
        make_clip(work.file("silent.mp4"), {320, 240, 0.2, false});
        ConsoleRecord console;
        const auto audio = get_audio_info(work.file("silent.mp4"));
        QVERIFY(audio);
        QVERIFY(audio->value("streams").toArray().isEmpty());
        QCOMPARE(console.errors(), QStringList());
    }

    void not_media_fails_with_messages()
    {
        WorkingDirectory work;
        QFile text(work.file("notes.mp4"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just some text\n");
        text.close();
        ConsoleRecord console;
        QVERIFY(!get_video_info(work.file("notes.mp4")));
        // The messages pile up over the three probes: entries 0 and 1 come from the video query,
        // and entry 3 is the audio query's error text. value() gives an empty string for an index
        // that does not exist, so a missing message fails the check without a crash.
        QVERIFY(console.errors().value(0).startsWith("Error running ffprobe: Command '"));
        QVERIFY(console.errors().value(0).contains("returned non-zero exit status 1."));
        QVERIFY(console.errors().value(1).startsWith("ffprobe Stderr: "));
        QVERIFY(!get_audio_info(work.file("notes.mp4")));
        QVERIFY(console.errors().contains(console.errors().value(2)));
        QVERIFY(console.errors().value(3).startsWith("Stderr: "));
        QVERIFY(!get_video_duration(work.file("notes.mp4")));
        QVERIFY(console.errors().last().startsWith("Error getting video duration: Command '"));
    }

    // A fake ffprobe for what the real one will not print: platform notices, "N/A",
    // output that is not JSON.
    void fake_prober_outputs_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected_errors");
        QTest::newRow("platform notices only")
            << QStringLiteral("echo 'mpp_soc: rk3588' >&2; echo 'x mpp_platform y' >&2; echo '{\"streams\":[]}'")
            << QStringList();
        // Lines that mention mpp_soc or mpp_platform are dropped and the rest is printed as one
        // message without its last line break. If nothing is left, as in the row before, no
        // message is printed.
        QTest::newRow("notices filtered from other lines")
            << QStringLiteral("printf 'mpp_soc a\\nreal warning\\nmore\\n' >&2; echo '{\"streams\":[]}'")
            << QStringList{"ffprobe Stderr: real warning\nmore"};
    }

    void fake_prober_outputs()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected_errors);
        WorkingDirectory work;
        qputenv("MEZZANINE_FAKE_SCRIPT", script.toUtf8());
        ConsoleRecord console;
        // No file of this name is created; the fake prober answers regardless. Text on standard
        // error does not turn a probe with usable JSON into a failure.
        QVERIFY(get_video_info(work.file("any.mp4")));
        QCOMPARE(console.errors(), expected_errors);
    }

    void duration_not_a_number()
    {
        qputenv("MEZZANINE_FAKE_SCRIPT", "echo N/A");
        ConsoleRecord console;
        QVERIFY(!get_video_duration("clip.mp4"));
        QCOMPARE(console.errors(),
                 QStringList{"Error getting video duration: could not read 'N/A' as a number of seconds"});
        // A duration of zero is a real value. The comparison with a filled optional tells it apart
        // from the empty result above.
        qputenv("MEZZANINE_FAKE_SCRIPT", "echo 0.000000");
        QCOMPARE(get_video_duration("clip.mp4"), std::optional<double>(0.0));
    }

    // A prober that succeeds but prints something other than JSON raises an exception, unlike a
    // prober that fails, which gives an empty result and messages.
    void unparsable_json_is_an_error()
    {
        qputenv("MEZZANINE_FAKE_SCRIPT", "echo 'not json'");
        QVERIFY_THROWS_EXCEPTION(ProbeError, get_video_info("clip.mp4"));
        QVERIFY_THROWS_EXCEPTION(ProbeError, get_audio_info("clip.mp4"));
    }

    // The result is the directory as given, the input's name without its extension, and a fixed
    // ending. "recoded_" goes in front when both directories are the same.
    void output_path_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output_dir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("other directory") << "/videos/clip.mp4" << "/out" << "/out/clip_DR_compatible.mov";
        QTest::newRow("own directory") << "/videos/clip.mp4" << "/videos" << "/videos/recoded_clip_DR_compatible.mov";
        QTest::newRow("trailing separator") << "/videos/clip.mp4" << "/videos/" << "/videos/recoded_clip_DR_compatible.mov";
        // The directories are compared after resolving the dots, so "/videos/x/../." counts as
        // "/videos" and gets the prefix, yet the result keeps the caller's spelling.
        QTest::newRow("dotted way back") << "/videos/clip.mp4" << "/videos/x/../." << "/videos/x/.././recoded_clip_DR_compatible.mov";
        QTest::newRow("no extension") << "/in/take" << "/out" << "/out/take_DR_compatible.mov";
        QTest::newRow("two dots") << "/in/a.b.mp4" << "/out" << "/out/a.b_DR_compatible.mov";
        // Dots at the start of a name do not begin an extension: ".hidden" stays whole, and
        // "..a.mkv" loses only ".mkv".
        QTest::newRow("only a leading dot") << "/in/.hidden" << "/out" << "/out/.hidden_DR_compatible.mov";
        QTest::newRow("leading dots then one") << "/in/..a.mkv" << "/out" << "/out/..a_DR_compatible.mov";
        QTest::newRow("dot in directory only") << "/in.d/take" << "/out" << "/out/take_DR_compatible.mov";
    }

    void output_path()
    {
        QFETCH(QString, input);
        QFETCH(QString, output_dir);
        QFETCH(QString, expected);
        QCOMPARE(generate_output_path(input, output_dir), expected);
    }

    void output_path_relative_forms()
    {
        WorkingDirectory work;
        QDir().mkdir("sub");
        // No directory on the input: it lies in the working directory.
        QCOMPARE(generate_output_path("clip.mp4", "."), QStringLiteral("./recoded_clip_DR_compatible.mov"));
        // A relative input and an absolute output directory must be recognised as the same place,
        // so both have to be made absolute before they are compared.
        QCOMPARE(generate_output_path("clip.mp4", work.path()),
                 work.path() + "/recoded_clip_DR_compatible.mov");
        QCOMPARE(generate_output_path("sub/clip.mp4", "sub/../sub"),
                 QStringLiteral("sub/../sub/recoded_clip_DR_compatible.mov"));
        // Here the directories do differ, so the plain name cannot collide with the input and
        // needs no prefix.
        QCOMPARE(generate_output_path("sub/clip.mp4", "."), QStringLiteral("./clip_DR_compatible.mov"));
    }

    void first_free_path_counts_past_anything_there()
    {
        WorkingDirectory work;
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        QFile(work.file("a.mov")).open(QIODevice::WriteOnly);
        QDir().mkdir(work.file("a_1.mov"));
        // An existence test that follows links reports a dangling one as absent, so the link has
        // to be noticed in its own right for a_2.mov to be passed over.
        QFile::link(work.file("nowhere"), work.file("a_2.mov"));  // dangling link
        QStringList tried;
        const QString path = first_free_path(work.file("a.mov"), [&](const QString& c) { tried << c; });
        QCOMPARE(path, work.file("a_3.mov"));
        // The callback hears of each numbered candidate, including the free one that is returned,
        // but not of the original name.
        QCOMPARE(tried, (QStringList{work.file("a_1.mov"), work.file("a_2.mov"), work.file("a_3.mov")}));
    }

    void last_lines_keep_their_breaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fewer lines") << "a\nb\n" << 10 << "a\nb\n";
        // A final break belongs to the line it ends. "a\nb\nc\n" therefore has three lines, and
        // the last two are "b\nc\n", not "c\n" and an empty line.
        QTest::newRow("last two") << "a\nb\nc\n" << 2 << "b\nc\n";
        QTest::newRow("no final break") << "a\nb\nc" << 2 << "b\nc";
        QTest::newRow("empty") << "" << 10 << "";
    }

    void last_lines_keep_their_breaks()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(last_lines(text, count), expected);
    }

    void out_time_values_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<double>("seconds");  // negative: nothing
        // Despite its name the key carries microseconds: 2500000 divided by 1,000,000 is 2.5
        // seconds.
        QTest::newRow("plain") << QByteArray("out_time_ms=2500000") << 2.5;
        QTest::newRow("white space") << QByteArray("out_time_ms = 1000000 ") << 1.0;
        // Only the text between the first and second equals sign is the value.
        QTest::newRow("second equals") << QByteArray("out_time_ms=3000000=x") << 3.0;
        QTest::newRow("N/A") << QByteArray("out_time_ms=N/A") << -1.0;
        QTest::newRow("no equals") << QByteArray("out_time_ms") << -1.0;
        // Leading digits are not enough. Taking 12 from "12ab" would report a time that was never
        // written.
        QTest::newRow("half written") << QByteArray("out_time_ms=12ab") << -1.0;
    }

    void out_time_values()
    {
        QFETCH(QByteArray, line);
        QFETCH(double, seconds);
        const auto parsed = parse_out_time_ms(line);
        if (seconds < 0)
            QVERIFY(!parsed);
        else
            QCOMPARE(*parsed, seconds);
    }

    // Times past the end or before the start are held to 1 and 0. A duration of 0 gives 0, which
    // also avoids dividing by it.
    void fraction_is_limited()
    {
        QCOMPARE(progress_fraction(2.5, 10), 0.25);
        QCOMPARE(progress_fraction(12, 10), 1.0);
        QCOMPARE(progress_fraction(-0.02, 10), 0.0);
        QCOMPARE(progress_fraction(5, 0), 0.0);
    }

    void reader_follows_what_is_appended()
    {
        WorkingDirectory work;
        const QString path = work.file("progress.log");
        ProgressReader reader(path);
        QVERIFY(!reader.poll());  // missing file
        append(path, "frame=1\nout_time_ms=N/A\nspeed=N/A\nprogress=continue\n");
        // Complete lines did arrive, but none carried a usable time, so poll reports nothing new
        // and the time stays empty.
        QVERIFY(!reader.poll());
        QVERIFY(!reader.out_time_seconds());
        append(path, "out_time_us=2500000\nout_time_ms=2500000\nspeed=1.5x\nprogress=continue\nout_time_ms=40");
        // The text now ends in "out_time_ms=40" without a line break. The reader must hold that
        // back and report 2.5; read at once, it would be 40 microseconds.
        QVERIFY(reader.poll());
        QCOMPARE(*reader.out_time_seconds(), 2.5);
        QCOMPARE(*reader.speed(), 1.5);
        // The rest of the half-written line arrives.
        append(path, "00000\nprogress=end\n");
        // The held "40" and the new "00000" join to 4000000, which is 4.0 seconds.
        QVERIFY(reader.poll());
        QCOMPARE(*reader.out_time_seconds(), 4.0);
        QVERIFY(reader.ended());
        // Created anew (shorter): read from the start again.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("out_time_ms=500000\n");
        file.close();
        // The new file has 19 bytes, fewer than were already read. Continuing at the old position
        // would find nothing, so the reader has to notice the shrinkage.
        QVERIFY(reader.poll());
        QCOMPARE(*reader.out_time_seconds(), 0.5);
    }

    // Qt Test calls this before each test and each data row. Clearing here and not at the end of a
    // test also works when a failed check has left the test early.
    void init()
    {
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "test_utils.moc"
