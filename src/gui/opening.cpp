/*
 * Hands an address or a file to the desktop hooks with a callback for the case that no program
 * opened it. Both routes end in the same message, whose first button copies the path. The callback
 * holds its own copies of the texts but only a pointer to the panel table, so the table must last
 * as long as `guard`.
 */
#include "opening.h"

#include "desktop.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

namespace mezzanine {

namespace {

struct OpeningWords {
    Q_DECLARE_TR_FUNCTIONS(Opening)
};

void say_not_opened(const Panels& panels, const QString& path, const QString& what)
{
    MessageBox message;
    message.kind = MessageBox::Kind::Information;
    message.title = OpeningWords::tr("Could not open");
    // One `arg` call fills both places, so a path that itself contains "%1" is left as it stands.
    message.text = OpeningWords::tr("No program on this desktop opened %1:\n\n%2\n\n"
                                    "Copy the path to open it in a program of your choice.")
                       .arg(what, path);
    message.buttons = QStringList{OpeningWords::tr("Copy &Path"), OpeningWords::tr("&Close")};
    message.escape_button = 1;
    if (panels.hooks->show_message(panels.master, message) == 0)
        QGuiApplication::clipboard()->setText(path);
}

}  // namespace

void open_or_say(const Panels& panels, QObject* guard, const QUrl& url, const QString& what)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    panels.hooks->open_url(url, [table = &panels, alive = QPointer<QObject>(guard), path, what] {
        if (alive)
            say_not_opened(*table, path, what);
    });
}

void show_in_folder_or_say(const Panels& panels, QObject* guard, const QString& path, const QString& what)
{
    // For /out/clip.mov the message shows and copies /out.
    panels.hooks->show_in_folder(path, [table = &panels, alive = QPointer<QObject>(guard),
                                        folder = QFileInfo(path).absolutePath(), what] {
        if (alive)
            say_not_opened(*table, folder, what);
    });
}

}  // namespace mezzanine
