/*
 * Checks with plain numbers how many cores the program may use, how split_cores divides them into
 * parallel conversions and threads for each, and where those threads appear in the ffmpeg command.
 * The system's limits are passed to cores_from as arguments, so the results do not depend on the
 * machine running the tests. No ffmpeg is started: the last test inspects the argument list alone.
 */
#include "cores.h"
#include "ffmpeg_arguments.h"
#include "plan.h"

#include <QTest>

using namespace mezzanine;

class TestCores final : public QObject {
    Q_OBJECT
private slots:
    // The cores a program may use: the least of its affinity, its control group's quota
    // (rounded up) and a Slurm task's share.
    void cores_from_what_the_system_says_data()
    {
        QTest::addColumn<int>("affinity");
        QTest::addColumn<QString>("cpu_max");
        QTest::addColumn<QString>("slurm");
        QTest::addColumn<int>("cores");
        QTest::newRow("all of them") << 8 << "" << "" << 8;
        QTest::newRow("no quota") << 8 << "max 100000" << "" << 8;
        // 250000 / 100000 is 2.5, rounded up to 3, which is below the affinity of 8.
        QTest::newRow("a quota of 2.5 cores") << 8 << "250000 100000" << "" << 3;
        QTest::newRow("a quota above the affinity") << 4 << "800000 100000" << "" << 4;
        QTest::newRow("a Slurm task of 2") << 8 << "" << "2" << 2;
        // All three limits apply at once: the least of 6, 400000 / 100000 = 4 and 5 is 4.
        QTest::newRow("Slurm, a quota and taskset") << 6 << "400000 100000" << "5" << 4;
        QTest::newRow("nonsense is no limit") << 8 << "x y" << "many" << 8;
        QTest::newRow("never below one") << 0 << "1000 100000" << "0" << 1;
    }
    void cores_from_what_the_system_says()
    {
        QFETCH(int, affinity);
        QFETCH(QString, cpu_max);
        QFETCH(QString, slurm);
        QFETCH(int, cores);
        QCOMPARE(cores_from(affinity, cpu_max, slurm), cores);
    }

    // How a batch shares them: a source per core; fewer sources share out the cores left,
    // up to the most one encode gains from; --jobs fixes the first, the threads follow.
    void a_batch_shares_the_cores_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("parallel");
        QTest::addColumn<int>("threads");
        // A jobs value of 0 leaves the number of parallel conversions to split_cores.
        QTest::newRow("8 cores, 8 sources") << 8 << 8 << 0 << 8 << 1;
        QTest::newRow("8 cores, 40 sources") << 8 << 40 << 0 << 8 << 1;
        // 15 / 8 rounds down to 1, but a second thread is wanted once there are more cores than
        // sources, even though 8 x 2 = 16 exceeds 15. With 4 sources, 15 / 4 does round down, to
        // 3.
        QTest::newRow("15 cores, 8 sources: two threads, not one") << 15 << 8 << 0 << 8 << 2;
        QTest::newRow("15 cores, 4 sources") << 15 << 4 << 0 << 4 << 3;
        QTest::newRow("8 cores, 2 sources") << 8 << 2 << 0 << 2 << 4;
        QTest::newRow("8 cores, 1 source: half") << 8 << 1 << 0 << 1 << 4;
        QTest::newRow("15 cores, 1 source: the most") << 15 << 1 << 0 << 1 << MOST_THREADS_PER_SOURCE;
        QTest::newRow("2 cores, 8 sources") << 2 << 8 << 0 << 2 << 1;
        QTest::newRow("2 cores, 1 source") << 2 << 1 << 0 << 1 << 2;
        QTest::newRow("1 core, 1 source") << 1 << 1 << 0 << 1 << 1;
        QTest::newRow("8 cores, --jobs 4") << 8 << 8 << 4 << 4 << 2;
        QTest::newRow("8 cores, --jobs 1") << 8 << 8 << 1 << 1 << 4;
        // A fixed job count is kept even above the core count, and the threads stay at 1 where 2 /
        // 8 would give 0.
        QTest::newRow("2 cores, --jobs 8") << 2 << 8 << 8 << 8 << 1;
        // A watch has no source count yet, so 0 is passed; 8 cores then become 4 conversions of 2
        // threads.
        QTest::newRow("8 cores, a watch") << 8 << 0 << 0 << 4 << 2;
    }
    void a_batch_shares_the_cores()
    {
        QFETCH(int, cores);
        QFETCH(int, sources);
        QFETCH(int, jobs);
        QFETCH(int, parallel);
        QFETCH(int, threads);
        const CoreSplit split = split_cores(cores, sources, jobs);
        QCOMPARE(split.parallel, parallel);
        QCOMPARE(split.threads, threads);
    }

    // The share reaches ffmpeg: its decoder, its filters and each encoder (the proxy's too).
    void the_threads_reach_ffmpeg()
    {
        ConversionPlan plan;
        plan.pix_fmt = QStringLiteral("yuv422p");
        plan.width = 1920;
        plan.height = 1080;
        QVERIFY(!ffmpeg_arguments(plan, "in.mp4", "out.mov").contains("-threads"));
        plan.threads = 2;
        const QStringList command = ffmpeg_arguments(plan, "in.mp4", "out.mov");
        const qsizetype input = command.indexOf("-i");
        // ffmpeg applies options to the next file named, so the pair must stand before "-i" to
        // reach the decoder.
        QCOMPARE(command.mid(input - 2, 2), (QStringList{"-threads", "2"}));
        // One pair is for the input, the other for the output. "-filter_threads" is not counted,
        // as whole arguments are compared.
        QCOMPARE(command.count("-threads"), 2);
        QVERIFY(command.indexOf("-threads", input) < command.indexOf("out.mov"));
        QCOMPARE(command.at(command.indexOf("-filter_threads") + 1), QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(TestCores)
#include "test_cores.moc"
