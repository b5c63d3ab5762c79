#pragma once

#include "cBillKeypad.h"

// Opens a table: table number, sub-table number (empty is 0, at most 26)
// and guests; the new bill then goes to the bill view.
class frmOpenTable : public cTableEntryDialog
{
    Q_OBJECT
public:
    // sTableID: the tapped table, or "" from the floor's open-table command.
    static void ShowMe(const QString& sTableID);

    explicit frmOpenTable(QWidget* parent = nullptr);

protected:
    void LoadMessages() override;
    void DoOK() override;
    QString FaultText() const override { return msOpenTalbeFault; }

private:
    QString msSubTableIDOutOfRange, msNoPrivilege, msNoTable, msTableInUsing, msOpenTalbeFault;
};
