#pragma once

#include "cDictRecord.h"

// A set of cooking ways; its code is the dish type it serves. Table dd_CookwaySet.
class cCookwaySet : public cDictRecord
{
public:
    cCookwaySet() : cDictRecord(QStringLiteral("dd_CookwaySet")) {}

    bool Load(const QString& cookwaySetID) { return loadKey({cookwaySetID}); }

    QOV_TEXT(CookwaySetID)
    QOV_TEXT(CookwaySetName)
    QOV_INT(ListIndex)
};

class cCookwaySets : public cDictList<cCookwaySet>
{
public:
    cCookwaySets() : cDictList(QStringLiteral("dd_CookwaySet")) {}
};
