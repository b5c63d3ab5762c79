#pragma once

#include "cBillKeypad.h"
#include "modMoveRefusal.h"

// Moves the bill in view to another table or sub-table (转台) under right 9
// or a supervisor (mode 306), from the place the view showed when the
// dialog opened. The same place, a table that does not exist and a place
// with an open bill are refused in the info line; any step that fails is a
// refusal, so nothing is moved after an error. After a move the bill view
// shows the moved bill with no line selected.
class frmChangeTable : public cBillKeypad
{
    Q_OBJECT
public:
    explicit frmChangeTable(QWidget* parent = nullptr);

    bool FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex) override;

protected:
    void LoadMessages() override;
    void DoOK() override;
    QString FaultText() const override { return msChangeTableFault; }

private:
    void refuse(const QString& text);

    ShownMove mShown; // the bill in view and its place when the dialog opened
    QString msChangeTable, msTheSameTable, msNoTable, msTableInUsing, msNoPrivilege, msChangeTableFault;
};
