#pragma once

#include "cBillKeypad.h"

// Changes the guest count of the bill in the bill view. The bill view shows
// it modally (exec) after its own checks; it closes itself after a change.
class frmPersonAmount : public cBillKeypad
{
    Q_OBJECT
public:
    explicit frmPersonAmount(QWidget* parent = nullptr);

protected:
    void LoadMessages() override;
    void ExtraLoadStep() override;
    void Activate() override;
    void DoOK() override;
    QString FaultText() const override { return msPersonAmountFault; }

private:
    QString msPersonAmountFault;
};
