/*
 * Maps mn_MenuUnit rows, keyed by dish and unit codes, to a record and a list over the shared
 * dictionary connection.
 */
#pragma once

#include "cDictRecord.h"

// A unit of a dish with its prices. Table mn_MenuUnit.
class cMenuUnit : public cDictRecord
{
public:
    cMenuUnit() : cDictRecord(QStringLiteral("mn_MenuUnit")) {}

    bool LoadByUnit(const QString& menuID, const QString& menuUnitID)
    {
        return loadKey({menuID, menuUnitID});
    }
    // Same lookup as LoadByUnit: both pass the dish code, then the unit code, as the two-part key.
    bool LoadByKeys(const QString& menuID, const QString& menuUnitID)
    {
        return loadKey({menuID, menuUnitID});
    }

    QOV_TEXT(MenuID)
    QOV_TEXT(MenuUnitID)
    QOV_TEXT(UnitName)
    QOV_MONEY(UnitPrice1)
    QOV_MONEY(UnitPrice2)
    QOV_MONEY(AltPrice1)
    QOV_MONEY(AltPrice2)
    QOV_BOOL(IsDefault)
    QOV_INT(ListIndex)
};

class cMenuUnits : public cDictList<cMenuUnit>
{
public:
    cMenuUnits() : cDictList(QStringLiteral("mn_MenuUnit")) {}
};
