#pragma once

#include "cDictRecord.h"

// A dish type of a department. Table mn_MenuType.
class cMenuType : public cDictRecord
{
public:
    cMenuType() : cDictRecord(QStringLiteral("mn_MenuType")) {}

    bool Load(const QString& menuTypeID) { return loadKey({menuTypeID}); }

    QOV_DICT_TEXT(MenuTypeID)
    QOV_DICT_TEXT(MenuTypeName)
    QOV_DICT_TEXT(DepartID)
    QOV_DICT_TEXT(EnglishName)
    QOV_DICT_INT(ListIndex)
    QOV_DICT_TEXT(Remark)
};

class cMenuTypes : public cDictList<cMenuType>
{
public:
    cMenuTypes() : cDictList(QStringLiteral("mn_MenuType")) {}
};
