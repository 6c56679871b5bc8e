/*
 * Finds the program's translation files and installs them, with Qt's own on request, for the
 * current default locale. Both installers need an existing QCoreApplication, which owns the
 * translators, and do nothing without one.
 */
#include "translations.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace mezzanine {

QString translations_dir()
{
    const QString program_dir = QCoreApplication::applicationDirPath();
    for (const QString& dir : {QDir(program_dir).filePath(QStringLiteral("translations")),
                               QDir(program_dir).filePath(QStringLiteral("../share/mezzanine/translations"))}) {
        if (QFileInfo(dir).isDir())
            return QDir::cleanPath(dir);
    }
    // Reached when neither folder beside the program exists; the result is empty when the data
    // folders have none either.
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mezzanine/translations"),
                                  QStandardPaths::LocateDirectory);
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
    // Qt's texts go in first because the translator installed last is searched first, so the
    // program's own wording wins. Whether Qt's were found does not change the result.
    if (qt_too)
        install_qt_translation();
    auto* own = new QTranslator(app);
    if (!own->load(QLocale(), program, QStringLiteral("_"), translations_dir())) {
        delete own;
        return false;
    }
    QCoreApplication::installTranslator(own);
    return true;
}

}  // namespace mezzanine
