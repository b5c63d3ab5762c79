#pragma once

#include "cDictRecord.h"

// A dish. IsNull marks it sold out; NeedSubBill false means it never goes to the kitchen. Table mn_Menu.
class cMenu : public cDictRecord
{
public:
    cMenu() : cDictRecord(QStringLiteral("mn_Menu")) {}

    bool Load(const QString& menuID) { return loadKey({menuID}); }

    QOV_TEXT(MenuID)
    QOV_TEXT(MenuName)
    QOV_TEXT(SpellCode)
    QOV_TEXT(MenuTypeID)
    QOV_TEXT(MenuUnit)
    QOV_MONEY(MenuPrice1)
    QOV_MONEY(MenuPrice2)
    QOV_MONEY(AltPrice1)
    QOV_MONEY(AltPrice2)
    QOV_BOOL(IsSetMenu)
    QOV_BOOL(InputPrice)
    QOV_BOOL(NeedSubBill)
    QOV_TEXT(ShortName)
    QOV_TEXT(EnglishName)
    QOV_INT(ListIndex)
    QOV_MONEY(CostPrice)
    QOV_BOOL(IsStop)
    QOV_BOOL(IsDiscount)
    QOV_BOOL(IsNull)
    QOV_TEXT(ImageFile)
    QOV_TEXT(Remark)
};

class cMenus : public cDictList<cMenu>
{
public:
    cMenus() : cDictList(QStringLiteral("mn_Menu")) {}
};
