#include "command_line.h"
#include "config.h"
#include "contrast.h"
#include "keys.h"
#include "converter.h"
#include "plan.h"
#include "probe.h"
#include "sources_model.h"
#include "support.h"
#include "utils.h"
#include "widgets.h"
#include "window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace mezzanine;
using namespace testing_support;

namespace {

// What the message boxes of a test had wrong with their keys: a button without a mnemonic,
// or two buttons (the details button among them) on one key. Checked after every test.
QStringList mnemonic_problems;

void check_mnemonics(const MessageBox& message)
{
    QSet<QChar> keys;
    QStringList labels = message.buttons.isEmpty() ? QStringList{"&OK"} : message.buttons;
    if (!message.details.isEmpty())
        labels << "Show &Details...";
    for (const QString& label : std::as_const(labels)) {
        const qsizetype at = label.indexOf('&');
        if (at < 0 || at + 1 >= label.size()) {
            mnemonic_problems << QStringLiteral("'%1' in \"%2\" has no mnemonic").arg(label, message.title);
            continue;
        }
        const QChar key = label.at(at + 1).toLower();
        if (keys.contains(key))
            mnemonic_problems << QStringLiteral("Alt+%1 twice in \"%2\"").arg(key).arg(message.title);
        keys.insert(key);
    }
}

// Stands in for the desktop: answers the choosers and the message boxes from queues and
// keeps every message shown.
struct FakeDesktop {
    QList<QStringList> file_answers;
    QStringList directory_answers;
    QList<int> message_answers;  // the button pressed; 0 (the default) when none is queued
    QList<MessageBox> messages;
    QList<QUrl> opened;
    QStringList shown_in_folder;
    QStringList start_dirs;  // where each chooser opened
    QList<std::pair<QString, QString>> notifications;
    std::function<void()> while_message_shown;
    bool opens = true;  // false: a desktop with no program to open files, folders or addresses

    DesktopHooks hooks()
    {
        DesktopHooks h;
        h.open_files = [this](QWidget*, const QString& start) {
            start_dirs << start;
            return file_answers.isEmpty() ? QStringList() : file_answers.takeFirst();
        };
        h.choose_directory = [this](QWidget*, const QString& start) {
            start_dirs << start;
            return directory_answers.isEmpty() ? QString() : directory_answers.takeFirst();
        };
        h.show_message = [this](QWidget*, const MessageBox& message) {
            check_mnemonics(message);
            messages << message;
            if (while_message_shown)
                while_message_shown();
            return message_answers.isEmpty() ? 0 : message_answers.takeFirst();
        };
        h.open_url = [this](const QUrl& url, const std::function<void()>& failed) {
            opened << url;
            if (!opens)
                failed();
        };
        h.show_in_folder = [this](const QString& path, const std::function<void()>& failed) {
            shown_in_folder << path;
            if (!opens)
                failed();
        };
        h.notify = [this](const QString& title, const QString& body) {
            notifications.append({title, body});
            return true;
        };
        return h;
    }
};

// Each window starts as on a first start: nothing remembered.
struct ClearedSettings {
    explicit ClearedSettings(bool clear)
    {
        if (clear)
            QSettings().clear();
    }
};

// The window on a root of its own, with a working directory of its own.
struct Window {
    // `first_start`: nothing is remembered from an earlier window.
    explicit Window(const QString& theme_dir = QString(), bool first_start = true)
        : cleared(first_start), gui(&root, desktop.hooks(), theme_dir, quick())
    {
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
    }

    // One source at a time, so that the order of what the window shows is known.
    static JobOptions quick()
    {
        JobOptions options;
        options.download_retry_delay = std::chrono::milliseconds(10);
        options.parallel = 1;
        return options;
    }

    void choose(const QStringList& files, const QString& directory)
    {
        if (!files.isEmpty()) {
            desktop.file_answers << files;
            QTest::mouseClick(gui.parts().browse_button, Qt::LeftButton);
        }
        if (!directory.isEmpty()) {
            desktop.directory_answers << directory;
            QTest::mouseClick(gui.parts().output_dir_button, Qt::LeftButton);
        }
    }

    // Clicks Convert and waits for the job to end and the window to be idle again.
    void convert_and_wait(int timeout_ms = 120'000)
    {
        QTest::mouseClick(gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!gui.job_running() && gui.parts().convert_button->isEnabled(), timeout_ms);
    }

    QString row(int index) const { return gui.parts().sources->index(index).data(SourcesModel::StateTextRole).toString(); }

    ClearedSettings cleared;
    WorkingDirectory work;
    FakeDesktop desktop;
    QWidget root;
    VideoConverterGUI gui;
};

// A file named as a video that holds none.
void write_not_a_video(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a video\n");
}

int top_of(QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); }

bool bar_full(const QProgressBar* bar) { return bar->maximum() > 0 && bar->value() == bar->maximum(); }
bool bar_empty(const QProgressBar* bar) { return bar->maximum() > 0 && bar->value() == 0; }

QStringList seen(const QSignalSpy& spy)
{
    QStringList texts;
    for (const auto& change : spy)
        texts << change.at(0).toString();
    return texts;
}

// Every state text a row of the list showed, in order.
struct RowHistory : QObject {
    explicit RowHistory(SourcesModel* model)
    {
        connect(model, &QAbstractItemModel::dataChanged, this, [this, model](const QModelIndex& index) {
            QStringList& states = of[index.row()];
            const QString text = index.data(SourcesModel::StateTextRole).toString();
            if (states.isEmpty() || states.last() != text)
                states << text;
        });
        Q_UNUSED(model);
    }
    QHash<int, QStringList> of;
};

}  // namespace

