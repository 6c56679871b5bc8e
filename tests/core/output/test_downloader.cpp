/*
 * Runs the downloader end to end, against a local web server that serves clips made at the start,
 * and checks the file, the messages and what is left on disk. Where yt-dlp itself must behave in a
 * set way, a small shell script of that name is put on PATH instead. The clips differ in width, so
 * probing a download tells which address it came from. The tests work in a directory of their own,
 * which is also the current one, so relative paths land there. PATH and XDG_CONFIG_HOME belong to
 * the whole process, so a test that changes one puts it back for those after it.
 */
#include "downloader.h"
#include "support.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace mezzanine;
using namespace testing_support;

namespace {

// Puts `dir` first on PATH for as long as it lives.
class PathFront {
public:
    // The old PATH is saved in the initializer, before the body overwrites it. With `only`, `dir`
    // replaces the whole PATH, so that a program missing from it is found nowhere.
    explicit PathFront(const QString& dir, bool only = false) : saved_(qgetenv("PATH"))
    {
        // For a `dir` of /tmp/w and a PATH of /usr/bin this gives /tmp/w:/usr/bin: a script in
        // `dir` wins over an installed program of the same name, while the shell tools it needs
        // are still found.
        qputenv("PATH", only ? dir.toLocal8Bit() : dir.toLocal8Bit() + ':' + saved_);
    }
    // Being a destructor, this also runs when a failed QVERIFY returns early from the test.
    ~PathFront() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

}  // namespace

// Qt Test calls the private slots as tests: initTestCase before the others, and a slot ending in
// _data before the test it is named after, which then runs once for each row.
class TestDownloader final : public QObject {
    Q_OBJECT
private slots:
    // Fills the site before the server starts on it. A failed check here makes Qt Test skip the
    // tests, which could not work without the clips.
    void initTestCase()
    {
        make_clip(site_.filePath("clip.mp4"), {320, 240, 0.5, true});
        make_clip(site_.filePath("other.mp4"), {640, 360, 0.3, true});
        QDir(site_.path()).mkdir("again");
        // Same file name as the first clip, and so the same title, but 640 wide instead of 320: a
        // mix-up of the two shows in the width.
        make_clip(site_.filePath("again/clip.mp4"), {640, 360, 0.3, true});
        make_clip(site_.filePath("Holiday Trip.mp4"), {320, 240, 0.3, true});
        // A page with two videos: a playlist to yt-dlp.
        QFile page(site_.filePath("two.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Two clips</title></head><body><video src=\"clip.mp4\"></video>"
                   "<video src=\"other.mp4\"></video></body></html>\n");
        server_ = std::make_unique<WebServer>(site_.path());
    }

    // The path handed back keeps the form of the directory passed in: "out" gives "out/clip.mp4",
    // not an absolute path.
    void downloads_into_the_directory_and_never_reuses()
    {
        WorkingDirectory work;
        QDir().mkdir("out");
        const auto first = download_video(server_->url("clip.mp4"), "out", "none");
        QCOMPARE(first, std::optional<QString>("out/clip.mp4"));
        QCOMPARE(first_stream_of_type(probe_streams(*first), "video").value("width").toInt(), 320);
        // The same title again is never answered with the first file.
        const auto second = download_video(server_->url("again/clip.mp4"), "out", "none");
        QCOMPARE(second, std::optional<QString>("out/clip_1.mp4"));
        QCOMPARE(first_stream_of_type(probe_streams(*second), "video").value("width").toInt(), 640);
        // The first file is probed again after the second download: a width of 640 here would mean
        // that it had been overwritten.
        QCOMPARE(first_stream_of_type(probe_streams(*first), "video").value("width").toInt(), 320);
    }

    // yt-dlp expands fields such as %(id)s in its output template. A directory whose real name
    // holds one must be taken literally, or the file would land in a directory named after the
    // video's id.
    void directory_with_percent_signs()
    {
        WorkingDirectory work;
        QDir().mkdir("a%(id)sb");
        const auto path = download_video(server_->url("clip.mp4"), "a%(id)sb");
        QCOMPARE(path, std::optional<QString>("a%(id)sb/clip.mp4"));
        QVERIFY(QFile::exists(*path));
    }

    void default_directory_is_the_working_one()
    {
        WorkingDirectory work;
        const auto path = download_video(server_->url("clip.mp4"));
        QCOMPARE(path, std::optional<QString>(QDir::currentPath() + "/clip.mp4"));
    }

    // An address beginning with dashes must reach yt-dlp as an address. Read as an option, it
    // would run the command and leave "pwned" in the working directory. The failure is reported as
    // two errors, the command first and then what yt-dlp wrote to stderr.
    void address_that_looks_like_an_option()
    {
        WorkingDirectory work;
        Said said;
        QVERIFY(!download_video("--exec=touch pwned", work.path(), QString(), nullptr, said.report()));
        QVERIFY(said.errors().value(0).startsWith("Error running yt-dlp: Command 'yt-dlp "));
        QVERIFY(said.errors().value(1).startsWith("yt-dlp Stderr: "));
        QVERIFY(!QFile::exists(work.file("pwned")));
    }

    // `message` is the beginning of the first error, since the failed command goes on with its
    // arguments. The directory "nowhere" is never created, and "netscape" is not among the
    // browsers listed in its message.
    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("output_dir");
        QTest::addColumn<QString>("cookies");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing page") << "missing.mp4" << "." << "none" << "Error running yt-dlp: Command 'yt-dlp ";
        QTest::newRow("no directory") << "clip.mp4" << "nowhere" << "none"
                                      << "Error: Output directory 'nowhere' for download does not exist or is not a directory.";
        QTest::newRow("unknown browser") << "clip.mp4" << "." << "netscape"
                                         << "Error: Unknown browser 'netscape' for cookies. Choose one of: none, brave, chrome, chromium, edge, firefox, opera, safari, vivaldi, whale.";
    }

