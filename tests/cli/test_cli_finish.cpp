// The finish command (--on-finish): run on each finished file, with its path as the one
// argument, in a process group of its own and with its output in the conversion's log; a
// failing one is a warning and the file stays converted.
#include "cli_fixture.h"

namespace {

// A finish command that writes what it was given and what it found to `record`, then says
// something on both outputs and ends with `status`.
QString recording_command(const WorkingDirectory& work, int status)
{
    return write_script(work.path(), "finished.sh",
                        QStringLiteral("{ echo \"$#\"; echo \"$1\"; [ -f \"$1\" ] && echo file; echo $$; cut -d' ' -f5 /proc/$$/stat; } > '%1'\n"
                                       "echo 'the finish command speaks'\n"
                                       "echo 'the finish command complains' >&2\n"
                                       "exit %2\n")
                            .arg(work.file("record.txt"))
                            .arg(status));
}

QStringList recorded(const WorkingDirectory& work)
{
    QFile file(work.file("record.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        lines << line.trimmed();
    return lines;
}

}  // namespace

class TestCliFinish final : public QObject {
    Q_OBJECT
private slots:
    // Its one argument is the finished file, whole under its finished name when it runs; the
    // command leads a process group of its own; what it says is in the log. A failure is a
    // warning of its own, and the source still counts as converted.
    void runs_on_each_finished_file_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("ends well") << 0;
        QTest::newRow("fails") << 3;
    }

    void runs_on_each_finished_file()
    {
        QFETCH(int, status);
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        QVERIFY(QDir().mkdir("out"));
        const QString command = recording_command(work, status);
        const Run run = run_cli({"--on-finish", command, "--output-dir", "out", "clip.mp4"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("Converted 'clip.mp4' to 'out/clip_DR_compatible.mov'"), qPrintable(run.out));
        const QString finished = work.file("out/clip_DR_compatible.mov");
        const QStringList said = recorded(work);
        QCOMPARE(said.size(), 5);
        QCOMPARE(said[0], QStringLiteral("1"));
        QCOMPARE(said[1], finished);
        QCOMPARE(said[2], QStringLiteral("file"));
        QCOMPARE(said[3], said[4]);  // its own process group, which it leads
        QCOMPARE(first_stream_of_type(probe_streams(said[1]), "video").value("codec_name").toString(), QStringLiteral("dnxhd"));
        const QStringList logs = work.logs();
        QCOMPARE(logs.size(), 1);
        QFile log(logs.first());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // Its two outputs reach the log each as it comes, in whichever order.
        for (const QString& line : {"mezzanine: the finish command: " + command + " " + finished,
                                    QStringLiteral("the finish command speaks"), QStringLiteral("the finish command complains")})
            QVERIFY2(text.contains("\n" + line + "\n"), qPrintable(text.right(600)));
        const QString warning = QStringLiteral("Warning: The finish command on '%1' failed: Command '%2 %1' returned non-zero "
                                               "exit status 3.").arg(finished, command);
        QCOMPARE(run.err.contains(warning), status != 0);
    }

    // A finish command that is no program is a usage error before anything is converted.
    void a_command_that_is_no_program()
    {
        WorkingDirectory work;
        make_clip(work.file("clip.mp4"));
        QFile plain(work.file("not-a-program"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        for (const QString& command : {work.file("not-a-program"), QStringLiteral("no-such-program-here")}) {
            const Run run = run_cli({"--on-finish", command, "--output-dir", "out", "clip.mp4"});
            QCOMPARE(run.status, 2);
            QVERIFY2(run.err.startsWith("Error: The finish command '" + command + "' is not a program that can be run."),
                     qPrintable(run.err));
        }
        QVERIFY(!QFileInfo::exists("out"));
    }
};

QTEST_GUILESS_MAIN(TestCliFinish)
#include "test_cli_finish.moc"
