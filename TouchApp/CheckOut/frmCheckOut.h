#pragma once

#include "Currency.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class cBill;
class cPayment;
class cPayments;
class cPaySubject;

// The checkout dialog: up to five payment lines, each in one payment
// subject (cash, foreign money, member card, credit account ...), entered on
// the keypad while the due, the sum paid and the change are shown here and
// on the pole display. One of four buttons settles the bill: the normal
// checkout with change, the quick checkout of the whole due in cash, the
// checkout by the amount received, and the zero checkout. The due, paid and
// change are kept as amounts; the labels only show them.
class frmCheckOut : public QDialog
{
    Q_OBJECT
public:
    explicit frmCheckOut(QWidget* parent = nullptr);
    ~frmCheckOut() override;

    // Modal; true only when the bill was settled.
    static bool ShowMe(const QString& billID);

    // ShowMe's steps before the dialog shows; false when the bill does not load.
    bool Prepare(const QString& billID);
    bool Result() const { return mbResult; }
    // The bill being settled.
    QString BillID() const { return msBillID; }

    // The keypad, the lines and the checkout variants, as the buttons run them.
    void cmdAdd_Click();
    void RemovePayment(const QString& subjectID);
    void cmdCheckOut_Click();
    void cmdQuickCheckOut_Click();
    void cmdJustCheckOut_Click();
    void cmdNullCheckOut_Click();
    void cmdCancel_Click();
    // The cash drawer, after a stored settlement: the first way switched on.
    void cmdOpenCashDrawer_Click();
    void btnNum_Click(int index);
    void btnPoint_Click();
    void btnCls_Click();
    // Selects the subject button of that ID; false when none is offered.
    bool SelectSubject(const QString& subjectID);

    Currency Due() const { return mDue; }
    Currency Paid() const { return mPaid; }
    Currency Change() const { return mChange; }
    const cPayments& Payments() const { return *mPayments; }

    QLabel* lblSubject = nullptr;
    QList<QPushButton*> ctlSubjects; // 0 is the hidden template
    QLabel* lblPayment = nullptr;
    QList<QPushButton*> ctlPayments; // 0 is the hidden template
    QLabel* lblSumToPay = nullptr;
    QLabel* lblSumPaid = nullptr;
    QLabel* lblChange = nullptr;
    QList<QLabel*> lblSum; // 0 due, 1 paid, 2 change
    QList<QLineEdit*> txtInput;
    QList<QLabel*> lblInput;
    QList<QLabel*> picInput;
    QList<QPushButton*> btnNum;
    QPushButton* btnPoint = nullptr;
    QPushButton* btnCls = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdCheckOut = nullptr;
    QPushButton* cmdQuickCheckOut = nullptr;
    QPushButton* cmdJustCheckOut = nullptr;
    QPushButton* cmdNullCheckOut = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdSetComm = nullptr;
    QPushButton* cmdOpenCashDrawer = nullptr;
    QLabel* lblBack = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadTexts();
    void LoadSubjects();
    void RefreshPayments();
    void FocusAmount();
    QString Money(Currency value) const;
    // The subject button that is selected ("" when none).
    QString SelectedSubjectID() const;
    // After a stored settlement: drawer, receipt, close with True.
    void Settled();
    // A refused settlement: the reason, and the due as the library counted
    // it when the bill changed meanwhile.
    void SettlementRefused(const QString& fault);
    bool HasRight(int rightNo) const;
    // The amount in a subject of that rate that pays what is still owed,
    // merged into the line of that subject when there is one.
    Currency AmountThatCovers(Currency rate, const cPayment* sameSubject) const;

    QString msBillID;
    QString msMemberID;
    std::unique_ptr<cBill> mBill;
    std::unique_ptr<cPayments> mPayments;
    Currency mDue, mPaid, mChange;
    bool mbResult = false;

    // The messages, with their built-in texts.
    struct Texts
    {
        QString ToSelectSubject = QStringLiteral("请选择支付方式！");
        QString AmountZero = QStringLiteral("支付金额不能为0！");
        QString NoSubject = QStringLiteral("支付方式不存在！");
        QString PaymentOutOfRange = QStringLiteral("最多只能使用5种支付方式进行组合结帐！");
        QString CurrencyFormat = QStringLiteral("0.00");
        QString CheckOutPrivilege = QStringLiteral("不允许结帐：您的权限不足！");
        QString ChangeOutOfRange = QStringLiteral("不允许结帐：找零不能小于0！");
        QString QuickCheckOutConfirm = QStringLiteral("确定要进行快速结帐吗？");
        QString QuickCheckOutPrivilege = QStringLiteral("不允许快速结帐：您的权限不足！");
        QString JustCheckOut = QStringLiteral("实收结帐");
        QString JustCheckOutPrivilege = QStringLiteral("不允许实收结帐：您的权限不足！");
        QString JustCheckOutConfirm = QStringLiteral("确定要进行实收结帐吗？");
        QString NullCheckOut = QStringLiteral("零结帐");
        QString NullCheckOutPrivilege = QStringLiteral("不允许零结帐：您的权限不足！");
        QString NullCheckOutConfirm = QStringLiteral("确定要进行零结帐吗？");
        QString NullCheckOutFault = QStringLiteral("零结帐失败！");
        QString NoPayment = QStringLiteral("结帐失败：至少必须有一条支付方式！");
        QString CheckOutFault = QStringLiteral("结帐失败：请重新选择支付方式及录入结帐金额！");
        QString PrintBillFault = QStringLiteral("结帐单打印失败！");
        QString CurrencyDefault = QStringLiteral("人民币");
        QString MemberCard = QStringLiteral("会员卡");
        QString MemberCardNull = QStringLiteral("要使用会员卡结账，请先刷卡！");
        QString BalanceLeft = QStringLiteral("该会员卡余额不足：");
        QString BalanceRight = QStringLiteral("！");
        QString AccountSubject = QStringLiteral("挂帐");
        QString QuickSubjectMissing = QStringLiteral("不允许快速结帐：支付方式10101（人民币）不存在！");
        QString BillChanged = QStringLiteral("结帐失败：该帐单已被修改，请核对应收金额后重新结帐！");
        QString CashDrawerFault = QStringLiteral("结帐已完成，但钱箱未能打开！");
    } T;
};
