/*
 * Serves the touch forms' texts from gLanguage, or from a function-local fallback object. FormText
 * sets AppExeName and Section before each lookup, and these fields stay changed for later readers.
 */
#include "modLanguage.h"

#include "cLanguage.h"
#include "modMain.h"
#include "modPublic.h"

#include <QWidget>

cLanguage& FormLanguage()
{
    if (gLanguage) return *gLanguage;
    static cLanguage fallback;
    return fallback;
}

void LoadFormLanguage(QWidget* form)
{
    LoadFormCaptions(FormLanguage(), form);
}

QString FormText(const QString& section, const QString& key, const QString& def)
{
    cLanguage& lang = FormLanguage();
    lang.AppExeName = lang.programName();
    lang.Section = section;
    return lang.getValue(key, QStringLiteral("Default"), def);
}
