// Opening a file, a folder or an address with the desktop's programs: where none opened it,
// a message says so, with the path to copy.
#pragma once

#include "panels.h"

#include <QString>
#include <QUrl>

class QObject;

namespace mezzanine {

// `what` names it in the message ("the file"); nothing is said once `guard` has gone.
void open_or_say(const Panels& panels, QObject* guard, const QUrl& url, const QString& what);
// The file's folder, the file selected where the file manager can do that.
void show_in_folder_or_say(const Panels& panels, QObject* guard, const QString& path, const QString& what);

}  // namespace mezzanine
