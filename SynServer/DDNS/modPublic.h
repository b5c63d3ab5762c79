#pragma once

#include "modOEM.h"
#include "modSetting.h"
#include "SettingInfo.h"

#include <QString>

// Program state of the address updater, loaded from MAIN.INI section DDNS.
extern QString gID;    // account at the web service
extern QString gPSW;   // its password: sent to the service, never shown or logged
extern QString gIP;    // last looked-up public address
extern double gTime;   // refresh period in seconds, 60..3600
extern bool gShowForm; // show the window at start
extern bool gAutoRun;  // start when the user logs on
extern QString gExePath;
extern QString gServer; // host[:port] (or a base URL) of the web service
extern int gTimeOutMs;  // time-out of one request

// Settings 1001-1007 of this program.
SettingTable DDNSSettingTable();
const Edition& DDNSEdition();

// The program's own name: language file, program element, autostart entry.
inline QString ProgramName()
{
    return QStringLiteral("qovDDNS");
}

void LoadSettings();
void SaveSettings();
