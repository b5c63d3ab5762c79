#pragma once

#include <functional>
#include <QString>
#include <QStringList>

// Leaving the program, shutting the computer down and restarting it.

enum ExitFlags
{
    ewxLogOff = 0,  // leave the program only
    ewxReboot = 2,  // restart the computer
    ewxPowerOff = 8 // shut the computer down
};

// The nine texts of section "modManagement" (InitLanguage loads them).
void LoadManagementMessages();

// The exit menu with its authorisation (or, without a database, its
// confirmation), then QuitApplication.
void ManageSession();
// One choice of the menu (1 leave, 2 shut down, 3 restart) from its check
// on: a supervisor with the choice's right while the database answers,
// else the confirmation. The desktop's Esc runs choice 1.
void RunSessionChoice(int choice);

// Ends the program: MAIN.INI, the customer display, every window from the
// last loaded; with flags other than 0 the computer is shut down or
// restarted first.
void QuitApplication(int flags);
// Asks the system for an orderly power-off (8) or reboot (2); false when
// the command could not be run. The command is "systemctl" with "poweroff"
// or "reboot"; the environment variable QOV_POWER_COMMAND or MAIN.INI
// [TouchApp] PowerCommand names another program that takes the same word.
bool ShutDownWindows(int flags);
// The command line ShutDownWindows runs for flags (empty for 0).
QStringList ShutDownCommand(int flags);

// How the program ends once its windows are gone; tests put in their own.
std::function<void(int exitCode)>& EndProgramHook();
