#pragma once

// Start-up of the back office and the routines other forms call on the
// program as a whole: the connection section of MAIN.INI, the language
// number, the work station, the edition's texts and logo.
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

enum class MainResult
{
    Running, // the main window is up: run the event loop
    Ended    // no database, or the login was cancelled
};

// The entry of the program: from the command line to the login dialog.
MainResult Main();

// The six MAIN.INI connection values into the globals, and the language
// number from the per-user store.
void ReadConnection();
// Writes them back; false when MAIN.INI or the store could not be written
// (the caller reports it).
bool SaveConnection();
// The command line as one word: the language switches and "ml".
void ApplyCommandLine(const QStringList& arguments);
void InitLanguage();
// The language object; made with language 0 when a form needs it before
// start-up made it (then kept as gLanguage).
void EnsureLanguage();
void SetHelpFile();
void LoadWorkStation();
// Hands gConnection to the data-dictionary library, or takes it back (null)
// before the connection is closed for good.
void ShareConnection(bool share);
void ApplyEdition();
// The edition's logo (a null picture when there is none).
QPixmap LoadLogo();
// The edition texts of a language number (ApplyEdition takes gLanguageID).
QString ProductTitleFor(int languageID);

// Ends the program: every window closes and the event loop stops. Tests put
// in their own to see that it was asked for.
std::function<void()>& EndProgramHook();
void EndProgram();

// The names of the steps the last Main took, in order (also logged under
// the category "qov.startup").
const QStringList& StartupSteps();
