#pragma once

#include "SettingInfo.h"

// Settings by number: each service program registers its own table of rows,
// then reads and writes them by number. Every read writes its value back, so
// the store always holds every setting a program has read.

// The program folder (MAIN.INI, Languages/, ForUpload/ ...): the folder of the
// executable unless set otherwise (tests, tools run from elsewhere).
QString ServiceProgramDir();
void SetServiceProgramDir(const QString& dir);
// MAIN.INI in the program folder.
QString MainIniPath();
// The running executable (what "run at log-on" starts); tests put another
// path here.
QString ProgramExecutable();
void SetProgramExecutable(const QString& path);

void SetSettingTable(const SettingTable& table);
// The row of a number; an unknown number gives an empty row of Kind 0.
SettingInfo GetSettingInfo(int Setting);
// The stored value, or the default: the caller's when it is not blank, else
// the row's. The value is written back before it is returned.
QString GetServiceSetting(int Setting, const QString& Default = QString());
// False when the store could not be written (or the Kind is unknown).
bool SetServiceSetting(int Setting, const QString& Value);
// An on/off setting: stored as "1" or "0", read as on when its leading
// number is not 0.
bool GetServiceFlag(int Setting, const QString& Default = QString());
bool SetServiceFlag(int Setting, bool on);
