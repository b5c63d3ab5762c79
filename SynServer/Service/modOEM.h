#pragma once

#include <QString>

// Edition texts: the program title, company and web-site texts of the one
// edition a program is built for, in the three languages.
struct EditionTexts
{
    QString Title;
    QString Company;
    QString WebSite;
};

struct Edition
{
    EditionTexts Simplified;
    EditionTexts Traditional;
    EditionTexts English;
};

// The edition of a program of this suite: its title in the three languages
// with the suite's company and web-site texts.
Edition SuiteEdition(const QString& simplified, const QString& traditional, const QString& english);

extern QString gEditionTitle;
extern QString gEditionCompany;
extern QString gEditionWebSite;

// Chooses the texts by gLanguageID (2 traditional, 3 English, else simplified)
// and makes the title the application title.
void ApplyEdition(const Edition& edition);
// The application title: the edition title once applied.
QString AppTitle();
