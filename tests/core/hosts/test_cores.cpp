/*
 * Checks how processor cores are counted, divided among conversions that run at once, and passed
 * on to ffmpeg. The first three tests are tables: Qt Test runs each one once per row of the
 * function that shares its name plus `_data`, so the two names must stay paired and the columns
 * must match what is fetched in name and type. Rows give the core counts as arguments, so
 * expectations don't follow the machine running them. The batch-start test chains the split, the
 * ordering and the per-clip share; the last test inspects the argument list built from a plan.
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
        QTest::newRow("a quota of 2.5 cores") << 8 << "250000 100000" << "" << 3;
        QTest::newRow("a quota above the affinity") << 4 << "800000 100000" << "" << 4;
        QTest::newRow("a Slurm task of 2") << 8 << "" << "2" << 2;
        // The limits are 6, 400000 / 100000 = 4 and 5, so the quota decides here.
        QTest::newRow("Slurm, a quota and taskset") << 6 << "400000 100000" << "5" << 4;
        QTest::newRow("nonsense is no limit") << 8 << "x y" << "many" << 8;
        // All three limits fall short of a whole core or just reach it: 0, 1000 / 100000 = 0.01
        // rounded up to 1, and 0. The result must still be 1, since a batch needs at least one
        // thread.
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

    // How an even batch shares them: the fewest waves, as many at once as make them even,
    // each one's share of the cores; a source alone gets what is fastest for its encoder;
    // --jobs fixes how many at once, the threads follow.
    void a_batch_shares_the_cores_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<bool>("scales");
        QTest::addColumn<int>("parallel");
        QTest::addColumn<int>("threads");
        QTest::newRow("8 cores, 8 sources") << 8 << 8 << 0 << false << 8 << 1;
        QTest::newRow("8 cores, 40 sources") << 8 << 40 << 0 << false << 8 << 1;
        QTest::newRow("15 cores, 8 sources: two threads, not one") << 15 << 8 << 0 << false << 8 << 2;
        // Eight sources on 6 cores need 8 / 6, rounded up, = 2 waves, and 8 / 2 = 4 at once makes
        // them even. Each gets 6 / 4 = 1.5 cores, expected as 2 threads, so the threads together
        // may exceed the cores.
        QTest::newRow("6 cores, 8 sources: two waves of four") << 6 << 8 << 0 << false << 4 << 2;
        QTest::newRow("6 cores, 7 sources") << 6 << 7 << 0 << false << 4 << 2;
        QTest::newRow("4 cores, 8 sources") << 4 << 8 << 0 << false << 4 << 1;
        // 13 / 6 rounds up to 3 waves and 13 / 3 to 5 at once; 6 / 5 = 1.2 becomes 1 thread, so a
        // share goes to the nearest whole number, not always up.
        QTest::newRow("6 cores, 13 sources: three waves") << 6 << 13 << 0 << false << 5 << 1;
        QTest::newRow("15 cores, 4 sources") << 15 << 4 << 0 << false << 4 << 4;
        QTest::newRow("8 cores, 2 sources") << 8 << 2 << 0 << false << 2 << 4;
        QTest::newRow("8 cores, 1 source: half") << 8 << 1 << 0 << false << 1 << 4;
        QTest::newRow("6 cores, 1 source") << 6 << 1 << 0 << false << 1 << 3;
        QTest::newRow("15 cores, 1 source: the most") << 15 << 1 << 0 << false << 1 << MOST_THREADS_PER_SOURCE;
        QTest::newRow("6 cores, 1 ProRes source: every core") << 6 << 1 << 0 << true << 1 << 6;
        QTest::newRow("15 cores, 2 ProRes sources") << 15 << 2 << 0 << true << 2 << 8;
        QTest::newRow("2 cores, 8 sources") << 2 << 8 << 0 << false << 2 << 1;
        // Half of two cores would be 1, yet a lone source is expected to get both.
        QTest::newRow("2 cores, 1 source") << 2 << 1 << 0 << false << 1 << 2;
        QTest::newRow("1 core, 1 source") << 1 << 1 << 0 << false << 1 << 1;
        QTest::newRow("8 cores, --jobs 4") << 8 << 8 << 4 << false << 4 << 2;
        QTest::newRow("8 cores, --jobs 1") << 8 << 8 << 1 << false << 1 << 4;
        // A fixed job count is kept even above the core count; the share of 2 / 8 is raised to one
        // thread.
        QTest::newRow("2 cores, --jobs 8") << 2 << 8 << 8 << false << 8 << 1;
        // Zero sources stands for a watch, where the number to come is unknown, so the split can't
        // be derived from waves.
        QTest::newRow("8 cores, a watch") << 8 << 0 << 0 << false << 4 << 2;
    }
    void a_batch_shares_the_cores()
    {
        QFETCH(int, cores);
        QFETCH(int, sources);
        QFETCH(int, jobs);
        QFETCH(bool, scales);
        QFETCH(int, parallel);
        QFETCH(int, threads);
        const CoreSplit split = split_cores(cores, sources, jobs, scales);
        QCOMPARE(split.parallel, parallel);
        QCOMPARE(split.threads, threads);
    }

    // A batch of clips of these lengths, as it starts: which clip first, and the threads of
    // each one that starts before the cores are all held. A long clip goes first with the
    // cores its length asks for, the short ones share what is left.
    void a_batch_starts_by_its_work_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<QString>("lengths");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("threads");
        const QString even = QStringLiteral("6,6,6,6,6,6,6,6");
        const QString mixed = QStringLiteral("6,6,6,6,6,6,6,60");
        // Equal lengths keep their listed order, hence index 0 first.
        QTest::newRow("2 cores, even") << 2 << even << 0 << "1,1";
        QTest::newRow("4 cores, even") << 4 << even << 0 << "1,1,1,1";
        QTest::newRow("6 cores, even") << 6 << even << 0 << "2,2,2,2";
        QTest::newRow("15 cores, even") << 15 << even << 0 << "2,2,2,2,2,2,2,2";
        QTest::newRow("2 cores, mixed: the long one alone first") << 2 << mixed << 7 << "2";
        QTest::newRow("4 cores, mixed") << 4 << mixed << 7 << "2,1,1";
        QTest::newRow("6 cores, mixed") << 6 << mixed << 7 << "3,2,2,1";
        // The threads add up to 5 + 5 × 2 + 1 = 16. Only seven clips start although the split
        // allows eight at once, because the budget is used up first.
        QTest::newRow("15 cores, mixed") << 15 << mixed << 7 << "5,2,2,2,2,2,1";
        QTest::newRow("6 cores, one clip") << 6 << "10" << 0 << "3";
        // The lengths sum to zero here, so a share in proportion to work has nothing to divide by
        // and the even split must apply.
        QTest::newRow("6 cores, lengths unknown: the even share") << 6 << "0,0,0,0,0,0,0,0" << 0 << "2,2,2,2";
    }
    void a_batch_starts_by_its_work()
    {
        QFETCH(int, cores);
        QFETCH(QString, lengths);
        QFETCH(int, first);
        QFETCH(QString, threads);
        std::vector<double> works;
        for (const QString& length : lengths.split(QLatin1Char(',')))
            works.push_back(length.toDouble());
        const CoreSplit split = split_cores(cores, int(works.size()));
        const std::vector<int> order = longest_first(works);
        QCOMPARE(order.front(), first);
        // The total stays the same throughout the loop, because no clip finishes while the batch
        // is starting.
        double left = 0;
        for (const double work : works)
            left += work;
        QStringList started;
        int held = 0;
        for (const int index : order) {
            // Either limit ends the start: the number at once, or the threads held. The budget is
            // compared before a clip is given its share, and it can be above the cores: with 6
            // even clips' cores, the fourth starts when 6 are already held.
            if (int(started.size()) >= split.parallel || held >= split.budget)
                break;
            const double work = works[std::size_t(index)];
            const int given = threads_to_start(split, cores, held, work, left);
            held += given;
            started << QString::number(given);
        }
        QCOMPARE(started.join(QLatin1Char(',')), threads);
    }

    // The share reaches ffmpeg: its decoder, its filters and each encoder (the proxy's too).
    void the_threads_reach_ffmpeg()
    {
        ConversionPlan plan;
        plan.pix_fmt = QStringLiteral("yuv422p");
        plan.width = 1920;
        plan.height = 1080;
        // A plan whose thread count was not set leaves the choice to ffmpeg.
        QVERIFY(!ffmpeg_arguments(plan, "in.mp4", "out.mov").contains("-threads"));
        plan.threads = 2;
        const QStringList command = ffmpeg_arguments(plan, "in.mp4", "out.mov");
        const qsizetype input = command.indexOf("-i");
        // ffmpeg applies options to the file that follows them, so the pair directly before the
        // input governs the decoder.
        QCOMPARE(command.mid(input - 2, 2), (QStringList{"-threads", "2"}));
        // One pair for the decoder and one for the single output's encoder; the next check places
        // the second between input and output.
        QCOMPARE(command.count("-threads"), 2);
        QVERIFY(command.indexOf("-threads", input) < command.indexOf("out.mov"));
        // Were the option absent, the index would be -1 + 1 = 0, and the comparison would fail on
        // the first argument instead of reading outside the list.
        QCOMPARE(command.at(command.indexOf("-filter_threads") + 1), QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(TestCores)
#include "test_cores.moc"
