// Web videos on the command line: the yt-dlp that runs, what an old one cannot do, and a download's
// progress on a terminal.
#include "cli_fixture.h"

class TestCliWeb final : public QObject {
    Q_OBJECT
private slots:
    // A site whose format yt-dlp cannot fetch in part (a stand-in that says so, as yt-dlp
    // does, whenever it is asked for a section): the whole video is fetched, the range cut
    // from it, and a warning says so.
    void a_site_without_sections()
    {
        WorkingDirectory work;
        WebVideo web({320, 240, 8.0, true}, WebServer::Pace::Ranges);
        const QProcessEnvironment environment =
            with_ytdlp(work.path(), "no-sections",
                       "case \"$*\" in *--download-sections*)\n"
                       "  echo 'ERROR: [generic] web: This format cannot be partially downloaded. Aborting' >&2; exit 1;;\n"
                       "esac\n"
                       "exec yt-dlp \"$@\"");
        const Run run = run_cli({"--from", "5", "--to", "6", "--output-dir", ".", web.url()}, environment);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains("Warning: The site gives no part of this video alone: all of it was fetched, and the range "
                                  "cut from it.\n"),
                 qPrintable(run.err));
        QVERIFY(!run.err.contains("Error"));
        QCOMPARE(first_stream_of_type(probe_streams("web_DR_compatible.mov"), "video").value("nb_frames").toString(),
                 QStringLiteral("25"));
    }

    // YTDLP_PATH names the yt-dlp to run: --version says which one and its version, and a
    // web address is fetched with it.
    void ytdlp_path_names_the_ytdlp_that_runs()
    {
        WorkingDirectory work;
        WebVideo web;
        const QProcessEnvironment environment = with_ytdlp_wrapper(work);
        const QString wrapper = environment.value("YTDLP_PATH");
        Run run = run_cli({"--version"}, environment);
        QCOMPARE(run.status, 0);
        QVERIFY2(QRegularExpression("\nyt-dlp \\d{4}\\.\\d+\\.\\d+ \\(" + QRegularExpression::escape(wrapper) + "\\)\n")
                     .match(run.out).hasMatch(), qPrintable(run.out));
        run = run_cli({"--output-dir", ".", web.url()}, environment);
        QCOMPARE(run.status, 0);
        QVERIFY(QFile::exists("web_DR_compatible.mov"));
        QVERIFY(mezzanine::read_text_file(work.file("used.txt"))->contains(web.url()));
    }

    // A site a yt-dlp over a year old cannot read says it may be too old; a page that is gone
    // does not.
    void an_old_ytdlp_is_named_where_it_cannot_read_the_site()
    {
        WorkingDirectory work;
        WebVideo web;
        QProcessEnvironment environment = with_ytdlp_wrapper(work);
        environment.insert("OLD", "1");
        Run run = run_cli({"--output-dir", ".", web.url("gone.mp4")}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("HTTP Error 404") && !run.err.contains("may be too old"), qPrintable(run.err));
        QFile page(web.file("page.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body>No video here.</body></html>");
        page.close();
        run = run_cli({"--output-dir", ".", web.url("page.html")}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("Unsupported URL")
                     && run.err.contains(" yt-dlp 2020.01.01 may be too old for this site; see the README on updating it.\n"),
                 qPrintable(run.err));
    }

    // A browser that the yt-dlp in use does not take cookies from is refused before anything
    // is fetched.
    void a_browser_the_ytdlp_does_not_take_is_refused()
    {
        WorkingDirectory work;
        WebVideo web;
        QProcessEnvironment environment = with_ytdlp_wrapper(work);
        environment.insert("OLD", "1");
        const Run run = run_cli({"--cookies-from-browser", "firefox", "--output-dir", ".", web.url()}, environment);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("yt-dlp 2020.01.01 cannot take cookies from 'firefox'; it takes them from: brave, chrome."),
                 qPrintable(run.err));
        QVERIFY(!mezzanine::read_text_file(work.file("used.txt")).value_or(QString()).contains(web.url()));  // nothing fetched
    }

    // A download on a terminal shows its percentage, speed and time left as it comes.
    void download_progress_on_a_terminal()
    {
        WorkingDirectory work;
        WebVideo web({320, 240, 2.0, true}, WebServer::Pace::SlowWithLength);
        QProcess terminal;
        terminal.start("script", {"-qec", QStringLiteral("'%1' --output-dir . '%2'").arg(MEZZANINE_CLI_PATH, web.url()),
                                  "/dev/null"});
        QVERIFY(terminal.waitForFinished(-1));
        QCOMPARE(terminal.exitCode(), 0);
        const QString screen = QString::fromUtf8(terminal.readAllStandardOutput());
        static const QRegularExpression line(QStringLiteral("\\r\\x1b\\[K\\d+% · \\d+ (bytes|[kMG]B)/s · \\d+:\\d\\d left"));
        QVERIFY2(screen.count(line) >= 3, qPrintable(screen));
        // Nothing of the progress leaks into the messages.
        QVERIFY(!screen.contains("mezzanine-download"));
    }
};

QTEST_GUILESS_MAIN(TestCliWeb)
#include "test_cli_web.moc"
