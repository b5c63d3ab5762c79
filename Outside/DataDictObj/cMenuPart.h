#pragma once

#include "cDictRecord.h"

// A part of a dish (which cut) per dish type. Table dd_MenuPart.
class cMenuPart : public cDictRecord
{
public:
    cMenuPart() : cDictRecord(QStringLiteral("dd_MenuPart")) {}

    bool LoadByKeys(const QString& menuTypeID, const QString& menuPartID)
    {
        return loadKey({menuTypeID, menuPartID});
    }

    QOV_TEXT(MenuTypeID)
    QOV_TEXT(MenuPartID)
    QOV_TEXT(MenuPartName)
    QOV_INT(ListIndex)
};

class cMenuParts : public cDictList<cMenuPart>
{
public:
    cMenuParts() : cDictList(QStringLiteral("dd_MenuPart")) {}
};
