#pragma once

#include "cBillKeypad.h"

class QLabel;

// Changes the service-charge rate of the bill in the bill view. The user
// types the digits after "0." (15 is 0.15, 05 is 0.05). A stored rate of 1
// or more cannot be written that way: it is shown whole, without the "0."
// in front, and kept as it is unless the user types a new one.
class frmServiceRate : public cBillKeypad
{
    Q_OBJECT
public:
    explicit frmServiceRate(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;

    // The digits that show a rate below 1 (0.15 is "15", 0.05 "05", 0 "0").
    static QString RateDigits(Currency rate);
    // The rate the field stands for now.
    Currency TypedRate() const;

    bool FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex) override;

protected:
    void LoadMessages() override;
    void ExtraLoadStep() override;
    void Activate() override;
    void DoOK() override;
    QString FaultText() const override { return msChangeServiceRateFault; }

private:
    void leaveWholeRate();

    QString msChangeServiceRate, msChangeServiceRatePrivilege, msChangeServiceRateFault;
    // A stored rate of 1 or more is shown whole until the user types.
    bool mbWholeRate = false;
    Currency mStoredRate;
};
