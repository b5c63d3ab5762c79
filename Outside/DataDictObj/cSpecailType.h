/*
 * Maps mn_SpecailType rows to a record loaded by group code and a list over the shared dictionary
 * connection.
 */
#pragma once

#include "cDictRecord.h"

// A group of featured dishes. Table mn_SpecailType.
class cSpecailType : public cDictRecord
{
public:
    cSpecailType() : cDictRecord(QStringLiteral("mn_SpecailType")) {}

    bool Load(const QString& specailTypeID) { return loadKey({specailTypeID}); }

    QOV_TEXT(SpecailTypeID)
    QOV_TEXT(SpecailTypeName)
    QOV_INT(ListIndex)
};

class cSpecailTypes : public cDictList<cSpecailType>
{
public:
    cSpecailTypes() : cDictList(QStringLiteral("mn_SpecailType")) {}
};
