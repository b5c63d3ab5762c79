#pragma once

#include "cDictRecord.h"

// The prices a discount scheme uses: PriceLevel 1 takes the second prices,
// PriceRate multiplies them. Not found reads as level 0 and rate 1 (prices unchanged). Table dd_PriceRule.
class cPriceRule : public cDictRecord
{
public:
    cPriceRule() : cDictRecord(QStringLiteral("dd_PriceRule")) {}

    bool Load(const QString& discountID) { return loadKey({discountID}); }

    QOV_TEXT(DiscountID)
    QOV_INT(PriceLevel)
    QOV_MONEY(PriceRate)
    QOV_TEXT(Remark)
};

class cPriceRules : public cDictList<cPriceRule>
{
public:
    cPriceRules() : cDictList(QStringLiteral("dd_PriceRule")) {}
};
