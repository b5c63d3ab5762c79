#pragma once

// Global state of the back office: one instance per process, filled at
// start-up and by the login, read by every form. The connection and its six
// MAIN.INI values (gConnection, gProvider ... gDBPassword) are declared with
// the routines that fill them, in modConfig.h.
#include "modConfig.h"

#include <QString>

class cLanguage;
class CUserRights;

// The program's name: its language files and per-user settings are named so.
extern const QString gAppExeName;

// The built-in administrator's user code.
extern const QString SUPERUSERCODE;

extern cLanguage* gLanguage;
// 0 default, 1 simplified Chinese, 2 traditional Chinese, 3 English.
extern int gLanguageID;
// The command line asked for the language choice on the login dialog.
extern bool gShowLanguage;

// Texts of language section "Main".
extern QString gMsgTitle;
extern QString gMsgConnectionFault;
extern QString gDefaultStationID;
extern QString gDefaultStationName;

extern QString gWorkStationID;
extern QString gWorkStationName;

extern CUserRights* gUserRights;

// The logged-in user.
extern QString gUserID;
extern QString gUserName;
extern QString gPassword;
// Always false: the back office has no second view of the books.
extern bool gUseTrueData;

// The splash window's handshake.
extern bool gSplashEnabled;
extern bool gSplashMayClose;
extern bool gSplashClosed;

// Edition identity (ApplyEdition).
extern QString gBuildNo;
extern int gEditionCode;
extern QString gProductTitle;
extern QString gCompanyName;
extern QString gCompanyPhone;
extern QString gWebSite;
extern QString gWebCaption1;
extern QString gWebURL1;
extern QString gWebCaption2;
extern QString gWebURL2;
extern QString gWebCaption3;
extern QString gWebURL3;
extern QString gPhoneCaption1;
extern QString gPhone1;
extern QString gPhoneCaption2;
extern QString gPhone2;

// The help file of the program ("" when there is none): SetHelpFile.
extern QString gHelpFile;
