#include "widgets.h"
#include "window.h"
#include "support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace mezzanine;
using namespace testing_support;

namespace {

struct Dialog {
    QString kind;
    QString title;
    QString text;
};

// Stands in for the desktop: answers the choosers from a queue and keeps every dialog.
struct FakeDesktop {
    QStringList file_answers;
    QStringList directory_answers;
    QList<Dialog> dialogs;
    QList<QUrl> opened;

    DesktopHooks hooks()
    {
        DesktopHooks h;
        h.open_file = [this](QWidget*) { return file_answers.isEmpty() ? QString() : file_answers.takeFirst(); };
        h.choose_directory = [this](QWidget*) {
            return directory_answers.isEmpty() ? QString() : directory_answers.takeFirst();
        };
        h.show_info = [this](QWidget*, const QString& t, const QString& x) { dialogs << Dialog{"info", t, x}; };
        h.show_error = [this](QWidget*, const QString& t, const QString& x) { dialogs << Dialog{"error", t, x}; };
        h.open_url = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        return h;
    }
};

// The window on a root of its own, with a working directory of its own.
struct Window {
    explicit Window(const QString& theme_dir = QString()) : gui(&root, desktop.hooks(), theme_dir)
    {
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
    }

    void choose(const QString& file, const QString& directory)
    {
        if (!file.isEmpty()) {
            desktop.file_answers << file;
            QTest::mouseClick(gui.browse_button, Qt::LeftButton);
        }
        if (!directory.isEmpty()) {
            desktop.directory_answers << directory;
            QTest::mouseClick(gui.output_dir_button, Qt::LeftButton);
        }
    }

    // Clicks Convert and waits for the job to end and the window to be idle again.
    void convert_and_wait(int timeout_ms = 120'000)
    {
        QTest::mouseClick(gui.convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!gui.job_running() && gui.convert_button->isEnabled(), timeout_ms);
    }

    WorkingDirectory work;
    FakeDesktop desktop;
    QWidget root;
    VideoConverterGUI gui;
};

QStringList seen(const QSignalSpy& spy)
{
    QStringList texts;
    for (const auto& change : spy)
        texts << change.at(0).toString();
    return texts;
}

int top_of(QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); }

bool bar_full(const QProgressBar* bar) { return bar->maximum() > 0 && bar->value() == bar->maximum(); }
bool bar_empty(const QProgressBar* bar) { return bar->maximum() > 0 && bar->value() == 0; }

}  // namespace

class TestGui final : public QObject {
    Q_OBJECT
private slots:
    void initial_state()
    {
        Window w;
        VideoConverterGUI& g = w.gui;
        QCOMPARE(w.root.size(), QSize(600, 750));
        QCOMPARE(w.root.pos(), QPoint(100, 100));
        QVERIFY(g.mode_switch->isChecked());
        QCOMPARE(g.appearance(), QStringLiteral("Dark"));
        QCOMPARE(QFileInfo(g.theme_file()).fileName(), QStringLiteral("custom_theme_dark.json"));
        QCOMPARE(g.status(), QStringLiteral("Ready"));
        QVERIFY(bar_empty(g.progress));
        QVERIFY(g.convert_button->isEnabled());
        QVERIFY(!g.cancel_button->isEnabled());
        // The menus offer what the pipeline takes.
        QStringList qualities;
        for (int i = 0; i < g.quality_menu->count(); ++i)
            qualities << g.quality_menu->itemText(i);
        QCOMPARE(qualities, config::quality_levels());
        QCOMPARE(g.quality_menu->currentText(), config::DEFAULT_QUALITY_LEVEL);
        QCOMPARE(g.cookies_menu->count(), 1 + config::COOKIE_BROWSERS.size());
        QCOMPARE(g.cookies_menu->currentText(), QStringLiteral("none"));

        // Top to bottom as the form reads; the bar, status line and footer at the bottom.
        const QList<QWidget*> order{g.mode_switch,  g.label,          g.filepath_label,       g.browse_button,
                                    g.url_label,    g.url_entry,      g.quality_label,        g.quality_menu,
                                    g.cookies_label, g.cookies_menu,  g.output_dir_label,     g.output_dir_button,
                                    g.output_dir_path_label, g.convert_button, g.cancel_button, g.progress,
                                    g.status_label, g.footer_frame};
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(top_of(order[i - 1]) < top_of(order[i]), qPrintable(QString::number(i)));
        QVERIFY(top_of(g.footer_frame) + g.footer_frame->height() <= 750);
        QVERIFY(top_of(g.footer_frame) + g.footer_frame->height() >= 730);
    }

