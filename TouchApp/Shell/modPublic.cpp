/*
 * Defines the program-wide globals declared in modPublic.h with their starting values: null
 * objects, zero numbers, false switches and empty strings. Callers can therefore test for absence
 * before the start-up routines fill them.
 */
#include "modPublic.h"

cLanguage* gLanguage = nullptr;
int gLanguageID = 0;

QString gMsgConnectionFault;
QString gMsgWorkStationID;
QString gMsgWorkStationName;
QString gMsgCookwayList;
QString gMsgCookwayListSelect;
QString gCurrencySign;
QString gMsgOpenPortError;
QString gMsgClosePortError;

CBusiness* gBusiness = nullptr;
CUserRights* gUserRights = nullptr;
CDictSystem* gDictSystem = nullptr;
CAuxSystem* gAuxSystem = nullptr;
CMemberSystem* gMemberSystem = nullptr;

QString gUserID;
QString gUserName;
QString gWorkStationID;
QString gWorkStationName;

double gTimesUp = 0;
bool gExitAfterOrderMenu = false;
CCustomerDisplay* gCustomerDisplay = nullptr;
bool gBillInfoLoaded = false;
CHookManager* gHookManager = nullptr;
QString gHelpFile;
