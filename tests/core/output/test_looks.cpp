// What is put on the picture beyond making it right: a LUT on the clip, one on the proxy only,
// and the text burnt into review copies; each read back from the written files.
#include "ffmpeg_arguments.h"
#include "job.h"
#include "looks.h"
#include "plan.h"
#include "probe.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace mezzanine;
using namespace testing_support;

Q_DECLARE_METATYPE(mezzanine::Target)

namespace {

// A LUT of `size` points a side that maps every colour to one: red, green, blue from 0 to 1.
void write_constant_lut(const QString& path, double red, double green, double blue, int size = 2)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("TITLE \"one colour\"\n# every point the same\nLUT_3D_SIZE " + QByteArray::number(size) + "\n");
    for (int i = 0; i < size * size * size; ++i)
        file.write(QStringLiteral("%1 %2 %3\n").arg(red, 0, 'f', 6).arg(green, 0, 'f', 6).arg(blue, 0, 'f', 6).toUtf8());
}

// The inverting LUT: each colour its complement.
void write_inverting_lut(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("LUT_3D_SIZE 2\n");
    for (int blue = 0; blue < 2; ++blue)
        for (int green = 0; green < 2; ++green)
            for (int red = 0; red < 2; ++red)
                file.write(QStringLiteral("%1 %2 %3\n").arg(1 - red).arg(1 - green).arg(1 - blue).toUtf8());
}

void write_text(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The first frame of the file's picture as RGB, 8 bits, by the matrix the file states.
QByteArray rgb_frame(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=color_space", "-of",
                              "default=nw=1:nk=1", path});
    ffprobe.waitForFinished(-1);
    const QString matrix = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
    const QString named = matrix == "bt709" ? "bt709" : matrix == "bt470bg" ? "bt470" : "smpte170m";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-vf",
                            QStringLiteral("scale=in_color_matrix=%1:in_range=tv,format=rgb24").arg(named), "-frames:v",
                            "1", "-f", "rawvideo", "-"});
    ffmpeg.waitForFinished(-1);
    return ffmpeg.readAllStandardOutput();
}

// The mean of each of red, green and blue over a frame.
std::array<double, 3> mean_colour(const QByteArray& rgb)
{
    std::array<double, 3> sums{};
    for (qsizetype i = 0; i + 2 < rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            sums[std::size_t(c)] += quint8(rgb[i + c]);
    const double pixels = double(rgb.size() / 3);
    for (double& sum : sums)
        sum /= std::max(1.0, pixels);
    return sums;
}

// The least and the most luma within a part of the first frame at `seconds`: `x`, `y`, `width`
// and `height` as shares of the picture.
std::pair<int, int> luma_range(const QString& path, double seconds, double x, double y, double width, double height)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-ss", QString::number(seconds), "-i", path, "-vf",
                            QStringLiteral("crop=iw*%3:ih*%4:iw*%1:ih*%2,format=gray").arg(x).arg(y).arg(width).arg(height),
                            "-frames:v", "1", "-f", "rawvideo", "-"});
    ffmpeg.waitForFinished(-1);
    const QByteArray gray = ffmpeg.readAllStandardOutput();
    if (gray.isEmpty())
        return {-1, -1};
    const auto [least, most] = std::minmax_element(gray.cbegin(), gray.cend(), [](char a, char b) { return quint8(a) < quint8(b); });
    return {quint8(*least), quint8(*most)};
}

}  // namespace