    void failures()
    {
        QFETCH(QString, url);
        QFETCH(QString, output_dir);
        QFETCH(QString, cookies);
        QFETCH(QString, message);
        WorkingDirectory work;
        Said said;
        QVERIFY(!download_video(server_->url(url), output_dir, cookies, nullptr, said.report()));
        QVERIFY2(said.errors().value(0).startsWith(message), qPrintable(said.all_errors()));
        // Hidden entries are listed too, because the downloader's temporary directory has a name
        // that starts with a dot.
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void cookie_option_goes_before_the_address()
    {
        WorkingDirectory work;
        const QString bin = work.file("bin");
        QDir().mkdir(bin);
        // The script writes its arguments one to a line, as printf repeats its format for each of
        // them; arg() fills in %1 and leaves %s alone. Each run overwrites args.txt, so the file
        // shows the last call. Exit code 1 ends the download as a failure, whose result does not
        // matter here.
        write_script(bin, "yt-dlp", QStringLiteral("printf '%s\\n' \"$@\" > '%1'; exit 1").arg(work.file("args.txt")));
        PathFront path(bin);
        download_video("https://example.invalid/v", ".", "firefox");
        QFile args("args.txt");
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
        // The last four arguments are compared in order: the "--" has to stand between the browser
        // option and the address, as it ends the options.
        QCOMPARE(lines.mid(lines.size() - 4),
                 (QStringList{"--cookies-from-browser", "firefox", "--", "https://example.invalid/v"}));
        // A QFile that is still open refuses a second open(), and the next run writes the file
        // anew.
        args.close();
        download_video("https://example.invalid/v", ".", "none");
        QVERIFY(args.open(QIODevice::ReadOnly));
        QVERIFY(!args.readAll().contains("--cookies-from-browser"));
    }

    // PATH holds just the empty working directory, so no installed yt-dlp can be picked up.
    void yt_dlp_missing()
    {
        WorkingDirectory work;
        PathFront path(work.path(), true);
        Said said;
        QVERIFY(!download_video("https://example.invalid/v", ".", QString(), nullptr, said.report()));
        QCOMPARE(said.errors(),
                 QStringList{"Error: yt-dlp not found. Please ensure yt-dlp is installed and in your PATH."});
    }

    // Exit code 0 alone is no success: without a file the result is Failed. The result carries a
    // short cause, while the reported error also names the temporary directory that was searched.
    void success_without_a_file()
    {
        WorkingDirectory work;
        write_script(work.path(), "yt-dlp", "exit 0");
        PathFront path(work.path());
        Said said;
        DownloadRequest request;
        request.url = "https://example.invalid/v";
        request.output_dir = ".";
        // Keeps the test short should the downloader wait before trying again.
        request.retry_delay = std::chrono::milliseconds(10);
        request.report = said.report();
        const DownloadResult result = download_media(request);
        QCOMPARE(result.status, ToolStatus::Failed);
        QCOMPARE(result.cause, QStringLiteral("yt-dlp ended without writing a video file."));
        QCOMPARE(said.errors().size(), 1);
        QVERIFY(said.errors()[0].startsWith("Error: yt-dlp ended without naming a file it wrote in '" + work.path() + "/.mezzanine-download-"));
        // The script lives in the output directory, so it is the one entry expected; the temporary
        // directory named in the error is gone.
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"yt-dlp"});
    }