    void switch_both_ways()
    {
        Window w;
        QTest::mouseClick(w.gui.mode_switch, Qt::LeftButton);
        QVERIFY(!w.gui.mode_switch->isChecked());
        QCOMPARE(w.gui.appearance(), QStringLiteral("Light"));
        QCOMPARE(QFileInfo(w.gui.theme_file()).fileName(), QStringLiteral("custom_theme_light.json"));
        QTest::mouseClick(w.gui.mode_switch, Qt::LeftButton);
        QCOMPARE(w.gui.appearance(), QStringLiteral("Dark"));
        QCOMPARE(QFileInfo(w.gui.theme_file()).fileName(), QStringLiteral("custom_theme_dark.json"));
    }

    void missing_theme_falls_back()
    {
        QTemporaryDir empty;
        ConsoleRecord console;
        Window w(empty.path());
        QVERIFY(w.root.isVisible());
        QVERIFY2(console.errors().value(0).startsWith(
                     QStringLiteral("Warning: Could not load colour theme '%1/custom_theme_dark.json': ").arg(empty.path())),
                 qPrintable(console.all_errors()));
    }

    void choosers_answered_and_cancelled()
    {
        Window w;
        w.choose("/videos/a.mp4", "/out");
        QCOMPARE(w.gui.filepath_label->text(), QStringLiteral("/videos/a.mp4"));
        QCOMPARE(w.gui.output_dir_path_label->text(), QStringLiteral("/out"));
        // Cancelled dialogs answer with nothing and change nothing.
        QTest::mouseClick(w.gui.browse_button, Qt::LeftButton);
        QTest::mouseClick(w.gui.output_dir_button, Qt::LeftButton);
        QCOMPARE(w.gui.filepath_label->text(), QStringLiteral("/videos/a.mp4"));
        QCOMPARE(w.gui.input_path(), QStringLiteral("/videos/a.mp4"));
        QCOMPARE(w.gui.output_dir_path_label->text(), QStringLiteral("/out"));
        QCOMPARE(w.gui.output_dir(), QStringLiteral("/out"));
    }

    void link_opens_the_home_page()
    {
        Window w;
        QTest::mouseClick(w.gui.gitea_link, Qt::LeftButton);
        QCOMPARE(w.desktop.opened, QList<QUrl>{QUrl(HOME_PAGE_URL)});
    }

    void validation_dialogs()
    {
        Window w;
        QTest::mouseClick(w.gui.convert_button, Qt::LeftButton);
        QCOMPARE(w.desktop.dialogs.size(), 1);
        QCOMPARE(w.desktop.dialogs[0].title, QStringLiteral("Error"));
        QCOMPARE(w.desktop.dialogs[0].text, QStringLiteral("Please select a file or enter a URL."));

        w.choose("/videos/a.mp4", QString());
        QTest::mouseClick(w.gui.convert_button, Qt::LeftButton);
        QCOMPARE(w.desktop.dialogs.last().text, QStringLiteral("Please select an output directory."));

        // An address wins over the chosen file, even when a check then fails.
        QTest::keyClicks(w.gui.url_entry, "https://example.invalid/v");
        QTest::mouseClick(w.gui.convert_button, Qt::LeftButton);
        QCOMPARE(w.gui.filepath_label->text(), QStringLiteral("Using URL"));
        QCOMPARE(w.gui.input_path(), QString());
        QCOMPARE(w.desktop.dialogs.last().text, QStringLiteral("Please select an output directory."));
        QCOMPARE(w.gui.status(), QStringLiteral("Ready"));
        QVERIFY(w.gui.convert_button->isEnabled());

        // Choosing a file after that shows the new path.
        w.choose("/videos/b.mp4", QString());
        QCOMPARE(w.gui.filepath_label->text(), QStringLiteral("/videos/b.mp4"));
    }

    void local_file_converted()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"), {640, 360, 1.0, true});
        QDir().mkdir("out");
        w.choose(w.work.file("clip.mp4"), w.work.file("out"));
        w.gui.quality_menu->setCurrentText("high");
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        QTest::mouseClick(w.gui.convert_button, Qt::LeftButton);
        QCOMPARE(w.gui.status(), QStringLiteral("Starting..."));
        QVERIFY(!w.gui.convert_button->isEnabled());
        QVERIFY(w.gui.cancel_button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.convert_button->isEnabled(), 60'000);

        QCOMPARE(w.gui.status(), QStringLiteral("Conversion successful!"));
        QVERIFY(bar_full(w.gui.progress));
        QVERIFY(!w.gui.cancel_button->isEnabled());
        QCOMPARE(w.desktop.dialogs.size(), 1);
        QCOMPARE(w.desktop.dialogs[0].title, QStringLiteral("Success"));
        QCOMPARE(w.desktop.dialogs[0].text, QStringLiteral("Conversion completed successfully!"));
        QCOMPARE(seen(statuses), (QStringList{"Starting...", "Converting video...", "Conversion successful!"}));
        const QJsonObject video = first_stream_of_type(probe_streams("out/clip_DR_compatible.mov"), "video");
        QCOMPARE(video.value("profile").toString(), QStringLiteral("DNXHR HQ"));
    }

