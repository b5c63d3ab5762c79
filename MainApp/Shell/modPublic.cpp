/*
 * Defines the process-wide back-office globals with the values they hold before start-up and the
 * login fill them.
 */
#include "modPublic.h"

const QString gAppExeName = QStringLiteral("qovMainApp");
const QString SUPERUSERCODE = QStringLiteral("SUPERUSERCODE");

// Null until a language object is made; the test kit's tearDownProgram deletes it and sets it back
// to null, so code reading it must not assume it exists.
cLanguage* gLanguage = nullptr;
int gLanguageID = 0;
bool gShowLanguage = false;

QString gMsgTitle;
QString gMsgConnectionFault;
QString gDefaultStationID;
QString gDefaultStationName;

QString gWorkStationID;
QString gWorkStationName;

// Null before login; it is owned here, so whoever replaces it deletes the old one first.
CUserRights* gUserRights = nullptr;

QString gUserID;
QString gUserName;
QString gPassword;
bool gUseTrueData = false;

bool gSplashEnabled = true;
bool gSplashMayClose = false;
bool gSplashClosed = true;

QString gBuildNo;
int gEditionCode = 0;
QString gProductTitle;
QString gCompanyName;
QString gCompanyPhone;
QString gWebSite;
QString gWebCaption1;
QString gWebURL1;
QString gWebCaption2;
QString gWebURL2;
QString gWebCaption3;
QString gWebURL3;
QString gPhoneCaption1;
QString gPhone1;
QString gPhoneCaption2;
QString gPhone2;

QString gHelpFile;
