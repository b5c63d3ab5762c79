#pragma once

// Global state of the touch program. Each item exists once and lives until
// the program ends; strings start empty and objects absent. The connection
// and the MAIN.INI values (gConnection, gProvider ... gShowCookwayTypes) are
// declared with the routines that fill them, in modConfig.h.

#include "modConfig.h"

#include <QString>

class cLanguage;
class CBusiness;
class CUserRights;
class CDictSystem;
class CAuxSystem;
class CMemberSystem;
class CCustomerDisplay;
class CHookManager;

// Texts of every form; made by InitLanguage.
extern cLanguage* gLanguage;
// Language number 0-3 of the per-user settings store.
extern int gLanguageID;

// Texts of language section "Main".
extern QString gMsgConnectionFault;
extern QString gMsgWorkStationID;
extern QString gMsgWorkStationName;
extern QString gMsgCookwayList;
extern QString gMsgCookwayListSelect;
extern QString gCurrencySign;
extern QString gMsgOpenPortError;
extern QString gMsgClosePortError;

// The outside objects, all working on gConnection (CreateBusinessObjects).
extern CBusiness* gBusiness;
extern CUserRights* gUserRights;
extern CDictSystem* gDictSystem;
extern CAuxSystem* gAuxSystem;
extern CMemberSystem* gMemberSystem;

// The logged-in operator; empty until the first login.
extern QString gUserID;
extern QString gUserName;
// This terminal's station code and name (LoadWorkStation).
extern QString gWorkStationID;
extern QString gWorkStationName;

// Idle time-out in seconds; 0 or less: none.
extern double gTimesUp;
// Switch 802: back to the desktop after an order was sent.
extern bool gExitAfterOrderMenu;
// The customer display (OpenDisplay; released by CloseDisplay).
extern CCustomerDisplay* gCustomerDisplay;
// True once the bill view has loaded; never reset.
extern bool gBillInfoLoaded;
// The idle-time watcher of the desktop.
extern CHookManager* gHookManager;
// The help file of the program ("" when there is none): SetHelpFile.
extern QString gHelpFile;
