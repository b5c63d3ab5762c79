#pragma once

#include "cBillKeypad.h"

// Reaches the open bill of a table and sub-table (empty is 0) and brings it
// up in the bill view, after the busy-bill warning. Tests no right, writes
// nothing.
class frmEnterTable : public cTableEntryDialog
{
    Q_OBJECT
public:
    // sTableID: the tapped table (it has several bills), or "" from the
    // floor's enter-table command.
    static void ShowMe(const QString& sTableID);

    explicit frmEnterTable(QWidget* parent = nullptr);

protected:
    void LoadMessages() override;
    void DoOK() override;
    QString FaultText() const override { return msShowBillFault; }

private:
    QString msNoTable, msNoBill, msShowBillFault;
};
