#pragma once

#include "cBillKeypad.h"

// The number of portions of a cooking way charged by quantity. It checks
// nothing: 0 and an empty field are answers too (the caller decides).
class frmCookwayAmount : public cBillKeypad
{
    Q_OBJECT
public:
    // cCookwayAmount: shown first, all of it selected; on return the typed
    // amount (also after a cancel, when callers ignore it). True on OK.
    static bool ShowMe(Currency& cCookwayAmount);

    explicit frmCookwayAmount(QWidget* parent = nullptr);
    void Fill(Currency cCookwayAmount);
    Currency Amount() const { return KeypadValue::LeadingCurrency(txtInput[0]->text()); }

protected:
    void DoOK() override { closeOK(); }
};
