#include "modOEM.h"

#include "modMessage.h"

#include <QCoreApplication>
#include <QGuiApplication>

QString gEditionTitle;
QString gEditionCompany;
QString gEditionWebSite;

void ApplyEdition(const Edition& edition)
{
    const EditionTexts& t = gLanguageID == 2   ? edition.Traditional
                            : gLanguageID == 3 ? edition.English
                                               : edition.Simplified;
    gEditionTitle = t.Title;
    gEditionCompany = t.Company;
    gEditionWebSite = t.WebSite;
    // Window captions, message boxes and the tray tooltip take it from here.
    QGuiApplication::setApplicationDisplayName(gEditionTitle);
}

QString AppTitle()
{
    return gEditionTitle.isEmpty() ? QCoreApplication::applicationName() : gEditionTitle;
}
