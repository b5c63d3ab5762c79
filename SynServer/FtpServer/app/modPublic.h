#pragma once

#include "modOEM.h"
#include "modSetting.h"
#include "SettingInfo.h"

#include <QString>

// Program state of the FTP server, loaded from MAIN.INI section FtpServer.
extern QString gLocalAddr;   // address to listen on; empty = all
extern int gPort;            // 0 = any free port
extern QString gRootDir;     // the site folder
extern QString gLogDir;      // the engine's log folder; empty = no log
extern QString gUserName;    // the branches' account
extern QString gPassword;    // its password as stored: an Argon2id hash
extern bool gAllowAnonymous; // read-only anonymous access
extern bool gAllowRestart;   // REST (resumed transfers)
extern bool gShowForm;       // show the window at start
extern bool gAutoRun;        // start when the user logs on
extern int gPasvPortFrom;    // passive data ports (0, 0 = any)
extern int gPasvPortTo;
extern QString gPasvAddress; // address announced in passive replies (behind a router)
// Limits and time-outs of the engine, in seconds and counts; 0 = none.
extern int gIdleTimeout;          // a logged-in session without a command
extern int gLoginTimeout;         // a connection not logged in by then
extern int gMaxConnections;       // sessions in all
extern int gMaxConnectionsPerAddress;
extern int gStallTimeout;         // a transfer that moves no byte
extern int gMaxLoginFailures;     // failed logins from one address before it is locked out
extern int gLoginLockTime;        // how long such an address stays locked out

// The item of the address list that stands for every local address.
inline QString AllAddresses()
{
    return QStringLiteral("(全部)");
}

// Settings 1001-1019 of this program.
SettingTable FtpSettingTable();
const Edition& FtpEdition();

inline QString ProgramName()
{
    return QStringLiteral("qovFtpServer");
}

// A password typed by the administrator becomes the stored hash.
QString StoredPassword(const QString& typed);

void LoadSettings();
void SaveSettings();
