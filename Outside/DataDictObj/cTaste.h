#pragma once

#include "cDictRecord.h"

// A taste with up to five choices. Table dd_Taste.
class cTaste : public cDictRecord
{
public:
    cTaste() : cDictRecord(QStringLiteral("dd_Taste")) {}

    bool Load(const QString& tasteID) { return loadKey({tasteID}); }

    QOV_DICT_TEXT(TasteID)
    QOV_DICT_TEXT(TasteName)
    QOV_DICT_TEXT(Option1)
    QOV_DICT_TEXT(Option2)
    QOV_DICT_TEXT(Option3)
    QOV_DICT_TEXT(Option4)
    QOV_DICT_TEXT(Option5)
    QOV_DICT_INT(TasteFlag)
    QOV_DICT_INT(ListIndex)
};

class cTastes : public cDictList<cTaste>
{
public:
    cTastes() : cDictList(QStringLiteral("dd_Taste")) {}
};
