// What a watch remembers between runs: a failure until its source changes, a damaged memory
// set aside.
#include "watch_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <utime.h>

using namespace mezzanine;

class TestWatchState : public QObject {
    Q_OBJECT
private slots:
    void a_failure_is_remembered_until_the_source_changes();
    void a_damaged_memory_is_set_aside();
};

void TestWatchState::a_failure_is_remembered_until_the_source_changes()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in/broken.mp4"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("in"))));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();
    {
        WatchState state(dir.filePath(QStringLiteral("state")), dir.filePath(QStringLiteral("in")), dir.filePath(QStringLiteral("out")));
        QCOMPARE(state.load(), std::nullopt);
        QCOMPARE(state.record_failure(source, QStringLiteral("No video stream.")), std::nullopt);
        // It names the user's files: theirs alone, in a folder of theirs alone.
        QCOMPARE(QFileInfo(state.file()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("state"))).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    WatchState again(dir.filePath(QStringLiteral("state")), dir.filePath(QStringLiteral("in")), dir.filePath(QStringLiteral("out")));
    QCOMPARE(again.load(), std::nullopt);
    QCOMPARE(again.failed_before(source), QStringLiteral("No video stream."));
    // Another watch (other folders) knows nothing of it.
    WatchState other(dir.filePath(QStringLiteral("state")), dir.filePath(QStringLiteral("in")), dir.filePath(QStringLiteral("elsewhere")));
    QCOMPARE(other.load(), std::nullopt);
    QCOMPARE(other.failed_before(source), std::nullopt);
    // Written again (a new copy of the file), it is tried again.
    const utimbuf later{1'900'000'000, 1'900'000'000};
    QCOMPARE(::utime(QFile::encodeName(source).constData(), &later), 0);
    QCOMPARE(again.failed_before(source), std::nullopt);
    QCOMPARE(again.forget(source), std::nullopt);
}

void TestWatchState::a_damaged_memory_is_set_aside()
{
    QTemporaryDir dir;
    WatchState state(dir.filePath(QStringLiteral("state")), dir.filePath(QStringLiteral("in")), dir.filePath(QStringLiteral("out")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("state"))));
    QFile damaged(state.file());
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"failed\": [ {\"path\": \"/x\", \"si");
    damaged.close();
    const std::optional<QString> warning = state.load();
    QVERIFY(warning);
    QVERIFY2(warning->contains(QLatin1String("was damaged")), qPrintable(*warning));
    QVERIFY(!QFile::exists(state.file()));
    QVERIFY(QFile::exists(state.file() + QStringLiteral(".damaged")));
    // The watch goes on with an empty memory, and writes a sound one.
    QCOMPARE(state.record_failure(state.file() + QStringLiteral(".damaged"), QStringLiteral("cause")), std::nullopt);
    QCOMPARE(WatchState(dir.filePath(QStringLiteral("state")), dir.filePath(QStringLiteral("in")), dir.filePath(QStringLiteral("out"))).load(),
             std::nullopt);
}

QTEST_GUILESS_MAIN(TestWatchState)
#include "test_watch_state.moc"
