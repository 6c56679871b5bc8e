// The probes a front end asks for before a job: a few at a time on threads of their own, each
// answer on the caller's thread, a file probed once while it is unchanged.
#include "source_probe.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using namespace mezzanine;
using namespace testing_support;

namespace {

// The prober's runs, one line each ("start …", "end …" where the stand-in says so).
QStringList probe_runs(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Those that asked for the streams: one a probe (a second run may ask for the first frames).
QStringList probes_of_streams(const QString& log) { return probe_runs(log).filter("-show_streams"); }

// A prober that says when it starts, then waits (busy enough not to be taken for a stalled
// one) until `release` exists, says when it ends, and hands over to the real ffprobe.
QByteArray waiting_prober(const QString& log, const QString& release)
{
    return QStringLiteral("echo \"start $*\" >> '%1'; while [ ! -e '%2' ]; do echo . >&2; sleep 0.1; done; "
                          "echo \"end $*\" >> '%1'; exec ffprobe \"$@\"")
        .arg(log, release)
        .toUtf8();
}

// Sets the prober's stand-in for as long as it lives.
class Prober {
public:
    explicit Prober(const QByteArray& script) { qputenv("MEZZANINE_FAKE_SCRIPT", script); }
    ~Prober() { qunsetenv("MEZZANINE_FAKE_SCRIPT"); }
};

}  // namespace

class TestSourceProbe final : public QObject {
    Q_OBJECT
private slots:
    // A video is probed; anything else is told with its cause in one line, never as probed.
    void a_video_is_probed_and_anything_else_says_why()
    {
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"), {640, 360, 0.2, true});
        QFile notes(work.file("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a video\nat all\n");
        notes.close();
        QVERIFY(QFile(work.file("empty.mp4")).open(QIODevice::WriteOnly));
        ProbeQueue probes;
        QSignalSpy probed(&probes, &ProbeQueue::probed);
        QSignalSpy not_probed(&probes, &ProbeQueue::not_probed);
        for (const char* name : {"clip.mp4", "notes.txt", "empty.mp4", "missing.mp4"})
            probes.add(work.file(name));
        QVERIFY(probes.pending(work.file("clip.mp4")));
        QTRY_COMPARE_WITH_TIMEOUT(probed.size() + not_probed.size(), 4, 120'000);
        QCOMPARE(probed.size(), 1);
        QCOMPARE(probed[0][0].toString(), work.file("clip.mp4"));
        QVERIFY(probes.result(work.file("clip.mp4")));
        QCOMPARE(chosen_video_stream(*probes.result(work.file("clip.mp4")))->value("width").toInt(), 640);
        QCOMPARE(probes.found().keys(), QStringList{work.file("clip.mp4")});
        QHash<QString, QString> causes;
        for (const QList<QVariant>& told : not_probed)
            causes.insert(told[0].toString(), told[1].toString());
        QCOMPARE(causes.size(), 3);
        for (const char* name : {"notes.txt", "empty.mp4", "missing.mp4"}) {
            const QString path = work.file(name);
            QVERIFY2(!causes.value(path).isEmpty() && !causes.value(path).contains('\n'), qPrintable(causes.value(path)));
            QCOMPARE(probes.problem(path), causes.value(path));
            QVERIFY(!probes.result(path));
            QVERIFY(!probes.pending(path));
        }
        QVERIFY2(causes.value(work.file("empty.mp4")).contains("empty"), qPrintable(causes.value(work.file("empty.mp4"))));
        QVERIFY2(causes.value(work.file("missing.mp4")).contains("does not exist"), qPrintable(causes.value(work.file("missing.mp4"))));
    }

    // Listed twice while its probe runs, a file is probed once and told once; listed again
    // when the probe has ended it is told again, later on this thread, without a new probe;
    // once the file has changed it is probed again.
    void a_file_is_probed_once_while_it_is_unchanged()
    {
        WorkingDirectory work;
        const QString clip = work.file("clip.mp4");
        make_clip(clip, {320, 240, 0.2, true});
        qputenv("MEZZANINE_PROBE_LOG", work.file("probes.txt").toLocal8Bit());
        ProbeQueue probes;
        QSignalSpy probed(&probes, &ProbeQueue::probed);
        probes.add(clip);
        probes.add(clip);
        QTRY_COMPARE_WITH_TIMEOUT(probed.size(), 1, 120'000);
        probes.add(clip);
        QCOMPARE(probed.size(), 1);  // not from within add()
        QTRY_COMPARE_WITH_TIMEOUT(probed.size(), 2, 60'000);
        QCOMPARE(probes_of_streams(work.file("probes.txt")).size(), 1);

        make_clip(clip, {640, 360, 0.4, true});
        probes.add(clip);
        QTRY_COMPARE_WITH_TIMEOUT(probed.size(), 3, 120'000);
        qunsetenv("MEZZANINE_PROBE_LOG");
        QCOMPARE(probes_of_streams(work.file("probes.txt")).size(), 2);
        QCOMPARE(chosen_video_stream(*probes.result(clip))->value("width").toInt(), 640);
        QCOMPARE(chosen_video_stream(qvariant_cast<MediaProbe>(probed[2][1]))->value("width").toInt(), 640);
    }

    // No more probes run at once than asked for, and they start in the order listed; each
    // answer comes on the caller's thread.
    void as_many_at_once_as_asked_in_the_order_listed()
    {
        WorkingDirectory work;
        QStringList clips;
        for (int i = 0; i < 5; ++i) {
            clips << work.file(QStringLiteral("clip%1.mp4").arg(i));
            make_clip(clips.last());
        }
        const QString log = work.file("probes.txt");
        Prober prober(waiting_prober(log, work.file("release")));
        ProbeQueue probes(2);
        QList<QThread*> told_on;
        QStringList told;
        connect(&probes, &ProbeQueue::probed, this, [&](const QString& path) {
            told << path;
            told_on << QThread::currentThread();
        });
        for (const QString& clip : clips)
            probes.add(clip);
        QTRY_COMPARE_WITH_TIMEOUT(probe_runs(log).size(), 2, 120'000);
        QVERIFY(QFile(work.file("release")).open(QIODevice::WriteOnly));
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 5, 120'000);
        int running = 0;
        QStringList started;
        for (const QString& line : probe_runs(log)) {
            running += line.startsWith("start ") ? 1 : -1;
            QVERIFY2(running <= 2, qPrintable(probe_runs(log).join('\n')));
            if (line.startsWith("start ") && line.contains("-show_streams"))
                started << line;
        }
        QCOMPARE(started.size(), 5);
        // The first two of the list side by side, in either order.
        QVERIFY(started[0].endsWith(clips[0]) || started[0].endsWith(clips[1]));
        QVERIFY(started[1].endsWith(clips[0]) || started[1].endsWith(clips[1]));
        QCOMPARE(told_on, QList<QThread*>(5, QThread::currentThread()));

        // One at a time, they go as the list has them.
        QFile::remove(log);
        ProbeQueue one_at_a_time(1);
        QSignalSpy probed(&one_at_a_time, &ProbeQueue::probed);
        for (const QString& clip : clips)
            one_at_a_time.add(clip);
        QTRY_COMPARE_WITH_TIMEOUT(probed.size(), 5, 120'000);
        const QStringList in_turn = probes_of_streams(log).filter(QRegularExpression("^start "));
        QCOMPARE(in_turn.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(in_turn[i].endsWith(clips[i]), qPrintable(in_turn.join('\n')));
            QCOMPARE(probed[i][0].toString(), clips[i]);
        }
    }

    // The queue goes while a probe runs and others wait: the running probe's prober is
    // stopped and its thread joined, the waiting ones never start, nothing is told.
    void going_away_stops_the_running_probe_and_drops_the_rest()
    {
        WorkingDirectory work;
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
            make_clip(work.file(name));
        const QString log = work.file("probes.txt");
        Prober prober("echo $$ > '" + work.file("pid").toUtf8() + "'; " + waiting_prober(log, work.file("release")));
        auto probes = std::make_unique<ProbeQueue>(1);
        int told = 0;
        connect(probes.get(), &ProbeQueue::probed, this, [&] { ++told; });
        connect(probes.get(), &ProbeQueue::not_probed, this, [&] { ++told; });
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
            probes->add(work.file(name));
        QTRY_COMPARE_WITH_TIMEOUT(probe_runs(log).size(), 1, 120'000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(work.file("pid")), 60'000);
        QFile pid_file(work.file("pid"));
        QVERIFY(pid_file.open(QIODevice::ReadOnly));
        const qint64 pid = pid_file.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        probes.reset();
        QVERIFY(!process_alive(pid));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(told, 0);
        QCOMPARE(probe_runs(log).size(), 1);  // it never ended, and nothing came after it
        QVERIFY(probe_runs(log).value(0).endsWith(work.file("a.mp4")));
    }
};

QTEST_GUILESS_MAIN(TestSourceProbe)
#include "test_source_probe.moc"
