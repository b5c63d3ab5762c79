#pragma once

#include "cDictRecord.h"

// A cooking way with its surcharge; NeedAmount asks for a count. Table dd_Cookway.
class cCookway : public cDictRecord
{
public:
    cCookway() : cDictRecord(QStringLiteral("dd_Cookway")) {}

    bool LoadByKeys(const QString& cookwaySetID, const QString& cookwayID)
    {
        return loadKey({cookwaySetID, cookwayID});
    }

    QOV_TEXT(CookwaySetID)
    QOV_TEXT(CookwayID)
    QOV_TEXT(CookwayName)
    QOV_MONEY(CookwayPrice)
    QOV_BOOL(NeedAmount)
    QOV_INT(ListIndex)
};

class cCookways : public cDictList<cCookway>
{
public:
    cCookways() : cDictList(QStringLiteral("dd_Cookway")) {}
};
