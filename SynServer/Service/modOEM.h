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

extern QString gEditionTitle;
extern QString gEditionCompany;
extern QString gEditionWebSite;

// Chooses the texts by gLanguageID (2 traditional, 3 English, else simplified)
// and makes the title the application title.
void ApplyEdition(const Edition& edition);
// The application title: the edition title once applied.
QString AppTitle();
