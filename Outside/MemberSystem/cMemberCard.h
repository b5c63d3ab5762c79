#pragma once

#include "cMemberRecord.h"

// A member's card (table mb_MemberCard). The row keeps its key
// (MemberCardID) when the card is replaced, so a new CardNo is saved onto the
// same row.
class cMemberCard : public cMemberRecord
{
public:
    cMemberCard() : cMemberRecord(QStringLiteral("mb_MemberCard")) {}

    // Fills the card of that number. False when the query failed; *found
    // tells whether the card exists (not found leaves an empty card).
    bool Load(const QString& cardNo, bool* found, Read read = Read::Plain)
    {
        const int r = loadWhere("CardNo", cardNo, read);
        if (found) *found = r == 1;
        return r >= 0;
    }

    QOV_TEXT(MemberCardID)
    QOV_TEXT(CardNo)
    QOV_TEXT(MemberID)
    QOV_TIME(ValidDate)
    QOV_MONEY(CardFee)
    QOV_MONEY(Balance)
    QOV_INT(ConsumeCount)
    QOV_MONEY(ConsumeTotal)
    QOV_MONEY(Points)
    QOV_BOOL(IsLost)
    QOV_BOOL(IsStop)
    QOV_TIME(ModifyTime)
    QOV_BOOL(IsUploaded)
    QOV_BOOL(IsDownloaded)
};

class cMemberCards : public cMemberList<cMemberCard>
{
public:
    cMemberCards() : cMemberList(QStringLiteral("mb_MemberCard")) {}
};
