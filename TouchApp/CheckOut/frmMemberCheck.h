#pragma once

#include "cBillKeypad.h"
#include "cCardWedge.h"

#include <QPointer>

class QLabel;
class QPushButton;
class cCardReader;

// Binds a member to the bill in view by card number, or removes the member.
// A card comes from the serial reader, from a reader that types ";", the
// digits and "?" like a keyboard, or, when switch 904 allows it, from the
// keys. With 904 off a number typed by hand on any keyboard is refused; a
// card read is always taken. A lost or expired card is refused. The member's
// data can be looked at without binding.
class frmMemberCheck : public cBillKeypad
{
    Q_OBJECT
public:
    explicit frmMemberCheck(QWidget* parent = nullptr);

    // Modal, on the bill in view; refreshes the bill view after a change.
    static void ShowMe();

    QPushButton* cmdShowInfo = nullptr;
    QPushButton* cmdUnDiscount = nullptr;
    QList<QLabel*> picFlag; // 0 lost, 1 expired
    QList<QLabel*> lblFlag;

    void cmdShowInfo_Click();
    void cmdUnDiscount_Click();
    // A card read on the serial reader (only while this dialog is active).
    void mCardReader_OnReaded(const QString& sCardID);
    // Switch 904: numbers may be typed by hand.
    bool AllowTyping() const { return mbAllowTyping; }

    bool FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex) override;

protected:
    void LoadMessages() override;
    void ExtraLoadStep() override;
    void Activate() override;
    void DoOK() override;
    QString FaultText() const override { return msMemberDiscountFault; }

private:
    // The card-number editor of field 0.
    void EditKey(int vk);
    // A complete card read: into the field, then bound.
    void CardRead(const QString& card);
    static bool Expired(const QDateTime& validDate);

    QString msEnterCard, msNoMemberCard, msCardLocked, msCardOutOfDate, msMemberDiscountFault,
        msMemberUnDiscountFault, msMemberCardID, msMemberName, msConsumeSum, msIntegralSum;
    QPointer<cCardReader> mCardReader;
    cCardWedge mWedge;
    // The last card read whole; with 904 off only it may be bound.
    QString msCardRead;
    // An Enter that a keyboard reader sends after "?" is part of the read.
    bool mbSwallowEnter = false;
    bool mbAllowTyping = false;
};
