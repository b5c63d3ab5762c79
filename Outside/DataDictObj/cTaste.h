/*
 * Maps dd_Taste rows, each with five choice columns and a flag, to a record loaded by taste code
 * and a list over the dictionary connection.
 */
#pragma once

#include "cDictRecord.h"

// A taste with up to five choices. Table dd_Taste.
class cTaste : public cDictRecord
{
public:
    cTaste() : cDictRecord(QStringLiteral("dd_Taste")) {}

    bool Load(const QString& tasteID) { return loadKey({tasteID}); }

    QOV_TEXT(TasteID)
    QOV_TEXT(TasteName)
    QOV_TEXT(Option1)
    QOV_TEXT(Option2)
    QOV_TEXT(Option3)
    QOV_TEXT(Option4)
    QOV_TEXT(Option5)
    QOV_INT(TasteFlag)
    QOV_INT(ListIndex)
};

class cTastes : public cDictList<cTaste>
{
public:
    cTastes() : cDictList(QStringLiteral("dd_Taste")) {}
};
