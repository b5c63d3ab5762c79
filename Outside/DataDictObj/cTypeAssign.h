#pragma once

#include "cDictRecord.h"

// Kitchen routing: where a dish type ordered in an area is made. Table dd_TypeAssign.
class cTypeAssign : public cDictRecord
{
public:
    cTypeAssign() : cDictRecord(QStringLiteral("dd_TypeAssign")) {}

    bool LoadByKeys(const QString& tableAreaID, const QString& menuTypeID)
    {
        return loadKey({tableAreaID, menuTypeID});
    }

    QOV_TEXT(TableAreaID)
    QOV_TEXT(MenuTypeID)
    QOV_TEXT(TargetID)
};

class cTypeAssigns : public cDictList<cTypeAssign>
{
public:
    cTypeAssigns() : cDictList(QStringLiteral("dd_TypeAssign")) {}
};