    void web_address_converted()
    {
        Window w;
        QTemporaryDir site;
        make_clip(site.filePath("web.mp4"));
        WebServer server(site.path());
        QDir().mkdir("out");
        w.choose(w.work.file("ignored.mp4"), w.work.file("out"));
        QTest::keyClicks(w.gui.url_entry, server.url("web.mp4"));
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        w.convert_and_wait();
        QCOMPARE(w.gui.filepath_label->text(), QStringLiteral("Using URL"));
        QCOMPARE(statuses.value(1).value(0).toString(), QStringLiteral("Downloading video..."));
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion successful!"));
        QVERIFY(QFile::exists("out/yt_dlp_downloaded_video.mp4"));
        QVERIFY(QFile::exists("out/recoded_yt_dlp_downloaded_video_DR_compatible.mov"));
    }

    // The dialog tells this source's own cause, never a log of an earlier run.
    void failed_download()
    {
        Window w;
        QTemporaryDir site;
        WebServer server(site.path());
        QFile old_log("ffmpeg_output.log");
        QVERIFY(old_log.open(QIODevice::WriteOnly));
        old_log.write("Exiting normally, received signal 2.\n");
        old_log.close();
        w.choose(QString(), w.work.path());
        QTest::keyClicks(w.gui.url_entry, server.url("missing.mp4"));
        w.convert_and_wait();
        QVERIFY2(w.gui.status().startsWith(QStringLiteral("Error: Download failed: ")) && w.gui.status().contains("404"),
                 qPrintable(w.gui.status()));
        QVERIFY(bar_empty(w.gui.progress));
        QVERIFY(!w.gui.cancel_button->isEnabled());
        QCOMPARE(w.desktop.dialogs.size(), 1);
        QCOMPARE(w.desktop.dialogs[0].title, QStringLiteral("Error"));
        QVERIFY(w.desktop.dialogs[0].text.startsWith("An error occurred: Download failed: "));
        QVERIFY(w.desktop.dialogs[0].text.contains("\n\nERROR: "));  // yt-dlp's own lines under it
        QVERIFY(!w.desktop.dialogs[0].text.contains("received signal"));
    }

