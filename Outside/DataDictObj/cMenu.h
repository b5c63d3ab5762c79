#pragma once

#include "cDictRecord.h"

// A dish. IsNull marks it sold out; NeedSubBill false means it never goes to the kitchen. Table mn_Menu.
class cMenu : public cDictRecord
{
public:
    cMenu() : cDictRecord(QStringLiteral("mn_Menu")) {}

    bool Load(const QString& menuID) { return loadKey({menuID}); }

    QOV_DICT_TEXT(MenuID)
    QOV_DICT_TEXT(MenuName)
    QOV_DICT_TEXT(SpellCode)
    QOV_DICT_TEXT(MenuTypeID)
    QOV_DICT_TEXT(MenuUnit)
    QOV_DICT_MONEY(MenuPrice1)
    QOV_DICT_MONEY(MenuPrice2)
    QOV_DICT_MONEY(AltPrice1)
    QOV_DICT_MONEY(AltPrice2)
    QOV_DICT_FLAG(IsSetMenu)
    QOV_DICT_FLAG(InputPrice)
    QOV_DICT_FLAG(NeedSubBill)
    QOV_DICT_TEXT(ShortName)
    QOV_DICT_TEXT(EnglishName)
    QOV_DICT_INT(ListIndex)
    QOV_DICT_MONEY(CostPrice)
    QOV_DICT_FLAG(IsStop)
    QOV_DICT_FLAG(IsDiscount)
    QOV_DICT_FLAG(IsNull)
    QOV_DICT_TEXT(ImageFile)
    QOV_DICT_TEXT(Remark)
};

class cMenus : public cDictList<cMenu>
{
public:
    cMenus() : cDictList(QStringLiteral("mn_Menu")) {}
};
