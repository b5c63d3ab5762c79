#pragma once

#include "cBillKeypad.h"

#include <optional>

class QLabel;
class QPushButton;

// Puts one of the restaurant's discount schemes on the bill in view, at a
// rate typed as the digits after "0." (85 is 0.85), or takes the discount
// off. A scheme of rate 1 (no discount: a price-level scheme) is shown whole,
// as "1" without the "0." in front, so it is never taken for a free bill;
// an empty field is no rate. Giving a discount is guarded by setting 305 and
// the discount right for that scheme and rate; taking it off needs no right.
class frmDoDiscount : public cBillKeypad
{
    Q_OBJECT
public:
    explicit frmDoDiscount(QWidget* parent = nullptr);

    // Modal, on the bill in view; refreshes the bill view after a change.
    static void ShowMe();

    QList<QPushButton*> ctlDiscounts; // 0 is the hidden template
    QList<QLabel*> lblPoint;
    QPushButton* cmdUnDiscount = nullptr;

    // The rate the field stands for now; none when it is empty.
    std::optional<Currency> TypedRate() const;
    // Pressing scheme button i: its rate into the field.
    void SelectDiscount(int index);
    void cmdUnDiscount_Click();
    // The scheme button that is selected (0 when none).
    int SelectedDiscount() const;

    bool FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex) override;

protected:
    void LoadMessages() override;
    void ExtraLoadStep() override;
    void Activate() override;
    void DoOK() override;
    QString FaultText() const override { return msDoDiscountFault; }

private:
    void LoadDiscounts();
    void SetWholeRate(bool whole);

    QString msDoDiscountPrivilege, msDoDiscountFault, msUnDiscountFault, msRateInvalid, msNoDiscount, msInfo;
    // A scheme of rate 1 or more is shown whole until the user types.
    bool mbWholeRate = false;
    Currency mWholeRate;
};
