#pragma once

#include <functional>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;
class cLanguage;

// Renders every form of a program on the sizes its terminals have, in each
// of the three languages, and fails when a visible caption is empty or cut,
// or when a text the form looks up is missing from a language file. With
// QOV_SCREENSHOT_DIR set each rendering is also written there as a PNG
// (<program>_<form>_<width>x<height>_<language>.png), for looking at.
//
// A program's test lists its forms, one line each:
//   {"frmLogin", [] { return new frmLogin; }},
// and runs FormGallery::run(program, forms, languageOf) from a _data/test pair.
namespace FormGallery {

struct Form
{
    QString name;
    // Makes the form ready to show (not shown yet); the gallery deletes it.
    std::function<QWidget*()> make;
    // objectNames of controls that are blank by design (touch areas, frames).
    QStringList blank = {};
};

// The sizes every form is rendered at.
QList<QSize> screenSizes();

// Adds the rows: one per form, screen size and language (1 simplified,
// 2 traditional, 3 English). Columns "form" (index), "size", "language".
void addRows(const QList<Form>& forms);

// Copies the program's language files from the program folder into dir,
// so forms that write files beside the program write there.
bool prepareProgramDir(const QString& dir, const QString& program);

// Renders the form of the current row. setLanguage installs the program's
// language object for a number and returns it (its MissingTexts are read
// after the form is built); setScreen gives the form the size to fit.
void check(const QString& program, const QList<Form>& forms, const std::function<cLanguage*(int)>& setLanguage,
           const std::function<void(const QSize&)>& setScreen);

} // namespace FormGallery
