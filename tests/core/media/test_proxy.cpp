#include "converter.h"
#include "job.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace mezzanine;
using namespace testing_support;

Q_DECLARE_METATYPE(mezzanine::Codec)
Q_DECLARE_METATYPE(std::optional<mezzanine::Codec>)

namespace {

// A job into `dir` (made here) with proxies of `size`.
JobOptions proxies_into(const QString& dir, ProxySize size)
{
    QDir().mkpath(dir);
    JobOptions options;
    options.output_dir = dir;
    options.plan.proxy = size;
    return options;
}

// An edit-codec clip Resolve reads as it is: ProRes and PCM in a .mov, with a timecode.
void make_prores(const QString& path, const QString& picture, const QString& sound, const QString& timecode)
{
    make_media({"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", "sine=r=48000:d=4", "-shortest", "-c:v", "prores_ks",
                "-profile:v", "0", "-c:a", sound, "-timecode", timecode, path});
}

QList<QJsonObject> streams_of_type(const QString& path, const QString& type)
{
    QList<QJsonObject> found;
    for (const QJsonValue& stream : probe_streams(path).value("streams").toArray()) {
        if (stream.toObject().value("codec_type").toString() == type)
            found << stream.toObject();
    }
    return found;
}

QString tag(const QJsonObject& stream, const char* key) { return stream.value("tags").toObject().value(key).toString(); }

// What a proxy is written in, as ffprobe names it.
struct ProxyCodec {
    QString codec = QStringLiteral("dnxhd");
    QString profile = QStringLiteral("DNXHR LB");
    QString pix_fmt = QStringLiteral("yuv422p");
};

// Everything Resolve compares to link a proxy to its clip, and what the proxy itself must be.
void verify_proxy_of(const QString& clip, const QString& proxy, int width, int height, const ProxyCodec& written = {})
{
    QVERIFY2(QFileInfo(proxy).isFile(), qPrintable(proxy));
    const QJsonObject picture = first_stream_of_type(probe_streams(clip), "video");
    const QJsonObject small = first_stream_of_type(probe_streams(proxy), "video");
    QCOMPARE(small.value("codec_name").toString(), written.codec);
    QCOMPARE(small.value("profile").toString(), written.profile);
    QCOMPARE(small.value("pix_fmt").toString(), written.pix_fmt);
    QCOMPARE(small.value("width").toInt(), width);
    QCOMPARE(small.value("height").toInt(), height);
    QCOMPARE(small.value("r_frame_rate").toString(), picture.value("r_frame_rate").toString());
    QCOMPARE(small.value("nb_frames").toString(), picture.value("nb_frames").toString());
    QCOMPARE(tag(small, "timecode"), tag(picture, "timecode"));
    QVERIFY(!tag(small, "timecode").isEmpty());
    QCOMPARE(tag(first_stream_of_type(probe_streams(proxy), "data"), "reel_name"),
             tag(first_stream_of_type(probe_streams(clip), "data"), "reel_name"));
    const QList<QJsonObject> sound = streams_of_type(clip, "audio");
    const QList<QJsonObject> proxy_sound = streams_of_type(proxy, "audio");
    QCOMPARE(proxy_sound.size(), sound.size());
    for (qsizetype i = 0; i < sound.size(); ++i) {
        QCOMPARE(proxy_sound[i].value("codec_name").toString(), QStringLiteral("pcm_s16le"));
        QCOMPARE(proxy_sound[i].value("channels").toInt(), sound[i].value("channels").toInt());
        QCOMPARE(proxy_sound[i].value("sample_rate").toString(), sound[i].value("sample_rate").toString());
    }
}

}  // namespace

