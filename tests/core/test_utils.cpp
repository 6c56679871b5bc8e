/*
 * Checks the helpers that make text fit to show and those that read ffmpeg's progress output. Most
 * are plain functions tested with single values or small tables. ProgressParser keeps state
 * instead: it takes lines in order, and its values are read after a block has ended.
 */
#include "support.h"
#include "utils.h"

#include <QTest>

using namespace mezzanine;
using namespace testing_support;

class TestUtils final : public QObject {
    Q_OBJECT
private slots:
    void control_characters_escaped()
    {
        // Newline and tab become their short escapes, other control characters two hex digits.
        // U+0085 lies beyond ASCII but is a control character, so it is escaped, while the
        // printable é stays.
        QCOMPARE(escape_control_characters(QStringLiteral("a\nb\tc\x1b[2J\u0085é")), QStringLiteral("a\\nb\\tc\\x1b[2J\\x85é"));
    }

    void last_lines_keep_their_breaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fewer lines") << "a\nb\n" << 10 << "a\nb\n";
        // The final break closes the line "c" and does not count as starting a fourth, empty one.
        QTest::newRow("last two") << "a\nb\nc\n" << 2 << "b\nc\n";
        QTest::newRow("no final break") << "a\nb\nc" << 2 << "b\nc";
        QTest::newRow("empty") << "" << 10 << "";
    }

    void last_lines_keep_their_breaks()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(last_lines(text, count), expected);
    }

    void out_time_values_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<double>("seconds");  // negative: nothing
        // The value is in microseconds despite the "ms" in its key: 2500000 gives 2.5 seconds.
        QTest::newRow("plain") << QByteArray("out_time_ms=2500000") << 2.5;
        QTest::newRow("white space") << QByteArray("out_time_ms = 1000000 ") << 1.0;
        QTest::newRow("second equals") << QByteArray("out_time_ms=3000000=x") << 3.0;
        QTest::newRow("N/A") << QByteArray("out_time_ms=N/A") << -1.0;
        QTest::newRow("no equals") << QByteArray("out_time_ms") << -1.0;
        // A number followed by letters is rejected whole, not read as 12.
        QTest::newRow("half written") << QByteArray("out_time_ms=12ab") << -1.0;
    }

    void out_time_values()
    {
        QFETCH(QByteArray, line);
        QFETCH(double, seconds);
        const auto parsed = parse_out_time_ms(line);
        if (seconds < 0)
            QVERIFY(!parsed);
        else
            QCOMPARE(*parsed, seconds);
    }

    void fraction_is_limited()
    {
        QCOMPARE(progress_fraction(2.5, 10), 0.25);
        QCOMPARE(progress_fraction(12, 10), 1.0);
        QCOMPARE(progress_fraction(-0.02, 10), 0.0);
        // A total of zero gives 0 and not a division by zero.
        QCOMPARE(progress_fraction(5, 0), 0.0);
    }

    // What ffmpeg's "-progress pipe:1" sends: blocks ending in a "progress=" line.
    void progress_blocks()
    {
        ProgressParser parser;
        // The "progress=" lines sit at indexes 3, 7 and 10, the places where take_line must return
        // true.
        const QList<QByteArray> lines{"frame=1", "out_time_ms=N/A", "speed=N/A", "progress=continue",
                                      "out_time_us=2500000", "out_time_ms=2500000", "speed=1.5x",
                                      "progress=continue", "out_time_ms=4000000", "speed= 2x", "progress=end"};
        QList<int> block_ends;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (parser.take_line(lines[i]))
                block_ends << int(i);
            // The first block held only "N/A", so both values must still be empty and not zero.
            if (i == 3) {
                QVERIFY(!parser.out_time_seconds());
                QVERIFY(!parser.speed());
            }
            if (i == 7) {
                QCOMPARE(*parser.out_time_seconds(), 2.5);
                QCOMPARE(*parser.speed(), 1.5);
                QVERIFY(!parser.ended());
            }
        }
        QCOMPARE(block_ends, (QList<int>{3, 7, 10}));
        // The last block replaces the earlier 2.5 and 1.5, and the blank in "speed= 2x" does no
        // harm. Only "progress=end" marks the end, as "continue" at index 7 did not.
        QCOMPARE(*parser.out_time_seconds(), 4.0);
        QCOMPARE(*parser.speed(), 2.0);
        QVERIFY(parser.ended());
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "test_utils.moc"
