/*
 * Pins down the names given to converted files and the rule that a name already taken is passed
 * over, never overwritten. The first tests compare generated paths as plain strings. The later
 * ones fill a working directory with files, a folder and links, then check which numbered name is
 * reached and that the things in the way were left alone. Relative paths in them rely on that
 * directory being the current one while the test runs.
 */
#include "naming.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace mezzanine;
using namespace testing_support;

class TestNaming final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before output_path and calls that once per row, matching columns to QFETCH
    // by name and type.
    void output_path_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output_dir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("other directory") << "/videos/clip.mp4" << "/out" << "/out/clip_DR_compatible.mov";
        // Writing beside the source adds the "recoded_" prefix; any other folder gets only the
        // "_DR_compatible" ending.
        QTest::newRow("own directory") << "/videos/clip.mp4" << "/videos" << "/videos/recoded_clip_DR_compatible.mov";
        QTest::newRow("trailing separator") << "/videos/clip.mp4" << "/videos/" << "/videos/recoded_clip_DR_compatible.mov";
        // The folders are compared by where they lead, /videos here, yet the result keeps the
        // folder spelled as it was given.
        QTest::newRow("dotted way back") << "/videos/clip.mp4" << "/videos/x/../." << "/videos/x/.././recoded_clip_DR_compatible.mov";
        QTest::newRow("no extension") << "/in/take" << "/out" << "/out/take_DR_compatible.mov";
        QTest::newRow("two dots") << "/in/a.b.mp4" << "/out" << "/out/a.b_DR_compatible.mov";
        // A hidden source still gives a visible output.
        QTest::newRow("only a leading dot") << "/in/.hidden" << "/out" << "/out/hidden_DR_compatible.mov";
        // Leading dots go first, so "mp4" is the name itself and no extension is left to cut.
        QTest::newRow("named only .mp4") << "/in/.mp4" << "/out" << "/out/mp4_DR_compatible.mov";
        QTest::newRow("leading dots then one") << "/in/..a.mkv" << "/out" << "/out/a_DR_compatible.mov";
        QTest::newRow("dot in directory only") << "/in.d/take" << "/out" << "/out/take_DR_compatible.mov";
    }

    void output_path()
    {
        QFETCH(QString, input);
        QFETCH(QString, output_dir);
        QFETCH(QString, expected);
        QCOMPARE(generate_output_path(input, output_dir), expected);
    }

    void output_path_relative_forms()
    {
        WorkingDirectory work;
        QDir().mkdir("sub");
        // No directory on the input: it lies in the working directory.
        QCOMPARE(generate_output_path("clip.mp4", "."), QStringLiteral("./recoded_clip_DR_compatible.mov"));
        // A bare name and an absolute folder match only once the name is resolved against the
        // current directory.
        QCOMPARE(generate_output_path("clip.mp4", work.path()),
                 work.path() + "/recoded_clip_DR_compatible.mov");
        QCOMPARE(generate_output_path("sub/clip.mp4", "sub/../sub"),
                 QStringLiteral("sub/../sub/recoded_clip_DR_compatible.mov"));
        QCOMPARE(generate_output_path("sub/clip.mp4", "."), QStringLiteral("./clip_DR_compatible.mov"));
    }

    void first_free_path_counts_past_anything_there()
    {
        WorkingDirectory work;
        QVERIFY(QFile(work.file("a.mov")).open(QIODevice::WriteOnly));
        // A folder holds a name as firmly as a file does.
        QDir().mkdir(work.file("a_1.mov"));
        QFile::link(work.file("nowhere"), work.file("a_2.mov"));  // dangling link
        QStringList tried;
        // The callback hears of each numbered candidate, the free one included, but not of the
        // unnumbered name.
        const QString path = first_free_path(work.file("a.mov"), [&](const QString& c) { tried << c; });
        QCOMPARE(path, work.file("a_3.mov"));
        QCOMPARE(tried, (QStringList{work.file("a_1.mov"), work.file("a_2.mov"), work.file("a_3.mov")}));
    }

    // A claim creates a file of its own and never opens what stands at a name, a link
    // planted there included.
    void claim_never_follows_a_link()
    {
        WorkingDirectory work;
        QFile target(work.file("precious.txt"));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("keep me");
        target.close();
        QVERIFY(QFile::link(work.file("precious.txt"), work.file("run.log")));
        QVERIFY(QFile(work.file("run_1.log")).open(QIODevice::WriteOnly));
        // run.log is a link and run_1.log a file, so the claim lands on run_2.log, which must
        // exist on return.
        const auto claimed = claim_new_file(work.file("run.log"));
        QCOMPARE(claimed, std::optional<QString>(work.file("run_2.log")));
        QVERIFY(QFileInfo(*claimed).isFile() && !QFileInfo(*claimed).isSymLink());
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("keep me"));
    }

    void move_never_replaces()
    {
        WorkingDirectory work;
        QVERIFY(QFile(work.file("a")).open(QIODevice::WriteOnly));
        QVERIFY(QFile(work.file("b.mov")).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(work.file("nowhere"), work.file("b_1.mov")));
        QCOMPARE(move_to_first_free(work.file("a"), work.file("b.mov")), std::optional<QString>(work.file("b_2.mov")));
        // The source must be gone, as this is a move and not a copy.
        QVERIFY(!QFile::exists(work.file("a")));
        QCOMPARE(QFileInfo(work.file("b.mov")).size(), 0);
        QVERIFY(QFileInfo(work.file("b_1.mov")).isSymLink());
        QVERIFY(!QFile::exists(work.file("nowhere")));  // nothing written through the link
    }
};

QTEST_GUILESS_MAIN(TestNaming)
#include "test_naming.moc"
