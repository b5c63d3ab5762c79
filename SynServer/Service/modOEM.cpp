/*
 * Holds the chosen edition texts in globals: SuiteEdition builds the three language variants,
 * ApplyEdition picks one by gLanguageID, so it belongs after InitLanguage, and AppTitle reports
 * the result.
 */
#include "modOEM.h"

#include "modMessage.h"

#include <QCoreApplication>
#include <QGuiApplication>

QString gEditionTitle;
QString gEditionCompany;
QString gEditionWebSite;

Edition SuiteEdition(const QString& simplified, const QString& traditional, const QString& english)
{
    const QString site = QStringLiteral("www.tavrine.example");
    return {{simplified, QStringLiteral("Tavrine 餐饮管理系统"), site},
            {traditional, QStringLiteral("Tavrine 餐飲管理系統"), site},
            {english, QStringLiteral("Tavrine Restaurant Suite"), site}};
}

void ApplyEdition(const Edition& edition)
{
    // Any other number, such as 0, 1 or 4, selects the simplified texts.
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
    // Before ApplyEdition, or when the chosen title is empty, the Qt application name stands in.
    return gEditionTitle.isEmpty() ? QCoreApplication::applicationName() : gEditionTitle;
}
