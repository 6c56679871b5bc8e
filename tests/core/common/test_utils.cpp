/*
 * Table-driven checks of the small text and number helpers: escaping, file names as bytes, system
 * error texts, ffmpeg progress lines, time points and timecodes. Each "_data" function fills the
 * rows that Qt Test feeds to the function of the same name, once per row. The progress parser is
 * the one helper tested with state, since it gathers values over several lines.
 */
#include "file_names.h"
#include "support.h"
#include "time_range.h"
#include "utils.h"

#include <QTest>

#include <cerrno>

using namespace mezzanine;
using namespace testing_support;

class TestUtils final : public QObject {
    Q_OBJECT
private slots:
    void control_characters_escaped()
    {
        // Newline and tab get their letter escapes, other control characters \xNN, including
        // U+0085 from the range above ASCII. The é is no control character and stays.
        QCOMPARE(escape_control_characters(QStringLiteral("a\nb\tc\x1b[2J\u0085é")), QStringLiteral("a\\nb\\tc\\x1b[2J\\x85é"));
    }

    // The system's words, whether from its tables or written for a number it does not know.
    // A name's bytes, UTF-8 or not, kept whole through its text and back; each byte that is
    // not part of a UTF-8 character (a Latin-1 letter, a cut or overlong sequence, an encoded
    // surrogate) written \xNN for a line and %XX for a file's name, the rest as it is.
    void names_kept_as_bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("readable");
        QTest::addColumn<QString>("writable");
        // With valid UTF-8 both texts are equal; the test below relies on that to tell whether a
        // name holds raw bytes.
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xf0\x9f\x8e\xac.mp4") << QStringLiteral("caf\u00e9 \U0001f3ac.mp4")
                               << QStringLiteral("caf\u00e9 \U0001f3ac.mp4");
        QTest::newRow("Latin-1") << QByteArray("caf\xe9.mp4") << QStringLiteral("caf\\xe9.mp4") << QStringLiteral("caf%E9.mp4");
        // The character takes four bytes in UTF-8 but two units in a QString, so a stray byte
        // after it shows whether the two positions are kept apart.
        QTest::newRow("after a character of four bytes") << QByteArray("\xf0\x9f\x8e\xac\x80") << QStringLiteral("\U0001f3ac\\x80")
                                                         << QStringLiteral("\U0001f3ac%80");
        QTest::newRow("cut short") << QByteArray("a\xc3") << QStringLiteral("a\\xc3") << QStringLiteral("a%C3");
        // These two bytes would spell "/" if overlong forms were decoded; each must stay a raw
        // byte.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringLiteral("\\xc0\\xaf") << QStringLiteral("%C0%AF");
        // Decoded loosely, the three bytes would give U+DCE9, a lone low surrogate, which UTF-8
        // does not allow.
        QTest::newRow("an encoded surrogate") << QByteArray("\xed\xb3\xa9") << QStringLiteral("\\xed\\xb3\\xa9")
                                              << QStringLiteral("%ED%B3%A9");
    }
    void names_kept_as_bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, readable);
        QFETCH(QString, writable);
        const QString name = mezzanine::name_from_bytes(bytes);
        // The round trip must give back the exact bytes, or the name would no longer reach its
        // file.
        QCOMPARE(mezzanine::bytes_of_name(name), bytes);
        QCOMPARE(mezzanine::holds_raw_bytes(name), readable != writable);
        QCOMPARE(mezzanine::readable_name(name), readable);
        QCOMPARE(mezzanine::escape_control_characters(name), readable);
        QCOMPARE(mezzanine::writable_name(name), writable);
    }

    void system_error_texts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("no such file") << ENOENT << "No such file or directory";
        QTest::newRow("too many links") << ELOOP << "Too many levels of symbolic links";
        QTest::newRow("unknown") << 4242 << "Unknown error 4242";
    }

    void system_error_texts()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(system_error_text(error), text);
    }

    void last_lines_keep_their_breaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fewer lines") << "a\nb\n" << 10 << "a\nb\n";
        // A final break closes the last line and does not open an empty one: the last two lines
        // here are b and c, not c and nothing.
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
        // Despite its name the field counts microseconds: 2500000 is 2.5 seconds.
        QTest::newRow("plain") << QByteArray("out_time_ms=2500000") << 2.5;
        QTest::newRow("white space") << QByteArray("out_time_ms = 1000000 ") << 1.0;
        // The value ends at a second equals sign; what follows is ignored.
        QTest::newRow("second equals") << QByteArray("out_time_ms=3000000=x") << 3.0;
        QTest::newRow("N/A") << QByteArray("out_time_ms=N/A") << -1.0;
        QTest::newRow("no equals") << QByteArray("out_time_ms") << -1.0;
        // A number with letters after it is refused whole, not read as 12.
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
        // A duration of zero gives no progress instead of a division by zero.
        QCOMPARE(progress_fraction(5, 0), 0.0);
    }

    // What ffmpeg's "-progress pipe:1" sends: blocks ending in a "progress=" line.
    void progress_blocks()
    {
        ProgressParser parser;
        const QList<QByteArray> lines{"frame=1", "out_time_ms=N/A", "speed=N/A", "progress=continue",
                                      "out_time_us=2500000", "out_time_ms=2500000", "speed=1.5x",
                                      "progress=continue", "out_time_ms=4000000", "speed= 2x", "progress=end"};
        QList<int> block_ends;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // True is expected just for the "progress=" lines, at 3, 7 and 10, so a caller can
            // read the values once a block is complete.
            if (parser.take_line(lines[i]))
                block_ends << int(i);
            // The first block has N/A for both, which must leave them empty, not zero.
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
        // The last block's values replace the earlier ones, and "speed= 2x" is read in spite of
        // its space.
        QCOMPARE(*parser.out_time_seconds(), 4.0);
        QCOMPARE(*parser.speed(), 2.0);
        QVERIFY(parser.ended());
    }

    // The forms a point is given in, at 29.97 where frames are counted; nothing for a text
    // in none of them.
    void time_points_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("seconds");  // -1: not a point
        QTest::newRow("seconds") << "75.5" << 75.5;
        QTest::newRow("minutes") << "1:15" << 75.0;
        // 1 × 3600 + 2 × 60 + 3.25 = 3723.25.
        QTest::newRow("hours") << "01:02:03.250" << 3723.25;
        // A fourth field counts frames, so its time depends on the rate: frame 15 at 29.97 is
        // about 0.5005 s after the first second.
        QTest::newRow("timecode") << "00:00:01:15" << 1.0 + 15 / (30000.0 / 1001);
        // Seconds above 59 are refused once minutes are given, though "75.5" alone is a valid
        // point.
        QTest::newRow("seconds over 59") << "1:75" << -1.0;
        QTest::newRow("comma") << "75,5" << -1.0;
        QTest::newRow("negative") << "-3" << -1.0;
        QTest::newRow("word") << "end" << -1.0;
    }

    void time_points()
    {
        QFETCH(QString, text);
        QFETCH(double, seconds);
        const auto point = time_point_named(text);
        QCOMPARE(point.has_value(), seconds >= 0);
        // The rate is given only here, when the point is turned into seconds. The tolerance allows
        // for rounding in the division.
        if (point)
            QVERIFY(std::abs(point->at(30000.0 / 1001) - seconds) < 1e-9);
    }

    // A timecode moved on by a cut's in point, drop-frame across the minute it skips.
    void timecodes_move_on_data()
    {
        QTest::addColumn<QString>("timecode");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("25") << "01:00:10:00" << 1.0 << 25.0 << "01:00:11:00";
        // An empty timecode counts from zero: 2.4 s at 25 is 60 frames, thus 2 seconds and 10
        // frames.
        QTest::newRow("none: the in point") << "" << 2.4 << 25.0 << "00:00:02:10";
        // The semicolon marks drop-frame, where numbers ;00 and ;01 are skipped at the start of a
        // minute, so one frame after 59;29 is 01:00;02.
        QTest::newRow("drop-frame minute") << "00:00:59;29" << 1 / 29.97 << 29.97 << "00:01:00;02";
        // Every tenth minute skips nothing, so the count goes on at ;00.
        QTest::newRow("drop-frame tenth minute") << "00:09:59;29" << 1 / 29.97 << 29.97 << "00:10:00;00";
        // One frame (0.04 s at 25) past the last of the day wraps to zero; the hours never reach
        // 24.
        QTest::newRow("past midnight") << "23:59:59:24" << 0.04 << 25.0 << "00:00:00:00";
    }

    void timecodes_move_on()
    {
        QFETCH(QString, timecode);
        QFETCH(double, seconds);
        QFETCH(double, rate);
        QFETCH(QString, expected);
        // A missing result shows as "none", which no row expects, so it fails with a readable
        // text.
        QCOMPARE(timecode_after(timecode, seconds, rate).value_or("none"), expected);
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "test_utils.moc"
