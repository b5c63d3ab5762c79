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

    QOV_DICT_TEXT(CookwaySetID)
    QOV_DICT_TEXT(CookwayID)
    QOV_DICT_TEXT(CookwayName)
    QOV_DICT_MONEY(CookwayPrice)
    QOV_DICT_FLAG(NeedAmount)
    QOV_DICT_INT(ListIndex)
};

class cCookways : public cDictList<cCookway>
{
public:
    cCookways() : cDictList(QStringLiteral("dd_Cookway")) {}
};
