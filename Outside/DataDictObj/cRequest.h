/*
 * Maps dd_Request rows, each tied to a request type, to a record loaded by request code and a list
 * of them.
 */
#pragma once

#include "cDictRecord.h"

// A request to the kitchen. Table dd_Request.
class cRequest : public cDictRecord
{
public:
    cRequest() : cDictRecord(QStringLiteral("dd_Request")) {}

    bool Load(const QString& requestID) { return loadKey({requestID}); }

    QOV_TEXT(RequestID)
    QOV_TEXT(RequestText)
    QOV_TEXT(RequestTypeID)
    QOV_INT(ListIndex)
};

class cRequests : public cDictList<cRequest>
{
public:
    cRequests() : cDictList(QStringLiteral("dd_Request")) {}
};
