/*
 * Swaps Qt's own translator for the chosen language, remembering the installed one between calls.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

bool InstallQtTranslations(int languageID)
{
    // Held through QPointer, so a translator deleted along with the application reads as null
    // here.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // 0 (none chosen yet) shows the program's own texts in simplified Chinese.
    const char* name = languageID == 0 || languageID == 1 ? "qtbase_zh_CN"
                       : languageID == 2                  ? "qtbase_zh_TW"
                                                          : nullptr;
    // Languages without a translation report success; a named one with no application object
    // reports failure.
    if (!name || !QCoreApplication::instance()) return name == nullptr;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLatin1String(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}