class TestGui final : public QObject {
    Q_OBJECT
private slots:
    // Every message box a test made had a key of its own for each button.
    void cleanup()
    {
        const QStringList problems = std::exchange(mnemonic_problems, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    }

    void initial_state()
    {
        Window w;
        VideoConverterGUI& g = w.gui;
        QCOMPARE(w.root.size(), QSize(600, 750));
        QCOMPARE(w.root.pos(), QPoint(100, 100));
        QVERIFY(g.parts().mode_switch->isChecked());
        QCOMPARE(g.appearance(), QStringLiteral("Dark"));
        QCOMPARE(QFileInfo(g.theme_file()).fileName(), QStringLiteral("custom_theme_dark.json"));
        QCOMPARE(g.status(), QStringLiteral("Ready"));
        QVERIFY(bar_empty(g.parts().progress));
        QVERIFY(!g.parts().convert_button->isEnabled());  // nothing listed yet
        QVERIFY(!g.parts().cancel_button->isEnabled());
        QCOMPARE(g.parts().sources->size(), 0);
        QVERIFY(!w.root.windowIcon().pixmap(32, 32).isNull());
        // The menus offer what the pipeline takes.
        QStringList qualities;
        for (int i = 0; i < g.parts().quality_menu->count(); ++i)
            qualities << g.parts().quality_menu->itemText(i);
        QCOMPARE(qualities, config::quality_levels());
        QCOMPARE(g.parts().quality_menu->currentText(), config::DEFAULT_QUALITY_LEVEL);
        QCOMPARE(g.parts().cookies_menu->count(), 1 + config::COOKIE_BROWSERS.size());
        QCOMPARE(g.parts().cookies_menu->currentText(), QStringLiteral("none"));
        QCOMPARE(g.parts().quality_info_label->text(), QStringLiteral("DNxHR SQ up to 1080 lines, DNxHR HQ above"));

        // Top to bottom as the form reads; the bar, status line and footer at the bottom,
        // and the list takes the height that is left.
        const QList<QWidget*> order{g.parts().mode_switch,       g.parts().label,         g.parts().sources_view,  g.parts().browse_button,
                                    g.parts().url_entry,         g.parts().quality_menu,  g.parts().quality_info_label,
                                    g.parts().output_dir_button, g.parts().output_dir_path_label, g.parts().skip_existing_check,
                                    g.parts().convert_button,    g.parts().progress,      g.parts().status_label,
                                    g.parts().footer_frame};
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(top_of(order[i - 1]) < top_of(order[i]), qPrintable(QString::number(i)));
        QCOMPARE(top_of(g.parts().quality_menu), top_of(g.parts().cookies_menu));
        QVERIFY(!g.wide());  // the narrow form: the choices under the list
        QCOMPARE(top_of(g.parts().convert_button), top_of(g.parts().cancel_button));
        // The first field takes the keys at once.
        QCOMPARE(QApplication::focusWidget(), g.parts().url_entry);
        QVERIFY(top_of(g.parts().footer_frame) + g.parts().footer_frame->height() <= 750);
        QVERIFY(top_of(g.parts().footer_frame) + g.parts().footer_frame->height() >= 730);
        QVERIFY(g.parts().sources_view->height() > 100);
        QVERIFY(!g.parts().scroll_area->verticalScrollBar()->isVisible());
    }

    void switch_both_ways()
    {
        Window w;
        QTest::mouseClick(w.gui.parts().mode_switch, Qt::LeftButton);
        QVERIFY(!w.gui.parts().mode_switch->isChecked());
        QCOMPARE(w.gui.appearance(), QStringLiteral("Light"));
        QCOMPARE(QFileInfo(w.gui.theme_file()).fileName(), QStringLiteral("custom_theme_light.json"));
        QTest::mouseClick(w.gui.parts().mode_switch, Qt::LeftButton);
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

    // Browse adds one or more files; an address entered with Enter is kept beside them;
    // nothing is listed twice; Delete removes what is selected.
    void the_list_of_sources()
    {
        Window w;
        w.choose({"/videos/a.mp4", "/videos/b.mkv"}, "/out");
        QTest::keyClicks(w.gui.parts().url_entry, "https://example.invalid/v");
        QTest::keyClick(w.gui.parts().url_entry, Qt::Key_Return);
        QCOMPARE(w.gui.parts().url_entry->text(), QString());
        w.choose({"/videos/a.mp4"}, QString());  // already listed
        QTest::mouseClick(w.gui.parts().browse_button, Qt::LeftButton);  // a cancelled chooser adds nothing
        QCOMPARE(w.gui.parts().sources->size(), 3);
        QCOMPARE(w.gui.parts().sources->row(2).source, QStringLiteral("https://example.invalid/v"));
        QCOMPARE(w.gui.output_dir(), QStringLiteral("/out"));
        QCOMPARE(w.row(0), QStringLiteral("ready"));

        w.gui.parts().sources_view->setFocus();
        w.gui.parts().sources_view->selectionModel()->select(w.gui.parts().sources->index(1), QItemSelectionModel::Select);
        QTest::keyClick(w.gui.parts().sources_view, Qt::Key_Delete);
        QCOMPARE(w.gui.parts().sources->size(), 2);
        QCOMPARE(w.gui.parts().sources->row(1).source, QStringLiteral("https://example.invalid/v"));
    }

    // A folder dropped on the window adds the video files in it and below it, in name order.
    void a_dropped_folder()
    {
        Window w;
        QDir().mkpath("shoot/day2");
        for (const char* name : {"shoot/b.MP4", "shoot/a.mov", "shoot/notes.txt", "shoot/day2/c.mkv"})
            QVERIFY(QFile(w.work.file(name)).open(QIODevice::WriteOnly));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(w.work.file("shoot"))});
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w.root, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w.root, &drop);
        // The folder is walked off the UI thread: its files come a moment later.
        const auto listed = [&w] {
            QStringList sources;
            for (int i = 0; i < w.gui.parts().sources->size(); ++i)
                sources << w.gui.parts().sources->row(i).source;
            return sources;
        };
        QTRY_COMPARE(listed(), (QStringList{w.work.file("shoot/a.mov"), w.work.file("shoot/b.MP4"),
                                            w.work.file("shoot/day2/c.mkv")}));
    }

    void link_opens_the_home_page()
    {
        Window w;
        QTest::mouseClick(w.gui.parts().gitea_link, Qt::LeftButton);
        QCOMPARE(w.desktop.opened, QList<QUrl>{QUrl(HOME_PAGE_URL)});
    }

    void validation_messages()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        // With nothing listed or typed, Convert has nothing to do and says so by resting.
        QVERIFY(!w.gui.parts().convert_button->isEnabled());
        QTest::keyClicks(w.gui.parts().url_entry, "x");
        QVERIFY(w.gui.parts().convert_button->isEnabled());
        w.gui.parts().url_entry->clear();
        QVERIFY(!w.gui.parts().convert_button->isEnabled());
        QTest::keyClick(&w.root, Qt::Key_C, Qt::AltModifier);  // Alt+C is Convert
        QCoreApplication::processEvents();
        QCOMPARE(w.desktop.messages.size(), 0);

        // A first start proposes the Videos folder. An address left in the field is added
        // by Convert, beside the chosen file; an output folder that is missing is offered
        // to be made, and the safe answer makes nothing and starts nothing.
        QCOMPARE(w.gui.output_dir(), QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
        w.gui.set_output_dir(w.work.file("new/out"));
        w.choose({"/videos/a.mp4"}, QString());
        QTest::keyClicks(w.gui.parts().url_entry, "https://example.invalid/v");
        w.desktop.message_answers << 1;
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        const MessageBox asked = w.desktop.messages.last();
        QCOMPARE(asked.text, "The output directory '" + w.work.file("new/out") + "' does not exist. Make it?");
        QCOMPARE(asked.buttons, (QStringList{"&Make Folder", "&Don't Make"}));
        QCOMPARE(asked.escape_button, 1);
        QVERIFY(!QFileInfo::exists(w.work.file("new")));
        QCOMPARE(w.gui.parts().sources->size(), 2);
        QCOMPARE(w.gui.status(), QStringLiteral("Ready"));
        QVERIFY(w.gui.parts().convert_button->isEnabled());
    }

    void local_file_converted()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"), {1920, 1080, 1.0, true});
        QDir().mkdir("out");
        w.choose({w.work.file("clip.mp4")}, w.work.file("out"));
        // The hint names the profile and the size a minute of this source takes.
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().quality_info_label->text(),
                                  QStringLiteral("DNxHR SQ for 1920×1080 · about 915 MB per minute"), 10'000);
        w.gui.parts().quality_menu->setCurrentText("high");
        QCOMPARE(w.gui.parts().quality_info_label->text(), QStringLiteral("DNxHR HQ for 1920×1080 · about 1.4 GB per minute"));
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        w.desktop.message_answers << 1;  // "Open Folder"
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QCOMPARE(w.gui.status(), QStringLiteral("Starting..."));
        QVERIFY(!w.gui.parts().convert_button->isEnabled());
        // The list and what adds to it stay open while the job runs; the choices it was
        // started with do not change under it.
        QVERIFY(w.gui.parts().browse_button->isEnabled());
        QVERIFY(w.gui.parts().sources_view->isEnabled());
        QVERIFY(w.gui.parts().cancel_button->hasFocus());
        QVERIFY(!w.gui.parts().quality_menu->isEnabled());
        QVERIFY(w.gui.parts().mode_switch->isEnabled());
        QVERIFY(w.gui.parts().cancel_button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);

        QCOMPARE(w.gui.status(), QStringLiteral("Conversion successful!"));
        QVERIFY(bar_full(w.gui.parts().progress));
        QVERIFY(!w.gui.parts().cancel_button->isEnabled());
        // The keys are at Convert again, not at the appearance switch.
        QVERIFY(w.gui.parts().convert_button->hasFocus());
        QCOMPARE(seen(statuses), (QStringList{"Starting...", "Converting video...", "Conversion successful!"}));
        QCOMPARE(w.row(0), QStringLiteral("done → clip_DR_compatible.mov"));
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].title, QStringLiteral("Success"));
        QCOMPARE(w.desktop.messages[0].text, "Conversion completed successfully!\n\nWrote clip_DR_compatible.mov in "
                                                 + w.work.file("out") + ".");
        QCOMPARE(w.desktop.messages[0].buttons, (QStringList{"&OK", "Open &Folder"}));
        QCOMPARE(w.desktop.opened, QList<QUrl>{QUrl::fromLocalFile(w.work.file("out"))});
        QCOMPARE(first_stream_of_type(probe_streams("out/clip_DR_compatible.mov"), "video").value("profile").toString(),
                 QStringLiteral("DNXHR HQ"));

        // Convert again: nothing is left to convert.
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QCOMPARE(w.desktop.messages.last().text, QStringLiteral("Every source in the list is converted already."));
    }

    // The edition decides what is kept, and the hint says it; "Skip files converted before"
    // is remembered and passes over what an earlier run wrote.
    void edition_and_resume()
    {
        {
            Window w;
            make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.5", "-f", "lavfi", "-i",
                        "sine=duration=0.5", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", w.work.file("phone.mp4")});
            w.choose({w.work.file("phone.mp4")}, w.work.path());
            w.gui.parts().edition_menu->setCurrentText("studio");
            QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().quality_info_label->text().startsWith("H.264 kept · sound to PCM · about "), 10'000);
            w.gui.parts().skip_existing_check->setChecked(true);
            w.convert_and_wait();
            QCOMPARE(w.row(0), QStringLiteral("done → recoded_phone_DR_compatible.mov · H.264 kept for Resolve Studio, which decodes it on an NVIDIA GPU only · video copied"));
            QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_phone_DR_compatible.mov")), "video")
                         .value("codec_name").toString(), QStringLiteral("h264"));
            // Listed again, it is passed over: converted before.
            w.gui.parts().sources->remove_rows({0});
            w.choose({w.work.file("phone.mp4")}, QString());
            w.convert_and_wait();
            QCOMPARE(w.row(0), QStringLiteral("done → converted before: recoded_phone_DR_compatible.mov · H.264 kept for Resolve Studio, which decodes it on an NVIDIA GPU only"));
            QVERIFY(!QFile::exists(w.work.file("recoded_phone_DR_compatible_1.mov")));
        }
        Window again(QString(), /*first_start=*/false);
        QVERIFY(again.gui.parts().skip_existing_check->isChecked());
        again.gui.parts().skip_existing_check->setChecked(false);
    }

    // The URL field takes an http or https address with a host, or the name of a local file;
    // other text stays in the field with the reason under it.
    void addresses_checked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("listed");  // empty: refused
        QTest::newRow("words") << "hello world" << "";
        QTest::newRow("no scheme") << "www.x.org/v" << "";
        QTest::newRow("no host") << "https:///v" << "";
        QTest::newRow("a local file") << "clip.mp4" << "clip.mp4";
        QTest::newRow("https") << "https://example.org/v?id=1" << "https://example.org/v?id=1";
        // A path as a file manager or a shell gives it (@ is the test's folder).
        QTest::newRow("file address") << "file://@/clip.mp4" << "clip.mp4";
        QTest::newRow("quoted") << "'@/clip.mp4'" << "clip.mp4";
        QTest::newRow("double quoted") << "\"clip.mp4\"" << "clip.mp4";
        QTest::newRow("home") << "~/clip.mp4" << "clip.mp4";
    }

    void addresses_checked()
    {
        QFETCH(QString, text);
        QFETCH(QString, listed);
        Window w;
        make_clip(w.work.file("clip.mp4"));
        text.replace('@', w.work.path());
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", w.work.path().toUtf8());
        const auto restore_home = qScopeGuard([&home] { qputenv("HOME", home); });
        QTest::keyClicks(w.gui.parts().url_entry, text);
        QTest::keyClick(w.gui.parts().url_entry, Qt::Key_Return);
        if (listed.isEmpty()) {
            QCOMPARE(w.gui.parts().sources->size(), 0);
            QCOMPARE(w.gui.parts().url_entry->text(), text);
            QVERIFY(w.gui.parts().url_problem_label->isVisible());
            QCOMPARE(w.gui.parts().url_problem_label->text(), QStringLiteral("'%1' is neither a web address nor a file or folder").arg(text));
            QVERIFY(w.gui.parts().url_problem_label->wordWrap());  // a long one is never cut
            // Convert does not start on it either.
            QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
            QVERIFY(!w.gui.job_running());
            QVERIFY(w.desktop.messages.isEmpty());
        } else {
            QCOMPARE(w.gui.parts().sources->size(), 1);
            QCOMPARE(w.gui.parts().sources->row(0).source, listed == "clip.mp4" ? w.work.file("clip.mp4") : listed);
            QVERIFY(w.gui.parts().url_entry->text().isEmpty());
            QVERIFY(!w.gui.parts().url_problem_label->isVisible());
        }
    }

    // The window's Make choice drives the same job: a file for upload.
    void make_an_upload_file()
    {
        Window w;
        make_clip(w.work.file("cut.mp4"), {640, 360, 0.5, true});
        w.choose({w.work.file("cut.mp4")}, w.work.path());
        w.gui.parts().make_menu->setCurrentIndex(w.gui.parts().make_menu->findData("upload"));
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().quality_info_label->text().startsWith("H.264 for 640×360 · about "), 10'000);
        w.convert_and_wait();
        QCOMPARE(w.row(0), QStringLiteral("done → recoded_cut_upload.mp4"));
        QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_cut_upload.mp4")), "video").value("codec_name").toString(),
                 QStringLiteral("h264"));
        w.gui.parts().make_menu->setCurrentIndex(0);
    }

    // The Codec choice: the hint tells the chosen codec's profile and size per minute before
    // the run, the clip and its proxy are written in ProRes, the choice is remembered (by its
    // own word), and it rests while Make is Upload, which has no choice of codec.
    void prores_from_the_codec_menu()
    {
        {
            Window w;
            make_clip(w.work.file("clip.mp4"), {1920, 1080, 0.5, true});
            QDir().mkdir("out");
            w.choose({w.work.file("clip.mp4")}, w.work.file("out"));
            QComboBox* codecs = w.gui.parts().codec_menu;
            QCOMPARE(codecs->currentText(), QStringLiteral("DNxHR"));
            w.gui.parts().quality_menu->setCurrentText("high");
            codecs->setCurrentIndex(codecs->findData("prores"));
            w.gui.parts().proxy_menu->setCurrentIndex(w.gui.parts().proxy_menu->findData("quarter"));
            QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().quality_info_label->text().startsWith(
                                         "ProRes 422 for 1920×1080 · proxy 480×270 · about "),
                                     10'000);
            QVERIFY(w.gui.parts().quality_info_label->text().contains(" GB per minute"));
            QVERIFY(w.gui.parts().proxy_menu->toolTip().contains("ProRes 422 Proxy"));
            w.convert_and_wait();
            QCOMPARE(w.row(0), QStringLiteral("done → clip_DR_compatible.mov and its proxy"));
            QCOMPARE(first_stream_of_type(probe_streams("out/clip_DR_compatible.mov"), "video").value("profile").toString(),
                     QStringLiteral("Standard"));
            QCOMPARE(first_stream_of_type(probe_streams("out/Proxy/clip_DR_compatible.mov"), "video").value("profile").toString(),
                     QStringLiteral("Proxy"));
            w.gui.parts().make_menu->setCurrentIndex(w.gui.parts().make_menu->findData("upload"));
            QVERIFY(!codecs->isEnabled());
            QVERIFY(codecs->toolTip().contains("H.264 only"));
            w.gui.parts().make_menu->setCurrentIndex(0);
            QVERIFY(codecs->isEnabled());
        }
        Window again(QString(), /*first_start=*/false);
        QCOMPARE(again.gui.parts().codec_menu->currentData().toString(), QStringLiteral("prores"));
        QCOMPARE(QSettings().value("codec").toString(), QStringLiteral("prores"));
        QSettings().clear();
    }

    // The Proxies choice: each clip's proxy is written beside it in the same run, the hint,
    // the row and the final message say so; it is remembered, and rests while Make is Upload.
    void proxies_beside_the_clips()
    {
        {
            Window w;
            make_clip(w.work.file("clip.mp4"), {1280, 720, 0.5, true});
            QDir().mkdir("out");
            w.choose({w.work.file("clip.mp4")}, w.work.file("out"));
            QComboBox* proxies = w.gui.parts().proxy_menu;
            QCOMPARE(proxies->currentText(), QStringLiteral("None"));
            proxies->setCurrentIndex(proxies->findData("half"));
            QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().quality_info_label->text().contains(" for 1280×720 · proxy 640×360 · about "),
                                     10'000);
            w.convert_and_wait();
            QCOMPARE(w.row(0), QStringLiteral("done → clip_DR_compatible.mov and its proxy"));
            QCOMPARE(w.desktop.messages.last().text, "Conversion completed successfully!\n\nWrote clip_DR_compatible.mov and its "
                                                     "proxy in " + w.work.file("out") + ".");
            const QJsonObject proxy = first_stream_of_type(probe_streams("out/Proxy/clip_DR_compatible.mov"), "video");
            QCOMPARE(proxy.value("profile").toString(), QStringLiteral("DNXHR LB"));
            QCOMPARE(proxy.value("width").toInt(), 640);
            w.gui.parts().make_menu->setCurrentIndex(w.gui.parts().make_menu->findData("upload"));
            QVERIFY(!proxies->isEnabled());
            w.gui.parts().make_menu->setCurrentIndex(0);
            QVERIFY(proxies->isEnabled());
        }
        Window again(QString(), /*first_start=*/false);
        QCOMPARE(again.gui.parts().proxy_menu->currentText(), QStringLiteral("Half size"));
        QSettings().clear();
    }

    // A watched folder: what is there and what arrives later (in a new folder, its tree
    // kept) become rows and are converted as they come, with no message box between; the
    // status line tells the watch while nothing runs; the folder is remembered.
    void watch_a_folder()
    {
        Window w;
        QVERIFY(QDir().mkpath("in") && QDir().mkpath("out"));
        make_clip(w.work.file("in/there.mp4"));
        // A row of the user's own, from another folder: the watch does not start it.
        QVERIFY(QDir().mkpath("elsewhere"));
        make_clip(w.work.file("elsewhere/mine.mp4"));
        w.choose({w.work.file("elsewhere/mine.mp4")}, w.work.file("out"));
        w.gui.set_watch_settle(std::chrono::milliseconds(300));
        w.desktop.directory_answers << w.work.file("in");
        QTest::mouseClick(w.gui.parts().watch_button, Qt::LeftButton);
        QCOMPARE(w.gui.watching_folder(), w.work.file("in"));
        QCOMPARE(w.gui.parts().watch_button->text(), QStringLiteral("Stop &Watching"));
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().sources->size(), 2, 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.row(1), QStringLiteral("done → there_DR_compatible.mov"), 60'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Watching 'in'"), 20'000);

        QVERIFY(QDir().mkpath("in/day 2"));
        make_clip(w.work.file("late.mp4"));
        QVERIFY(QFile::rename("late.mp4", "in/day 2/late.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().sources->size(), 3, 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.row(2), QStringLiteral("done → late_DR_compatible.mov"), 60'000);
        QVERIFY(QFileInfo::exists("out/day 2/late_DR_compatible.mov"));
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Watching 'in'"), 20'000);
        QVERIFY(w.desktop.messages.isEmpty());

        // A file being copied in shows the moment it is seen, and converts once complete;
        // one that goes before it is complete leaves the list.
        make_clip(w.work.file("copied.mp4"));
        QFile whole(w.work.file("copied.mp4"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile copy(w.work.file("in/copied.mp4"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(bytes.left(bytes.size() / 2));
        copy.flush();
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().sources->size(), 4, 20'000);
        QCOMPARE(w.row(3), QStringLiteral("arriving — waiting until it is complete"));
        QCOMPARE(w.gui.parts().sources->rows_to_convert(), QList<int>{0});
        QFile dropped(w.work.file("in/dropped.mp4"));
        QVERIFY(dropped.open(QIODevice::WriteOnly));
        dropped.write(bytes.left(1000));
        dropped.flush();
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().sources->size(), 5, 20'000);
        QCOMPARE(w.row(4), QStringLiteral("arriving — waiting until it is complete"));
        dropped.close();
        QVERIFY(dropped.remove());
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().sources->size(), 4, 20'000);
        copy.write(bytes.mid(bytes.size() / 2));
        copy.close();
        QTRY_COMPARE_WITH_TIMEOUT(w.row(3), QStringLiteral("done → copied_DR_compatible.mov"), 60'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Watching 'in'"), 20'000);

        QVERIFY2(w.row(0).startsWith("ready"), qPrintable(w.row(0)));
        QVERIFY(!QFileInfo::exists("out/mine_DR_compatible.mov"));
        QTest::mouseClick(w.gui.parts().watch_button, Qt::LeftButton);
        QVERIFY(w.gui.watching_folder().isEmpty());
        QCOMPARE(w.gui.parts().watch_button->text(), QStringLiteral("&Watch a Folder…"));
        QCOMPARE(w.gui.status(), QStringLiteral("Ready"));
        QCOMPARE(QSettings().value("watch_folder").toString(), w.work.file("in"));
        QSettings().clear();
    }

    // What the plan says of a source shows in the hint before Convert, on its row, and in
    // the final message.
    void warnings_of_the_plan()
    {
        Window w;
        make_media({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.5", "-c:v", "libx264", "-pix_fmt",
                    "yuv420p10le", w.work.file("deep.mp4")});
        w.choose({w.work.file("deep.mp4")}, w.work.path());
        const QString warning = "10-bit source: written as DNxHR HQX to keep its depth";
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().quality_info_label->text(),
                                  "DNxHR HQX for 640×360 · about 154 MB per minute\n" + warning, 10'000);
        // The row tells it before the job, with the source's facts.
        QCOMPARE(w.row(0), "ready · 0:01 · 640×360 · about 1 MB · " + warning);
        w.convert_and_wait();
        QCOMPARE(w.row(0), "done → recoded_deep_DR_compatible.mov · " + warning);
        QCOMPARE(w.desktop.messages.size(), 1);
        QVERIFY2(w.desktop.messages[0].text.endsWith("\n\nNotes:\n" + warning), qPrintable(w.desktop.messages[0].text));
    }

    // Two files and an address, in order, each row showing its state as it goes; one
    // Success message names what was written, in the list's order.
    void two_files_and_an_address_in_order()
    {
        Window w;
        WebVideo web;
        make_clip(w.work.file("one.mp4"), {320, 240, 1.0, true});
        make_clip(w.work.file("two.mp4"), {320, 240, 0.5, false});
        QDir().mkdir("out");
        w.choose({w.work.file("one.mp4"), w.work.file("two.mp4")}, w.work.file("out"));
        QTest::keyClicks(w.gui.parts().url_entry, web.url());
        RowHistory history(w.gui.parts().sources);
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        w.convert_and_wait();
        QVERIFY(history.of[0].contains("converting"));
        QVERIFY(history.of[2].contains("downloading"));
        bool percent_shown = false;
        for (const QString& state : history.of[0])
            percent_shown = percent_shown || (state.startsWith("converting ") && state.contains("%"));
        QVERIFY2(percent_shown, qPrintable(history.of[0].join(" | ")));
        QCOMPARE(w.row(0), QStringLiteral("done → one_DR_compatible.mov"));
        QCOMPARE(w.row(1), QStringLiteral("done → two_DR_compatible.mov"));
        QCOMPARE(w.row(2), QStringLiteral("done → web_DR_compatible.mov"));
        QVERIFY2(seen(statuses).contains("1 converting · 1 of 3 done"), qPrintable(seen(statuses).join(" | ")));
        QVERIFY(seen(statuses).contains("1 downloading · 2 of 3 done"));
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text,
                 "Conversion completed successfully!\n\nWrote 3 files in " + w.work.file("out")
                     + ":\none_DR_compatible.mov\ntwo_DR_compatible.mov\nweb_DR_compatible.mov");
    }

    // A download fills the bar and its row with the percentage, speed and time left; the
    // status line keeps "Downloading video...".
    void download_fills_the_bar()
    {
        Window w;
        WebVideo web({320, 240, 2.0, true}, WebServer::Pace::SlowWithLength);
        w.choose({}, w.work.path());
        QTest::keyClicks(w.gui.parts().url_entry, web.url());
        RowHistory history(w.gui.parts().sources);
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().progress->maximum() > 0 && w.gui.parts().progress->value() > 0
                                     && w.gui.status() == QStringLiteral("Downloading video..."),
                                 30'000);
        QTRY_VERIFY2_WITH_TIMEOUT(w.gui.parts().progress->format().contains(QRegularExpression("^\\d+% · ")),
                                  qPrintable(w.gui.parts().progress->format()), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);
        bool shown = false;
        for (const QString& state : history.of[0])
            shown = shown || QRegularExpression("^downloading \\d+% · .*/s").match(state).hasMatch();
        QVERIFY2(shown, qPrintable(history.of[0].join(" | ")));
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion successful!"));
    }

    // Side by side, the short second source ends first; the bar tells the batch as a whole
    // and the Success message still names the files in the list's order.
    void two_side_by_side()
    {
        WorkingDirectory work;
        make_clip(work.file("long.mp4"), {1280, 720, 4.0, true});
        make_clip(work.file("short.mp4"), {320, 240, 0.2, true});
        make_clip(work.file("mid.mp4"), {320, 240, 1.0, true});
        QWidget root;
        FakeDesktop desktop;
        JobOptions options = Window::quick();
        options.parallel = 2;
        VideoConverterGUI gui(&root, desktop.hooks(), QString(), options);
        gui.add_sources({work.file("long.mp4"), work.file("short.mp4"), work.file("mid.mp4")});
        gui.set_output_dir(work.path());
        QSignalSpy statuses(&gui, &VideoConverterGUI::status_changed);
        QTest::mouseClick(gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(gui.parts().progress->format().contains("1 of 3 done"), 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(!gui.job_running() && gui.parts().convert_button->isEnabled(), 60'000);
        // The status counts what runs side by side, and what is done.
        QVERIFY2(seen(statuses).contains("2 converting · 0 of 3 done"), qPrintable(seen(statuses).join(" | ")));
        QVERIFY2(seen(statuses).contains("2 converting · 1 of 3 done"), qPrintable(seen(statuses).join(" | ")));
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages[0].text, "Conversion completed successfully!\n\nWrote 3 files in " + work.path()
                                               + ":\nrecoded_long_DR_compatible.mov\nrecoded_short_DR_compatible.mov"
                                                 "\nrecoded_mid_DR_compatible.mov");
        QVERIFY(bar_full(gui.parts().progress));
    }

    // The message tells this source's own cause, with yt-dlp's lines behind it, never a
    // log of an earlier run.
    void failed_download()
    {
        Window w;
        WebVideo web;
        QFile old_log("ffmpeg_output.log");
        QVERIFY(old_log.open(QIODevice::WriteOnly));
        old_log.write("Exiting normally, received signal 2.\n");
        old_log.close();
        w.choose({}, w.work.path());
        QTest::keyClicks(w.gui.parts().url_entry, web.url("missing.mp4"));
        w.convert_and_wait();
        QVERIFY2(w.gui.status().startsWith(QStringLiteral("Error: Download failed: ")) && w.gui.status().contains("404"),
                 qPrintable(w.gui.status()));
        QVERIFY(w.row(0).startsWith("failed → Download failed: "));
        QVERIFY(bar_empty(w.gui.parts().progress));
        QCOMPARE(w.desktop.messages.size(), 1);
        const MessageBox& message = w.desktop.messages[0];
        QCOMPARE(message.title, QStringLiteral("Error"));
        QCOMPARE(message.kind, MessageBox::Kind::Error);
        QCOMPARE(message.text, "An error occurred: " + w.gui.status().mid(7));
        QVERIFY(message.details.contains("ERROR: "));  // yt-dlp's own lines
        QVERIFY(!message.text.contains("received signal") && !message.details.contains("received signal"));
    }

    void failed_conversion_names_its_log()
    {
        Window w;
        make_clip(w.work.file("tiny.mp4"));
        w.choose({w.work.file("tiny.mp4")}, w.work.path());
        qputenv("MEZZANINE_FAKE_SCRIPT", FAILING_ENCODER);
        w.convert_and_wait();
        qunsetenv("MEZZANINE_FAKE_SCRIPT");
        QCOMPARE(w.work.logs().size(), 1);
        const QString log_path = w.work.logs().first();
        QCOMPARE(w.gui.status(), "Error: Conversion failed. Check " + log_path + " for details.");
        QVERIFY(bar_empty(w.gui.parts().progress));
        QFile log(log_path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(log.readAll()).split('\n');
        QVERIFY(lines.size() > 11);  // the tail is a true tail
        const QString tail = lines.mid(lines.size() - 11, 10).join('\n');
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text, "An error occurred: Conversion failed. Check " + log_path + " for details.");
        QCOMPARE(w.desktop.messages[0].details, "Log: " + log_path + "\n\nLast 10 lines of log:\n" + tail);
    }

    // A source that can't be read says so on its row as soon as it is listed, in the
    // problem colour, and Convert passes it over and says so; one that fails during the
    // batch is told with its cause in the one message the batch ends with.
    void bad_sources_before_convert()
    {
        Window w;
        make_clip(w.work.file("good.mp4"));
        make_clip(w.work.file("gone.mp4"));
        write_not_a_video(w.work.file("notes.mp4"));
        QFile random(w.work.file("noise.mov"));
        QVERIFY(random.open(QIODevice::WriteOnly));
        for (int i = 0; i < 4096; ++i)
            random.write(QByteArray(1, char((i * 7919) % 251)));
        random.close();
        w.choose({w.work.file("missing.mp4"), w.work.file("good.mp4"), w.work.file("notes.mp4"),
                  w.work.file("noise.mov"), w.work.file("gone.mp4")},
                 w.work.path());
        QTRY_COMPARE_WITH_TIMEOUT(w.row(0), "can't be read: Source '" + w.work.file("missing.mp4") + "' does not exist.", 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(1).startsWith("ready · 0:00 · 320×240 · about "), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.row(2), "can't be read: ffprobe could not read '" + w.work.file("notes.mp4")
                                                + "': Invalid data found when processing input.", 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(3).startsWith("can't be read: "), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(4).startsWith("ready · "), 10'000);
        // Marked in the problem colour of the appearance in use, and told by its details.
        const QColor dark_problem = w.gui.parts().sources->index(0).data(Qt::ForegroundRole).value<QColor>();
        QVERIFY(dark_problem.isValid());
        QVERIFY(!w.gui.parts().sources->index(1).data(Qt::ForegroundRole).isValid());
        QTest::mouseClick(w.gui.parts().mode_switch, Qt::LeftButton);
        QVERIFY(w.gui.parts().sources->index(2).data(Qt::ForegroundRole).value<QColor>() != dark_problem);
        QTest::mouseClick(w.gui.parts().mode_switch, Qt::LeftButton);
        w.gui.parts().sources_view->selectionModel()->setCurrentIndex(w.gui.parts().sources->index(2), QItemSelectionModel::ClearAndSelect);
        w.gui.parts().details_action->trigger();
        QVERIFY2(w.desktop.messages.last().text.contains("Cause: ffprobe could not read"), qPrintable(w.desktop.messages.last().text));
        w.desktop.messages.clear();

        // Gone after its probe: it fails in the batch.
        QFile::remove(w.work.file("gone.mp4"));
        w.convert_and_wait();
        QCOMPARE(w.gui.status(), QStringLiteral("Error: 1 of 2 sources failed."));
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].text,
                 QStringLiteral("Converted 1 of 2 sources.\n\nFailed:\ngone.mp4: Source '%1' does not exist.\n\n"
                                "Passed over, as they can't be read:\nmissing.mp4: Source '%2' does not exist.\n"
                                "notes.mp4: ffprobe could not read '%3': Invalid data found when processing input.\nnoise.mov: ")
                         .arg(w.work.file("gone.mp4"), w.work.file("missing.mp4"), w.work.file("notes.mp4"))
                     + w.gui.parts().sources->row(3).unreadable);
        QCOMPARE(w.row(1), QStringLiteral("done → recoded_good_DR_compatible.mov"));
        QVERIFY(w.row(0).startsWith("can't be read: "));
        // Convert again takes only what is not done, and a file that is back.
        QFile::remove(w.work.file("recoded_good_DR_compatible.mov"));
        make_clip(w.work.file("gone.mp4"));
        w.convert_and_wait();
        QCOMPARE(w.row(4), QStringLiteral("done → recoded_gone_DR_compatible.mov"));
        QVERIFY(!QFile::exists(w.work.file("recoded_good_DR_compatible.mov")));
        // Nothing readable left: Convert says so and starts nothing.
        w.gui.parts().sources->remove_rows({1, 4});
        w.desktop.messages.clear();
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QVERIFY(!w.gui.job_running());
        QCOMPARE(w.desktop.messages.size(), 1);
        QVERIFY2(w.desktop.messages[0].text.startsWith("No source in the list is left to convert; these can't be read:\nmissing.mp4: "),
                 qPrintable(w.desktop.messages[0].text));
    }

    void source_without_duration_moves_the_bar()
    {
        Window w;
        QProcess ffmpeg;
        ffmpeg.setStandardOutputFile(w.work.file("stream.mkv"));
        ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:duration=4", "-c:v",
                                "mpeg4", "-f", "matroska", "-"});
        QVERIFY(ffmpeg.waitForFinished(60'000));
        w.choose({w.work.file("stream.mkv")}, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Converting video..."), 10'000);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.parts().progress->maximum(), 0, 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion successful!"));
        QVERIFY(bar_full(w.gui.parts().progress));
    }

    // Cancel (here Escape) in the middle of a batch stops the running ffmpeg at once and
    // marks the rest cancelled; a job before it leaves nothing on the bar.
    void cancel_in_the_middle_of_a_batch()
    {
        Window w;
        make_clip(w.work.file("short.mp4"), {320, 240, 0.5, true});
        make_long_clip(w.work.file("long.mpg"), 120);
        w.choose({w.work.file("short.mp4")}, w.work.path());
        w.convert_and_wait();
        QVERIFY(bar_full(w.gui.parts().progress));
        w.desktop.messages.clear();
        QSignalSpy values(w.gui.parts().progress, &QProgressBar::valueChanged);
        w.choose({w.work.file("long.mpg"), w.work.file("short.mp4") + ".copy"}, QString());
        QFile::copy(w.work.file("short.mp4"), w.work.file("short.mp4.copy"));
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().progress->value() > 0, 30'000);
        for (const auto& value : values)
            QVERIFY(value.at(0).toInt() < w.gui.parts().progress->maximum() / 2);
        // A batch's bar tells the whole; the row tells the source's own time left.
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().progress->format().contains("0 of 2 done"), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(1).startsWith("converting ") && w.row(1).endsWith(" left"), 10'000);
        const QList<qint64> encoders = encoders_of(w.work.file("long.mpg"));
        QCOMPARE(encoders.size(), 1);

        // Escape asks first; its safe answers (Return, Escape) go on.
        w.desktop.message_answers << 1;
        QTest::keyClick(&w.root, Qt::Key_Escape);
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].buttons, (QStringList{"&Stop Converting", "&Keep Converting"}));
        QCOMPARE(w.desktop.messages[0].escape_button, 1);
        QCOMPARE(w.desktop.messages[0].default_button, 1);
        QVERIFY(w.gui.parts().cancel_button->isEnabled());
        QVERIFY(process_alive(encoders[0]));
        // Stop Converting: no box after it, the status line and the rows say it.
        w.desktop.message_answers << 0;
        QTest::keyClick(&w.root, Qt::Key_Escape);
        QCOMPARE(w.gui.status(), QStringLiteral("Cancellation requested..."));
        QVERIFY(!w.gui.parts().cancel_button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(encoders[0]), 2'000);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().convert_button->isEnabled(), 5'000);
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion cancelled."));
        QCOMPARE(w.row(1), QStringLiteral("cancelled → recoded_long_DR_compatible.incomplete.mov"));
        QCOMPARE(w.row(2), QStringLiteral("cancelled"));
        QVERIFY(bar_empty(w.gui.parts().progress));
        QCOMPARE(w.desktop.messages.size(), 2);  // the two questions, no error message after them
        QCOMPARE(first_stream_of_type(probe_streams("recoded_long_DR_compatible.incomplete.mov"), "video").value("codec_name").toString(),
                 QStringLiteral("dnxhd"));
        QVERIFY(!QFile::exists("recoded_short.mp4_DR_compatible.mov"));
    }

    // Closing during a job asks: Stop and Quit stops the encoder and closes, Keep Converting
    // (also Return's and Escape's answer) goes back with the job untouched. A window destroyed right after its job was stopped
    // goes cleanly.
    void closed_during_a_job()
    {
        Window w;
        make_long_clip(w.work.file("long.mpg"), 120);
        w.choose({w.work.file("long.mpg")}, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().progress->value() > 0, 30'000);
        const QList<qint64> encoders = encoders_of(w.work.file("long.mpg"));
        QCOMPARE(encoders.size(), 1);

        w.desktop.message_answers << 1;  // "Keep Converting"
        QTest::keyClick(&w.root, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].kind, MessageBox::Kind::Question);
        QCOMPARE(w.desktop.messages[0].buttons, (QStringList{"&Stop and Quit", "&Keep Converting"}));
        QCOMPARE(w.desktop.messages[0].escape_button, 1);
        QCOMPARE(w.desktop.messages[0].default_button, 1);  // a reflexive Return goes on
        QVERIFY(w.root.isVisible());
        QVERIFY(process_alive(encoders[0]));
        QVERIFY(w.gui.job_running());

        // Stop and Quit: the window goes at once, the encoder is stopped without the
        // UI thread waiting for it, and the window closes when the job has ended, and says
        // that the program may end (a hidden window's close would not end it).
        QSignalSpy quit(&w.gui, &VideoConverterGUI::quit_ready);
        w.root.close();
        QVERIFY(!w.root.isVisible());
        QCOMPARE(w.gui.status(), QStringLiteral("Stopping..."));
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(encoders[0]), 5'000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running(), 5'000);
        QCOMPARE(quit.count(), 1);
        QCOMPARE(w.desktop.messages.size(), 2);  // the two questions, nothing after them
        QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_long_DR_compatible.incomplete.mov")), "video")
                     .value("codec_name")
                     .toString(),
                 QStringLiteral("dnxhd"));

        // Stopped and destroyed at once, events of the job still on their way.
        make_clip(w.work.file("clip.mp4"));
        for (int round = 0; round < 3; ++round) {
            QWidget root;
            FakeDesktop desktop;
            VideoConverterGUI gui(&root, desktop.hooks());
            gui.add_sources({w.work.file("clip.mp4")});
            gui.set_output_dir(w.work.path());
            QTest::mouseClick(gui.parts().convert_button, Qt::LeftButton);
            QTest::qWait(100 * round);
            gui.parts().job->stop();
        }
        QCoreApplication::processEvents();
    }

    // Pause holds the running encoder and Resume lets it go on; Cancel during a pause stops
    // it as it would a running one, and the next job starts unpaused.
    void pause_and_resume()
    {
        Window w;
        VideoConverterGUI::Parts p = w.gui.parts();
        QVERIFY(!p.pause_button->isEnabled());
        make_long_clip(w.work.file("long.mpg"), 120);
        w.choose({w.work.file("long.mpg")}, w.work.path());
        QTest::mouseClick(p.convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(p.progress->value() > 0, 30'000);
        const QList<qint64> encoders = encoders_of(w.work.file("long.mpg"));
        QCOMPARE(encoders.size(), 1);
        const auto held = [](qint64 pid) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray text = stat.readAll();
            return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
        };
        const QString running = w.gui.status();
        QVERIFY(p.pause_button->isEnabled());
        QTest::mouseClick(p.pause_button, Qt::LeftButton);
        QCOMPARE(w.gui.status(), QStringLiteral("Paused"));
        QCOMPARE(p.pause_button->text(), QStringLiteral("&Resume"));
        QTRY_VERIFY_WITH_TIMEOUT(held(encoders[0]), 5'000);
        QTest::mouseClick(p.pause_button, Qt::LeftButton);
        QCOMPARE(p.pause_button->text(), QStringLiteral("&Pause"));
        QCOMPARE(w.gui.status(), running);
        QTRY_VERIFY_WITH_TIMEOUT(!held(encoders[0]), 5'000);
        const int before = p.progress->value();
        QTRY_VERIFY_WITH_TIMEOUT(p.progress->value() > before, 30'000);

        QTest::mouseClick(p.pause_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(held(encoders[0]), 5'000);
        QTest::mouseClick(p.cancel_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!process_alive(encoders[0]), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running(), 10'000);
        QCOMPARE(w.gui.status(), QStringLiteral("Conversion cancelled."));
        QCOMPARE(p.pause_button->text(), QStringLiteral("&Pause"));
        QVERIFY(!p.pause_button->isEnabled());
        QVERIFY(!w.gui.parts().job_panel->paused());
    }

    // The list is kept as it changes and offered back at the next start: a done row stays
    // done and Convert passes over it, a range stays; declined, the list starts empty.
    void the_list_is_kept()
    {
        const QString kept = QDir(config::state_directory()).filePath("queue.json");
        QFile::remove(kept);
        WorkingDirectory work;
        make_clip(work.file("a.mp4"));
        make_clip(work.file("b.mp4"));
        {
            Window w;
            w.gui.keep_queue(true);
            QVERIFY(w.desktop.messages.isEmpty());  // nothing kept yet: nothing asked
            w.choose({work.file("a.mp4")}, work.path());
            w.convert_and_wait();
            w.desktop.messages.clear();
            w.gui.add_sources({work.file("b.mp4")});
            SourceRange range;
            range.from = time_point_named("0:01");
            w.gui.parts().sources->set_range(1, range, "0:01–0:03 of 0:03");
            w.root.close();
        }
        QVERIFY(QFileInfo(kept).isFile());
        QCOMPARE(QFileInfo(kept).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        {
            Window w(QString(), false);
            w.desktop.message_answers << 0;  // Restore
            w.gui.keep_queue(true);
            QCOMPARE(w.desktop.messages.size(), 1);
            QCOMPARE(w.desktop.messages[0].text, QStringLiteral("Restore the 2 sources of the last session?"));
            QCOMPARE(w.desktop.messages[0].buttons, (QStringList{"&Restore", "Start &Empty"}));
            SourcesModel* rows = w.gui.parts().sources;
            QCOMPARE(rows->size(), 2);
            QCOMPARE(rows->row(0).state, SourcesModel::State::Done);
            QCOMPARE(rows->row(1).state, SourcesModel::State::Ready);
            QCOMPARE(rows->row(1).range.from->text, QStringLiteral("0:01"));
            QCOMPARE(rows->row(1).range_shown, QStringLiteral("0:01–0:03 of 0:03"));
            QCOMPARE(rows->rows_to_convert(), QList<int>{1});
            w.root.close();
        }
        {
            Window w(QString(), false);
            w.desktop.message_answers << 1;  // Start Empty
            w.gui.keep_queue(true);
            QCOMPARE(w.gui.parts().sources->size(), 0);
        }
        QFile::remove(kept);
    }

    // A source listed in the instant after the job took its last one and before its end
    // reached the window starts the next job; it never stays waiting.
    void a_source_listed_as_the_job_ends()
    {
        Window w;
        make_clip(w.work.file("a.mp4"));
        make_clip(w.work.file("b.mp4"));
        w.choose({w.work.file("a.mp4")}, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        // The job's thread ends; what it said, its end too, waits in this thread's queue.
        QVERIFY(w.gui.parts().job->wait(60'000));
        w.gui.add_sources({w.work.file("b.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().sources->row(1).state == SourcesModel::State::Done, 60'000);
        QVERIFY(QFile::exists(w.work.file("recoded_b_DR_compatible.mov")));
    }

    // A source taken off the list and listed again gets its facts back: the probe's answer
    // belongs to the file.
    void a_source_listed_again()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"), {640, 360, 1.0, true});
        w.gui.add_sources({w.work.file("clip.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).contains("640×360"), 10'000);
        const QString told = w.row(0);
        w.gui.parts().sources->remove_rows({0});
        w.gui.add_sources({w.work.file("clip.mp4")});
        QTRY_COMPARE_WITH_TIMEOUT(w.row(0), told, 10'000);
    }

    // What a folder's walk had to leave out is a failed row, and Convert passes it over.
    void a_folder_with_a_name_that_is_not_utf8()
    {
        Window w;
        QDir().mkpath(w.work.file("shoot"));
        make_clip(w.work.file("shoot/a.mp4"));
        QVERIFY(QFile::copy(w.work.file("shoot/a.mp4"), w.work.file("shoot/c.mp4")));
        const QByteArray odd = QFile::encodeName(w.work.file("shoot")) + "/caf\xe9.mp4";
        QVERIFY(::rename(QFile::encodeName(w.work.file("shoot/c.mp4")).constData(), odd.constData()) == 0);
        w.gui.add_sources({w.work.file("shoot")});
        QTRY_COMPARE(w.gui.parts().sources->size(), 2);
        const int problem = w.gui.parts().sources->row(0).source.endsWith("a.mp4") ? 1 : 0;
        QCOMPARE(w.gui.parts().sources->row(problem).state, SourcesModel::State::Failed);
        QVERIFY2(w.gui.parts().sources->row(problem).cause.contains("caf\\xe9.mp4' has a name that is not UTF-8"),
                 qPrintable(w.gui.parts().sources->row(problem).cause));
        QCOMPARE(w.gui.parts().sources->rows_to_convert(), QList<int>{1 - problem});
        QVERIFY(::rename(odd.constData(), QFile::encodeName(w.work.file("shoot/c.mp4")).constData()) == 0);
    }

    // A batch that needs more room than the output directory has asks first (the free
    // space is an injected figure here); "Don't Convert", the default, converts nothing and
    // leaves the rows as they were. With "Convert Anyway" the room goes in list order.
    void batch_short_of_room()
    {
        WorkingDirectory work;
        make_clip(work.file("a.mp4"), {640, 360, 2.0, true});
        make_clip(work.file("b.mp4"), {640, 360, 2.0, true});
        QWidget root;
        FakeDesktop desktop;
        JobOptions options = Window::quick();
        options.parallel = 2;
        // Room for about one output: what is written in the folder is taken from it.
        qint64 budget = 1'000'000;
        options.free_space = [&budget, dir = work.path()](const QString&) {
            qint64 used = 0;
            for (const QFileInfo& file : QDir(dir).entryInfoList({"*.mov", ".*.part"}, QDir::Files | QDir::Hidden))
                used += file.size();
            return budget - used;
        };
        VideoConverterGUI gui(&root, desktop.hooks(), QString(), options);
        gui.add_sources({work.file("a.mp4"), work.file("b.mp4")});
        gui.set_output_dir(work.path());
        const auto row = [&gui](int index) { return gui.parts().sources->index(index).data(SourcesModel::StateTextRole).toString(); };
        QTRY_VERIFY_WITH_TIMEOUT(row(0).startsWith("ready · 0:02 · 640×360 · about ") && row(1).startsWith("ready · "), 10'000);
        const QString before = row(0);
        // Room for one output and half of another.
        const qint64 one = *make_plan(*probe_media(work.file("a.mp4")).probe, PlanOptions{}, work.file("a.mp4")).plan->projected_bytes;
        budget = room_needed(one) + one / 2;
        QTest::mouseClick(gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!gui.job_running() && gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(desktop.messages.size(), 1);
        QCOMPARE(desktop.messages[0].kind, MessageBox::Kind::Question);
        QVERIFY2(QRegularExpression(QStringLiteral("^The listed sources need about \\d+ MB in '%1', and \\d+ MB is free\\.")
                                        .arg(QRegularExpression::escape(work.path())))
                     .match(desktop.messages[0].text)
                     .hasMatch(),
                 qPrintable(desktop.messages[0].text));
        QCOMPARE(desktop.messages[0].buttons, (QStringList{"&Don't Convert", "Convert &Anyway"}));
        QCOMPARE(desktop.messages[0].escape_button, 0);
        QCOMPARE(row(0), before);
        QVERIFY(row(1).startsWith("ready · "));
        QCOMPARE(gui.status(), QStringLiteral("Ready"));
        QVERIFY(work.logs().isEmpty());

        // "Convert Anyway": the first listed source takes the room, the second no longer fits.
        desktop.message_answers << 1;
        QTest::mouseClick(gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!gui.job_running() && gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(row(0), QStringLiteral("done → recoded_a_DR_compatible.mov"));
        QVERIFY2(row(1).startsWith("failed → Not enough space in '" + work.path() + "': about "), qPrintable(row(1)));
    }

    // A job that ends while the close question is open tells its outcome after the answer.
    void job_ends_while_asked_to_close()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"), {320, 240, 1.0, true});
        w.choose({w.work.file("clip.mp4")}, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        w.desktop.while_message_shown = [&w] {
            w.desktop.while_message_shown = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().convert_button->isEnabled(), 60'000);
        };
        w.desktop.message_answers << 1;  // "Keep Converting"
        QVERIFY(!w.root.close());
        QCOMPARE(w.desktop.messages.size(), 2);
        QCOMPARE(w.desktop.messages[0].kind, MessageBox::Kind::Question);
        QCOMPARE(w.desktop.messages[1].title, QStringLiteral("Success"));
    }

    // A cancelled download is not converted.
    void cancel_during_download()
    {
        Window w;
        QDir().mkdir("bin");
        write_script(w.work.file("bin"), "yt-dlp", "exec sleep 297");
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", w.work.file("bin").toLocal8Bit() + ':' + path);
        w.choose({}, w.work.path());
        QTest::keyClicks(w.gui.parts().url_entry, "https://example.invalid/video");
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.gui.status(), QStringLiteral("Downloading video..."), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!processes_with_argument("sleep 297").isEmpty(), 10'000);
        const QList<qint64> downloader = processes_with_argument("sleep 297");
        QTest::mouseClick(w.gui.parts().cancel_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.gui.parts().convert_button->isEnabled(), 5'000);
        qputenv("PATH", path);
        for (qint64 pid : downloader)
            QVERIFY(!process_alive(pid));
        QCOMPARE(seen(statuses), (QStringList{"Starting...", "Downloading video...", "Cancellation requested...",
                                              "Conversion cancelled."}));
        QCOMPARE(w.desktop.messages.size(), 0);
        QVERIFY(w.work.logs().isEmpty());
    }

    // mezzanine [--quality Q] [--cookies-from-browser B] [--output-dir DIR] [SOURCE...]
    void the_window_command_line()
    {
        WorkingDirectory work;
        QDir().mkdir("shoot");
        QVERIFY(QFile(work.file("shoot/x.mp4")).open(QIODevice::WriteOnly));
        WindowArguments arguments;
        QCOMPARE(parse_window_arguments({"mezzanine", "--quality", "archive", "--cookies-from-browser", "firefox",
                                         "--output-dir", "out", "a.mp4", "shoot", "https://example.invalid/v"},
                                        &arguments),
                 std::nullopt);
        QWidget root;
        FakeDesktop desktop;
        VideoConverterGUI gui(&root, desktop.hooks());
        fill_form(gui, arguments);
        QCOMPARE(gui.parts().quality_menu->currentText(), QStringLiteral("archive"));
        QCOMPARE(gui.parts().cookies_menu->currentText(), QStringLiteral("firefox"));
        // A folder named with --output-dir that does not exist is offered to be made.
        QTRY_COMPARE(gui.output_dir(), work.file("out"));
        QCOMPARE(desktop.messages.value(0).title, QStringLiteral("Make the folder?"));
        QVERIFY(QFileInfo(work.file("out")).isDir());
        QTRY_COMPARE(gui.parts().sources->size(), 3);
        QCOMPARE(gui.parts().sources->row(0).source, work.file("a.mp4"));
        QCOMPARE(gui.parts().sources->row(1).source, work.file("shoot/x.mp4"));
        QCOMPARE(gui.status(), QStringLiteral("Ready"));  // nothing starts until Convert

        QCOMPARE(parse_window_arguments({"mezzanine", "--quality", "ultra"}, &arguments), std::optional<int>(2));
        QProcess program;
        program.start(QStringLiteral(MEZZANINE_WINDOW_PATH), {"--help"});
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitCode(), 0);
        const QString help = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(help.startsWith("Usage: ") && help.contains("mezzanine [options] [SOURCE...]\n"), qPrintable(help));
        program.start(QStringLiteral(MEZZANINE_WINDOW_PATH), {"--version"});
        QVERIFY(program.waitForFinished(10'000));
        // The program's version, then the tools it runs, with their paths.
        const QString said = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(said.startsWith("mezzanine " MEZZANINE_VERSION "\nffmpeg "), qPrintable(said));
        QVERIFY(said.contains(QRegularExpression("\nyt-dlp \\d{4}\\.\\d+\\.\\d+.* \\(/")));
    }

    // On a short screen the window opens as wide as the list and the choices side by side
    // need: at 1024×600 every control and at least five rows are in view without scrolling,
    // as at scale 2 on a 1920×1080 screen (960×540). On a tinier one Convert and Cancel stay
    // in view, and the form above them scrolls.
    void a_small_screen_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("whole");
        QTest::newRow("1024x600") << QRect(0, 0, 1024, 600) << true;
        QTest::newRow("scale 2 on 1920x1080") << QRect(0, 0, 960, 540) << true;
        QTest::newRow("1280x720") << QRect(0, 0, 1280, 720) << true;
        QTest::newRow("1024x480") << QRect(0, 0, 1024, 480) << false;
        QTest::newRow("640x480") << QRect(0, 0, 640, 480) << false;
    }
    void a_small_screen()
    {
        QFETCH(QRect, screen);
        QFETCH(bool, whole);
        Window w;
        VideoConverterGUI::Parts p = w.gui.parts();
        QStringList files;
        for (int i = 0; i < 8; ++i)
            files << QStringLiteral("/videos/clip %1.mp4").arg(i);
        w.gui.add_sources(files);
        w.gui.place_on(screen);
        QCoreApplication::processEvents();
        QVERIFY(screen.contains(w.root.frameGeometry()));
        for (QWidget* button : {p.convert_button, p.cancel_button}) {
            const QRect place(button->mapTo(&w.root, QPoint(0, 0)), button->size());
            QVERIFY(w.root.rect().contains(place) && button->isVisible());
        }
        QVERIFY(top_of(p.status_label) + p.status_label->height() <= screen.height());
        QVERIFY(p.sources_view->height() >= p.sources_view->minimumHeight());
        if (!whole)
            return;
        QVERIFY(w.gui.wide());
        QCOMPARE(p.scroll_area->verticalScrollBar()->maximum(), 0);
        QCOMPARE(p.scroll_area->horizontalScrollBar()->maximum(), 0);
        // Every control within the window and clear of the others.
        const QList<QWidget*> controls{p.mode_switch,   p.sources_view,      p.browse_button,      p.add_folder_button,
                                       p.watch_button,  p.clear_finished_button, p.url_entry,      p.quality_menu,
                                       p.cookies_menu,  p.edition_menu,      p.output_dir_button,  p.output_dir_path_label,
                                       p.make_menu,     p.codec_menu,        p.proxy_menu,         p.skip_existing_check,
                                       p.convert_button,
                                       p.cancel_button, p.progress,          p.status_label};
        QList<QRect> places;
        for (QWidget* control : controls) {
            const QRect place(control->mapTo(&w.root, QPoint(0, 0)), control->size());
            QVERIFY2(w.root.rect().contains(place) && control->isVisibleTo(&w.root), qPrintable(control->objectName() + control->metaObject()->className()));
            for (const QRect& other : std::as_const(places))
                QVERIFY(!other.intersects(place));
            places << place;
        }
        // The list beside the choices, and five rows of it in view.
        QVERIFY(p.sources_view->mapTo(&w.root, QPoint(0, 0)).x() + p.sources_view->width() <= p.quality_menu->mapTo(&w.root, QPoint(0, 0)).x());
        const QRect fifth = p.sources_view->visualRect(p.sources->index(4));
        QVERIFY2(p.sources_view->viewport()->rect().contains(fifth), qPrintable(QString::number(p.sources_view->height())));
    }

    // A size and place remembered on a larger screen, or at a smaller scale, are made to fit
    // the screen the window opens on.
    void a_remembered_size_fits_the_screen()
    {
        {
            Window w;
            w.root.resize(2048, 1160);
            w.root.move(300, 200);
            w.root.close();
        }
        Window w(QString(), false);
        w.gui.fit_on(QRect(0, 0, 960, 540));
        QVERIFY(QRect(0, 0, 960, 540).contains(w.root.frameGeometry()));
        QVERIFY(w.root.width() > 900);  // as wide as the screen lets it be
        QVERIFY(w.gui.wide());
    }

    // What a screen reader and a first look find: the list and the bar by name, a row told
    // as focused only while the list has the focus, placeholders of 4.5:1 in both
    // appearances, and at the first start a line of what the program makes.
    void the_window_can_be_read()
    {
        Window w;
        VideoConverterGUI::Parts p = w.gui.parts();
        QCOMPARE(p.sources_view->accessibleName(), QStringLiteral("Sources"));
        QCOMPARE(p.progress->accessibleName(), QStringLiteral("Progress"));
        auto* list = qobject_cast<SourceList*>(p.sources_view);
        QVERIFY(list->placeholder().startsWith("No file selected\n\nTurns videos and web videos into QuickTime files"));
        for (int appearance = 0; appearance < 2; ++appearance) {
            QTest::mouseClick(p.mode_switch, Qt::LeftButton);
            QCoreApplication::processEvents();
            const QColor field = p.url_entry->palette().color(QPalette::Base);
            const QColor placeholder = p.url_entry->palette().color(QPalette::PlaceholderText);
            QVERIFY2(placeholder.alpha() == 255 && contrast(placeholder, field) >= 4.5,
                     qPrintable(placeholder.name(QColor::HexArgb) + " on " + field.name()));
            QVERIFY(list->placeholder_colour().isValid());
        }
        w.gui.add_sources({"/videos/a.mp4", "/videos/b.mp4"});
        QCOMPARE(list->placeholder(), QStringLiteral("No file selected"));
        QVERIFY(QSettings().value("introduced").toBool());

        // Focus on a row, then elsewhere: the row is no longer told as focused.
        p.sources_view->setFocus(Qt::TabFocusReason);
        p.sources_view->setCurrentIndex(p.sources->index(1));
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(p.sources_view);
        QVERIFY(view);
        const auto focused_rows = [view] {
            int focused = 0;
            for (int i = 0; i < view->childCount(); ++i)
                focused += view->child(i) && view->child(i)->state().focused ? 1 : 0;
            return focused;
        };
        QTRY_COMPARE(focused_rows(), 1);
        p.url_entry->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(p.url_entry->hasFocus());
        QCOMPARE(focused_rows(), 0);
        // Back in the list, its row is where it was.
        p.sources_view->setFocus(Qt::TabFocusReason);
        QCOMPARE(p.sources_view->currentIndex().row(), 1);
    }

    // Keys: Ctrl+O is Browse; every control, the switch included, can take the focus.
    void keyboard()
    {
        Window w;
        w.desktop.file_answers << QStringList{"/videos/k.mp4"};
        QTest::keyClick(&w.root, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(w.gui.parts().sources->size(), 1);
        for (QWidget* control : std::initializer_list<QWidget*>{w.gui.parts().mode_switch, w.gui.parts().sources_view, w.gui.parts().browse_button,
                                                                w.gui.parts().url_entry, w.gui.parts().quality_menu, w.gui.parts().cookies_menu,
                                                                w.gui.parts().output_dir_button, w.gui.parts().convert_button})
            QVERIFY(control->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(&w.root, Qt::Key_Q, Qt::AltModifier);  // Alt+Q: the quality menu
        QCOMPARE(QApplication::focusWidget(), w.gui.parts().quality_menu);
    }

    // Tab goes through every control, and wherever the focus is, it has an outline of its
    // own (a control the theme draws one for).
    void focus_always_shows()
    {
        Window w;
        const QList<QWidget*> outlined{w.gui.parts().mode_switch,   w.gui.parts().sources_view,      w.gui.parts().browse_button,
                                       w.gui.parts().url_entry,     w.gui.parts().quality_menu,      w.gui.parts().cookies_menu,
                                       w.gui.parts().edition_menu,  w.gui.parts().make_menu,         w.gui.parts().skip_existing_check,
                                       w.gui.parts().proxy_menu,        w.gui.parts().codec_menu,
                                       w.gui.parts().add_folder_button, w.gui.parts().watch_button,
                                       w.gui.parts().output_dir_button, w.gui.parts().convert_button, w.gui.parts().cancel_button,
                                       w.gui.parts().clear_finished_button};
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        w.gui.add_sources({"/videos/a.mp4"});  // so that Convert has something to do
        QSet<QWidget*> visited;
        for (int i = 0; i < 20; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(outlined.contains(focused), focused ? qPrintable(focused->metaObject()->className()) : "nothing");
            visited << focused;
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QVERIFY(visited.contains(w.gui.parts().convert_button) && visited.contains(w.gui.parts().url_entry));
    }

    // A source added while a job runs joins it: Browse, a drop and the address field alike,
    // and the list stays open and follows the running row.
    void added_during_a_job()
    {
        Window w;
        make_clip(w.work.file("first.mp4"), {1280, 720, 6.0, false});
        make_clip(w.work.file("second.mp4"), {320, 240, 0.5, true});
        make_clip(w.work.file("third.mp4"), {320, 240, 0.5, true});
        w.choose({w.work.file("first.mp4")}, w.work.path());
        QSignalSpy statuses(&w.gui, &VideoConverterGUI::status_changed);
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).startsWith("converting"), 30'000);
        QVERIFY(w.gui.parts().sources_view->isEnabled());
        w.choose({w.work.file("second.mp4")}, QString());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(w.work.file("third.mp4"))});
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w.root, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w.root, &drop);
        QCOMPARE(w.gui.parts().sources->size(), 3);
        QVERIFY(w.gui.job_running());
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 120'000);
        QCOMPARE(w.row(0), QStringLiteral("done → recoded_first_DR_compatible.mov"));
        QCOMPARE(w.row(1), QStringLiteral("done → recoded_second_DR_compatible.mov"));
        QCOMPARE(w.row(2), QStringLiteral("done → recoded_third_DR_compatible.mov"));
        // One job, one message for all three.
        QCOMPARE(seen(statuses).count("Starting..."), 1);
        QVERIFY2(seen(statuses).contains("1 converting · 2 of 3 done"), qPrintable(seen(statuses).join(" | ")));
        QCOMPARE(w.desktop.messages.size(), 1);
        QVERIFY(w.desktop.messages[0].text.startsWith("Conversion completed successfully!\n\nWrote 3 files in "));
    }

    // A long list follows the running row while the job runs, unless the user scrolled.
    void the_list_follows_the_running_row()
    {
        Window w;
        QStringList files;
        for (int i = 0; i < 30; ++i) {
            files << w.work.file(QStringLiteral("c%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
            if (i == 0)
                make_clip(files.last(), {320, 240, 0.2, false});
            else
                QFile::copy(files.first(), files.last());
        }
        w.choose(files, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(25).startsWith("converting") || w.row(25).startsWith("done"), 120'000);
        const QRect last = w.gui.parts().sources_view->visualRect(w.gui.parts().sources->index(25));
        QVERIFY(w.gui.parts().sources_view->viewport()->rect().intersects(last));
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 120'000);
    }

    // The rows' actions on a done and a failed row, by menu, key and double click.
    void row_actions()
    {
        Window w;
        make_clip(w.work.file("good.mp4"));
        write_not_a_video(w.work.file("bad.mp4"));
        w.choose({w.work.file("good.mp4"), w.work.file("bad.mp4")}, w.work.path());
        w.convert_and_wait();
        QCOMPARE(w.row(0), QStringLiteral("done → recoded_good_DR_compatible.mov"));
        QVERIFY(w.row(1).startsWith("failed → "));
        const QString output = w.work.file("recoded_good_DR_compatible.mov");
        // A row is one line; its tip holds its whole state, then where it comes from and goes.
        QCOMPARE(w.gui.parts().sources->index(0).data(Qt::ToolTipRole).toString(),
                 w.row(0) + "\nSource: " + w.work.file("good.mp4") + "\nOutput: " + output);
        QCOMPARE(w.gui.parts().sources->index(1).data(Qt::ToolTipRole).toString(), w.row(1) + "\nSource: " + w.work.file("bad.mp4"));
        // The batch with a failure still offers the folder of what it wrote.
        QCOMPARE(w.desktop.messages[0].buttons, (QStringList{"&OK", "Open &Folder"}));
        w.desktop.messages.clear();
        w.desktop.opened.clear();

        // Shift+F10 opens the menu on the current row; the done row can be opened and shown.
        QItemSelectionModel* selection = w.gui.parts().sources_view->selectionModel();
        w.gui.parts().sources_view->setFocus();
        selection->setCurrentIndex(w.gui.parts().sources->index(0), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(w.gui.parts().sources_view, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        QCOMPARE(texts, (QStringList{"&Open", "Show in &Folder", "Show &Log/Details", "Set Ran&ge…", "Convert &Again",
                                     "&Cancel", "&Remove", "Clear Fi&nished"}));
        QVERIFY(w.gui.parts().open_action->isEnabled() && w.gui.parts().show_in_folder_action->isEnabled());
        menu->close();
        w.gui.parts().open_action->trigger();
        QCOMPARE(w.desktop.opened, QList<QUrl>{QUrl::fromLocalFile(output)});
        w.gui.parts().show_in_folder_action->trigger();
        QCOMPARE(w.desktop.shown_in_folder, QStringList{output});
        const QPoint row_one = w.gui.parts().sources_view->visualRect(w.gui.parts().sources->index(0)).center();
        QTest::mouseClick(w.gui.parts().sources_view->viewport(), Qt::LeftButton, {}, row_one);
        QTest::mouseDClick(w.gui.parts().sources_view->viewport(), Qt::LeftButton, {}, row_one);
        QCOMPARE(w.desktop.opened.size(), 2);

        // The failed row: its details, then converted again once its file is a video.
        selection->setCurrentIndex(w.gui.parts().sources->index(1), QItemSelectionModel::ClearAndSelect);
        QVERIFY(!w.gui.parts().open_action->isEnabled());
        w.gui.parts().details_action->trigger();
        QCOMPARE(w.desktop.messages.size(), 1);
        QVERIFY2(w.desktop.messages[0].text.contains("Cause: ffprobe could not read"), qPrintable(w.desktop.messages[0].text));
        QFile::remove(w.work.file("bad.mp4"));
        make_clip(w.work.file("bad.mp4"));
        w.gui.parts().convert_again_action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(w.row(1), QStringLiteral("done → recoded_bad_DR_compatible.mov"));
        QCOMPARE(w.row(0), QStringLiteral("done → recoded_good_DR_compatible.mov"));  // not taken again

        // Remove takes the selected row; Clear Finished the rest of the done ones.
        w.choose({w.work.file("later.mp4")}, QString());
        selection->setCurrentIndex(w.gui.parts().sources->index(1), QItemSelectionModel::ClearAndSelect);
        w.gui.parts().remove_action->trigger();
        QCOMPARE(w.gui.parts().sources->size(), 2);
        QTest::mouseClick(w.gui.parts().clear_finished_button, Qt::LeftButton);
        QCOMPARE(w.gui.parts().sources->size(), 1);
        QCOMPARE(w.gui.parts().sources->row(0).source, w.work.file("later.mp4"));
        QVERIFY(!w.gui.parts().clear_finished_button->isEnabled());
    }

    // In a running batch a waiting row can be removed (it leaves the queue) and the running
    // one cancelled on its own: that source stops, its part kept, and the batch goes on.
    void cancel_one_row_and_remove_a_waiting_one()
    {
        Window w;
        make_long_clip(w.work.file("long.mpg"), 120);
        make_clip(w.work.file("a.mp4"), {320, 240, 0.5, true});
        make_clip(w.work.file("b.mp4"), {320, 240, 0.5, true});
        w.choose({w.work.file("long.mpg"), w.work.file("a.mp4"), w.work.file("b.mp4")}, w.work.path());
        QTest::mouseClick(w.gui.parts().convert_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).startsWith("converting ") && w.row(0).endsWith(" left"), 30'000);
        QVERIFY2(w.row(2).startsWith("waiting · 0:01 · 320×240 · about "), qPrintable(w.row(2)));
        QItemSelectionModel* selection = w.gui.parts().sources_view->selectionModel();
        selection->setCurrentIndex(w.gui.parts().sources->index(2), QItemSelectionModel::ClearAndSelect);
        QVERIFY(w.gui.parts().remove_action->isEnabled());
        QVERIFY(!w.gui.parts().cancel_row_action->isEnabled());
        w.gui.parts().remove_action->trigger();
        QCOMPARE(w.gui.parts().sources->size(), 2);
        QTRY_COMPARE(w.gui.status(), QStringLiteral("1 converting · 0 of 2 done"));

        selection->setCurrentIndex(w.gui.parts().sources->index(0), QItemSelectionModel::ClearAndSelect);
        QVERIFY(!w.gui.parts().remove_action->isEnabled());
        QVERIFY(w.gui.parts().cancel_row_action->isEnabled());
        QMenu* menu = w.gui.parts().row_actions->show_menu(w.gui.parts().sources_view->visualRect(w.gui.parts().sources->index(0)).center());
        QVERIFY(menu->actions().contains(w.gui.parts().cancel_row_action));
        QTRY_VERIFY(menu->isVisible());
        // The menu goes with the action it was open for.
        const QPointer<QMenu> open_menu = menu;
        w.gui.parts().cancel_row_action->trigger();
        QTRY_VERIFY(!open_menu || !open_menu->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(w.row(0), QStringLiteral("cancelled → recoded_long_DR_compatible.incomplete.mov"));
        QCOMPARE(w.row(1), QStringLiteral("done → recoded_a_DR_compatible.mov"));
        QVERIFY(!QFile::exists(w.work.file("recoded_b_DR_compatible.mov")));
        // Not "successful": the cancelled row is counted apart.
        QCOMPARE(w.gui.status(), QStringLiteral("1 converted, 1 cancelled."));
        QCOMPARE(w.desktop.messages.size(), 1);
        QCOMPARE(w.desktop.messages[0].title, QStringLiteral("1 converted, 1 cancelled"));
        QVERIFY2(w.desktop.messages[0].text.startsWith("1 converted, 1 cancelled.\n\nWrote recoded_a_DR_compatible.mov in ")
                     && w.desktop.messages[0].text.endsWith("\n\n1 source was cancelled."),
                 qPrintable(w.desktop.messages[0].text));
    }

    // "Set Range…" on a row: its length is shown, a text that is no time or a range outside
    // the source keeps the dialog open with the reason, Escape leaves the row as it was,
    // and the range taken is shown in the row and converted, for that row only.
    void a_rows_range()
    {
        Window w;
        make_clip(w.work.file("six.mp4"), {320, 240, 6.0, true});
        make_clip(w.work.file("other.mp4"), {320, 240, 1.0, true});
        w.choose({w.work.file("six.mp4"), w.work.file("other.mp4")}, w.work.path());
        QTRY_VERIFY_WITH_TIMEOUT(w.row(0).startsWith("ready · 0:06 · ") && w.row(1).startsWith("ready · 0:01 · "), 30'000);
        w.gui.parts().sources_view->selectionModel()->setCurrentIndex(w.gui.parts().sources->index(0), QItemSelectionModel::ClearAndSelect);
        QMenu* menu = w.gui.parts().row_actions->show_menu(w.gui.parts().sources_view->visualRect(w.gui.parts().sources->index(0)).center());
        QVERIFY(menu->actions().contains(w.gui.parts().set_range_action));
        menu->close();
        const auto open_dialog = [&w] {
            w.gui.parts().set_range_action->trigger();
            auto* dialog = w.root.findChild<QDialog*>("range_dialog");
            return dialog && dialog->isVisible() ? dialog : nullptr;
        };
        QDialog* dialog = open_dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("range_length_label")->text(), QStringLiteral("six.mp4 is 0:06 long."));
        auto* in = dialog->findChild<QLineEdit*>("range_in_entry");
        auto* out = dialog->findChild<QLineEdit*>("range_out_entry");
        auto* problem = dialog->findChild<QLabel*>("range_problem_label");
        QTest::keyClicks(in, "soon");
        QTest::keyClick(in, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(problem->text(), QStringLiteral("In takes seconds, MM:SS, HH:MM:SS[.mmm] or HH:MM:SS:FF, not 'soon'."));
        in->setText("0:01");
        out->setText("0:09");
        QTest::keyClick(out, Qt::Key_Return);
        QCOMPARE(problem->text(), QStringLiteral("The range 0:01–0:09 is not inside the source, which is 0:06 long."));
        // The forms it takes are in view; a timecode counts fewer frames than the source's
        // 25 a second.
        QVERIFY(dialog->findChild<QLabel*>("range_forms_label")->isVisible());
        in->setText("00:00:01:25");
        out->clear();
        QTest::keyClick(in, Qt::Key_Return);
        QCOMPARE(problem->text(), QStringLiteral("In 00:00:01:25 counts 25 frames; the source has 25 a second."));
        QTest::keyClick(out, Qt::Key_Escape);
        QTRY_VERIFY(!w.root.findChild<QDialog*>("range_dialog"));
        QVERIFY(w.row(0).startsWith("ready · 0:06 · "));

        dialog = open_dialog();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>("range_in_entry")->setText("1");
        dialog->findChild<QLineEdit*>("range_out_entry")->setText("0:03");
        QTest::keyClick(dialog->findChild<QLineEdit*>("range_out_entry"), Qt::Key_Return);
        QTRY_VERIFY(!w.root.findChild<QDialog*>("range_dialog"));
        QVERIFY2(w.row(0).startsWith("ready · 0:01–0:03 of 0:06 · 0:02 · 320×240"), qPrintable(w.row(0)));
        QVERIFY2(w.row(1).startsWith("ready · 0:01 · "), qPrintable(w.row(1)));
        w.convert_and_wait();
        // Done, the row still tells the part it was.
        QVERIFY2(w.row(0).endsWith(" · 0:01–0:03 of 0:06"), qPrintable(w.row(0)));
        QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_six_DR_compatible.mov")), "video").value("nb_frames").toString(),
                 QStringLiteral("50"));
        QCOMPARE(first_stream_of_type(probe_streams(w.work.file("recoded_other_DR_compatible.mov")), "video").value("nb_frames").toString(),
                 QStringLiteral("25"));
    }

    // Where no program opens a file, a folder or the home page, a message says so and
    // offers the path to copy.
    void nothing_opens_it()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"));
        w.choose({w.work.file("clip.mp4")}, w.work.path());
        w.desktop.opens = false;
        w.desktop.message_answers << 1;  // the final message: Open Folder
        w.convert_and_wait();
        QCOMPARE(w.desktop.messages.size(), 2);
        QCOMPARE(w.desktop.messages[1].title, QStringLiteral("Could not open"));
        QCOMPARE(w.desktop.messages[1].text, "No program on this desktop opened the folder:\n\n" + w.work.path()
                                                 + "\n\nCopy the path to open it in a program of your choice.");
        QCOMPARE(w.desktop.messages[1].buttons, (QStringList{"Copy &Path", "&Close"}));
        QCOMPARE(w.desktop.messages[1].escape_button, 1);
        const QString output = w.work.file("recoded_clip_DR_compatible.mov");
        w.gui.parts().sources_view->selectionModel()->setCurrentIndex(w.gui.parts().sources->index(0), QItemSelectionModel::ClearAndSelect);
        w.desktop.message_answers << 0;  // Copy Path
        w.gui.parts().open_action->trigger();
        QVERIFY(w.desktop.messages.last().text.startsWith("No program on this desktop opened the file:\n\n" + output));
        QCOMPARE(QGuiApplication::clipboard()->text(), output);
        w.gui.parts().show_in_folder_action->trigger();
        QVERIFY(w.desktop.messages.last().text.contains("opened the folder:\n\n" + w.work.path() + "\n\n"));
        QTest::mouseClick(w.gui.parts().gitea_link, Qt::LeftButton);
        QVERIFY(w.desktop.messages.last().text.contains("opened the address:\n\n" + HOME_PAGE_URL + "\n\n"));
    }

    // Tab goes through the controls as they stand on the screen, top to bottom and left to
    // right; in the list, Home, End and the arrows select.
    void tab_follows_the_screen()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.root));
        w.gui.add_sources({"/videos/a.mp4", "/videos/b.mp4", "/videos/c.mp4"});
        w.gui.parts().mode_switch->setFocus();
        QList<QWidget*> order;
        for (QWidget* focused = w.gui.parts().mode_switch; order.size() < 30 && !order.contains(focused);
             focused = QApplication::focusWidget()) {
            order << focused;
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QVERIFY(order.contains(w.gui.parts().make_menu) && order.contains(w.gui.parts().output_dir_button));
        const auto centre = [&w](QWidget* widget) { return widget->mapTo(&w.root, widget->rect().center()); };
        for (int i = 1; i < order.size(); ++i) {
            const QPoint a = centre(order[i - 1]);
            const QPoint b = centre(order[i]);
            const bool below = b.y() > a.y() + 5;
            const bool right_on_the_same_line = std::abs(b.y() - a.y()) <= 12 && b.x() > a.x();
            QVERIFY2(below || right_on_the_same_line,
                     qPrintable(QStringLiteral("%1 after %2").arg(order[i]->metaObject()->className(),
                                                                 order[i - 1]->metaObject()->className())));
        }

        QListView* list = w.gui.parts().sources_view;
        list->setFocus();
        const auto selected = [&w] {
            QList<int> rows;
            for (const QModelIndex& index : w.gui.parts().sources_view->selectionModel()->selectedRows())
                rows << index.row();
            return rows;
        };
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(selected(), QList<int>{2});
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(selected(), QList<int>{0});
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(selected(), QList<int>{1});
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(w.gui.parts().sources->size(), 2);
        QCOMPARE(w.gui.parts().sources->row(1).source, QStringLiteral("/videos/c.mp4"));
    }

    // Browse and Add Folder open where the last listed file lies, else where the last source
    // came from (also after a restart), else in Videos, else at home; never in the output
    // folder. Add Folder and a folder typed in the address field add its videos.
    void where_sources_are_looked_for()
    {
        WorkingDirectory work;
        const QByteArray home = qgetenv("HOME");
        QDir().mkpath(work.file("home"));
        qputenv("HOME", QFile::encodeName(work.file("home")));
        const QString videos = work.file("home/Videos");
        {
            Window w;
            w.gui.set_output_dir(videos);
            QTest::mouseClick(w.gui.parts().browse_button, Qt::LeftButton);
            QCOMPARE(w.desktop.start_dirs.last(), work.file("home"));  // no Videos folder yet
            QDir().mkpath(videos);
            QTest::mouseClick(w.gui.parts().browse_button, Qt::LeftButton);
            QCOMPARE(w.desktop.start_dirs.last(), work.file("home"));  // Videos is the output folder
            w.gui.set_output_dir(work.file("out"));
            QTest::mouseClick(w.gui.parts().browse_button, Qt::LeftButton);
            QCOMPARE(w.desktop.start_dirs.last(), videos);
            QDir().mkpath(work.file("shoot"));
            w.choose({work.file("shoot/a.mp4")}, QString());
            QTest::mouseClick(w.gui.parts().add_folder_button, Qt::LeftButton);
            QCOMPARE(w.desktop.start_dirs.last(), work.file("shoot"));
            w.gui.parts().sources->remove_rows({0});

            // Add Folder, and a folder in the address field, walk it as a drop does.
            QDir().mkpath(work.file("card/DCIM"));
            make_clip(work.file("card/DCIM/c1.mp4"));
            QDir().mkpath(work.file("tapes"));
            make_clip(work.file("tapes/t1.mov"));
            w.desktop.directory_answers << work.file("card");
            QTest::mouseClick(w.gui.parts().add_folder_button, Qt::LeftButton);
            QTRY_COMPARE(w.gui.parts().sources->size(), 1);
            QCOMPARE(w.gui.parts().sources->row(0).source, work.file("card/DCIM/c1.mp4"));
            QCOMPARE(w.gui.parts().sources->row(0).subdir, QStringLiteral("DCIM"));
            QTest::keyClicks(w.gui.parts().url_entry, work.file("tapes"));
            QTest::keyClick(w.gui.parts().url_entry, Qt::Key_Return);
            QTRY_COMPARE(w.gui.parts().sources->size(), 2);
            QCOMPARE(w.gui.parts().sources->row(1).source, work.file("tapes/t1.mov"));
            QVERIFY(!w.gui.parts().url_problem_label->isVisible());
            w.gui.parts().sources->remove_rows({0, 1});
            // Convert with a folder in the field converts what the folder holds.
            w.gui.set_output_dir(work.file("out"));
            QDir().mkpath(work.file("out"));
            QTest::keyClicks(w.gui.parts().url_entry, work.file("tapes"));
            w.convert_and_wait();
            QCOMPARE(w.row(0), QStringLiteral("done → t1_DR_compatible.mov"));
            w.gui.parts().sources->remove_rows({0});
        }
        Window again(QString(), /*first_start=*/false);
        QTest::mouseClick(again.gui.parts().browse_button, Qt::LeftButton);
        QCOMPARE(again.desktop.start_dirs.last(), work.file("tapes"));
        qputenv("HOME", home);
    }

    // What the user chose is there at the next start; the choosers open at the output folder.
    void settings_stay()
    {
        WorkingDirectory work;
        QDir().mkdir("out");
        {
            Window w;
            w.desktop.directory_answers << work.file("out");
            QTest::mouseClick(w.gui.parts().output_dir_button, Qt::LeftButton);
            w.gui.parts().quality_menu->setCurrentText("high");
            w.gui.parts().edition_menu->setCurrentText("studio");
            w.gui.parts().cookies_menu->setCurrentText("firefox");
            emit w.gui.parts().cookies_menu->activated(w.gui.parts().cookies_menu->currentIndex());
            w.gui.parts().skip_existing_check->setChecked(true);
            QVERIFY(w.gui.parts().edition_menu->isEnabled());
            w.gui.parts().make_menu->setCurrentIndex(w.gui.parts().make_menu->findData("upload"));
            // The edition has no say in an upload file: it rests, and its tip says why.
            QVERIFY(!w.gui.parts().edition_menu->isEnabled());
            QVERIFY(w.gui.parts().edition_menu->toolTip().contains("the same for every edition"));
            QTest::mouseClick(w.gui.parts().mode_switch, Qt::LeftButton);
            w.root.resize(640, 700);
            w.root.close();
        }
        Window again(QString(), /*first_start=*/false);
        QCOMPARE(again.gui.output_dir(), work.file("out"));
        QCOMPARE(again.gui.parts().quality_menu->currentText(), QStringLiteral("high"));
        QCOMPARE(again.gui.parts().edition_menu->currentText(), QStringLiteral("studio"));
        QCOMPARE(again.gui.parts().cookies_menu->currentText(), QStringLiteral("firefox"));
        QVERIFY(again.gui.parts().skip_existing_check->isChecked());
        QCOMPARE(again.gui.parts().make_menu->currentData().toString(), QStringLiteral("upload"));
        QVERIFY(!again.gui.parts().edition_menu->isEnabled());
        QCOMPARE(again.gui.appearance(), QStringLiteral("Light"));
        QCOMPARE(again.root.size(), QSize(640, 700));
        QTest::mouseClick(again.gui.parts().output_dir_button, Qt::LeftButton);
        QCOMPARE(again.desktop.start_dirs, QStringList{work.file("out")});
        // An option on the window's command line wins over what is remembered.
        WindowArguments arguments;
        QCOMPARE(parse_window_arguments({"mezzanine", "--quality", "low"}, &arguments), std::nullopt);
        fill_form(again.gui, arguments);
        QCOMPARE(again.gui.parts().quality_menu->currentText(), QStringLiteral("low"));
        QCOMPARE(again.gui.parts().edition_menu->currentText(), QStringLiteral("studio"));
        QSettings().clear();
    }

    // Every key of the form is its own: no two buttons or labelled fields share an Alt key
    // (German has the same check in test_german).
    void every_key_is_its_own()
    {
        Window w;
        int keys = 0;
        const std::optional<QString> clash = clashing_key(w.root, &keys);
        QVERIFY2(!clash, qPrintable(clash.value_or(QString())));
        QVERIFY(keys >= 15);
    }

    // In the real message boxes, Return, Escape and the title bar's close give the safe answer,
    // and every button has its mnemonic.
    void escape_gives_the_safe_answer_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("safe");
        QTest::addColumn<QString>("details");
        QTest::newRow("not enough space") << QStringList{"&Don't Convert", "Convert &Anyway"} << 0 << QString();
        QTest::newRow("quit") << QStringList{"&Stop and Quit", "&Keep Converting"} << 1 << QString();
        QTest::newRow("cancel the batch") << QStringList{"&Stop Converting", "&Keep Converting"} << 1 << QString();
        QTest::newRow("make the folder") << QStringList{"&Make Folder", "&Don't Make"} << 1 << QString();
        QTest::newRow("failure") << QStringList{"&OK", "Open &Folder"} << 0 << QStringLiteral("the log's last lines");
        QTest::newRow("could not open") << QStringList{"Copy &Path", "&Close"} << 1 << QString();
        QTest::newRow("a plain message") << QStringList{} << 0 << QString();
    }

    void escape_gives_the_safe_answer()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, safe);
        QFETCH(QString, details);
        QWidget root;
        root.show();
        const DesktopHooks hooks = DesktopHooks::system();
        MessageBox message{MessageBox::Kind::Question, "Question", "A question", details, buttons, safe, safe};
        // Return gives the same safe answer.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
        });
        QCOMPARE(hooks.show_message(&root, message), safe);
        for (const bool by_close : {false, true}) {
            QStringList labels;
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(QApplication::activeModalWidget());
                QWidget* box = QApplication::activeModalWidget();
                for (auto* button : box->findChildren<QPushButton*>())
                    labels << button->text();
                if (by_close)
                    box->close();
                else
                    QTest::keyClick(box, Qt::Key_Escape);
            });
            QCOMPARE(hooks.show_message(&root, message), safe);
            QSet<QChar> keys;
            for (const QString& label : labels) {
                QVERIFY2(label.contains('&'), qPrintable(label));
                const QChar key = label.at(label.indexOf('&') + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(label));
                keys.insert(key);
            }
            QCOMPARE(labels.contains("Show &Details..."), !details.isEmpty());
        }
    }

    // The desktop's opener is run as a process and its status heard: one that exits 3 (no
    // program for it, as xdg-open says on a desktop without a file manager) is a failure, for
    // an address, a file and a folder alike; one that exits 0 is not.
    void the_opener_tells_whether_it_opened()
    {
        WorkingDirectory work;
        QVERIFY(QDir().mkdir(work.file("bin")));
        write_script(work.file("bin"), "xdg-open", "echo \"$1\" >> \"$(dirname \"$0\")/asked\"\n"
                                                   "case \"$1\" in *fine*) exit 0 ;; esac\nexit 3\n");
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", work.file("bin").toLocal8Bit() + ":" + path);
        QVERIFY(QDir().mkdir(work.file("footage")));
        const DesktopHooks hooks = DesktopHooks::system();
        int failures = 0;
        hooks.open_url(QUrl::fromLocalFile(work.file("footage")), [&] { ++failures; });
        hooks.open_url(QUrl("https://example.invalid/"), [&] { ++failures; });
        hooks.show_in_folder(work.file("footage/clip_DR_compatible.mov"), [&] { ++failures; });
        QTRY_COMPARE_WITH_TIMEOUT(failures, 3, 30'000);
        // One that opens: asked, and no failure, once a failing one asked after it is heard.
        QVERIFY(QDir().mkdir(work.file("fine")));
        bool failed_fine = false;
        hooks.open_url(QUrl::fromLocalFile(work.file("fine")), [&] { failed_fine = true; });
        QTRY_VERIFY_WITH_TIMEOUT(read_text_file(work.file("bin/asked")).value_or(QString()).contains(work.file("fine")), 30'000);
        hooks.open_url(QUrl::fromLocalFile(work.file("footage")), [&] { ++failures; });
        QTRY_COMPARE_WITH_TIMEOUT(failures, 4, 30'000);
        qputenv("PATH", path);
        QVERIFY(!failed_fine);
        const QStringList asked = read_text_file(work.file("bin/asked"))->split('\n', Qt::SkipEmptyParts);
        QVERIFY(asked.contains(work.file("footage")));
        QVERIFY(asked.contains("https://example.invalid/"));
    }

    // A batch that ends while the window is not the active one says so on the desktop.
    void notified_when_not_looked_at()
    {
        Window w;
        make_clip(w.work.file("clip.mp4"));
        w.choose({w.work.file("clip.mp4")}, w.work.path());
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w.gui.convert();
        QTRY_VERIFY_WITH_TIMEOUT(!w.gui.job_running() && w.gui.parts().convert_button->isEnabled(), 60'000);
        QCOMPARE(w.desktop.notifications.size(), 1);
        QCOMPARE(w.desktop.notifications[0].first, QStringLiteral("Conversion successful"));
        QCOMPARE(w.desktop.notifications[0].second, QStringLiteral("recoded_clip_DR_compatible.mov"));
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
        QTRY_VERIFY_WITH_TIMEOUT(catches_signal(program.processId(), signal_number), 10'000);
        signal_process(program, signal_number);
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + signal_number);
    }

    // A signal while the window asks whether to stop the running job and quit (the desktop's
    // own box, its own event loop): the job stops with its file kept, the question closes,
    // nothing more is asked, and the program is told to end with 128 + the signal.
    void a_signal_closes_an_open_question()
    {
        ClearedSettings cleared(true);
        WorkingDirectory work;
        make_long_clip(work.file("long.mpg"), 120);
        QWidget root;
        VideoConverterGUI gui(&root);
        WindowArguments arguments;
        arguments.sources = {work.file("long.mpg")};
        arguments.output_dir = work.path();
        fill_form(gui, arguments);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QList<int> ended;
        connect(&gui, &VideoConverterGUI::ended_by_signal, this, [&ended](int status) { ended << status; });
        gui.convert();
        // Converting, with some of it written.
        QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression("^converting [1-9]\\d*%")
                                     .match(gui.parts().sources->index(0).data(SourcesModel::StateTextRole).toString())
                                     .hasMatch(),
                                 120'000);
        QString asked;
        QTimer::singleShot(0, &gui, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            asked = QApplication::activeModalWidget()->findChild<QLabel*>("qt_msgbox_label")->text();
            gui.end_on_signal(SIGTERM);
        });
        root.close();
        QVERIFY2(asked.startsWith("A conversion is running. Stop it and quit?"), qPrintable(asked));
        QCOMPARE(ended, QList<int>{128 + SIGTERM});
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY_WITH_TIMEOUT(!gui.job_running(), 60'000);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY2(QDir(work.path()).entryList({"*.incomplete.mov"}).size() == 1, qPrintable(QDir(work.path()).entryList().join(", ") + " / " + gui.status()));
    }
};

QTEST_MAIN(TestGui)
#include "test_gui.moc"
