// The folder watch on real folders: which arrivals it hands on, and when.
#include "folder_watch.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace mezzanine;

namespace {

void write_file(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    QVERIFY2(file.open(mode), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList paths_of(const QSignalSpy& spy)
{
    QStringList paths;
    for (const QList<QVariant>& call : spy)
        paths << call.at(0).toString();
    return paths;
}

}  // namespace

class TestFolderWatch : public QObject {
    Q_OBJECT
private slots:
    void arrivals_data();
    void arrivals();
    void a_file_written_in_pieces_is_taken_once_when_complete();
    void the_folder_going_ends_the_watch_data();
    void the_folder_going_ends_the_watch();
};

void TestFolderWatch::arrivals_data()
{
    QTest::addColumn<bool>("scan");
    QTest::newRow("change notices") << false;
    QTest::newRow("scanning") << true;
}

// What is there at the start, a file moved in, one in a new folder; never a hidden file, a
// partial download, a folder being unpacked, the output folder or this program's outputs.
void TestFolderWatch::arrivals()
{
    QFETCH(bool, scan);
    QTemporaryDir root;
    const QString in = root.filePath(QStringLiteral("in"));
    const QString out = QDir(in).filePath(QStringLiteral("converted"));
    QVERIFY(QDir().mkpath(out));
    write_file(QDir(in).filePath(QStringLiteral("there before.mp4")), "old");
    FolderWatchOptions options;
    options.settle = std::chrono::milliseconds(400);
    options.scan = scan;
    options.left_out = {out};
    FolderWatch watch(in, options);
    QSignalSpy ready(&watch, &FolderWatch::file_ready);
    watch.start();
    QVERIFY(ready.wait(10'000));
    QCOMPARE(paths_of(ready), QStringList{QDir(in).filePath(QStringLiteral("there before.mp4"))});
    QCOMPARE(watch.scanning(), scan);

    // Those never taken go first, so that they would have come before the last one does.
    write_file(QDir(in).filePath(QStringLiteral(".syncthing.clip.mp4.tmp")), "x");
    write_file(QDir(in).filePath(QStringLiteral(".hidden.mp4")), "x");
    write_file(QDir(in).filePath(QStringLiteral("clip.mp4.part")), "x");
    write_file(QDir(in).filePath(QStringLiteral("clip.mkv.crdownload")), "x");
    write_file(QDir(in).filePath(QStringLiteral("clip.mov~")), "x");
    write_file(QDir(in).filePath(QStringLiteral("clip_DR_compatible.mov")), "x");
    write_file(QDir(in).filePath(QStringLiteral("notes.txt")), "x");
    write_file(QDir(in).filePath(QStringLiteral("talk.f137.mp4")), "x");
    write_file(QDir(in).filePath(QStringLiteral("talk.temp.mp4")), "x");
    write_file(QDir(out).filePath(QStringLiteral("clip.mp4")), "x");
    QVERIFY(QDir().mkpath(QDir(in).filePath(QStringLiteral("_UNPACK_show"))));
    write_file(QDir(in).filePath(QStringLiteral("_UNPACK_show/episode.mkv")), "x");

    write_file(root.filePath(QStringLiteral("moved.mov")), "moved");
    QVERIFY(QFile::rename(root.filePath(QStringLiteral("moved.mov")), QDir(in).filePath(QStringLiteral("moved.mov"))));
    QVERIFY(QDir().mkpath(QDir(in).filePath(QStringLiteral("day 2/card"))));
    write_file(QDir(in).filePath(QStringLiteral("day 2/card/A001.MXF")), "new folder");
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 3, 20'000);
    QStringList taken = paths_of(ready).mid(1);
    taken.sort();
    QCOMPARE(taken, (QStringList{QDir(in).filePath(QStringLiteral("day 2/card/A001.MXF")),
                                 QDir(in).filePath(QStringLiteral("moved.mov"))}));
    // A folder renamed within the tree is watched under its new name; what was in it is not
    // taken again.
    QVERIFY(QDir(in).rename(QStringLiteral("day 2"), QStringLiteral("day two")));
    write_file(QDir(in).filePath(QStringLiteral("day two/card/A002.MXF")), "renamed folder");
    QVERIFY(ready.wait(10'000));
    QCOMPARE(paths_of(ready).last(), QDir(in).filePath(QStringLiteral("day two/card/A002.MXF")));
    // Nothing else comes, also after a settle time more.
    write_file(QDir(in).filePath(QStringLiteral("last.mp4")), "last");
    QVERIFY(ready.wait(10'000));
    QCOMPARE(paths_of(ready).last(), QDir(in).filePath(QStringLiteral("last.mp4")));
    QCOMPARE(ready.size(), 5);
}

// A copy that writes, closes and opens again (a slow card reader, a sync tool resuming):
// taken once, whole.
void TestFolderWatch::a_file_written_in_pieces_is_taken_once_when_complete()
{
    QTemporaryDir in;
    FolderWatchOptions options;
    options.settle = std::chrono::milliseconds(2000);
    FolderWatch watch(in.path(), options);
    qint64 size_when_taken = -1;
    QSignalSpy ready(&watch, &FolderWatch::file_ready);
    connect(&watch, &FolderWatch::file_ready, this, [&](const QString& path) { size_when_taken = QFileInfo(path).size(); });
    watch.start();
    const QString clip = in.filePath(QStringLiteral("clip.mp4"));
    const QByteArray piece(256 * 1024, 'v');
    for (int i = 0; i < 4; ++i) {
        write_file(clip, piece, QIODevice::Append);
        QTest::qWait(200);
    }
    QVERIFY(ready.wait(20'000));
    QCOMPARE(size_when_taken, 4 * piece.size());
    // Still once, a settle time later.
    QVERIFY(!ready.wait(3000));
    QCOMPARE(ready.size(), 1);
    // Changed again, it is taken again.
    write_file(clip, piece, QIODevice::Append);
    QVERIFY(ready.wait(20'000));
}

void TestFolderWatch::the_folder_going_ends_the_watch_data() { arrivals_data(); }

void TestFolderWatch::the_folder_going_ends_the_watch()
{
    QFETCH(bool, scan);
    QTemporaryDir root;
    const QString in = root.filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(QDir(in).filePath(QStringLiteral("sub"))));
    FolderWatchOptions options;
    options.settle = std::chrono::milliseconds(300);
    options.scan = scan;
    FolderWatch watch(in, options);
    QSignalSpy lost(&watch, &FolderWatch::folder_lost);
    watch.start();
    QVERIFY(QDir(in).removeRecursively());
    QVERIFY(lost.wait(10'000));
    QVERIFY2(lost.at(0).at(0).toString().contains(QLatin1String("was removed")), qPrintable(lost.at(0).at(0).toString()));
}

QTEST_GUILESS_MAIN(TestFolderWatch)
#include "test_folder_watch.moc"
