/*
 * Declares the card-log record over mb_CardLog, with its fields made through the QOV_ macros, and
 * a list type over the same table. Each enumerator's number is the position of its accessor in the
 * declaration order below.
 */
#pragma once

#include "cMemberRecord.h"

// One entry of the card-operation log (table mb_CardLog). Field numbers:
// 1 LogID, 2 Operation, 3 CardNo, 5 NewCardNo, 6 Amount, 7 Points,
// 8 ValidDate, 12 OperateTime, 15 Processed.
enum cCardLog_Field
{
    LogID_String_cCardLog = 1,
    Operation_String_cCardLog = 2,
    CardNo_String_cCardLog = 3,
    // The positions without an enumerator are BillID, UserID and BranchID (9 to 11), WorkStationID
    // (13) and Remark (14).
    MemberID_String_cCardLog = 4,
    NewCardNo_String_cCardLog = 5,
    Amount_Currency_cCardLog = 6,
    Points_Currency_cCardLog = 7,
    ValidDate_Date_cCardLog = 8,
    OperateTime_Date_cCardLog = 12,
    Processed_Boolean_cCardLog = 15
};

class cCardLog : public cMemberRecord
{
public:
    cCardLog() : cMemberRecord(QStringLiteral("mb_CardLog")) {}

    QOV_TEXT(LogID)
    QOV_TEXT(Operation)
    QOV_TEXT(CardNo)
    QOV_TEXT(MemberID)
    QOV_TEXT(NewCardNo)
    QOV_MONEY(Amount)
    QOV_MONEY(Points)
    QOV_TIME(ValidDate)
    QOV_TEXT(BillID)
    QOV_TEXT(UserID)
    QOV_TEXT(BranchID)
    QOV_TIME(OperateTime)
    QOV_TEXT(WorkStationID)
    QOV_TEXT(Remark)
    QOV_BOOL(Processed)
};

class cCardLogs : public cMemberList<cCardLog>
{
public:
    cCardLogs() : cMemberList(QStringLiteral("mb_CardLog")) {}
};
