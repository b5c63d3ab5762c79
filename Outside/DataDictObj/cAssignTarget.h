#pragma once

#include "cDictRecord.h"

// A kitchen target and its printer. Table dd_AssignTarget.
class cAssignTarget : public cDictRecord
{
public:
    cAssignTarget() : cDictRecord(QStringLiteral("dd_AssignTarget")) {}

    bool Load(const QString& targetID) { return loadKey({targetID}); }

    QOV_DICT_TEXT(TargetID)
    QOV_DICT_TEXT(TargetName)
    QOV_DICT_TEXT(PrinterID)
    QOV_DICT_TEXT(Remark)
};

class cAssignTargets : public cDictList<cAssignTarget>
{
public:
    cAssignTargets() : cDictList(QStringLiteral("dd_AssignTarget")) {}
};
