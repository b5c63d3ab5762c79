/*
 * Maps dd_AssignTarget rows to a record loaded by target code and a list type, both reading
 * through the shared dictionary connection.
 */
#pragma once

#include "cDictRecord.h"

// A kitchen target and its printer. Table dd_AssignTarget.
class cAssignTarget : public cDictRecord
{
public:
    cAssignTarget() : cDictRecord(QStringLiteral("dd_AssignTarget")) {}

    bool Load(const QString& targetID) { return loadKey({targetID}); }

    QOV_TEXT(TargetID)
    QOV_TEXT(TargetName)
    QOV_TEXT(PrinterID)
    QOV_TEXT(Remark)
};

class cAssignTargets : public cDictList<cAssignTarget>
{
public:
    cAssignTargets() : cDictList(QStringLiteral("dd_AssignTarget")) {}
};