class TestLooks : public QObject {
    Q_OBJECT

private slots:
    // What --lut and --proxy-lut take: a whole 3D LUT in the .cube form, checked before any
    // run, with a sentence for each way a file is not one.
    void a_lut_is_checked_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("problem");  // a part of the sentence; empty: none
        QTest::newRow("whole") << QByteArray("TITLE \"x\"\nDOMAIN_MIN 0 0 0\nLUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n"
                                             "# half\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n")
                               << QString();
        QTest::newRow("1D") << QByteArray("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n") << "is a 1D LUT";
        QTest::newRow("no size") << QByteArray("0 0 0\n1 1 1\n") << "names no LUT_3D_SIZE";
        QTest::newRow("size too large") << QByteArray("LUT_3D_SIZE 300\n0 0 0\n") << "names no LUT_3D_SIZE";
        QTest::newRow("short") << QByteArray("LUT_3D_SIZE 2\n0 0 0\n1 1 1\n") << "ends after 2 of the 8 points";
        QTest::newRow("not numbers") << QByteArray("LUT_3D_SIZE 2\n0 0 0\n1 one 1\n") << "line 3 is not three numbers";
    }

    void a_lut_is_checked()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath("grade.cube");
        write_text(path, text);
        const auto found = lut_problem(path);
        QCOMPARE(found.has_value(), !problem.isEmpty());
        if (found)
            QVERIFY2(found->contains(problem) && found->contains(path), qPrintable(*found));
    }

    // A LUT that cannot be read, or one for proxies that are not made, stops the options
    // before anything runs.
    void looks_that_cannot_be_made()
    {
        PlanOptions options;
        options.looks.lut = "/nonexistent/grade.cube";
        QVERIFY(looks_problem(options).value_or(QString()).startsWith("Cannot read the LUT '/nonexistent/grade.cube': "));
        QTemporaryDir dir;
        write_constant_lut(dir.filePath("a.cube"), 0.5, 0.5, 0.5);
        options.looks.lut = dir.filePath("a.cube");
        QVERIFY(!looks_problem(options));
        options.looks.proxy_lut = dir.filePath("a.cube");
        QCOMPARE(looks_problem(options).value_or(QString()), QStringLiteral("A LUT for the proxies alone needs proxies to be made."));
        options.proxy = ProxySize::Half;
        QVERIFY(!looks_problem(options));
    }

    // A value is escaped twice, for its filter's options and for the graph: no character
    // of it ends the value, the filter or the graph.
    void a_filter_value_is_escaped()
    {
        QCOMPARE(filter_value("01:00:00;12"), QStringLiteral("01\\\\:00\\\\:00\\;12"));
        QCOMPARE(filter_value("a'b[c],d\\e"), QStringLiteral("a\\\\\\'b\\[c\\]\\,d\\\\\\\\e"));
    }

    // The LUT's file reaches ffmpeg by a folder the run made, never by its own path: a path
    // with ':', ''', ',' and '[' changes nothing of the graph. The clip holds the colour the
    // LUT maps everything to, and its picture check passed, against the frames as the LUT
    // left them; the proxy has its own LUT after the clip's (here the inverse of that colour).
    void luts_in_the_written_files()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("grades: 'log', [day 1]");
        QVERIFY(QDir().mkpath(folder));
        const QString lut = folder + "/look: 'warm', [v2].cube";
        write_constant_lut(lut, 0.25, 0.5, 0.75, 3);
        const QString proxy_lut = folder + "/invert, [proxy].cube";
        write_inverting_lut(proxy_lut);
        const QString source = dir.filePath("log.mp4");
        make_media({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p", source});
        JobOptions options;
        options.output_dir = dir.filePath("out");
        QVERIFY(QDir().mkpath(options.output_dir));
        options.plan.proxy = ProxySize::Half;
        options.plan.looks.lut = lut;
        options.plan.looks.proxy_lut = proxy_lut;
        const QList<Outcome> outcomes = run_job({source}, options);
        QCOMPARE(outcomes.size(), 1);
        QVERIFY2(outcomes[0].kind == Outcome::Kind::Converted, qPrintable(outcomes[0].cause + outcomes[0].details.join('\n')));
        const auto clip = mean_colour(rgb_frame(outcomes[0].output_path));
        const auto proxy = mean_colour(rgb_frame(outcomes[0].proxy_path));
        const std::array<double, 3> wanted{64, 128, 191};
        for (std::size_t c = 0; c < 3; ++c) {
            QVERIFY2(std::abs(clip[c] - wanted[c]) < 4, qPrintable(QString::number(clip[c])));
            QVERIFY2(std::abs(proxy[c] - (255 - wanted[c])) < 4, qPrintable(QString::number(proxy[c])));
        }
    }

    // The timecode and the name are burnt into the review copies: the proxy of a clip for
    // Resolve, whose clip stays clean, and the upload file. The name is drawn as it is, with
    // the characters drawtext would otherwise expand; a Resolve clip without proxies refuses.
    void burnt_in_text_data()
    {
        QTest::addColumn<Target>("target");
        QTest::newRow("a Resolve clip's proxy") << Target::Resolve;
        QTest::newRow("the upload file") << Target::Upload;
    }

    void burnt_in_text()
    {
        QFETCH(Target, target);
        QTemporaryDir dir;
        const QString source = dir.filePath("take %{pts}: 'one', [a].mp4");
        make_media({"-f", "lavfi", "-i", "color=c=gray:size=1280x720:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p", "-timecode", "01:00:00:00", source});
        JobOptions options;
        options.output_dir = dir.filePath("out");
        QVERIFY(QDir().mkpath(options.output_dir));
        options.plan.target = target;
        options.plan.looks.burn_in = BurnIn::Timecode | BurnIn::Name;
        if (target == Target::Resolve) {
            QVERIFY(looks_problem(options.plan).value_or(QString()).startsWith("Text is burnt into review copies only"));
            options.plan.proxy = ProxySize::Half;
        }
        QVERIFY(!looks_problem(options.plan));
        const QList<Outcome> outcomes = run_job({source}, options);
        QCOMPARE(outcomes.size(), 1);
        QVERIFY2(outcomes[0].kind == Outcome::Kind::Converted, qPrintable(outcomes[0].cause + outcomes[0].details.join('\n')));
        const QString marked = target == Target::Resolve ? outcomes[0].proxy_path : outcomes[0].output_path;
        // The name at the top left, the timecode at the foot: white on a dark box, on grey.
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{0.4, 0.88}}) {
            const auto [least, most] = luma_range(marked, 0.5, x, y, 0.2, 0.12);
            QVERIFY2(least < 70 && most > 200, qPrintable(QStringLiteral("%1 %2").arg(least).arg(most)));
            if (target == Target::Resolve) {
                const auto [clip_least, clip_most] = luma_range(outcomes[0].output_path, 0.5, x, y, 0.2, 0.12);
                QVERIFY2(clip_least >= 0 && clip_most - clip_least < 8, qPrintable(QStringLiteral("%1 %2").arg(clip_least).arg(clip_most)));
            }
        }
        // Not the name's area on a copy without it.
        options.plan.looks.burn_in = BurnIn::Timecode;
        options.output_dir = dir.filePath("timecode only");
        QVERIFY(QDir().mkpath(options.output_dir));
        const QList<Outcome> again = run_job({source}, options);
        QCOMPARE(again.size(), 1);
        const QString timecode_only = target == Target::Resolve ? again[0].proxy_path : again[0].output_path;
        const auto [least, most] = luma_range(timecode_only, 0.5, 0.0, 0.0, 0.2, 0.12);
        QVERIFY2(least >= 0 && most - least < 8, qPrintable(QStringLiteral("%1 %2").arg(least).arg(most)));
    }

    // The timecode burnt in starts at the source's, or at 00:00:00:00 for one without, and
    // counts at the rate written.
    void the_timecode_burnt_in_data()
    {
        QTest::addColumn<QStringList>("tagged");
        QTest::addColumn<QString>("start");
        QTest::newRow("the source's") << QStringList{"-timecode", "01:02:03:04"} << "01\\\\:02\\\\:03\\\\:04";
        QTest::newRow("none: from zero") << QStringList{} << "00\\\\:00\\\\:00\\\\:00";
    }

    void the_timecode_burnt_in()
    {
        QFETCH(QStringList, tagged);
        QFETCH(QString, start);
        QTemporaryDir dir;
        const QString source = dir.filePath("a.mp4");
        make_media(QStringList{"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30000/1001:duration=0.3", "-c:v", "libx264"}
                   + tagged + QStringList{source});
        const ProbeResult probed = probe_media(source);
        QVERIFY(probed.probe);
        PlanOptions options;
        options.target = Target::Upload;
        options.looks.burn_in = BurnIn::Timecode;
        const ConversionPlan plan = *make_plan(*probed.probe, options, source).plan;
        const QString arguments = ffmpeg_arguments(plan, source, "out.mp4").join(' ');
        QVERIFY2(arguments.contains(QStringLiteral("timecode=%1:timecode_rate=30000/1001").arg(start)), qPrintable(arguments));
    }

    // A source Resolve reads as it is gets a clip of its own once a LUT is asked for: the
    // LUT is on the picture, which is then encoded.
    void a_lut_makes_a_ready_source_written()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("ready.mov");
        make_media({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=0.4", "-c:v", "prores_ks", "-profile:v",
                    "0", source});
        const ProbeResult probed = probe_media(source);
        QVERIFY(probed.probe);
        PlanOptions options;
        QVERIFY(make_plan(*probed.probe, options, source).plan->ready_already);
        write_constant_lut(dir.filePath("grade.cube"), 0.25, 0.5, 0.75);
        options.looks.lut = dir.filePath("grade.cube");
        const ConversionPlan plan = *make_plan(*probed.probe, options, source).plan;
        QVERIFY(!plan.ready_already && !plan.copies_video());
        const QString arguments = ffmpeg_arguments(plan, source, "out.mov", {}, {}, "/dev/fd/9").join(' ');
        QVERIFY2(arguments.contains("lut3d=file=/dev/fd/9/clip.cube"), qPrintable(arguments));
        QVERIFY(!arguments.contains("grade.cube"));
        // The frames the picture is checked against are split off after the LUT.
        const QString checked = ffmpeg_arguments(plan, source, "out.mov", {}, "frames.nut", "/dev/fd/9").join(' ');
        const qsizetype lut = checked.indexOf("lut3d="), split = checked.indexOf("split=2[clip][check]");
        QVERIFY2(lut > 0 && split > lut, qPrintable(checked));
    }
};

QTEST_GUILESS_MAIN(TestLooks)
#include "test_looks.moc"