    void failed_conversion_shows_the_log_tail()
    {
        Window w;
        make_clip(w.work.file("tiny.mp4"), {128, 64, 0.2, true});
        w.choose(w.work.file("tiny.mp4"), w.work.path());
        w.convert_and_wait();
        QCOMPARE(w.work.logs().size(), 1);
        const QString log_path = w.work.logs().first();
        QCOMPARE(w.gui.status(), "Error: Conversion failed. Check " + log_path + " for details.");
        QVERIFY(bar_empty(w.gui.progress));
        QFile log(log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(log.readAll()).split('\n');
        QVERIFY(lines.size() > 11);  // the tail is a true tail
        const QString tail = lines.mid(lines.size() - 11).join('\n');
        QCOMPARE(w.desktop.dialogs.size(), 1);
        QCOMPARE(w.desktop.dialogs[0].text, "An error occurred: Conversion failed. Check " + log_path
                                                + " for details.\n\nLast 10 lines of log:\n" + tail);
    }

    void source_without_duration_moves_the_bar()
    {
        Window w;
        QProcess ffmpeg;
        ffmpeg.setStandardOutputFile(w.work.file("stream.mkv"));
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:duration=4", "-c:v",
                                "mpeg4", "-f", "matroska", "-"});
        QVERIFY(ffmpeg.waitForFinished(60'000));
        w.choose(w.work.file("stream.mkv"), w.work.path());
        QTest::mouseClick(w.gui.convert_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Converting video..."), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.progress->maximum(), 0, 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.convert_button->isEnabled(), 60'000);
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion successful!"));
        QVERIFY(bar_full(w.gui.progress));
    }

    // Cancel stops the running ffmpeg at once; the window is idle once the job has ended.
    void cancel_stops_the_encoder()
    {
        Window w;
        make_clip(w.work.file("short.mp4"), {320, 240, 0.5, true});
        make_long_clip(w.work.file("long.mpg"), 120);
        // A first job that ends with a full bar: nothing of it may show in the next one.
        w.choose(w.work.file("short.mp4"), w.work.path());
        w.convert_and_wait();
        QVERIFY(bar_full(w.gui.progress));
        QSignalSpy values(w.gui.progress, &QProgressBar::valueChanged);
        w.choose(w.work.file("long.mpg"), QString());
        QTest::mouseClick(w.gui.convert_button, Qt::LeftButton);
        // The job's progress fills the bar while ffmpeg runs.
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.progress->value() > 0, 30'000);
        for (const auto& value : values)
            QVERIFY(value.at(0).toInt() < w.gui.progress->maximum() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.progress->format().contains("left"), 10'000);
        w.desktop.dialogs.clear();
        const QList<qint64> encoders = processes_with_argument(w.work.file("recoded_long_DR_compatible.mov"));
        QCOMPARE(encoders.size(), 1);

        QTest::mouseClick(w.gui.cancel_button, Qt::LeftButton);
        QCOMPARE(w.desktop.dialogs.size(), 1);
        QCOMPARE(w.desktop.dialogs[0].title, QStringLiteral("Cancel"));
        QCOMPARE(w.desktop.dialogs[0].text,
                 QStringLiteral("Cancellation requested. The current operation will try to stop."));
        QVERIFY(!w.gui.cancel_button->isEnabled());
        QVERIFY(!w.gui.convert_button->isEnabled() || !w.gui.job_running());
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(encoders[0]), 2'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.convert_button->isEnabled(), 5'000);
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion cancelled."));
        QVERIFY(bar_empty(w.gui.progress));
        QCOMPARE(w.desktop.dialogs.size(), 1);  // no error dialog after it
        // What ffmpeg wrote before the stop is a finished file.
        QCOMPARE(first_stream_of_type(probe_streams("recoded_long_DR_compatible.mov"), "video").value("codec_name").toString(),
                 QStringLiteral("dnxhd"));
    }

    // A window closed during a job stops the encoder as Cancel does, and a window destroyed
    // right after its job was stopped goes cleanly.
    void closed_during_a_job()
    {
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 120);
        FakeDesktop desktop;
        QList<qint64> encoders;
        {
            QWidget root;
            VideoConverterGUI gui(&root, desktop.hooks());
            root.show();
            desktop.file_answers << work.file("long.mpg");
            desktop.directory_answers << work.path();
            QTest::mouseClick(gui.browse_button, Qt::LeftButton);
            QTest::mouseClick(gui.output_dir_button, Qt::LeftButton);
            QTest::mouseClick(gui.convert_button, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(gui.progress->value() > 0, 30'000);
            encoders = processes_with_argument(work.file("recoded_long_DR_compatible.mov"));
            QCOMPARE(encoders.size(), 1);
            QVERIFY(root.close());
            QVERIFY(!process_alive(encoders[0]));
            QVERIFY(!gui.job_running());
        }
        QCOMPARE(first_stream_of_type(probe_streams(work.file("recoded_long_DR_compatible.mov")), "video")
                     .value("codec_name")
                     .toString(),
                 QStringLiteral("dnxhd"));

        // Stopped and destroyed at once, events of the job still on their way.
        make_clip(work.file("clip.mp4"));
        for (int round = 0; round < 3; ++round) {
            QWidget root;
            VideoConverterGUI gui(&root, desktop.hooks());
            desktop.file_answers << work.file("clip.mp4");
            desktop.directory_answers << work.path();
            QTest::mouseClick(gui.browse_button, Qt::LeftButton);
            QTest::mouseClick(gui.output_dir_button, Qt::LeftButton);
            QTest::mouseClick(gui.convert_button, Qt::LeftButton);
            QTest::qWait(100 * round);
            gui.conversion_thread->stop();
        }
        QCoreApplication::processEvents();
    }

    // The program sent SIGINT, SIGTERM or SIGHUP quits the way closing it does: main returns.
    void signals_quit_the_program_data()
    {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signals_quit_the_program()
    {
        QFETCH(int, signal_number);
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(MEZZANINE_WINDOW_PATH));
        QVERIFY(program.waitForStarted());
        QTest::qWait(1000);
        ::kill(static_cast<pid_t>(program.processId()), signal_number);
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // A cancelled download is not converted.
    void cancel_during_download()
    {
        Window w;
        QDir().mkdir("bin");
        write_script(w.work.file("bin"), "yt-dlp", "exec sleep 297");
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", w.work.file("bin").toLocal8Bit() + ':' + path);
        w.choose(QString(), w.work.path());
        QTest::keyClicks(w.gui.url_entry, "https://example.invalid/video");
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        QTest::mouseClick(w.gui.convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!processes_with_argument("sleep 297").isEmpty(), 10'000);
        const QList<qint64> downloader = processes_with_argument("sleep 297");
        QTest::mouseClick(w.gui.cancel_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.convert_button->isEnabled(), 5'000);
        qputenv("PATH", path);
        for (qint64 pid : downloader)
            QVERIFY(!process_alive(pid));
        QCOMPARE(seen(statuses), (QStringList{"Starting...", "Downloading video...", "Cancellation requested...",
                                              "Conversion cancelled."}));
        QCOMPARE(w.desktop.dialogs.size(), 1);
        QVERIFY(w.work.logs().isEmpty());
    }
};

QTEST_MAIN(TestGui)
#include "test_gui.moc"
