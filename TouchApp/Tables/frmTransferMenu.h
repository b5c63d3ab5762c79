#pragma once

#include "cTargetBillDialog.h"

// Moves the line selected in the bill view to the open bill of another
// place (菜品转台); the bill view then shows that bill with the line
// selected. The bill view shows it modally (exec) after its own checks.
class frmTransferMenu : public cTargetBillDialog
{
    Q_OBJECT
public:
    explicit frmTransferMenu(QWidget* parent = nullptr);

protected:
    bool Write(const ShownMove& source, const cBill& target, const QString& authoriser) override;
    const COpsBase& WriteOps() const override;
    QString ShownItemID() const override;
};
