#pragma once

#include "cBillKeypad.h"

#ifndef Q_MOC_RUN
#include "BusinessRecords.h"
#endif

#include <QList>

class QButtonGroup;
class QPushButton;

// Returns (退菜) a quantity of one line of the bill in view, with a reason
// from the cancel-reason list, under right 13 or a supervisor (mode 302).
// The quantity is exact to four decimals; "not more than what remains" is
// checked again by the write itself, against the line as stored then, so two
// terminals cannot return more than was ordered.
class frmCancelMenu : public cBillKeypad
{
    Q_OBJECT
public:
    // True when a quantity of the line was returned.
    static bool ShowMe(const QString& sBillItemID);

    explicit frmCancelMenu(QWidget* parent = nullptr);

    // Reason buttons 1..8 (element 0 the hidden template).
    QList<QPushButton*> ctlReasons;

    // ShowMe's fill steps; false when the line does not load.
    bool Fill(const QString& sBillItemID);
    // The reason text written with the return ("" when none is chosen).
    QString ReasonText() const;
    void ctlReasons_Click(int index);

protected:
    void LoadMessages() override;
    void ExtraLoadStep() override;
    void DoOK() override;
    QString FaultText() const override { return msCancelMenuFault; }

private:
    void LoadReasons();

    cBillItem mBillItem;
    QButtonGroup* mReasonGroup = nullptr;
    QString msTitle, msInclude, msCancelMenu, msCancelMenuLeft, msCancelAmountZero, msCancelAmountOutOfOrder,
        msNoPrivilege, msCancelMenuFault;
};
