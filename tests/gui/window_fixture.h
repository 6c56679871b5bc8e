// The window as the tests of tests/gui/test_gui_*.cpp drive it: on a root of its own, with a
// desktop that answers from queues and keeps every message shown, and what they check with.
#pragma once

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
#include <QScreen>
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

namespace window_fixture {

// What the message boxes of a test had wrong with their keys: a button without a mnemonic,
// or two buttons (the details button among them) on one key. Checked after every test.
inline QStringList mnemonic_problems;

inline void check_mnemonics(const MessageBox& message)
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
    QStringList lut_answers;
    QStringList directory_answers;
    QStringList text_answers;  // the lines typed when asked; cancelled when none is queued
    QStringList proposed;      // what each question for a line proposed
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
        h.open_lut = [this](QWidget*, const QString& start) {
            start_dirs << start;
            return lut_answers.isEmpty() ? QString() : lut_answers.takeFirst();
        };
        h.show_message = [this](QWidget*, const MessageBox& message) {
            check_mnemonics(message);
            messages << message;
            if (while_message_shown)
                while_message_shown();
            return message_answers.isEmpty() ? 0 : message_answers.takeFirst();
        };
        h.ask_text = [this](QWidget*, const QString&, const QString&, const QString& offered) -> std::optional<QString> {
            proposed << offered;
            if (text_answers.isEmpty())
                return std::nullopt;
            return text_answers.takeFirst();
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

// The root opened on a screen of its own choosing (none: the primary one), as a window the
// desktop opens there.
struct OnScreen {
    OnScreen(QWidget& root, QScreen* screen)
    {
        if (screen)
            root.setScreen(screen);
    }
};

// The window on a root of its own, with a working directory of its own.
struct Window {
    // `first_start`: nothing is remembered from an earlier window; `screen`: the screen it
    // opens on; `options`: what the window's command line would have chosen.
    explicit Window(const QString& theme_dir = QString(), bool first_start = true, QScreen* screen = nullptr,
                    JobOptions options = quick())
        : cleared(first_start), on_screen(root, screen), gui(&root, desktop.hooks(), theme_dir, std::move(options))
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
    OnScreen on_screen;
    VideoConverterGUI gui;
};

// What of the window's keys is wrong, in the language it runs in: a button without a key, two
// controls on one key in any of the texts they show, a key that does not do what it shows;
// the same for the rows' menu and for the range dialog it opens.
inline QStringList key_problems(Window& w)
{
    QStringList problems;
    const auto clash = [&problems](const std::optional<QString>& found) {
        if (found)
            problems << *found;
    };
    const auto unkeyed = [&problems](const QWidget& form) {
        for (const QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(form.window()) && !mnemonic_of(button->text()))
                problems << QStringLiteral("\"%1\" has no key").arg(button->text());
        }
    };
    int keys = 19;
    clash(clashing_key(w.root, &keys,
                       {{w.gui.parts().pause_button, QCoreApplication::translate("mezzanine::JobPanel", "&Resume")},
                        {w.gui.parts().watch_button, QCoreApplication::translate("mezzanine::WatchPanel", "Stop &Watching")}}));
    if (keys < 19)
        problems << QStringLiteral("only %1 keys").arg(keys);
    unkeyed(w.root);
    // With text in the address field Convert is pressed too (and says why it is no address).
    w.gui.parts().url_entry->setText(QStringLiteral("no address"));
    problems << keys_that_miss(w.root);

    // The rows' menu: every entry has a key of its own, and the details' and the range's keys
    // open them.
    w.gui.add_sources({QStringLiteral("/videos/keys.mp4")});
    QListView* list = w.gui.parts().sources_view;
    const QPoint row = list->visualRect(w.gui.parts().sources->index(0)).center();
    QMenu* menu = w.gui.parts().row_actions->show_menu(row);
    clash(clashing_menu_key(*menu));
    menu->close();
    const qsizetype messages = w.desktop.messages.size();
    for (QAction* action : {w.gui.parts().details_action, w.gui.parts().set_range_action}) {
        QSignalSpy triggered(action, &QAction::triggered);
        menu = w.gui.parts().row_actions->show_menu(row);
        QTest::keyClick(menu, mnemonic_of(action->text()).value_or(QChar()).toLatin1());
        if (triggered.count() != 1)
            problems << QStringLiteral("the menu's %1 did not do what it shows").arg(action->text());
    }
    if (w.desktop.messages.size() != messages + 1)
        problems << QStringLiteral("no details shown");
    // The dialog goes once its Set Range is pressed.
    QPointer<QDialog> range = w.root.findChild<QDialog*>(QStringLiteral("range_dialog"));
    if (!range)
        return problems << QStringLiteral("no range dialog");
    clash(clashing_key(*range));
    unkeyed(*range);
    problems << keys_that_miss(*range);
    if (range)
        range->reject();
    return problems;
}

// A file named as a video that holds none.
inline void write_not_a_video(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a video\n");
}

inline int top_of(QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); }

inline bool bar_full(const QProgressBar* bar) { return bar->maximum() > 0 && bar->value() == bar->maximum(); }
inline bool bar_empty(const QProgressBar* bar) { return bar->maximum() > 0 && bar->value() == 0; }

inline QStringList seen(const QSignalSpy& spy)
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

}  // namespace window_fixture

using namespace window_fixture;
