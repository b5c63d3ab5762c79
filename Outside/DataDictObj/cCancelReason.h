/*
 * Maps dd_CancelReason rows to a record loaded by reason code and a list of such records, both
 * over the shared dictionary connection.
 */
#pragma once

#include "cDictRecord.h"

// A reason for returning a dish. Table dd_CancelReason.
class cCancelReason : public cDictRecord
{
public:
    cCancelReason() : cDictRecord(QStringLiteral("dd_CancelReason")) {}

    bool Load(const QString& reasonID) { return loadKey({reasonID}); }

    QOV_TEXT(ReasonID)
    QOV_TEXT(ReasonText)
    QOV_INT(ListIndex)
};

class cCancelReasons : public cDictList<cCancelReason>
{
public:
    cCancelReasons() : cDictList(QStringLiteral("dd_CancelReason")) {}
};
