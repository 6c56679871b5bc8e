/*
 * Checks how a tool's path is read from the environment, how quality levels map to DNxHR profiles
 * and their pixel formats, and where logs go without HOME. Two of the tests change the environment
 * of the whole process, so they save or clear what they touch and finish with it before they
 * compare or return.
 */
#include "config.h"
#include "targets.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <thread>

#include <pwd.h>
#include <unistd.h>

using namespace mezzanine;

class TestConfig final : public QObject {
    Q_OBJECT
private slots:
    void environment_rule_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unset") << false << QByteArray() << QStringLiteral("ffmpeg");
        QTest::newRow("set") << true << QByteArray("/opt/ff/bin/ffmpeg") << QStringLiteral("/opt/ff/bin/ffmpeg");
        // Set but empty is not the same as unset: the result is an empty path, not the default
        // name. The "set" column is needed because both rows carry the same empty value.
        QTest::newRow("set but empty") << true << QByteArray() << QString();
    }

    void environment_rule()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        // Cleared first, so that a value inherited from the caller cannot decide the "unset" row.
        qunsetenv("MEZZANINE_TEST_TOOL");
        if (set)
            qputenv("MEZZANINE_TEST_TOOL", value);
        QCOMPARE(config::tool_path_from_environment("MEZZANINE_TEST_TOOL", QStringLiteral("ffmpeg")), expected);
        qunsetenv("MEZZANINE_TEST_TOOL");
    }

    void profile_table_in_its_order()
    {
        QCOMPARE(config::quality_levels(), (QStringList{"low", "medium", "high", "archive"}));
        const TargetRow& dnxhr = target_row(Target::Resolve, Codec::Dnxhr);
        const QStringList ladder{"dnxhr_lb", "dnxhr_sq", "dnxhr_hq", "dnxhr_hqx", "dnxhr_444"};
        for (int row = 0; row < 4; ++row) {
            // A taller frame moves every level one step up the ladder, which is why it has five
            // entries for four levels: "high" is row 2, so dnxhr_hq at 1080 and dnxhr_hqx at 1440.
            const Quality quality = *quality_named(config::quality_levels().at(row));
            QCOMPARE(names_of(dnxhr.profile_for(quality, 1080)).encoder, ladder.at(row));
            QCOMPARE(names_of(dnxhr.profile_for(quality, 1440)).encoder, ladder.at(row + 1));
        }
        QVERIFY(!quality_named("ultra"));
    }

    void pixel_format_follows_profile()
    {
        QCOMPARE(names_of(Profile::DnxhrLb).pix_fmt, QStringLiteral("yuv422p"));
        QCOMPARE(names_of(Profile::DnxhrHq).pix_fmt, QStringLiteral("yuv422p"));
        QCOMPARE(names_of(Profile::DnxhrHqx).pix_fmt, QStringLiteral("yuv422p10le"));
        QCOMPARE(names_of(Profile::Dnxhr444).pix_fmt, QStringLiteral("yuv444p10le"));
    }

    // Without HOME (a service's bare environment) the logs go below the home the user database
    // names, looked up the reentrant way, from a worker thread as from the main one.
    void logs_without_home()
    {
        const QByteArray home = qgetenv("HOME");
        const QByteArray data_home = qgetenv("XDG_DATA_HOME");
        qunsetenv("HOME");
        qunsetenv("XDG_DATA_HOME");
        struct passwd entry {};
        struct passwd* user = nullptr;
        char buffer[16384];
        // A user without an entry gives a return of 0 and a null pointer, so both are checked.
        // pw_dir points into buffer, which must outlive its use.
        QVERIFY(::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &user) == 0 && user);
        const QString expected = QDir(QFile::decodeName(user->pw_dir)).filePath(".local/share/mezzanine/logs");
        QString from_thread;
        std::thread worker([&from_thread] { from_thread = config::log_directory(); });
        // Joined before from_thread is read and before HOME is put back, so the worker neither
        // races on the string nor sees the restored environment.
        worker.join();
        const QString here = config::log_directory();
        // Put back before the comparisons, because a failing QCOMPARE returns from the function at
        // once.
        qputenv("HOME", home);
        if (!data_home.isEmpty())
            qputenv("XDG_DATA_HOME", data_home);
        QCOMPARE(here, expected);
        QCOMPARE(from_thread, expected);
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
