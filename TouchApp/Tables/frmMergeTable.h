#pragma once

#include "cTargetBillDialog.h"

// Merges the bill in the bill view into the open bill of another place
// (并台). The bill view shows it modally (exec) after its own checks.
class frmMergeTable : public cTargetBillDialog
{
    Q_OBJECT
public:
    explicit frmMergeTable(QWidget* parent = nullptr);

protected:
    bool Write(const ShownMove& source, const cBill& target, const QString& authoriser) override;
    const COpsBase& WriteOps() const override;
};
