/*
 * Finds the translations folder and installs translators on the running application, Qt's own
 * before the program's, because Qt asks the one installed last first.
 */
#include "translations.h"

#include "config.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace mezzanine {

QString translations_dir()
{
    const QString dir = config::program_data_dir(QStringLiteral("translations"));
    // An empty folder stays empty; joined with a name, it would become a path relative to the
    // working directory.
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("translations"));
}

void install_qt_translation()
{
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app)
        return;
    auto* qt = new QTranslator(app);
    if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

bool install_translations(const QString& program, bool qt_too)
{
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app)
        return false;
    if (qt_too)
        install_qt_translation();
    // One that loads lives as long as the application, its parent; one that does not is deleted at
    // once.
    auto* own = new QTranslator(app);
    if (!own->load(QLocale(), program, QStringLiteral("_"), translations_dir())) {
        delete own;
        return false;
    }
    QCoreApplication::installTranslator(own);
    return true;
}

}  // namespace mezzanine
