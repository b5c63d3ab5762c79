#pragma once

#include "cBillKeypad.h"
#include "modMoveRefusal.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif

// The shape of merging the bill in view into another table's bill and of
// moving a line there: the target's table and sub-table (empty is 0) are
// typed; a target that is the bill's own place (as the view showed it when
// the dialog opened), an unknown table, a place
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

    // What a member does: its authorisation mode setting and right, the
    // key and built-in text of its name ("并台"), the key of its fault text.
    // The built-in refusals are made from the name.
    struct Operation
    {
        int setting;
        int right;
        const char* nameKey;
        const char* name;
        const char* faultKey;
    };

protected:
    using cBillKeypad::cBillKeypad;
    // The fields and the load steps; the member's constructor calls it.
    void buildTargetDialog(const Operation& operation, const char* helpTopic);

    // The member's write under the authoriser; true when done. It passes the
    // bill in view at the place the view showed it and the target read at
    // OK, which the library checks again inside the write.
    virtual bool Write(const ShownMove& source, const cBill& target, const QString& authoriser) = 0;
    // The operations object of the write (for why it was refused) and the
    // line it moves ("" when it moves the bill).
    virtual const COpsBase& WriteOps() const = 0;
    virtual QString ShownItemID() const { return {}; }

    void LoadMessages() override;
    void DoOK() override;
    QString FaultText() const override { return mTexts.Fault; }

    Operation mOperation{};
    Texts mTexts;
    ShownMove mShown; // the bill in view and its place when the dialog opened
};
