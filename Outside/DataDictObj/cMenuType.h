/*
 * Maps mn_MenuType rows, each naming its department, to a record loaded by type code and a list
 * over the shared dictionary connection.
 */
#pragma once

#include "cDictRecord.h"

// A dish type of a department. Table mn_MenuType.
class cMenuType : public cDictRecord
{
public:
    cMenuType() : cDictRecord(QStringLiteral("mn_MenuType")) {}

    bool Load(const QString& menuTypeID) { return loadKey({menuTypeID}); }

    QOV_TEXT(MenuTypeID)
    QOV_TEXT(MenuTypeName)
    QOV_TEXT(DepartID)
    QOV_TEXT(EnglishName)
    QOV_INT(ListIndex)
    QOV_TEXT(Remark)
};

class cMenuTypes : public cDictList<cMenuType>
{
public:
    cMenuTypes() : cDictList(QStringLiteral("mn_MenuType")) {}
};
