// The finish command as the job runs it: stopped at its time limit with everything it
// started, and said in a warning; one that ends well says nothing.
#include "finish_command.h"
#include "support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

using namespace mezzanine;
using namespace testing_support;

class TestFinishCommand final : public QObject {
    Q_OBJECT
private slots:
    void ends_well()
    {
        WorkingDirectory work;
        const QString command = write_script(work.path(), "ok.sh", "echo \"$1\" > '" + work.file("given.txt") + "'");
        QFile(work.file("clip.mov")).open(QIODevice::WriteOnly);
        QCOMPARE(run_finish_command(command, "clip.mov", work.file("log.txt"), std::chrono::minutes(1), nullptr),
                 std::nullopt);
        QFile given(work.file("given.txt"));
        QVERIFY(given.open(QIODevice::ReadOnly));
        QCOMPARE(given.readAll().trimmed(), work.file("clip.mov").toUtf8());
    }

    // Past its limit the command and the helper it started are ended, and the warning says so.
    void stopped_at_its_limit()
    {
        WorkingDirectory work;
        const QString command = write_script(work.path(), "slow.sh", "sleep 4127 &\nwait");
        const std::optional<QString> warning =
            run_finish_command(command, work.file("clip.mov"), work.file("log.txt"), std::chrono::milliseconds(300), nullptr);
        QVERIFY(warning);
        QCOMPARE(*warning, QStringLiteral("The finish command on '%1' ran past its time limit of 0 s and was stopped.")
                               .arg(work.file("clip.mov")));
        QTRY_VERIFY_WITH_TIMEOUT(processes_with_argument("sleep 4127").isEmpty(), 30'000);
        QFile log(work.file("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().startsWith("mezzanine: the finish command: " + command.toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestFinishCommand)
#include "test_finish_command.moc"
