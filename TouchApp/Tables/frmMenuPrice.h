#pragma once

#include "cBillKeypad.h"

// The two prices of a dish: non-member (field 0) and member (field 1). What
// is typed in field 0 is copied into field 1; OK checks the pair.
class frmMenuPrice : public cBillKeypad
{
    Q_OBJECT
public:
    // Both by reference: shown first, and on return the typed prices (also
    // after a cancel). True when confirmed and the checks passed.
    static bool ShowMe(Currency& cMenuPrice1, Currency& cMenuPrice2);

    explicit frmMenuPrice(QWidget* parent = nullptr);
    // ShowMe's fill steps.
    void Fill(Currency cMenuPrice1, Currency cMenuPrice2);
    Currency Price1() const { return KeypadValue::LeadingCurrency(txtInput[0]->text()); }
    Currency Price2() const { return KeypadValue::LeadingCurrency(txtInput[1]->text()); }

protected:
    void LoadMessages() override;
    void DoOK() override;

private:
    QString msEnterPrice, msEnterMemberPrice, msPriceNumeric, msMemberPriceNumeric, msMemberPriceLess,
        msMemberPriceConfirm;
};
