#pragma once

#include "cDictRecord.h"

// A dish of a set menu and its amount per set. Table mn_SetMenuItem.
class cSetMenuItem : public cDictRecord
{
public:
    cSetMenuItem() : cDictRecord(QStringLiteral("mn_SetMenuItem")) {}

    bool LoadByKeys(const QString& setMenuID, const QString& menuID) { return loadKey({setMenuID, menuID}); }

    QOV_TEXT(SetMenuID)
    QOV_TEXT(MenuID)
    QOV_MONEY(Amount)
    QOV_TEXT(MenuUnitID)
    QOV_INT(ListIndex)
};

class cSetMenuItems : public cDictList<cSetMenuItem>
{
public:
    cSetMenuItems() : cDictList(QStringLiteral("mn_SetMenuItem")) {}
};
