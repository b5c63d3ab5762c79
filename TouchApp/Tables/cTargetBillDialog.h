#pragma once

#include "cBillKeypad.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif

// The shape of merging the bill in view into another table's bill and of
// moving a line there: the target's table and sub-table (empty is 0) are
// typed; a target that is the bill's own place, an unknown table, a place
// without an open bill, a bill in pre-checkout, a bill another user locked
// or another terminal is working on is refused; then the operation's right
// under its authorisation mode, and the member's write.
class cTargetBillDialog : public cBillKeypad
{
    Q_OBJECT
public:
    struct Texts
    {
        QString Operation;  // named on the supervisor dialog
        QString TheSameTable, NoTable, NoBill, BillChecked, BillLocked, NoPrivilege, Fault;
    };

protected:
    using cBillKeypad::cBillKeypad;
    // The fields and the load steps; the member's constructor calls it, so
    // that its texts are read through its own ReadTexts.
    void buildTargetDialog(const QString& caption, const QString& helpTopic);

    // The member's write under the authoriser; true when done.
    virtual bool Write(const cBill& source, const cBill& target, const QString& authoriser) = 0;
    // The member's texts, read at load.
    virtual Texts ReadTexts() = 0;

    void LoadMessages() override { mTexts = ReadTexts(); }
    void DoOK() override;
    QString FaultText() const override { return mTexts.Fault; }

    int mSetting = 0; // authorisation mode setting
    int mRightNo = 0; // the operation's right
    Texts mTexts;
};
