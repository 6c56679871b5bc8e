#include "job.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <sys/file.h>
#include <sys/stat.h>

using namespace mezzanine;
using namespace testing_support;

namespace {

// What a job reported, in the order it arrived on this thread.
struct Record : QObject {
    explicit Record(Job& job)
    {
        connect(&job, &Job::stage_changed, this, [this](int index, Stage stage) {
            events << QStringLiteral("%1 %2").arg(index).arg(stage_name(stage));
        });
        connect(&job, &Job::progress_changed, this, [this](int index, const JobProgress& progress) {
            progress_of[index] << progress;
        });
        connect(&job, &Job::item_finished, this, [this](int index, const Outcome& outcome) {
            events << QStringLiteral("%1 %2").arg(index).arg(kind_name(outcome.kind));
            outcomes << outcome;
        });
        connect(&job, &Job::finished, this, [this] { finished = true; });
        connect(&job, &Job::message, this, [this](int, const Message& message) { messages << message.text; });
    }

    static QString stage_name(Stage stage)
    {
        switch (stage) {
        case Stage::Downloading: return QStringLiteral("downloading");
        case Stage::Probing: return QStringLiteral("probing");
        case Stage::Converting: return QStringLiteral("converting");
        }
        return {};
    }
    static QString kind_name(Outcome::Kind kind)
    {
        switch (kind) {
        case Outcome::Kind::Converted: return QStringLiteral("converted");
        case Outcome::Kind::Failed: return QStringLiteral("failed");
        case Outcome::Kind::Cancelled: return QStringLiteral("cancelled");
        }
        return {};
    }

    QStringList events;
    QList<Outcome> outcomes;
    QStringList messages;
    QHash<int, QList<JobProgress>> progress_of;
    bool finished = false;
};

// A job of one source, run to its end: its outcome and what it said on the way (no outcome
// when it did not end).
struct Ended {
    std::optional<Outcome> outcome;
    QStringList messages;
};
Ended run_one(const QString& source, const JobOptions& options)
{
    Job job({source}, options);
    Record record(job);
    job.start();
    if (!QTest::qWaitFor([&] { return record.finished; }, 60'000) || record.outcomes.isEmpty())
        return {};
    return {record.outcomes[0], record.messages};
}

// How many times ffprobe looked at a source's streams (the check of an output is not
// counted, nor a look at the first frames where the streams leave a question).
int probe_runs(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int runs = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        runs += line.contains("-show_streams") && !line.contains("_DR_compatible") ? 1 : 0;
    return runs;
}

// The names of this process's threads that begin with `prefix`, sorted.
QStringList threads_named(const QString& prefix)
{
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromUtf8(comm.readAll()).trimmed();
            if (name.startsWith(prefix))
                names << name;
        }
    }
    names.sort();
    return names;
}

// The output of an ffmpeg run over `path` (its log, and what it writes to standard output).
QString ffmpeg_says(const QString& path, const QStringList& then)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-nostats", "-nostdin", "-i", path} + then);
    ffmpeg.waitForFinished(-1);
    return QString::fromUtf8(ffmpeg.readAll());
}

// When the first white frame is shown, and when the first sound starts, in seconds.
std::pair<double, double> flash_and_beep(const QString& path)
{
    const QString log = ffmpeg_says(path, {"-vf", "signalstats,metadata=print:key=lavfi.signalstats.YAVG", "-af",
                                           "silencedetect=n=-30dB:d=0.01", "-f", "null", "-"});
    double flash = -1, shown = 0;
    for (const QString& line : log.split('\n')) {
        if (const auto at = QRegularExpression("pts_time:([0-9.]+)").match(line); at.hasMatch())
            shown = at.captured(1).toDouble();
        if (const auto y = QRegularExpression("YAVG=([0-9.]+)").match(line); y.hasMatch() && flash < 0 && y.captured(1).toDouble() > 128)
            flash = shown;
    }
    const auto beep = QRegularExpression("silence_end: ([0-9.]+)").match(log);
    return {flash, beep.hasMatch() ? beep.captured(1).toDouble() : -1};
}

// The checksum of every video packet, in order.
QStringList packet_sums(const QString& path)
{
    QStringList sums;
    for (const QString& line : ffmpeg_says(path, {"-map", "0:v", "-c", "copy", "-f", "framemd5", "-"}).split('\n')) {
        if (line.startsWith("0,"))
            sums << line.section(',', -1).trimmed();
    }
    return sums;
}

QString tag_of(const QJsonObject& stream, const char* key)
{
    return stream.value("tags").toObject().value(QLatin1String(key)).toString();
}

}  // namespace

