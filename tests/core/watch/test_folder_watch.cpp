// The folder watch on real folders: which arrivals it hands on, and when.
#include "file_names.h"
#include "folder_watch.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    void links_data();
    void links();
    void names_not_utf8_data();
    void names_not_utf8();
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

void TestFolderWatch::links_data()
{
    QTest::addColumn<bool>("scan");
    QTest::addColumn<bool>("follow_links");
    QTest::newRow("change notices") << false << false;
    QTest::newRow("scanning") << true << false;
    QTest::newRow("--follow-links") << false << true;
}

// A hard link made into the folder is taken like a file moved in; a symbolic link only when
// it leads inside the watched tree (or links are followed), else it is passed over, once, in a
// line. Made after the start, as an importing program makes them, and there before it. A file
// under two names is taken once.
void TestFolderWatch::links()
{
    QFETCH(bool, scan);
    QFETCH(bool, follow_links);
    QTemporaryDir root;
    const QString in = root.filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(QDir(in).filePath(QStringLiteral("library"))));
    write_file(root.filePath(QStringLiteral("private.mp4")), "someone's own video");
    write_file(root.filePath(QStringLiteral("private.mov")), "another of them");
    write_file(root.filePath(QStringLiteral("downloaded.mkv")), "a finished download");
    QVERIFY(QFile::link(root.filePath(QStringLiteral("private.mov")), QDir(in).filePath(QStringLiteral("before.mp4"))));
    FolderWatchOptions options;
    options.settle = std::chrono::milliseconds(300);
    options.scan = scan;
    options.follow_links = follow_links;
    FolderWatch watch(in, options);
    QSignalSpy ready(&watch, &FolderWatch::file_ready);
    QStringList said;
    connect(&watch, &FolderWatch::said, this, [&](const Message& message) { said << message.text; });
    watch.start();

    for (const char* name : {"hard.mkv", "hard 2.mkv", "hard 3.mkv"})
        QVERIFY(::link(QFile::encodeName(root.filePath(QStringLiteral("downloaded.mkv"))).constData(),
                       QFile::encodeName(QDir(in).filePath(QLatin1String(name))).constData()) == 0);
    write_file(QDir(in).filePath(QStringLiteral("library/inside.mov")), "inside");
    QVERIFY(QFile::link(QDir(in).filePath(QStringLiteral("library/inside.mov")), QDir(in).filePath(QStringLiteral("to inside.mov"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("private.mp4")), QDir(in).filePath(QStringLiteral("outward.mp4"))));
    QStringList expected{QStringLiteral("hard"), QStringLiteral("inside")};
    if (follow_links)
        expected << QDir(in).filePath(QStringLiteral("before.mp4")) << QDir(in).filePath(QStringLiteral("outward.mp4"));
    expected.sort();
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), expected.size(), 20'000);
    // A file after them all: once it is taken, nothing more of the others can come.
    write_file(QDir(in).filePath(QStringLiteral("last.mp4")), "last");
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), expected.size() + 1, 20'000);
    QStringList taken = paths_of(ready);
    taken.removeAll(QDir(in).filePath(QStringLiteral("last.mp4")));
    // The file inside, under either of its names.
    for (const char* name : {"library/inside.mov", "to inside.mov"})
        taken.replaceInStrings(QDir(in).filePath(QLatin1String(name)), QStringLiteral("inside"));
    for (const char* name : {"hard.mkv", "hard 2.mkv", "hard 3.mkv"})
        taken.replaceInStrings(QDir(in).filePath(QLatin1String(name)), QStringLiteral("hard"));
    taken.sort();
    QCOMPARE(taken, expected);
    // Each other name of a file taken is told once, naming the one it was taken under.
    const QStringList other_names = said.filter(QStringLiteral("(a link to the same file), which is converted once: passed over."));
    QCOMPARE(other_names.size(), 3);
    QCOMPARE(other_names.filter(QStringLiteral("hard")).size(), 2);
    const QStringList passed_over = said.filter(QStringLiteral("outside the watched folder: passed over (--follow-links"));
    QCOMPARE(passed_over.size(), follow_links ? 0 : 2);
    if (!follow_links)
        QVERIFY(passed_over.contains(QStringLiteral("'%1' is a link to '%2', outside the watched folder: passed over "
                                                    "(--follow-links takes such links).")
                                         .arg(QDir(in).filePath(QStringLiteral("outward.mp4")),
                                              QFileInfo(root.filePath(QStringLiteral("private.mp4"))).canonicalFilePath())));
    QVERIFY(passed_over.filter(QStringLiteral("before.mp4")).size() == (follow_links ? 0 : 1));
}

void TestFolderWatch::names_not_utf8_data() { arrivals_data(); }

// Names whose bytes are not UTF-8 (of a file there at the start, one written in, one moved in,
// one in a new folder so named) are handed on with every byte kept: the path given names the
// very file.
void TestFolderWatch::names_not_utf8()
{
    QFETCH(bool, scan);
    QTemporaryDir root;
    const QByteArray in = QFile::encodeName(root.filePath(QStringLiteral("in")));
    QVERIFY(::mkdir(in.constData(), 0700) == 0);
    const auto write_raw = [](const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    };
    write_raw(in + "/before \xe9.mp4", "there before");
    FolderWatchOptions options;
    options.settle = std::chrono::milliseconds(300);
    options.scan = scan;
    FolderWatch watch(name_from_bytes(in), options);
    QSignalSpy ready(&watch, &FolderWatch::file_ready);
    watch.start();
    QVERIFY(ready.wait(10'000));
    write_raw(in + "/written \xe9.mov", "written in");
    write_raw(QFile::encodeName(root.path()) + "/moved \xe8.mkv", "moved in");
    QCOMPARE(::rename((QFile::encodeName(root.path()) + "/moved \xe8.mkv").constData(), (in + "/moved \xe8.mkv").constData()), 0);
    QVERIFY(::mkdir((in + "/day \xe8").constData(), 0700) == 0);
    write_raw(in + "/day \xe8/A001 \xff.mxf", "in a new folder");
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 4, 20'000);
    QByteArrayList taken;
    for (const QString& path : paths_of(ready)) {
        taken << bytes_of_name(path);
        QCOMPARE(::access(taken.last().constData(), R_OK), 0);
    }
    std::sort(taken.begin() + 1, taken.end());
    QCOMPARE(taken, (QByteArrayList{in + "/before \xe9.mp4", in + "/day \xe8/A001 \xff.mxf", in + "/moved \xe8.mkv",
                                    in + "/written \xe9.mov"}));
    // Qt cannot remove them.
    for (const QByteArray& file : std::as_const(taken))
        QCOMPARE(::unlink(file.constData()), 0);
    QCOMPARE(::rmdir((in + "/day \xe8").constData()), 0);
}

QTEST_GUILESS_MAIN(TestFolderWatch)
#include "test_folder_watch.moc"
