// The program's words in the user's language: a translation per program ("mezzanine" for the
// window, "mezzanine-cli" for the command line's help) in the translations folder, chosen by
// the locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). Without one, the words stay English.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace mezzanine {

// The context of the core's own words: its messages and warnings, which the window shows in
// the user's language. The command line installs no translation of them: what it prints
// while it runs stays English, for scripts.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(Mezzanine)
};

// Where the translations lie: "translations" beside the program in the build tree, or
// share/mezzanine/translations next to its bin when installed.
QString translations_dir();

// Installs the translation of `program` for the user's language, and with `qt_too` Qt's own
// (the standard dialogs' buttons, the help's headings); after the application object exists.
// True when one of the program's was found.
bool install_translations(const QString& program, bool qt_too);
// Qt's own translation alone: the command line's, for its help only (Qt's words would
// otherwise enter the lines it prints while it runs).
void install_qt_translation();

}  // namespace mezzanine
