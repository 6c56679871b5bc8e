#include "support.h"
#include "tool_runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

using namespace mezzanine;
using namespace testing_support;

class TestToolRunner final : public QObject {
    Q_OBJECT
private slots:
    void captures_both_streams_as_text()
    {
        WorkingDirectory work;
        const QString tool = write_script(work.path(), "speak", "printf 'out\\r\\nline\\n'; printf 'err\\n' >&2");
        const ToolOutcome outcome = run_tool({tool});
        QCOMPARE(outcome.status, ToolStatus::Completed);
        QCOMPARE(outcome.stdout_text, QStringLiteral("out\nline\n"));
        QCOMPARE(outcome.stderr_text, QStringLiteral("err\n"));
    }

    void arguments_are_never_shell_words()
    {
        WorkingDirectory work;
        const QString tool = write_script(work.path(), "echo-args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
        const ToolOutcome outcome = run_tool({tool, "a b", "$(touch pwned)", "'q'", "; ls"});
        QCOMPARE(outcome.stdout_text, QStringLiteral("[a b][$(touch pwned)]['q'][; ls]"));
        QVERIFY(!QFile::exists(work.file("pwned")));
    }

    void standard_input_is_the_null_device()
    {
        const ToolOutcome outcome = run_tool({"cat"});
        QCOMPARE(outcome.status, ToolStatus::Completed);
        QCOMPARE(outcome.stdout_text, QString());
    }

    void failure_names_command_status_and_stderr()
    {
        WorkingDirectory work;
        const QString tool = write_script(work.path(), "fail", "echo broken >&2; exit 3");
        const ToolOutcome outcome = run_tool({tool, "x y"});
        QCOMPARE(outcome.status, ToolStatus::Failed);
        QCOMPARE(outcome.exit_code, 3);
        QCOMPARE(outcome.description,
                 QStringLiteral("Command '%1 \"x y\"' returned non-zero exit status 3.").arg(tool));
        QCOMPARE(outcome.stderr_text, QStringLiteral("broken\n"));
    }

    void failure_by_signal_names_the_signal()
    {
        WorkingDirectory work;
        const QString tool = write_script(work.path(), "die", "kill -KILL $$");
        const ToolOutcome outcome = run_tool({tool});
        QCOMPARE(outcome.status, ToolStatus::Failed);
        QVERIFY2(outcome.description.endsWith("died with SIGKILL."), qPrintable(outcome.description));
    }

    void not_found_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("bare name absent from PATH") << QStringLiteral("mezzanine-no-such-tool");
        QTest::newRow("path with nothing there") << QStringLiteral("/nonexistent/ffmpeg");
        QTest::newRow("empty") << QString();
    }

    void not_found()
    {
        QFETCH(QString, program);
        const ToolOutcome outcome = run_tool({program, "-version"});
        QCOMPARE(outcome.status, ToolStatus::NotFound);
        QVERIFY(outcome.description.contains("No such file or directory"));
    }

    void other_start_failure_is_an_error()
    {
        WorkingDirectory work;
        QFile file(work.file("not-executable"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QVERIFY_THROWS_EXCEPTION(ToolError, run_tool({work.file("not-executable")}));
    }

    // ffmpeg's case: progress lines on standard output as they come, its console into a log.
    void lines_as_they_come_and_stderr_into_a_file()
    {
        WorkingDirectory work;
        const QString tool = write_script(work.path(), "speak",
                                          "echo one; echo two >&2; sleep 0.3; printf 'three\r\nfour'; exit 1");
        QFile log(work.file("log.txt"));
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.close();
        QElapsedTimer clock;
        clock.start();
        QList<qint64> heard_at;
        QList<QByteArray> lines;
        ToolOptions options;
        options.stderr_file = log.fileName();
        options.on_stdout_line = [&](const QByteArray& line) {
            lines << line;
            heard_at << clock.elapsed();
        };
        const ToolOutcome outcome = run_tool({tool}, options);
        QCOMPARE(outcome.status, ToolStatus::Failed);
        QCOMPARE(lines, (QList<QByteArray>{"one", "three", "four"}));
        QVERIFY(heard_at[0] < heard_at[1]);  // the first line came before the program ended
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("two\n"));
    }

    // A probe that hangs (on a pipe no one writes) is stopped at its limit.
    void time_limit_stops_the_program()
    {
        WorkingDirectory work;
        const QString tool = write_script(work.path(), "hang", "exec sleep 300");
        ToolOptions options;
        options.time_limit = std::chrono::milliseconds(300);
        const ToolOutcome outcome = run_tool({tool}, options);
        QCOMPARE(outcome.status, ToolStatus::TimedOut);
        QVERIFY2(outcome.description.endsWith("did not finish within 0.3 s and was stopped."),
                 qPrintable(outcome.description));
    }

    // Stalled is doing no work, not saying nothing: a tool that sleeps is stopped at the idle
    // limit; one that works silently (a starved encode, CPU time only), or writes without a
    // word, or is paused (stopped by a signal) for longer than the limit goes on.
    void idle_limit_stops_only_a_tool_that_does_nothing_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("sleeps") << "exec sleep 300" << true;
        QTest::newRow("waits on a child that sleeps") << "sleep 300; echo never" << true;
        QTest::newRow("works silently") << "timeout 4 sh -c 'while :; do :; done'; echo done" << false;
        QTest::newRow("a child works silently") << "sh -c 'timeout 4 sh -c \"while :; do :; done\"'; echo done" << false;
        QTest::newRow("paused past the limit")
            << "(sleep 4; kill -CONT $$) & kill -STOP $$; wait; echo done" << false;
    }
    void idle_limit_stops_only_a_tool_that_does_nothing()
    {
        QFETCH(QString, script);
        QFETCH(bool, stopped);
        WorkingDirectory work;
        const QString tool = write_script(work.path(), "tool", script);
        ToolOptions options;
        options.idle_limit = std::chrono::seconds(2);
        const ToolOutcome outcome = run_tool({tool}, options);
        if (stopped) {
            QCOMPARE(outcome.status, ToolStatus::TimedOut);
            QVERIFY(outcome.idle);
            QVERIFY2(outcome.description.endsWith("did no work for 2 s and was stopped."), qPrintable(outcome.description));
        } else {
            QCOMPARE(outcome.status, ToolStatus::Completed);
            QCOMPARE(outcome.stdout_text, QStringLiteral("done\n"));
        }
    }

