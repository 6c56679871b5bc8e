// The command line's LUTs, burnt-in text and sound tracks, each read back from what it wrote.
#include "cli_fixture.h"

using namespace cli_fixture;

namespace {

// `key` of each stream of `type` (ffprobe's -show_entries form: "stream=color_space").
QStringList stream_values(const QString& path, const QString& type, const QString& key)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", type, "-show_entries", key, "-of", "default=nw=1:nk=1", path});
    ffprobe.waitForFinished(-1);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The middle pixel of the first frame as RGB, 8 bits, by the BT.709 matrix.
QList<int> middle_pixel(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-vf",
                            "scale=in_color_matrix=bt709:in_range=tv,format=rgb24,crop=1:1", "-frames:v", "1", "-f",
                            "rawvideo", "-"});
    ffmpeg.waitForFinished(-1);
    const QByteArray rgb = ffmpeg.readAllStandardOutput();
    QList<int> values;
    for (const char c : rgb)
        values << quint8(c);
    return values;
}

}  // namespace

class TestCliLooks : public QObject {
    Q_OBJECT

private slots:
    // --lut by a path with ':', ''', ',' and '[': the clip holds the colour the LUT maps
    // everything to.
    void a_lut_on_the_command_line()
    {
        WorkingDirectory work;
        QVERIFY(QDir().mkpath("looks: 'day', [1]"));
        QFile lut("looks: 'day', [1]/one, colour.cube");
        QVERIFY(lut.open(QIODevice::WriteOnly));
        lut.write("LUT_3D_SIZE 2\n");
        for (int i = 0; i < 8; ++i)
            lut.write("0.25 0.5 0.75\n");
        lut.close();
        make_media({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=0.6", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p", "log.mp4"});
        QVERIFY(QDir().mkpath("out"));
        const Run run = run_cli({"--output-dir", "out", "--lut", lut.fileName(), "log.mp4"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(stream_values("out/log_DR_compatible.mov", "v:0", "stream=color_space"), QStringList{"bt709"});
        const QList<int> pixel = middle_pixel("out/log_DR_compatible.mov");
        QCOMPARE(pixel.size(), 3);
        const QList<int> wanted{64, 128, 191};
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::abs(pixel[c] - wanted[c]) <= 3, qPrintable(QString::number(pixel[c])));
    }

    // --burn-in timecode,name with --proxy half: the proxy has the name at its top left, the
    // clip does not.
    void burnt_in_text_on_the_command_line()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "color=c=gray:size=1280x720:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p", "-timecode", "01:00:00:00", "take.mp4"});
        QVERIFY(QDir().mkpath("out"));
        const Run run = run_cli({"--output-dir", "out", "--proxy", "half", "--burn-in", "timecode,name", "take.mp4"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const auto spread = [](const QString& path) {
            QProcess ffmpeg;
            ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-ss", "0.5", "-i", path, "-vf",
                                    "crop=iw/5:ih/8:0:0,format=gray", "-frames:v", "1", "-f", "rawvideo", "-"});
            ffmpeg.waitForFinished(-1);
            const QByteArray gray = ffmpeg.readAllStandardOutput();
            if (gray.isEmpty())
                return -1;
            const auto [least, most] = std::minmax_element(gray.cbegin(), gray.cend(), [](char a, char b) { return quint8(a) < quint8(b); });
            return int(quint8(*most)) - int(quint8(*least));
        };
        QVERIFY(spread("out/Proxy/take_DR_compatible.mov") > 150);
        const int clip = spread("out/take_DR_compatible.mov");
        QVERIFY(clip >= 0 && clip < 8);
    }

    // --audio-tracks 2 --split-channels: the stereo track as two mono tracks, FL and FR.
    void sound_tracks_on_the_command_line()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.6", "-f", "lavfi", "-i", "sine=d=0.6",
                    "-f", "lavfi", "-i", "sine=d=0.6,aformat=channel_layouts=stereo", "-map", "0", "-map", "1", "-map", "2",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "two.mp4"});
        QVERIFY(QDir().mkpath("out"));
        const Run run = run_cli({"--output-dir", "out", "--audio-tracks", "2", "--split-channels", "two.mp4"});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(stream_values("out/two_DR_compatible.mov", "a", "stream=channels"), (QStringList{"1", "1"}));
        QCOMPARE(stream_values("out/two_DR_compatible.mov", "a", "stream_tags=handler_name"), (QStringList{"FL", "FR"}));
        // A track it does not have fails the source, with a sentence.
        const Run missing = run_cli({"--output-dir", "out", "--audio-tracks", "3", "two.mp4"});
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains("'two.mp4' has 2 sound tracks; there is no track 3 to keep."), qPrintable(missing.err));
    }
};

QTEST_GUILESS_MAIN(TestCliLooks)
#include "test_cli_looks.moc"
