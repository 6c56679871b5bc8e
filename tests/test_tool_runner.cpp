/*
 * Checks how run_tool starts an external program, waits for it and sums up its end in a
 * ToolOutcome. Small shell scripts, written into a fresh directory by the test that needs them,
 * produce the endings: success, failure, death by signal and a refusal to stop. A missing program
 * is an ordinary outcome, whereas a file that exists but cannot be executed raises ToolError.
 * Output redirection, the stop token and the grace period travel in ToolOptions, which holds a
 * pointer to the token, so the token has to live until run_tool returns.
 */
#include "support.h"
#include "tool_runner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <thread>

using namespace mezzanine;
using namespace testing_support;

class TestToolRunner final : public QObject {
    Q_OBJECT
private slots:
    void captures_both_streams_as_text()
    {
        WorkingDirectory work;
        // The script ends its first line with a carriage return and a line feed; the expected text
        // has only the line feed, so line ends are normalised on the way in.
        const QString tool = write_script(work.path(), "speak", "printf 'out\\r\\nline\\n'; printf 'err\\n' >&2");
        const ToolOutcome outcome = run_tool({tool});
        QCOMPARE(outcome.status, ToolStatus::Completed);
        QCOMPARE(outcome.stdout_text, QStringLiteral("out\nline\n"));
        QCOMPARE(outcome.stderr_text, QStringLiteral("err\n"));
    }

    void arguments_are_never_shell_words()
    {
        WorkingDirectory work;
        // The brackets make the argument boundaries visible: "a b" split by a shell would print
        // [a][b] and not [a b].
        const QString tool = write_script(work.path(), "echo-args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
        const ToolOutcome outcome = run_tool({tool, "a b", "$(touch pwned)", "'q'", "; ls"});
        QCOMPARE(outcome.stdout_text, QStringLiteral("[a b][$(touch pwned)]['q'][; ls]"));
        // Had a shell expanded the second argument, touch would have left this file in the working
        // directory.
        QVERIFY(!QFile::exists(work.file("pwned")));
    }

    void standard_input_is_the_null_device()
    {
        // Without arguments cat copies its standard input until that ends. The null device ends at
        // once, while an inherited terminal would keep the test waiting.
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
        // The description quotes an argument that contains a space and leaves the plain program
        // path bare, so the command can be read unambiguously.
        QCOMPARE(outcome.description,
                 QStringLiteral("Command '%1 \"x y\"' returned non-zero exit status 3.").arg(tool));
        QCOMPARE(outcome.stderr_text, QStringLiteral("broken\n"));
    }

    void failure_by_signal_names_the_signal()
    {
        WorkingDirectory work;
        // $$ is the script's own process id. SIGKILL cannot be caught, so the script is certain to
        // end by a signal and has no exit status to report.
        const QString tool = write_script(work.path(), "die", "kill -KILL $$");
        const ToolOutcome outcome = run_tool({tool});
        QCOMPARE(outcome.status, ToolStatus::Failed);
        QVERIFY2(outcome.description.endsWith("died with SIGKILL."), qPrintable(outcome.description));
    }

    // A bare name is looked up in PATH and a name with a slash is taken as it is. These and an
    // empty name must end in the same status.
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
        // A file newly created this way has no execute permission, so the start fails although the
        // file is there. NotFound would mislead here, hence the exception.
        QFile file(work.file("not-executable"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QVERIFY_THROWS_EXCEPTION(ToolError, run_tool({work.file("not-executable")}));
    }

    void both_streams_into_the_callers_file()
    {
        WorkingDirectory work;
        // The two streams must share one position in the file, or "two" would overwrite "one". The
        // exit status of 1 shows that the output is kept after a failure as well.
        const QString tool = write_script(work.path(), "speak", "echo one; echo two >&2; exit 1");
        QFile log(work.file("log.txt"));
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.close();
        ToolOptions options;
        options.output_file = log.fileName();
        const ToolOutcome outcome = run_tool({tool}, options);
        QCOMPARE(outcome.status, ToolStatus::Failed);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("one\ntwo\n"));
    }

    // A stop reaches the program's helpers too; one that ignores SIGINT is killed after
    // the grace period.
    void stop_ends_the_whole_group()
    {
        WorkingDirectory work;
        // An ignored signal stays ignored in the programs a shell starts, so the sleep resists
        // SIGINT too. Its process id goes into child.pid for the check at the end, and wait keeps
        // the script itself alive.
        const QString tool = write_script(work.path(), "stubborn",
                                          "trap '' INT; sleep 300 & echo $! > child.pid; wait");
        StopToken stop;
        ToolOptions options;
        options.stop = &stop;
        options.grace = std::chrono::milliseconds(500);
        // run_tool blocks this thread, so the stop has to come from another. The 300 ms give the
        // script time to write child.pid; with 500 ms of grace the kill is due after about 800 ms.
        std::thread stopper([&stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.request_stop();
        });
        QElapsedTimer timer;
        timer.start();
        const ToolOutcome outcome = run_tool({tool}, options);
        // The join comes before the checks because a failed check returns from the test, and
        // destroying a thread that is still joinable ends the whole process.
        stopper.join();
        QCOMPARE(outcome.status, ToolStatus::Stopped);
        QFile pid_file(work.file("child.pid"));
        QVERIFY(pid_file.open(QIODevice::ReadOnly));
        const qint64 child = pid_file.readAll().trimmed().toLongLong();
        // The sleep is a child of the script, not of this process, so its end cannot be waited for
        // and is polled instead.
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(child), 2000);
    }

    void stop_requested_before_start_runs_nothing()
    {
        WorkingDirectory work;
        StopToken stop;
        stop.request_stop();
        ToolOptions options;
        options.stop = &stop;
        const QString tool = write_script(work.path(), "touch-it", "touch ran");
        // The token is already set when run_tool is called. The status alone would not tell
        // whether the script ran first, so the file it would create is looked for as well.
        QCOMPARE(run_tool({tool}, options).status, ToolStatus::Stopped);
        QVERIFY(!QFile::exists(work.file("ran")));
    }
};

QTEST_GUILESS_MAIN(TestToolRunner)
#include "test_tool_runner.moc"
