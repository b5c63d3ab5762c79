/*
 * Maps dd_RequestType rows to a record loaded by type code and a list; requests carry these codes
 * in RequestTypeID.
 */
#pragma once

#include "cDictRecord.h"

// A kind of request. Table dd_RequestType.
class cRequestType : public cDictRecord
{
public:
    cRequestType() : cDictRecord(QStringLiteral("dd_RequestType")) {}

    bool Load(const QString& requestTypeID) { return loadKey({requestTypeID}); }

    QOV_TEXT(RequestTypeID)
    QOV_TEXT(RequestTypeName)
    QOV_INT(ListIndex)
};

class cRequestTypes : public cDictList<cRequestType>
{
public:
    cRequestTypes() : cDictList(QStringLiteral("dd_RequestType")) {}
};