class TestJob final : public QObject {
    Q_OBJECT
private slots:
    // Good, missing, good: each in order, with its stages; the missing one is refused before
    // any tool runs on it, and each source is probed once.
    void each_source_in_order_through_its_stages()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {320, 240, 1.0, true});
        make_clip(work.file("c.mp4"), {320, 240, 0.3, false});
        QDir().mkdir("out");
        qputenv("MEZZANINE_PROBE_LOG", work.file("probes.txt").toLocal8Bit());
        JobOptions options;
        options.output_dir = work.file("out");
        options.parallel = 1;
        Job job({work.file("a.mp4"), work.file("b.mp4"), work.file("c.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        qunsetenv("MEZZANINE_PROBE_LOG");

        QCOMPARE(record.events, (QStringList{"0 probing", "0 converting", "0 converted", "1 failed", "2 probing",
                                             "2 converting", "2 converted"}));
        QCOMPARE(record.outcomes[0].output_path, work.file("out/a_DR_compatible.mov"));
        QCOMPARE(record.outcomes[2].output_path, work.file("out/c_DR_compatible.mov"));
        QCOMPARE(record.outcomes[1].cause, QStringLiteral("Source '%1' does not exist.").arg(work.file("b.mp4")));
        QVERIFY(record.outcomes[1].log_path.isEmpty());
        QCOMPARE(probe_runs(work.file("probes.txt")), 2);

        // Progress starts at 0 of a known length and ends full.
        const QList<JobProgress>& progress = record.progress_of[0];
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.first().fraction, std::optional<double>(0.0));
        QCOMPARE(progress.last().fraction, std::optional<double>(1.0));
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(*progress[i].fraction >= *progress[i - 1].fraction);
        QVERIFY(!record.progress_of.contains(1));
    }

    // Sources no tool should be started on.
    void refused_up_front_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("directory") << "dir" << "Source '%1' is a directory, not a video file.";
        QTest::newRow("pipe") << "fifo" << "Source '%1' is not a regular file.";
        QTest::newRow("device") << "device" << "Source '%1' is not a regular file.";
        QTest::newRow("dangling link") << "link" << "Source '%1' does not exist.";
    }

    void refused_up_front()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        WorkingDirectory work;
        QString source = work.file("source");
        if (kind == "dir")
            QDir().mkdir(source);
        else if (kind == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
        else if (kind == "device")
            source = "/dev/zero";
        else
            QVERIFY(QFile::link(work.file("nowhere"), source));
        qputenv("MEZZANINE_PROBE_LOG", work.file("probes.txt").toLocal8Bit());
        JobOptions options;
        options.output_dir = work.path();
        Job job({source}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        qunsetenv("MEZZANINE_PROBE_LOG");
        QCOMPARE(record.events, QStringList{"0 failed"});
        QCOMPARE(record.outcomes[0].cause, cause.arg(source));
        QCOMPARE(probe_runs(work.file("probes.txt")), 0);
    }

    // Stop in the middle: the encoder goes at once, its file stays valid, and the sources
    // after it are cancelled without being touched.
    void stop_in_the_middle()
    {
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 60);
        make_clip(work.file("next.mp4"));
        JobOptions options;
        options.output_dir = work.path();
        options.parallel = 1;
        Job job({work.file("long.mpg"), work.file("next.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.progress_of[0].size() >= 2, 30'000);
        const QList<qint64> encoders = encoders_of(work.file("long.mpg"));
        QCOMPARE(encoders.size(), 1);
        job.stop();
        QVERIFY(job.wait(60'000));
        QVERIFY(!process_alive(encoders[0]));
        QTRY_VERIFY(record.finished);
        QCOMPARE(record.events, (QStringList{"0 probing", "0 converting", "0 cancelled", "1 cancelled"}));
        // The finished name is not taken by a file that was stopped half-way.
        QCOMPARE(record.outcomes[0].output_path, work.file("recoded_long_DR_compatible.incomplete.mov"));
        QVERIFY(!QFile::exists(work.file("recoded_long_DR_compatible.mov")));
        QCOMPARE(first_stream_of_type(probe_streams(work.file("recoded_long_DR_compatible.incomplete.mov")), "video")
                     .value("codec_name")
                     .toString(),
                 QStringLiteral("dnxhd"));
        QVERIFY(!QFile::exists(work.file("recoded_next_DR_compatible.mov")));
    }

    // A batch starts by its work: a long clip listed last starts first, and on two cores it
    // takes both (the short ones wait for its encode); each source's work is told as its
    // probe ahead finds it.
    void the_longest_starts_first()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {320, 240, 0.5, true});
        make_clip(work.file("b.mp4"), {320, 240, 0.5, false});
        make_long_clip(work.file("long.mpg"), 4);
        JobOptions options;
        options.output_dir = work.path();
        options.cores = 2;
        Job job({work.file("a.mp4"), work.file("b.mp4"), work.file("long.mpg")}, options);
        Record record(job);
        QMap<int, double> works;
        connect(&job, &Job::weighed, this, [&](int index, double weight) { works.insert(index, weight); });
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 120'000);
        QCOMPARE(record.events.filter("converted").size(), 3);
        const QStringList started = record.events.filter("converting");
        QCOMPARE(started.first(), QStringLiteral("2 converting"));
        QVERIFY2(record.events.indexOf("0 converting") > record.events.indexOf("2 converting"), qPrintable(record.events.join(", ")));
        QCOMPARE(works.keys(), (QList<int>{0, 1, 2}));
        QVERIFY(works[2] > 50 * works[0]);
    }

    // Two sources at once: each has its own progress, log and outcome, on the job's own
    // named threads that end with it (two workers for each source at once, so that one is
    // read back while the next encodes; one for each probe ahead, a core's worth up to
    // eight; one that keeps its claims); a stop reaches both encoders.
    void two_at_once()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {640, 360, 1.0, true});
        make_clip(work.file("b.mp4"), {320, 240, 1.0, false});
        make_long_clip(work.file("long1.mpg"), 60);
        QFile::copy(work.file("long1.mpg"), work.file("long2.mpg"));
        JobOptions options;
        options.output_dir = work.path();
        options.parallel = 2;
        options.cores = 4;
        {
            Job job({work.file("a.mp4"), work.file("b.mp4")}, options);
            Record record(job);
            job.start();
            QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
            QVERIFY(record.events.contains("0 converted") && record.events.contains("1 converted"));
            QCOMPARE(record.outcomes.size(), 2);
            QVERIFY(record.outcomes[0].log_path != record.outcomes[1].log_path);
            QCOMPARE(record.progress_of[0].last().fraction, std::optional<double>(1.0));
            QCOMPARE(record.progress_of[1].last().fraction, std::optional<double>(1.0));
            QCOMPARE(first_stream_of_type(probe_streams(work.file("recoded_b_DR_compatible.mov")), "video").value("width").toInt(), 320);
        }
        // Joined: a thread may still be on its way out of the kernel for a moment.
        QTRY_COMPARE(threads_named("job "), QStringList());
        Job job({work.file("long1.mpg"), work.file("long2.mpg")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(!encoders_of(work.file("long1.mpg")).isEmpty() && !encoders_of(work.file("long2.mpg")).isEmpty(),
                                 30'000);
        const QList<qint64> encoders = encoders_of(work.file("long1.mpg")) + encoders_of(work.file("long2.mpg"));
        QCOMPARE(threads_named("job "), QStringList({"job 1", "job 2", "job 3", "job 4", "job 5", "job 6", "job 7", "job 8", "job 9"}));
        job.stop();
        QVERIFY(job.wait(60'000));
        for (qint64 pid : encoders)
            QVERIFY(!process_alive(pid));
        QTRY_VERIFY(record.finished);
        QVERIFY(record.events.contains("0 cancelled") && record.events.contains("1 cancelled"));
    }

    // A probe that never answers is stopped like any tool; destroying a running job stops
    // it and waits.
    void stop_reaches_the_probe()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        qputenv("MEZZANINE_FAKE_SCRIPT", "exec sleep 301");
        {
            JobOptions options;
            options.output_dir = work.path();
            Job job({work.file("a.mp4")}, options);
            job.start();
            QTRY_VERIFY_WITH_TIMEOUT(!processes_with_argument("sleep 301").isEmpty(), 10'000);
        }
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QVERIFY(processes_with_argument("sleep 301").isEmpty());
    }

    // Nothing is written in the working directory: a directory no one can write is fine.
    void working_directory_that_cannot_be_written()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        QDir::setCurrent("/proc");
        JobOptions options;
        options.output_dir = work.path();
        Job job({work.file("a.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QCOMPARE(record.events.last(), QStringLiteral("0 converted"));
        QCOMPARE(work.logs().size(), 1);
    }

    // A web address is downloaded, then converted as the file its own yt-dlp wrote.
    void web_address()
    {
        WorkingDirectory work;
        WebVideo web;
        JobOptions options;
        options.output_dir = work.path();
        options.parallel = 1;
        Job job({web.url(), web.url("gone.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QCOMPARE(record.events, (QStringList{"0 downloading", "0 probing", "0 converting", "0 converted",
                                             "1 downloading", "1 failed"}));
        // Named after the video's title, without the prefix of a source in its own folder.
        QCOMPARE(record.outcomes[0].downloaded_path, work.file("web.mp4"));
        QCOMPARE(record.outcomes[0].output_path, work.file("web_DR_compatible.mov"));
        QVERIFY2(record.outcomes[1].cause.startsWith("Download failed: ") && record.outcomes[1].cause.contains("404"),
                 qPrintable(record.outcomes[1].cause));
        QVERIFY(!record.outcomes[1].details.isEmpty());
    }

    // A web address with a range: only the section is fetched where the server answers byte
    // ranges; one that ignores them (and a file whose index comes last) gives no section, so
    // the whole video is fetched, with a warning, and the range cut from it. Either way the
    // cut starts at the very frame.
    void web_section_data()
    {
        QTest::addColumn<bool>("ranges");
        QTest::newRow("byte ranges answered") << true;
        QTest::newRow("byte ranges ignored") << false;
    }
    void web_section()
    {
        QFETCH(bool, ranges);
        WorkingDirectory work;
        QTemporaryDir site;
        make_media(QStringList{"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=20", "-f", "lavfi", "-i", "sine=d=20", "-c:v",
                               "libx264", "-g", "25", "-c:a", "aac"}
                   + (ranges ? QStringList{"-movflags", "+faststart"} : QStringList()) + QStringList{site.filePath("talk.mp4")});
        WebServer server(site.path(), ranges ? WebServer::Pace::Ranges : WebServer::Pace::Fast);
        JobOptions options;
        options.output_dir = work.path();
        options.ranges = {{time_point_named("4"), time_point_named("6")}};
        Job job({server.url("talk.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QCOMPARE(record.events.last(), QStringLiteral("0 converted"));
        if (ranges) {
            QVERIFY(record.outcomes[0].warnings.isEmpty());
            QVERIFY(QFileInfo(record.outcomes[0].downloaded_path).size() < QFileInfo(site.filePath("talk.mp4")).size() / 2);
        } else {
            QVERIFY(record.outcomes[0].warnings.contains(
                QStringLiteral("The site gives no part of this video alone: all of it was fetched, and the range cut from it.")));
            QCOMPARE(QFileInfo(record.outcomes[0].downloaded_path).size(), QFileInfo(site.filePath("talk.mp4")).size());
            QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(".mezzanine-download"),
                     QStringList());
        }
        const QString cut = work.file("talk_DR_compatible.mov");
        QCOMPARE(first_stream_of_type(probe_streams(cut), "video").value("nb_frames").toString(), QStringLiteral("50"));
        // Its first frame is the video's at 4 s: its picture comes closer to that frame than
        // to either neighbour.
        const auto difference = [&](const QString& at) {
            const QString log = ffmpeg_says(cut, {"-ss", at, "-i", site.filePath("talk.mp4"), "-filter_complex",
                                                  "[0:v]trim=end_frame=1[a];[1:v]trim=end_frame=1,scale=320:240[b];[a][b]psnr",
                                                  "-f", "null", "-"});
            return QRegularExpression("average:([0-9.]+)").match(log).captured(1).toDouble();
        };
        QVERIFY2(difference("4") > difference("3.96") + 3 && difference("4") > difference("4.04") + 3,
                 qPrintable(QString("%1 %2 %3").arg(difference("3.96")).arg(difference("4")).arg(difference("4.04"))));
    }

    // A download reports its progress as it comes: fractions and a speed when the server
    // announces the size, the bytes so far when it does not; then the conversion.
    void download_progress_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("size announced") << true;
        QTest::newRow("size not announced") << false;
    }

    void download_progress()
    {
        QFETCH(bool, announced);
        WorkingDirectory work;
        WebVideo web({320, 240, 2.0, true}, announced ? WebServer::Pace::SlowWithLength : WebServer::Pace::SlowWithoutLength);
        JobOptions options;
        options.output_dir = work.path();
        Job job({web.url()}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QCOMPARE(record.events.last(), QStringLiteral("0 converted"));

        QList<JobProgress> downloads;
        for (const JobProgress& progress : record.progress_of[0]) {
            if (progress.download)
                downloads << progress;
        }
        QVERIFY2(downloads.size() >= 5, qPrintable(QString::number(downloads.size())));
        bool speed_seen = false;
        for (qsizetype i = 1; i < downloads.size(); ++i) {
            QVERIFY(downloads[i].download->downloaded_bytes >= downloads[i - 1].download->downloaded_bytes);
            speed_seen = speed_seen || downloads[i].download->bytes_per_second.has_value();
            if (announced && !downloads[i].download->finished) {
                QVERIFY(downloads[i].fraction);
                QVERIFY(*downloads[i].fraction >= *downloads[i - 1].fraction);
            } else if (!downloads[i].download->finished) {
                QVERIFY(!downloads[i].fraction);
            }
        }
        QVERIFY(speed_seen);
        // Then the conversion's progress, from 0 of a known length.
        QCOMPARE(record.events, (QStringList{"0 downloading", "0 probing", "0 converting", "0 converted"}));
        QVERIFY(!record.progress_of[0].last().download);
        QCOMPARE(record.progress_of[0].last().fraction, std::optional<double>(1.0));
    }

    // The room check says how far it is and takes a probe made earlier while its file is
    // unchanged; a source added while the job runs is converted in it, and once the job has
    // taken its last source it takes no more.
    void sources_added_while_it_runs()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {320, 240, 1.0, true});
        make_clip(work.file("b.mp4"), {320, 240, 0.3, true});
        make_clip(work.file("c.mp4"), {320, 240, 0.3, true});
        const ProbeResult earlier = probe_media(work.file("a.mp4"));
        QVERIFY(earlier.probe);
        qputenv("MEZZANINE_PROBE_LOG", work.file("probes.txt").toLocal8Bit());
        JobOptions options;
        options.output_dir = work.path();
        options.parallel = 1;
        options.confirm_total_room = true;
        options.earlier_probes.insert(work.file("a.mp4"), remembered(*earlier.probe, work.file("a.mp4")));
        Job job({work.file("a.mp4"), work.file("c.mp4")}, options);
        Record record(job);
        QStringList checked;
        connect(&job, &Job::checking, this, [&](int done, int total) { checked << QStringLiteral("%1/%2").arg(done).arg(total); });
        QList<int> planned;
        connect(&job, &Job::planned, this, [&](int index, const ConversionPlan& plan) {
            planned << index;
            QCOMPARE(plan.width, 320);
        });
        int added = -1;
        connect(&job, &Job::stage_changed, this, [&](int index, Stage stage) {
            if (index == 0 && stage == Stage::Converting)
                added = job.add_source(work.file("b.mp4"));
        });
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        qunsetenv("MEZZANINE_PROBE_LOG");
        QCOMPARE(checked, (QStringList{"0/2", "1/2", "2/2"}));
        QCOMPARE(added, 2);
        QCOMPARE(record.events.filter("converted"), (QStringList{"0 converted", "1 converted", "2 converted"}));
        QCOMPARE(record.outcomes.last().output_path, work.file("recoded_b_DR_compatible.mov"));
        QVERIFY(planned.contains(2));
        // c and b were probed; a's earlier probe held.
        QCOMPARE(probe_runs(work.file("probes.txt")), 2);
        QCOMPARE(job.add_source(work.file("b.mp4")), -1);
    }

    // A source on a mount that stops answering: the encoder that waits on it, killed, still
    // waits in the kernel; its source fails a moment later, and the batch goes on. A probe
    // that stalls the same way fails its source too, and so does the program's own look at
    // the file's first bytes.
    void a_stalled_mount_fails_only_its_source()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10,noise=alls=60:allf=t", "-c:v",
                    "mpeg2video", "-q:v", "2", work.file("noisy.mpg")});
        make_clip(work.file("last.mp4"));
        const qint64 size = QFileInfo(work.file("noisy.mpg")).size();
        QVERIFY(size > 8'000'000);
        // The middle stalls: ffprobe reads the start and the end, ffmpeg goes through it.
        StallingMount middle(work.file("middle"), work.file("noisy.mpg"), size / 2, size / 2 + 1'000'000);
        // Past the first 64 kB: ffprobe waits already.
        StallingMount early(work.file("early"), work.file("noisy.mpg"), 64 * 1024, size);
        // From the first byte: the program's own look at the file's start waits.
        StallingMount start(work.file("start"), work.file("noisy.mpg"), 0, size);
        if (!middle.ready() || !early.ready() || !start.ready())
            QSKIP("FUSE cannot be mounted here");
        JobOptions options;
        options.output_dir = work.path();
        options.parallel = 1;
        options.idle_limit = std::chrono::seconds(2);
        Job job({middle.path(), early.path(), start.path(), work.file("last.mp4")}, options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 120'000);
        QCOMPARE(record.events.filter(QRegularExpression("converted|failed")),
                 (QStringList{"0 failed", "1 failed", "2 failed", "3 converted"}));
        QCOMPARE(record.outcomes[2].cause,
                 QStringLiteral("'%1' stopped answering (a stalled disk or network mount?).").arg(start.path()));
        QVERIFY2(record.outcomes[0].cause.startsWith(QStringLiteral("'%1' stopped answering (a stalled disk or network mount?).")
                                                         .arg(middle.path())),
                 qPrintable(record.outcomes[0].cause));
        QCOMPARE(record.outcomes[1].cause,
                 QStringLiteral("'%1' stopped answering (a stalled disk or network mount?).").arg(early.path()));
    }

    // What a killed run left in a folder is seen to by the next run into it: a work file
    // that plays takes its incomplete name, one that does not goes, and so does a partial
    // download; the work file of a run that still lives (it holds the lock) stays.
    void a_killed_runs_work_files_are_recovered()
    {
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        QDir().mkpath(work.file("out/.mezzanine-download-abc123"));
        QVERIFY(QFile::copy(work.file("clip.mp4"), work.file("out/.old_DR_compatible.mov.part")));
        for (const char* name : {"out/.broken_DR_compatible.mov.part", "out/.live_DR_compatible.mov.part",
                                 "out/.mezzanine-download-abc123/.lock", "out/.mezzanine-download-abc123/v.mp4.part"}) {
            QFile file(work.file(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no index");
        }
        QFile live(work.file("out/.live_DR_compatible.mov.part"));
        QVERIFY(live.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(live.handle(), LOCK_EX | LOCK_NB), 0);
        JobOptions options;
        options.output_dir = work.file("out");
        Job job({work.file("clip.mp4")}, options);
        QStringList warnings;
        connect(&job, &Job::warning, this, [&warnings](int, const QString& text) { warnings << text; });
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QCOMPARE(record.events.last(), QStringLiteral("0 converted"));
        QCOMPARE(QDir(work.file("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{".live_DR_compatible.mov.part", "clip_DR_compatible.mov",
                              "old_DR_compatible.incomplete.mov"}));
        QCOMPARE(warnings.filter("an earlier run ended").size(), 3);
        QVERIFY(warnings.contains("an earlier run ended before 'old_DR_compatible.mov' was finished; what it wrote is "
                                  "kept as 'old_DR_compatible.incomplete.mov'"));
    }

    // A finished output is done only with its subtitle files: a resume writes the missing
    // one beside it, and converts nothing again. No hidden work file stays behind.
    void resume_writes_missing_sidecars()
    {
        WorkingDirectory work;
        QFile subtitles(work.file("words.srt"));
        QVERIFY(subtitles.open(QIODevice::WriteOnly));
        subtitles.write("1\n00:00:00,000 --> 00:00:00,900\nHello\n\n");
        subtitles.close();
        make_media({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-i", work.file("words.srt"),
                    "-c:v", "mpeg4", "-c:s", "srt", "-metadata:s:s:0", "language=eng", work.file("talk.mkv")});
        JobOptions options;
        options.output_dir = work.file("out");
        QDir().mkpath(options.output_dir);
        options.skip_existing = true;
        const auto run = [&] {
            Job job({work.file("talk.mkv")}, options);
            Record record(job);
            job.start();
            [&] { QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000); }();
            return record.outcomes.value(0);
        };
        const Outcome first = run();
        QCOMPARE(first.kind, Outcome::Kind::Converted);
        QCOMPARE(first.subtitle_paths.size(), 1);
        const QString sidecar = first.subtitle_paths[0];
        QVERIFY(QFileInfo(sidecar).size() > 0);
        QFile::remove(sidecar);
        const Outcome second = run();
        QVERIFY(second.already_converted);
        QCOMPARE(second.subtitle_paths, QStringList{sidecar});
        QVERIFY(QFileInfo(sidecar).size() > 0);
        QCOMPARE(QDir(options.output_dir).entryList({"*.part", "*_1.mov"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void init()
    {
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        qunsetenv("MEZZANINE_PROBE_LOG");
    }

    // A range holds exactly its frames, its sound in step, and starts at the source's
    // timecode plus the in point, under the source's reel: encoded (with the timecode moved
    // on), copied from an edit codec (the very packets), given as timecodes at 29.97 (read at
    // that rate), and refused when it lies outside the source.
    void ranges_are_cut_exactly()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "color=black:s=320x240:r=25:d=6,drawbox=enable='between(t,2,2.035)':color=white:t=fill",
                    "-f", "lavfi", "-i", "aevalsrc='if(between(t,2,2.04),sin(2*PI*1000*t),0)':s=48000:d=6", "-c:v", "libx264",
                    "-c:a", "pcm_s16le", "-timecode", "01:00:10:00", "-metadata:s:v:0", "reel_name=A001C003",
                    work.file("tc.mov")});
        make_media({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=4", "-f", "lavfi", "-i", "sine=d=4", "-c:v", "prores_ks",
                    "-c:a", "pcm_s16le", work.file("prores.mov")});
        make_media({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30000/1001:d=4", "-an", work.file("ntsc.mp4")});
        make_clip(work.file("short.mp4"), {320, 240, 2.0, true});
        QVERIFY(QFile::copy(work.file("short.mp4"), work.file("pal.mp4")));
        const auto point = [](const char* text) { return time_point_named(QString::fromLatin1(text)); };
        JobOptions options;
        options.output_dir = work.path();
        options.ranges = {{point("1"), point("3")}, {point("1"), point("2.6")},
                          {point("00:00:01:15"), point("00:00:02:15")}, {point("0:05"), point("0:09")},
                          {point("00:00:00:99"), std::nullopt}};
        Job job({work.file("tc.mov"), work.file("prores.mov"), work.file("ntsc.mp4"), work.file("short.mp4"), work.file("pal.mp4")},
                options);
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 120'000);
        QCOMPARE(record.outcomes.size(), 5);

        const QJsonObject cut = first_stream_of_type(probe_streams(work.file("recoded_tc_DR_compatible.mov")), "video");
        QCOMPARE(cut.value("nb_frames").toString(), QStringLiteral("50"));
        QCOMPARE(tag_of(cut, "timecode"), QStringLiteral("01:00:11:00"));
        QCOMPARE(tag_of(first_stream_of_type(probe_streams(work.file("recoded_tc_DR_compatible.mov")), "data"), "reel_name"),
                 QStringLiteral("A001C003"));
        const auto [flash, beep] = flash_and_beep(work.file("recoded_tc_DR_compatible.mov"));
        QVERIFY2(std::abs(flash - 1.0) < 0.001 && std::abs(beep - 1.0) < 0.02, qPrintable(QString("%1 %2").arg(flash).arg(beep)));

        const QString copied = work.file("recoded_prores_DR_compatible.mov");
        QCOMPARE(first_stream_of_type(probe_streams(copied), "video").value("codec_name").toString(), QStringLiteral("prores"));
        QCOMPARE(packet_sums(copied), packet_sums(work.file("prores.mov")).mid(25, 40));

        const QJsonObject ntsc = first_stream_of_type(probe_streams(work.file("recoded_ntsc_DR_compatible.mov")), "video");
        QCOMPARE(ntsc.value("nb_frames").toString(), QStringLiteral("30"));
        QCOMPARE(tag_of(ntsc, "timecode"), QStringLiteral("00:00:01:15"));

        const auto refused = std::find_if(record.outcomes.cbegin(), record.outcomes.cend(),
                                          [](const Outcome& outcome) { return outcome.source.endsWith("short.mp4"); });
        QCOMPARE(refused->kind, Outcome::Kind::Failed);
        QCOMPARE(refused->cause,
                 QStringLiteral("The range 0:05–0:09 is not inside '%1', which is 0:02 long.").arg(work.file("short.mp4")));
        const auto too_many = std::find_if(record.outcomes.cbegin(), record.outcomes.cend(),
                                           [](const Outcome& outcome) { return outcome.source.endsWith("pal.mp4"); });
        QCOMPARE(too_many->cause,
                 QStringLiteral("The timecode 00:00:00:99 counts 99 frames, but '%1' has 25 a second.").arg(work.file("pal.mp4")));
    }

    // One copy per source across hosts on one shared folder: a live claim of another host's
    // on the same source fails it for now (no "_1" copy), or, passing over what was
    // converted, is waited for and its finished file taken.
    void a_source_being_converted_elsewhere_is_not_copied()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        QVERIFY(QDir().mkdir(work.file("out")) && QDir().mkdir(work.file("elsewhere")));
        const QString output = work.file("out/a_DR_compatible.mov");
        const QString claim_path = claim_as_host(output, work.file("a.mp4"), "node2");
        QVERIFY(QFileInfo::exists(claim_path));
        std::optional<RenewedElsewhere> node2(std::in_place, claim_path);

        JobOptions options;
        options.output_dir = work.file("out");
        const Ended held = run_one(work.file("a.mp4"), options);
        QVERIFY(held.outcome);
        QCOMPARE(held.outcome->kind, Outcome::Kind::Failed);
        QVERIFY(held.outcome->held_elsewhere && held.outcome->temporary());
        QCOMPARE(held.outcome->cause, QStringLiteral("'%1' is being converted on host node2.").arg(work.file("a.mp4")));
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files), QStringList());

        // What node2 writes meanwhile.
        JobOptions there;
        there.output_dir = work.file("elsewhere");
        const Ended elsewhere = run_one(work.file("a.mp4"), there);
        QVERIFY(elsewhere.outcome);
        QCOMPARE(elsewhere.outcome->kind, Outcome::Kind::Converted);
        options.skip_existing = true;
        Job job({work.file("a.mp4")}, options);
        Record record(job);
        connect(&job, &Job::message, this, [&](int, const Message& message) {
            if (!message.text.endsWith("waiting for it."))
                return;
            QVERIFY(QFile::copy(work.file("elsewhere/a_DR_compatible.mov"), output));
            node2.reset();
            QVERIFY(QFile::remove(claim_path));
        });
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QVERIFY(record.messages.contains(
            QStringLiteral("'%1' is being converted on host node2; waiting for it.").arg(work.file("a.mp4"))));
        QCOMPARE(record.outcomes[0].kind, Outcome::Kind::Converted);
        QVERIFY(record.outcomes[0].already_converted);
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"a_DR_compatible.mov"});
    }

    // A finished conversion takes away what earlier runs of it left stopped half-way, and
    // says so; the claim it held goes with it.
    void a_finished_rerun_removes_the_incomplete_leftovers()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        QVERIFY(QDir().mkdir(work.file("out")));
        for (const char* name : {"out/a_DR_compatible.incomplete.mov", "out/a_DR_compatible.incomplete_1.mov"}) {
            QFile leftover(work.file(name));
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("an earlier, stopped run");
        }
        JobOptions options;
        options.output_dir = work.file("out");
        const Ended ended = run_one(work.file("a.mp4"), options);
        QVERIFY(ended.outcome);
        QCOMPARE(ended.outcome->kind, Outcome::Kind::Converted);
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"a_DR_compatible.mov"});
        QCOMPARE(ended.messages.filter("which an earlier run stopped half-way").size(), 2);
        QVERIFY(ended.messages.contains(QStringLiteral("Removed '%1', which an earlier run stopped half-way.")
                                             .arg(work.file("out/a_DR_compatible.incomplete.mov"))));
    }

    // A source whose name is too long for its output's suffix gets a shortened output name;
    // a rerun with --skip-existing finds it by that name and passes over it.
    void a_long_name_is_found_again()
    {
        WorkingDirectory work;
        const QString name = QString(240, QLatin1Char('n')) + QStringLiteral(".mp4");
        make_clip(work.file(name));
        QVERIFY(QDir().mkdir(work.file("out")));
        JobOptions options;
        options.output_dir = work.file("out");
        options.skip_existing = true;
        const Ended first = run_one(work.file(name), options);
        QVERIFY(first.outcome);
        QCOMPARE(first.outcome->kind, Outcome::Kind::Converted);
        QVERIFY(!first.outcome->already_converted);
        QVERIFY(QFileInfo(first.outcome->output_path).fileName().size() < name.size());
        const Ended again = run_one(work.file(name), options);
        QVERIFY(again.outcome);
        QVERIFY(again.outcome->already_converted);
        QCOMPARE(again.outcome->output_path, first.outcome->output_path);
        QCOMPARE(QDir(work.file("out")).entryList(QDir::Files), QStringList{QFileInfo(first.outcome->output_path).fileName()});
    }

    // The room the whole list needs is worked out from the same plans the sources are
    // converted with: with the Studio edition an H.264 source is copied, and needs what its
    // copy takes, not what a DNxHR encode of it would.
    void total_room_follows_the_plans()
    {
        WorkingDirectory work;
        make_media({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=2", "-f", "lavfi", "-i",
                    "sine=duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", work.file("master.mp4")});
        JobOptions options;
        options.output_dir = work.path();
        options.plan.quality = Quality::Archive;
        options.plan.edition = Edition::Studio;
        options.confirm_total_room = true;
        // Room for the copy (a few MB) and the margin, not for 50 frames of DNxHR HQX.
        options.free_space = [](const QString&) { return qint64(40'000'000); };
        Job job({work.file("master.mp4")}, options);
        bool asked = false;
        connect(&job, &Job::room_short, this, [&](qint64, qint64) {
            asked = true;
            job.answer_room(false);
        });
        Record record(job);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(record.finished, 60'000);
        QVERIFY(!asked);
        QCOMPARE(record.outcomes.size(), 1);
        QCOMPARE(record.outcomes[0].kind, Outcome::Kind::Converted);
        QCOMPARE(record.outcomes[0].notes, QStringList{"video copied"});
    }
};

QTEST_GUILESS_MAIN(TestJob)
#include "test_job.moc"
