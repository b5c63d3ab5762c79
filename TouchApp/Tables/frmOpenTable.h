#pragma once

#include "cBillKeypad.h"

// Opens a table: table number, sub-table number (empty is 0, at most 26)
// and guests; the new bill then goes to the bill view.
class frmOpenTable : public cBillKeypad
{
    Q_OBJECT
public:
    // sTableID: the tapped table, or "" from the floor's open-table command.
    static void ShowMe(const QString& sTableID);

    explicit frmOpenTable(QWidget* parent = nullptr);
    // ShowMe's fill step: the table number, and the guest field current
    // when there is one.
    void Fill(const QString& sTableID);
    // The bill the dialog opened ("" until it did).
    QString OpenedBillID() const { return msBillID; }

protected:
    void LoadMessages() override;
    void Activate() override;
    void DoOK() override;
    QString FaultText() const override { return msOpenTalbeFault; }

private:
    QString msSubTableIDOutOfRange, msNoPrivilege, msNoTable, msTableInUsing, msOpenTalbeFault;
    QString msBillID;
};