class TestProxy final : public QObject {
    Q_OBJECT
private slots:
    // A camera's H.264 with timecode, reel and two sound tracks, at half size: the clip and its
    // proxy from one run, matching on every point; with only the proxy gone, a resumed run
    // makes the proxy alone and leaves the clip as it is.
    void a_proxy_beside_its_clip()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=2", "-f", "lavfi", "-i", "sine=r=48000:d=2", "-f", "lavfi",
                    "-i", "sine=r=44100:f=880:d=2", "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-preset",
                    "ultrafast", "-c:a", "aac", "-ac:a:0", "2", "-ac:a:1", "1", "-timecode", "10:00:00:00",
                    "-metadata:s:v:0", "reel_name=A001C003", work.file("camera.mov")});
        JobOptions options = proxies_into(work.file("out"), ProxySize::Half);
        const QList<Outcome> outcomes = run_job({work.file("camera.mov")}, options);
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes[0].kind, Outcome::Kind::Converted);
        const QString clip = work.file("out/camera_DR_compatible.mov");
        const QString proxy = work.file("out/Proxy/camera_DR_compatible.mov");
        QCOMPARE(outcomes[0].output_path, clip);
        QCOMPARE(outcomes[0].proxy_path, proxy);
        QCOMPARE(tag(first_stream_of_type(probe_streams(clip), "data"), "reel_name"), QStringLiteral("A001C003"));
        QCOMPARE(streams_of_type(clip, "audio").size(), 2);
        verify_proxy_of(clip, proxy, 960, 540);
        // One ffmpeg run wrote both.
        QCOMPARE(work.logs().size(), 1);

        QVERIFY(QFile::remove(proxy));
        const qint64 clip_bytes = QFileInfo(clip).size();
        const QDateTime clip_changed = QFileInfo(clip).metadataChangeTime();
        options.skip_existing = true;
        const QList<Outcome> resumed = run_job({work.file("camera.mov")}, options);
        QCOMPARE(resumed[0].kind, Outcome::Kind::Converted);
        QVERIFY(resumed[0].already_converted);
        QCOMPARE(resumed[0].output_path, clip);
        QCOMPARE(resumed[0].proxy_path, proxy);
        QCOMPARE(QFileInfo(clip).size(), clip_bytes);
        QCOMPARE(QFileInfo(clip).metadataChangeTime(), clip_changed);
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files), QStringList{"camera_DR_compatible.mov"});
        verify_proxy_of(clip, proxy, 960, 540);
        // Both there: nothing is run.
        const qsizetype logs = work.logs().size();
        QCOMPARE(run_job({work.file("camera.mov")}, options)[0].proxy_path, proxy);
        QCOMPARE(work.logs().size(), logs);
    }

    // The clip's codec and the proxies' apart: ProRes clips get ProRes 422 Proxy proxies unless
    // another codec is asked for them, and a DNxHR clip may have ProRes proxies; each checked
    // as Resolve links them.
    void proxies_in_either_codec_data()
    {
        QTest::addColumn<Codec>("codec");
        QTest::addColumn<std::optional<Codec>>("proxy_codec");
        QTest::addColumn<QString>("clip_profile");
        QTest::addColumn<bool>("prores_proxy");
        QTest::newRow("ProRes clip, ProRes proxy") << Codec::Prores << std::optional<Codec>() << "Standard" << true;
        QTest::newRow("ProRes clip, DNxHR proxy") << Codec::Prores << std::optional<Codec>(Codec::Dnxhr) << "Standard" << false;
        QTest::newRow("DNxHR clip, ProRes proxy") << Codec::Dnxhr << std::optional<Codec>(Codec::Prores) << "DNXHR HQ" << true;
    }

    void proxies_in_either_codec()
    {
        QFETCH(Codec, codec);
        QFETCH(std::optional<Codec>, proxy_codec);
        QFETCH(QString, clip_profile);
        QFETCH(bool, prores_proxy);
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30000/1001:d=1", "-f", "lavfi", "-i", "sine=r=48000:d=1",
                    "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-timecode", "01:00:00;00",
                    "-metadata:s:v:0", "reel_name=B002", work.file("camera.mov")});
        JobOptions options = proxies_into(work.file("out"), ProxySize::Half);
        options.plan.quality = Quality::High;
        options.plan.codec = codec;
        options.plan.proxy_codec = proxy_codec;
        const QList<Outcome> outcomes = run_job({work.file("camera.mov")}, options);
        QCOMPARE(outcomes.size(), 1);
        QVERIFY2(outcomes[0].kind == Outcome::Kind::Converted, qPrintable(outcomes[0].cause));
        const QString clip = work.file("out/camera_DR_compatible.mov");
        QCOMPARE(first_stream_of_type(probe_streams(clip), "video").value("profile").toString(), clip_profile);
        verify_proxy_of(clip, work.file("out/Proxy/camera_DR_compatible.mov"), 640, 360,
                        prores_proxy ? ProxyCodec{"prores", "Proxy", "yuv422p10le"} : ProxyCodec{});
    }

    // A clip and its proxy take one number: with only the proxy's name taken (or only the
    // clip's), both are written as "_1", so that Resolve still relinks them.
    void a_taken_name_numbers_both_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::newRow("the proxy's") << "out/Proxy/clip_DR_compatible.mov";
        QTest::newRow("the clip's") << "out/clip_DR_compatible.mov";
    }
    void a_taken_name_numbers_both()
    {
        QFETCH(QString, taken);
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        const JobOptions options = proxies_into(work.file("out"), ProxySize::Quarter);
        QVERIFY(QDir().mkpath(work.file("out/Proxy")));
        QFile someone_elses(work.file(taken));
        QVERIFY(someone_elses.open(QIODevice::WriteOnly));
        // The name told before the run (the window's row) is the one it takes.
        const ProbeResult probed = probe_media(work.file("clip.mp4"));
        QVERIFY(probed.probe);
        const PlanResult planned = make_plan(*probed.probe, options.plan, work.file("clip.mp4"));
        QVERIFY(planned.plan);
        QCOMPARE(next_output_path(work.file("clip.mp4"), work.file("out"), *planned.plan),
                 work.file("out/clip_DR_compatible_1.mov"));
        const QList<Outcome> outcomes = run_job({work.file("clip.mp4")}, options);
        QCOMPARE(outcomes[0].kind, Outcome::Kind::Converted);
        QCOMPARE(outcomes[0].output_path, work.file("out/clip_DR_compatible_1.mov"));
        QCOMPARE(outcomes[0].proxy_path, work.file("out/Proxy/clip_DR_compatible_1.mov"));
        QCOMPARE(QFileInfo(work.file(taken)).size(), 0);
    }

    // A ProRes clip Resolve reads as it is: only its proxy is written, named after it, at a
    // quarter of its size.
    void only_the_proxy_of_a_ready_clip()
    {
        WorkingDirectory work;
        make_prores(work.file("graded.mov"), "testsrc2=s=1280x720:r=30000/1001:d=2", "pcm_s24le", "00:59:59:28");
        const QList<Outcome> outcomes = run_job({work.file("graded.mov")}, proxies_into(work.file("out"), ProxySize::Quarter));
        QCOMPARE(outcomes[0].kind, Outcome::Kind::Converted);
        QVERIFY(outcomes[0].already_compatible);
        QCOMPARE(outcomes[0].output_path, work.file("graded.mov"));
        QCOMPARE(outcomes[0].proxy_path, work.file("out/Proxy/graded.mov"));
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files), QStringList());
        verify_proxy_of(work.file("graded.mov"), work.file("out/Proxy/graded.mov"), 320, 180);
    }

    // A cut of a copied ProRes clip at 29.97, its in and out points between frames: the copy
    // (cut at its packets) and its proxy (decoded) hold the same 45 frames, from the same one.
    void a_cut_of_a_copied_clip()
    {
        WorkingDirectory work;
        make_prores(work.file("graded.mov"), "testsrc2=s=640x360:r=30000/1001:d=4", "pcm_s16le", "01:00:00:00");
        JobOptions options = proxies_into(work.file("out"), ProxySize::Half);
        options.ranges = {{time_point_named("1"), time_point_named("2.5")}};
        const QList<Outcome> outcomes = run_job({work.file("graded.mov")}, options);
        QCOMPARE(outcomes[0].kind, Outcome::Kind::Converted);
        const QString clip = work.file("out/graded_DR_compatible.mov");
        QCOMPARE(first_stream_of_type(probe_streams(clip), "video").value("codec_name").toString(), QStringLiteral("prores"));
        QCOMPARE(first_stream_of_type(probe_streams(clip), "video").value("nb_frames").toString(), QStringLiteral("45"));
        verify_proxy_of(clip, outcomes[0].proxy_path, 320, 180);
        // The first frame of both is the source's 31st (at 1.001 s, the first at or after 1 s):
        // its picture comes closer to that frame than to the one before.
        const auto frame = [](const QString& path, int n) {
            QProcess ffmpeg;
            ffmpeg.start("ffmpeg", {"-v", "error", "-i", "file:" + path, "-vf",
                                    QStringLiteral("select=eq(n\\,%1),scale=64:36,format=gray").arg(n), "-frames:v", "1",
                                    "-f", "rawvideo", "-"});
            ffmpeg.waitForFinished(-1);
            return ffmpeg.readAllStandardOutput();
        };
        const auto distance = [](const QByteArray& a, const QByteArray& b) {
            qint64 sum = 0;
            for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
                sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
            return double(sum) / double(std::max<qsizetype>(1, a.size()));
        };
        const QByteArray wanted = frame(work.file("graded.mov"), 30);
        const QByteArray before = frame(work.file("graded.mov"), 29);
        QCOMPARE(wanted.size(), 64 * 36);
        for (const QString& path : {clip, outcomes[0].proxy_path}) {
            const QByteArray first = frame(path, 0);
            QVERIFY2(distance(first, wanted) + 0.5 < distance(first, before),
                     qPrintable(QString("%1: %2 %3").arg(path).arg(distance(first, wanted)).arg(distance(first, before))));
        }
    }

    // Stopped half-way, neither file takes its finished name; both keep what was written.
    void a_stop_leaves_both_incomplete()
    {
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 60);
        bool going = false;
        const QList<Outcome> outcomes = run_job({work.file("long.mpg")}, proxies_into(work.file("out"), ProxySize::Half), [&](Job& running) {
            QObject receiver;
            QObject::connect(&running, &Job::progress_changed, &receiver,
                             [&](int, const JobProgress& progress) { going = going || progress.position_seconds > 0; });
            QTRY_VERIFY_WITH_TIMEOUT(going, 60'000);
            running.stop();
        });
        QCOMPARE(outcomes[0].kind, Outcome::Kind::Cancelled);
        QCOMPARE(outcomes[0].output_path, work.file("out/long_DR_compatible.incomplete.mov"));
        QCOMPARE(outcomes[0].proxy_path, work.file("out/Proxy/long_DR_compatible.incomplete.mov"));
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"long_DR_compatible.incomplete.mov"});
        QCOMPARE(QDir(work.file("out/Proxy")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"long_DR_compatible.incomplete.mov"});
        QCOMPARE(first_stream_of_type(probe_streams(outcomes[0].proxy_path), "video").value("width").toInt(), 960);
    }
};

QTEST_GUILESS_MAIN(TestProxy)
#include "test_proxy.moc"
