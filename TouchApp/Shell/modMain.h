#pragma once

// Start-up of the touch program and the routines other screens call on the
// program as a whole.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// What Main ends with.
enum class MainResult
{
    Running,        // the desktop is up: run the event loop
    SecondInstance, // another copy runs: end at once, silently
    Ended           // no database and no set-up (or a refused one): end at once
};

// What Main asks of the operator or of the machine: the modal questions
// about the connection, the PC clock and the notice of a start-up problem.
// The defaults are the program's own; tests answer them, since a test can
// neither set the machine's clock nor sit at a modal box.
struct MainHooks
{
    // Asks whether to open the connection set-up (the confirmation box with
    // gMsgConnectionFault, no time limit). True = OK.
    std::function<bool(const QString& message)> AskConnectionSetup;
    // The connection set-up dialog; False = cancelled.
    std::function<bool()> ShowConnectionSetting;
    // Sets the PC clock; False when the process may not.
    std::function<bool(const QDateTime&)> SetSystemClock;
    // Tells the operator of a start-up problem that does not stop the
    // program (MAIN.INI could not be written), once the desktop is up.
    std::function<void(const QString& message)> ReportProblem;
};

// The hooks Main uses; the defaults are the program's own.
MainHooks& StartupHooks();
// The names of the steps the last Main took, in order (also logged under
// the category "qov.startup").
const QStringList& StartupSteps();

// The entry of the program: from a single copy to the desktop.
MainResult Main();

void InitLanguage();
void SetHelpFile();
// The form's help context number (property "HelpContextID"): the leading
// number of sHelpID while a help file exists, else 0.
void SetHelpContext(QWidget* frm, const QString& sHelpID);
void SetAppTitle();
// The edition title of a language number.
QString AppTitleFor(int languageID);
void LoadWorkStation();
// The program's clock follows the database server: the PC clock is set when
// the process may (root or CAP_SYS_TIME); otherwise every screen's clock
// carries the difference.
void SetClockFromServer();
// Creates the outside objects again on the current gConnection.
void CreateBusinessObjects();
// Hides the main screens and unloads the other forms: only the desktop stays.
// A message box still open ends the walk: it and all older forms stay, and
// the answer is false (the return is not done yet).
bool ReturnToTableView();
// Unloads every loaded form, the most recently loaded first (program end).
void UnloadAllForms();
// This computer's address as dotted text, "" when it has none.
QString GetLocalIP();

// The forms of the program in loading order. A top-level window named
// "frm..." joins when first shown; screens loaded hidden register themselves.
void RegisterForm(QWidget* form);
QList<QWidget*> LoadedForms();
// Brings the most recently loaded form still shown to the front and makes it
// active. A window manager does this when a screen hides; without one (a
// bare X server on a till) nothing would be active, and a screen that
// refreshes or takes keys only while active would stay dead.
void ActivateTopForm();
