#pragma once

#include "cBillKeypad.h"

// How much of an ordered dish is given free: not 0 and not more than the
// amount passed in.
class frmSentAmount : public cBillKeypad
{
    Q_OBJECT
public:
    // cMenuAmount: on entry the most that may be given (shown first); on
    // return the typed amount, also after a cancel. True when confirmed.
    static bool ShowMe(Currency& cMenuAmount);

    explicit frmSentAmount(QWidget* parent = nullptr);
    // ShowMe's fill step: the bound and the field, all of it selected.
    void Fill(Currency cMenuAmount);
    Currency Amount() const { return KeypadValue::LeadingCurrency(txtInput[0]->text()); }

protected:
    void LoadMessages() override;
    void DoOK() override;

private:
    QString msSentAmountZero, msSentAmountOutOfRange;
    Currency mMaxAmount;
};
