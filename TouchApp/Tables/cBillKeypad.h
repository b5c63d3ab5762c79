#pragma once

#include "cKeypadDialog.h"
#include "Currency.h"

#include <QApplication>
#include <QString>

// What the table and bill dialogs read from their fields.
namespace KeypadValue {
// The number a field's text starts with ("12.5x" is 12.5; "", "." and text
// without digits are 0), exact to four decimals.
Currency LeadingCurrency(const QString& text);
// The same as a whole number, halves to the even neighbour (2.5 is 2), held
// within the range of a Long.
int LeadingLong(const QString& text);
// A field's text is a number as a whole: digits with at most one point and
// at least one digit ("1.", ".5" and "7" are; "." and "" are not).
bool IsNumericText(const QString& text);
// The plain text of an amount without trailing zeros (2 is "2", 1.5 "1.5").
QString AmountText(Currency value);
} // namespace KeypadValue

// The keypad dialogs of the table floor and the bill view. Two things they
// add to the shape: every activation (also when a message box or the
// supervisor dialog hands the focus back) runs Activate(), and an error
// raised by a library during OK is caught and shown in lblInfo with the
// dialog's fault text instead of reaching the event loop.
class cBillKeypad : public cKeypadDialog
{
    Q_OBJECT
public:
    using cKeypadDialog::cKeypadDialog;

protected:
    // The member's OK; runs guarded.
    virtual void DoOK() = 0;
    // The text shown when the libraries failed with an error.
    virtual QString FaultText() const { return QString(); }

    void cmdOK_Click() final;
    bool event(QEvent* e) override;
    // Activate() runs again when the dialog gets the focus back from a box
    // it opened; off where the box's caller places the focus itself.
    bool mbReactivate = true;
    // Focus field i with its whole text selected (cmdBackSpace(i)).
    void SelectField(int i) { cmdBackSpace_Click(i); }
};

// The open-table and enter-table dialogs: the floor passes the tapped table
// (or ""); a filled table number puts the focus in the field the member
// names. OK keeps the bill it opened or found, and ShowTableDialog hands it
// to the bill view once the dialog has closed.
class cTableEntryDialog : public cBillKeypad
{
    Q_OBJECT
public:
    void Fill(const QString& sTableID);
    QString BillID() const { return msBillID; }

    template <class Dialog> static void ShowTableDialog(const QString& sTableID)
    {
        auto* dlg = new Dialog(QApplication::activeWindow());
        dlg->Fill(sTableID);
        HandOver(dlg);
    }

protected:
    using cBillKeypad::cBillKeypad;
    void Activate() override;
    // Shows the dialog modally, then the bill it found in the bill view.
    static void HandOver(cTableEntryDialog* dlg);

    int mFilledField = 0; // the current field when the caller gave a table
    QString msBillID;
};
