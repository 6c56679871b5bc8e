// What the window asks of the desktop: choosers, message boxes, opening files and folders,
// and a notification. A test answers in the desktop's place.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace mezzanine {

// A message box as the window asks for one.
struct MessageBox {
    enum class Kind { Information, Error, Question };
    Kind kind = Kind::Information;
    QString title;
    QString text;
    QString details;      // behind "Show Details..."
    QStringList buttons;  // none: a single "&OK"
    // The answer of Escape and of the title bar's close: the safe one.
    int escape_button = 0;
    // The answer of Return; where a question may end work, the safe one too.
    int default_button = 0;
};

struct DesktopHooks {
    // `start_dir`: where the chooser opens.
    std::function<QStringList(QWidget* parent, const QString& start_dir)> open_files;
    std::function<QString(QWidget* parent, const QString& start_dir)> choose_directory;
    // A 3D LUT (.cube); empty when none was chosen.
    std::function<QString(QWidget* parent, const QString& start_dir)> open_lut;
    // The index of the button pressed; escape_button when the box was closed.
    std::function<int(QWidget* parent, const MessageBox& message)> show_message;
    // Opens an address, a file or a folder with the desktop's opener (xdg-open), run as a
    // process whose status is waited for without holding the window: `failed` is called, on
    // the caller's thread, when it cannot start or ends with an error (no program for it).
    std::function<void(const QUrl& url, const std::function<void()>& failed)> open_url;
    // Opens the file's folder in the file manager with the file selected where the file
    // manager can do that; else the folder, as open_url does.
    std::function<void(const QString& path, const std::function<void()>& failed)> show_in_folder;
    // A line of text asked for (a preset's name, a name template), `proposed` filled in;
    // nothing when the question was cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label, const QString& proposed)>
        ask_text;
    // A desktop notification; false where no notification service runs.
    std::function<bool(const QString& title, const QString& body)> notify;

    static DesktopHooks system();
};

// The file chooser's filter: the video files first, then every file.
QString video_filter();

// A notification to org.freedesktop.Notifications on `bus` (the session bus, for the
// desktop), which the bus starts where it is not running yet; false where the call could
// not be sent. The answer is not waited for.
bool notify_over(QDBusConnection bus, const QString& title, const QString& body);

}  // namespace mezzanine
