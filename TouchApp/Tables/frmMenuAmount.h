#pragma once

#include "cBillKeypad.h"

#include <memory>

#ifndef Q_MOC_RUN
#include "cMenu.h"
#include "cMenuUnit.h"
#endif

class QButtonGroup;
class QPushButton;

// The quantity of one dish and one of its sale units. It checks nothing:
// every rule about the amount belongs to the caller.
class frmMenuAmount : public cBillKeypad
{
    Q_OBJECT
public:
    // All by reference. sMenuID is trimmed in place; sMenuUnitID preselects a
    // unit (the first when the dish has no such unit) and returns the chosen
    // one with its name and record; cMenuAmount is shown first and returns the
    // typed amount. The outputs are written after a cancel too. False at once
    // (nothing shown) for an empty code or one that names no dish.
    static bool ShowMe(QString& sMenuID, QString& sMenuUnitID, QString& sMenuUnitName, Currency& cMenuAmount,
                       std::shared_ptr<cMenuUnit>& vMenuUnit);

    explicit frmMenuAmount(QWidget* parent = nullptr);

    // One button per unit (element 0 the hidden template).
    QList<QPushButton*> ctlMenuUnits;

    // ShowMe's steps 2-7 on this form; false when there is no such dish.
    bool Fill(const QString& sMenuID, const QString& sMenuUnitID, Currency cMenuAmount);
    // The selected button's index (0 when none), and what ShowMe returns.
    int SelectedUnit() const;
    std::shared_ptr<cMenuUnit> Unit(int i) const { return mUnits.Item(i); }
    Currency Amount() const { return KeypadValue::LeadingCurrency(txtInput[0]->text()); }

    void ctlMenuUnits_Click(int index);

protected:
    void DoOK() override { closeOK(); }

private:
    void ShowMenuUnits();

    cMenu mMenu;
    cMenuUnits mUnits;
    QButtonGroup* mUnitGroup = nullptr;
};
