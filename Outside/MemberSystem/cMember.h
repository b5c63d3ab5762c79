#pragma once

#include "cMemberRecord.h"

// A member of the chain (table mb_Member).
class cMember : public cMemberRecord
{
public:
    cMember() : cMemberRecord(QStringLiteral("mb_Member")) {}

    // False when the query failed; *found tells whether the member exists.
    bool Load(const QString& memberID, bool* found)
    {
        const int r = loadWhere("MemberID", memberID);
        if (found) *found = r == 1;
        return r >= 0;
    }

    QOV_TEXT(MemberID)
    QOV_TEXT(MemberName)
    QOV_TEXT(Sex)
    QOV_TEXT(Phone)
    QOV_TIME(Birthday)
    QOV_TEXT(Company)
    QOV_TEXT(Address)
    QOV_TEXT(DiscountID)
    QOV_MONEY(DiscountRate)
    QOV_MONEY(SumOfConsume)
    QOV_MONEY(SumOfIntegral)
    QOV_TIME(CreateTime)
    QOV_TEXT(BranchID)
    QOV_TEXT(Remark)
    QOV_BOOL(IsUploaded)
    QOV_BOOL(IsDownloaded)
};

class cMembers : public cMemberList<cMember>
{
public:
    cMembers() : cMemberList(QStringLiteral("mb_Member")) {}
};