    // Only the options we pass apply: no configuration file is read, neither one in the
    // working directory nor the user's.
    void configuration_files_are_ignored()
    {
        WorkingDirectory work;
        const QByteArray config_home = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", work.file("config").toLocal8Bit());
        QDir().mkpath("config/yt-dlp");
        const QString exec = QStringLiteral("--exec \"touch %1\"\n");
        // Each configuration file would leave a marker of its own, such as yt-dlp.conf.ran, so a
        // failure tells which of the two was read.
        for (const QString& file : {work.file("yt-dlp.conf"), work.file("config/yt-dlp/config")}) {
            QFile conf(file);
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write(exec.arg(file + ".ran").toUtf8());
        }
        const auto path = download_video(server_->url("clip.mp4"), work.path());
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // the later tests with this directory.
        qputenv("XDG_CONFIG_HOME", config_home);
        QVERIFY(path);
        QVERIFY(!QFile::exists(work.file("yt-dlp.conf.ran")));
        QVERIFY(!QFile::exists(work.file("config/yt-dlp/config.ran")));
    }

    // Two downloads into one directory at the same time each get a file of their own, and
    // each hands back exactly what its own yt-dlp wrote.
    void two_downloads_at_once()
    {
        WorkingDirectory work;
        std::optional<QString> first;
        std::optional<QString> second;
        // The thread writes just `second` and this one just `first`; nothing reads `second` before
        // the join. No check may come before the join either, since returning with the thread
        // unjoined would end the program.
        std::thread other([&] { second = download_video(server_->url("again/clip.mp4"), work.path()); });
        first = download_video(server_->url("clip.mp4"), work.path());
        other.join();
        QVERIFY(first && second);
        // Which download gets the plain name depends on timing, so the names are compared as a set
        // below, and the widths show that each caller got its own file.
        QVERIFY(*first != *second);
        QCOMPARE(first_stream_of_type(probe_streams(*first), "video").value("width").toInt(), 320);
        QCOMPARE(first_stream_of_type(probe_streams(*second), "video").value("width").toInt(), 640);
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"clip.mp4", "clip_1.mp4"}));
    }

    // Files are named after the video's title, made safe for a file name.
    void named_after_the_title()
    {
        WorkingDirectory work;
        const auto path = download_video(server_->url("Holiday%20Trip.mp4"), work.path());
        QCOMPARE(path, std::optional<QString>(work.file("Holiday Trip.mp4")));
        const QString long_title = QString(300, QLatin1Char('x'));
        // Slashes become underscores, while dots inside the title stay. Leading dashes and dots
        // go, so that no name looks like an option or a hidden file; a run of line break and tab
        // becomes one space, and the bell character is dropped.
        QCOMPARE(safe_file_title("a/b/../c"), QStringLiteral("a_b_.._c"));
        QCOMPARE(safe_file_title("-rf --no-preserve-root"), QStringLiteral("rf --no-preserve-root"));
        QCOMPARE(safe_file_title("..hidden\n\tbell\x07"), QStringLiteral("hidden bell"));
        QCOMPARE(safe_file_title(long_title).toUtf8().size(), 200);
        // The limit is in bytes: é takes two in UTF-8, so 150 of them are 300 bytes, cut to 100
        // characters or 200 bytes.
        QCOMPARE(safe_file_title(QString(150, QChar(0x00e9))).toUtf8().size(), 200);  // whole characters
        // Nothing usable is left of this title, and "NA" is what yt-dlp prints for a field it does
        // not have; both get the fallback name.
        QCOMPARE(safe_file_title(" .. "), QStringLiteral("yt_dlp_downloaded_video"));
        QCOMPARE(safe_file_title("NA"), QStringLiteral("yt_dlp_downloaded_video"));
    }

    // An address that is only a playlist fails with its own cause, and nothing is fetched.
    void a_playlist_is_refused()
    {
        WorkingDirectory work;
        DownloadRequest request;
        request.url = server_->url("two.html");
        request.output_dir = work.path();
        // download_media is called directly because download_video hands back no status or cause,
        // just a path or nothing.
        const DownloadResult result = download_media(request);
        QCOMPARE(result.status, ToolStatus::Failed);
        QCOMPARE(result.cause, QStringLiteral("'%1' is a playlist; add the addresses of its videos.").arg(request.url));
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A site that offers only WebM streams, video and sound apart (a DASH manifest): yt-dlp
    // merges them into a .webm, and that file, whatever its container, is the download.
    void only_webm_on_offer()
    {
        WorkingDirectory work;
        QTemporaryDir site;
        // The two adaptation sets keep picture and sound in separate streams, so a download with
        // both codecs in it has been merged.
        make_media({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
                    "sine=duration=1", "-map", "0:v", "-map", "1:a", "-c:v", "libvpx-vp9", "-deadline", "realtime",
                    "-c:a", "libopus", "-f", "dash", "-dash_segment_type", "webm", "-adaptation_sets",
                    "id=0,streams=v id=1,streams=a", site.filePath("talk.mpd")});
        WebServer server(site.path());
        const auto downloaded = download_video(server.url("talk.mpd"), ".");
        QVERIFY(downloaded);
        QVERIFY2(downloaded->endsWith(".webm"), qPrintable(*downloaded));
        QCOMPARE(first_stream_of_type(probe_streams(*downloaded), "video").value("codec_name").toString(), QStringLiteral("vp9"));
        QCOMPARE(first_stream_of_type(probe_streams(*downloaded), "audio").value("codec_name").toString(), QStringLiteral("opus"));
    }

    // Downloads are watched like encodes: a file whose size is known and does not fit is
    // refused before the disk fills; a live stream that would fill it is stopped in time.
    // Either way the partial download goes, and the cause is the true one.
    void room_for_a_download()
    {
        WorkingDirectory work;
        if (!mount_tmpfs(work.file("small"), 24))
            QSKIP("a tmpfs cannot be mounted here");
        QTemporaryDir site;
        QFile big(site.filePath("big.mp4"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The content is no video, just 40,000,000 equal bytes: the refusal has to come from the
        // size.
        big.write(QByteArray(40'000'000, 'x'));
        big.close();
        make_live_segments(site.path(), 4, 2);
        // The results outlive the blocks below, so that the checks can wait until the tmpfs is
        // unmounted; a check failing earlier would return and leave it mounted.
        DownloadResult refused;
        DownloadResult stopped;
        {
            WebServer server(site.path());
            DownloadRequest request;
            request.url = server.url("big.mp4");
            request.output_dir = work.file("small");
            refused = download_media(request);
        }
        {
            WebServer live(site.path(), WebServer::Pace::Live);
            DownloadRequest request;
            request.url = live.url("live.m3u8");
            request.output_dir = work.file("small");
            stopped = download_media(request);
        }
        // Listed before the unmount, after which the path would show the empty directory
        // underneath.
        const QStringList left = QDir(work.file("small")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QProcess::execute("umount", {work.file("small")});
        QCOMPARE(refused.status, ToolStatus::Failed);
        QVERIFY2(refused.cause.startsWith(QStringLiteral("Not enough space in '%1' for the download: about ").arg(work.file("small"))),
                 qPrintable(refused.cause));
        QCOMPARE(stopped.status, ToolStatus::Failed);
        QCOMPARE(stopped.cause,
                 QStringLiteral("Stopped: the disk '%1' is nearly full. The partial download was removed.").arg(work.file("small")));
        QVERIFY(!stopped.cause.contains("too old"));
        QCOMPARE(left, QStringList());
    }

    // yt-dlp's plugins are code from wherever they were put: none of them runs.
    void plugins_do_not_run()
    {
        WorkingDirectory work;
        QTemporaryDir config;
        const QString plugin = config.filePath("yt-dlp/plugins/planted/yt_dlp_plugins/extractor");
        QVERIFY(QDir().mkpath(plugin));
        QFile code(plugin + "/planted.py");
        QVERIFY(code.open(QIODevice::WriteOnly));
        // Python runs a module's top-level code on import, so merely loading the plugin would
        // write the file.
        code.write(QStringLiteral("open('%1', 'w').write('ran')\n").arg(work.file("plugin-ran")).toUtf8());
        code.close();
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        const auto downloaded = download_video(server_->url("clip.mp4"), ".");
        qputenv("XDG_CONFIG_HOME", saved);
        QVERIFY(downloaded);
        QVERIFY(!QFile::exists(work.file("plugin-ran")));
    }

    // The lines our --progress-template makes yt-dlp print, and lines that are not ours.
    void progress_lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<qint64>("downloaded");
        QTest::addColumn<qint64>("total");  // -1: not known
        QTest::addColumn<QString>("described");
        // After the status come bytes so far, total, estimated total, speed and seconds left, with
        // NA for unknown. Here 3145728 of 8388608 is 37.5%, shown as 37%: the fraction is cut, not
        // rounded.
        QTest::newRow("size announced")
            << QByteArray("mezzanine-download downloading 3145728 8388608 NA 2097152.5 2") << true << qint64(3145728)
            << qint64(8388608) << "37% · 2 MB/s · 0:02 left";
        // With the total NA, the estimate takes its place: 1000000 of 4000000.0 is 25%. Unknown
        // speed and time are left out of the text.
        QTest::newRow("estimate only")
            << QByteArray("mezzanine-download downloading 1000000 NA 4000000.0 NA NA") << true << qint64(1000000)
            << qint64(4000000) << "25%";
        // Without total or estimate there is no percentage, so the bytes so far are shown, in
        // units of a million.
        QTest::newRow("size unknown") << QByteArray("mezzanine-download downloading 12000000 NA NA 2100000 NA") << true
                                      << qint64(12000000) << qint64(-1) << "12 MB · 2 MB/s";
        QTest::newRow("finished") << QByteArray("mezzanine-download finished 177474 177474 NA 88188.1 NA") << true
                                  << qint64(177474) << qint64(177474) << "100%";
        QTest::newRow("merge") << QByteArray("mezzanine-postprocess started Merger end") << true << qint64(0) << qint64(-1)
                               << "merging video and audio";
        // Just the merge has a text of its own here; another step falls back to the byte count,
        // which is 0.
        QTest::newRow("another postprocessor") << QByteArray("mezzanine-postprocess started MoveFiles end") << true
                                               << qint64(0) << qint64(-1) << "0 bytes";
        QTest::newRow("not ours") << QByteArray("[download]  37.0% of 8.00MiB at 2.00MiB/s ETA 00:02") << false
                                  << qint64(0) << qint64(-1) << "";
        // The right prefix is not enough: a line with fields missing is rejected whole, not read
        // in part.
        QTest::newRow("cut short") << QByteArray("mezzanine-download downloading 1024") << false << qint64(0)
                                   << qint64(-1) << "";
    }

    void progress_lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, ours);
        QFETCH(qint64, downloaded);
        QFETCH(qint64, total);
        QFETCH(QString, described);
        const auto progress = parse_download_progress(line);
        QCOMPARE(bool(progress), ours);
        // For a line that is not ours there is nothing more to compare; the other columns of its
        // row are fillers.
        if (!progress)
            return;
        QCOMPARE(progress->downloaded_bytes, downloaded);
        QCOMPARE(progress->total_bytes.value_or(-1), total);
        QCOMPARE(describe_download_progress(*progress), described);
    }

private:
    // Declared before server_, so it is destroyed after it: the directory outlasts the server that
    // reads from it.
    QTemporaryDir site_;
    std::unique_ptr<WebServer> server_;
};

QTEST_GUILESS_MAIN(TestDownloader)
#include "test_downloader.moc"
