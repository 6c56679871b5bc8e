// What a watch remembers between runs: a failure until its source changes, a damaged memory
// set aside.
#include "file_names.h"
#include "watch_state.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace mezzanine;

class TestWatchState : public QObject {
    Q_OBJECT
private slots:
    void a_failure_is_remembered_until_the_source_changes();
    void a_damaged_memory_is_set_aside();
    void a_memory_that_is_no_file_of_its_own_data();
    void a_memory_that_is_no_file_of_its_own();
    void a_journal_of_changes();
    void names_not_utf8();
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

// What stands at the memory's name and is no file of its own, a link to another file, a FIFO
// or a folder, is never read through, waited on or written through: it is set aside and a
// memory of the watch's own takes its place.
void TestWatchState::a_memory_that_is_no_file_of_its_own_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a symbolic link") << "link";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a folder") << "folder";
}

void TestWatchState::a_memory_that_is_no_file_of_its_own()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    WatchState state(dir.filePath(QStringLiteral("state")), dir.filePath(QStringLiteral("in")), dir.filePath(QStringLiteral("out")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("state"))));
    const QString precious = dir.filePath(QStringLiteral("precious.txt"));
    QFile other(precious);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("not the watch's\n");
    other.close();
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(precious, state.file()));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(state.file()).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(state.file()));
    const std::optional<QString> warning = state.load();
    QVERIFY(warning);
    QVERIFY2(warning->contains(QLatin1String("was damaged")), qPrintable(*warning));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("in"))));
    QFile source(dir.filePath(QStringLiteral("in/a.mp4")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();
    QCOMPARE(state.record_failure(source.fileName(), QStringLiteral("cause")), std::nullopt);
    QVERIFY(QFileInfo(state.file()).isFile() && !QFileInfo(state.file()).isSymLink());
    QCOMPARE(read_text_file(precious), std::optional<QString>(QStringLiteral("not the watch's\n")));
}

// The memory is a journal: a line for each change, so that a failure costs the same however
// many came before; a line cut short by a crash is passed over, and the file is written again
// short once most of its lines are of the past. One of the earlier form is read and rewritten.
void TestWatchState::a_journal_of_changes()
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(in));
    QStringList sources;
    for (int i = 0; i < 300; ++i) {
        sources << QDir(in).filePath(QStringLiteral("clip%1.mp4").arg(i));
        QFile file(sources.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a video");
    }
    const auto state_of = [&] { return WatchState(dir.filePath(QStringLiteral("state")), in, dir.filePath(QStringLiteral("out"))); };
    WatchState state = state_of();
    QCOMPARE(state.load(), std::nullopt);
    for (const QString& source : sources)
        QCOMPARE(state.record_failure(source, QStringLiteral("No video stream.")), std::nullopt);
    QCOMPARE(state.record_failure(sources[0], QStringLiteral("No room."), true), std::nullopt);
    for (int i = 1; i < 250; ++i)
        QCOMPARE(state.forget(sources[i]), std::nullopt);
    // A crash in the middle of a line.
    {
        QFile torn(state.file());
        QVERIFY(torn.open(QIODevice::Append));
        torn.write("{\"path\": \"/in/cut");
    }
    WatchState again = state_of();
    QCOMPARE(again.load(), std::nullopt);
    QCOMPARE(again.failed_before(sources[0]), std::nullopt);  // set aside for now: tried again
    QCOMPARE(again.failed_before(sources[1]), std::nullopt);
    QCOMPARE(again.failed_before(sources[299]), QStringLiteral("No video stream."));
    // 550 changes, 51 of them still true: far fewer lines than changes.
    const qsizetype lines = read_text_file(state.file())->count(QLatin1Char('\n'));
    QVERIFY2(lines >= 51 && lines <= 2 * 51 + 100, qPrintable(QString::number(lines)));

    // The earlier form: one object.
    QFile earlier(state.file());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write(QStringLiteral("{\"folder\": \"%1\", \"failed\": [{\"path\": \"%2\", \"size\": 11, \"modified_ms\": %3, "
                                 "\"cause\": \"Old.\"}]}")
                      .arg(in, sources[5])
                      .arg(QFileInfo(sources[5]).lastModified().toMSecsSinceEpoch())
                      .toUtf8());
    earlier.close();
    WatchState migrated = state_of();
    QCOMPARE(migrated.load(), std::nullopt);
    QCOMPARE(migrated.failed_before(sources[5]), QStringLiteral("Old."));
    QVERIFY(!read_text_file(state.file())->contains(QLatin1String("\"failed\"")));
}

// Sources whose names hold bytes that are not UTF-8, which JSON's text cannot carry, are
// remembered under their own names, each apart from its twin that differs only in such a byte;
// the memory itself stays UTF-8, naming them with \xNN.
void TestWatchState::names_not_utf8()
{
    QTemporaryDir dir;
    const QByteArray in = QFile::encodeName(dir.filePath(QStringLiteral("in \u00e9")));
    QVERIFY(::mkdir(in.constData(), 0700) == 0);
    const QByteArrayList names{in + "/caf\xe9.mp4", in + "/caf\xe8.mp4", in + "/caf\xff.mp4"};
    QStringList sources;
    for (const QByteArray& name : names) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
        ::close(fd);
        sources << name_from_bytes(name);
    }
    const auto state_of = [&] { return WatchState(dir.filePath(QStringLiteral("state")), name_from_bytes(in), dir.filePath(QStringLiteral("out"))); };
    {
        WatchState state = state_of();
        QCOMPARE(state.load(), std::nullopt);
        QCOMPARE(state.record_failure(sources[0], QStringLiteral("No video stream.")), std::nullopt);
        const std::optional<WatchState::Stamp> stamp = WatchState::stamp_of(sources[1]);
        QVERIFY(stamp && stamp->size == names[1].size() && !stamp->sample.isEmpty());
        QCOMPARE(state.record_converted(sources[1], *stamp, dir.filePath(QStringLiteral("out/caf%E8_DR_compatible.mov"))), std::nullopt);
    }
    const std::optional<QString> journal = read_text_file(state_of().file());
    QVERIFY(journal && !journal->contains(QChar::ReplacementCharacter) && journal->contains(QLatin1String("caf\\\\xe9.mp4")));
    WatchState again = state_of();
    QCOMPARE(again.load(), std::nullopt);
    QCOMPARE(again.failed_before(sources[0]), QStringLiteral("No video stream."));
    QCOMPARE(again.failed_before(sources[1]), std::nullopt);
    QCOMPARE(again.failed_before(sources[2]), std::nullopt);
    QVERIFY(again.converted(sources[1]) && again.converted(sources[1])->stamp.same_file_as(*WatchState::stamp_of(sources[1])));
    QCOMPARE(again.converted(sources[0]).has_value() || again.converted(sources[2]).has_value(), false);
    for (const QByteArray& name : names)
        QCOMPARE(::unlink(name.constData()), 0);
}

QTEST_GUILESS_MAIN(TestWatchState)
#include "test_watch_state.moc"