    // A launcher may start us with SIGINT ignored; the tool must not inherit that, or a
    // stop would have to wait for the kill.
    void tools_get_default_signals()
    {
        WorkingDirectory work;
        // exec: the shell waiting for a child would show every signal blocked for a moment.
        const QString tool = write_script(work.path(), "report", "exec grep -E '^Sig(Ign|Blk):' /proc/self/status");
        struct sigaction ignore {}, saved {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &saved);
        sigset_t blocked, previous;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous);
        const ToolOutcome outcome = run_tool({tool});
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        sigaction(SIGINT, &saved, nullptr);
        QCOMPARE(outcome.status, ToolStatus::Completed);
        const QStringList masks = outcome.stdout_text.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(masks.size(), 2);
        const qulonglong blocked_mask = masks[0].section('\t', 1).toULongLong(nullptr, 16);
        const qulonglong ignored_mask = masks[1].section('\t', 1).toULongLong(nullptr, 16);
        const auto bit = [](int signal_number) { return 1ULL << (signal_number - 1); };
        QCOMPARE(blocked_mask & bit(SIGTERM), 0ULL);
        QCOMPARE(ignored_mask & bit(SIGINT), 0ULL);
    }

    // A stop reaches the program's helpers too; one that ignores SIGINT is killed after
    // the grace period.
    void stop_ends_the_whole_group()
    {
        WorkingDirectory work;
        const QString tool = write_script(work.path(), "stubborn",
                                          "trap '' INT; sleep 300 & echo $! > child.pid; wait");
        StopToken stop;
        ToolOptions options;
        options.stop = &stop;
        options.grace = std::chrono::milliseconds(500);
        // Once the helper runs, so that there is one to reach.
        std::thread stopper([&stop, pid_path = work.file("child.pid")] {
            for (int i = 0; i < 1000 && QFileInfo(pid_path).size() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stop.request_stop();
        });
        QElapsedTimer timer;
        timer.start();
        const ToolOutcome outcome = run_tool({tool}, options);
        stopper.join();
        QCOMPARE(outcome.status, ToolStatus::Stopped);
        QFile pid_file(work.file("child.pid"));
        QVERIFY(pid_file.open(QIODevice::ReadOnly));
        const qint64 child = pid_file.readAll().trimmed().toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(child), 2000);
    }

    // A pause holds the tool and its helpers, but not the group's guard, and lifting it lets
    // them go on; a pause longer than the idle and time limits is neither a stall nor a
    // time out. A stop during a pause ends the tool as it would a running one.
    void a_pause_holds_the_group()
    {
        WorkingDirectory work;
        const QString tool = write_script(work.path(), "tool", "echo $$ > tool.pid; sleep 300 & echo $! > child.pid; wait");
        StopToken stop;
        ToolOptions options;
        options.stop = &stop;
        options.working_directory = work.path();
        options.idle_limit = std::chrono::seconds(1);
        options.time_limit = std::chrono::seconds(2);
        const auto pid_in = [&work](const char* name) {
            QFile file(work.file(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
        };
        const auto state_of = [](qint64 pid) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return QByteArray();
            const QByteArray text = stat.readAll();
            return text.mid(text.lastIndexOf(')') + 2, 1);
        };
        const auto guard_of = [](qint64 group) -> qint64 {
            for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                QFile command_line(QStringLiteral("/proc/%1/cmdline").arg(name));
                if (command_line.open(QIODevice::ReadOnly) && command_line.readAll().startsWith(QByteArray("mezzanine-guard\0", 16))
                    && ::getpgid(pid_t(name.toLongLong())) == group)
                    return name.toLongLong();
            }
            return 0;
        };
        std::atomic<bool> held_whole{false}, went_on{false};
        std::thread pauser([&] {
            const auto until = [](const std::function<bool()>& condition) {
                for (int i = 0; i < 3000 && !condition(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return condition();
            };
            until([&] { return pid_in("child.pid") > 0; });
            stop.set_paused(true);
            const qint64 tool_pid = pid_in("tool.pid");
            const qint64 child = pid_in("child.pid");
            // The whole group is stopped, then the guard let go again once it is found: it
            // is seen held for that moment.
            held_whole = until([&] {
                const qint64 guard = guard_of(tool_pid);
                return state_of(tool_pid) == "T" && state_of(child) == "T" && guard > 0 && state_of(guard) != "T";
            });
            // Past both limits while held.
            std::this_thread::sleep_for(std::chrono::milliseconds(3500));
            stop.set_paused(false);
            went_on = until([&] { return state_of(tool_pid) != "T" && state_of(child) != "T"; });
            stop.set_paused(true);
            until([&] { return state_of(tool_pid) == "T"; });
            stop.request_stop();
        });
        const ToolOutcome outcome = run_tool({tool}, options);
        pauser.join();
        QVERIFY(held_whole);
        QVERIFY(went_on);
        QCOMPARE(outcome.status, ToolStatus::Stopped);
        QVERIFY(!outcome.idle);
        const qint64 child = pid_in("child.pid");
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(child), 5000);
    }

    // A tool that floods its output is not held whole: its standard error keeps the last
    // megabyte, and standard output past the limit stops it.
    void floods_are_bounded()
    {
        const ToolOutcome errors = run_tool({"sh", "-c", "head -c 40000000 /dev/zero | tr '\\0' x >&2; echo last >&2"});
        QCOMPARE(errors.status, ToolStatus::Completed);
        QVERIFY(errors.stderr_text.size() <= 1024 * 1024);
        QVERIFY(errors.stderr_text.endsWith("xlast\n"));
        ToolOptions options;
        options.max_output_bytes = 1'000'000;
        options.grace = std::chrono::milliseconds(500);
        const ToolOutcome output = run_tool({"sh", "-c", "cat /dev/zero"}, options);
        QCOMPARE(output.status, ToolStatus::Failed);
        QVERIFY2(output.description.contains("wrote more than 1 MB of output"), qPrintable(output.description));
        QVERIFY(output.stdout_text.size() <= 1'000'000);
    }

    // A tool that waits in the kernel on a mount that stopped answering outlives even
    // SIGKILL: the runner stops waiting for it a moment after the kill, and says so.
    void a_tool_stuck_in_the_kernel_is_left()
    {
        WorkingDirectory work;
        QFile file(work.file("data.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(256 * 1024, 'x'));
        file.close();
        StallingMount mount(work.file("mnt"), work.file("data.bin"), 64 * 1024, 256 * 1024);
        if (!mount.ready())
            QSKIP("FUSE cannot be mounted here");
        ToolOptions options;
        options.time_limit = std::chrono::milliseconds(500);
        options.grace = std::chrono::milliseconds(200);
        options.kill_wait = std::chrono::milliseconds(500);
        QElapsedTimer timer;
        timer.start();
        const ToolOutcome outcome = run_tool({"cat", mount.path()}, options);
        QCOMPARE(outcome.status, ToolStatus::TimedOut);
        QVERIFY(outcome.abandoned);
        QVERIFY2(outcome.description.contains("did not end when it was killed"), qPrintable(outcome.description));
        QVERIFY(timer.elapsed() < 30'000);
    }

    // What a tool leaves running in its group when it ends goes too.
    void helpers_go_with_the_tool()
    {
        WorkingDirectory work;
        const QString tool = write_script(work.path(), "leaves-one", "sleep 300 & echo $! > child.pid");
        QCOMPARE(run_tool({tool}).status, ToolStatus::Completed);
        QFile pid_file(work.file("child.pid"));
        QVERIFY(pid_file.open(QIODevice::ReadOnly));
        const qint64 child = pid_file.readAll().trimmed().toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(child), 5000);
    }

    void stop_requested_before_start_runs_nothing()
    {
        WorkingDirectory work;
        StopToken stop;
        stop.request_stop();
        ToolOptions options;
        options.stop = &stop;
        const QString tool = write_script(work.path(), "touch-it", "touch ran");
        QCOMPARE(run_tool({tool}, options).status, ToolStatus::Stopped);
        QVERIFY(!QFile::exists(work.file("ran")));
    }
};

QTEST_GUILESS_MAIN(TestToolRunner)
#include "test_tool_runner.moc"
