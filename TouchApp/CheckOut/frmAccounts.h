#pragma once

#include "Currency.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// Picks the credit account an on-account payment line is charged to. The
// list shows the accounts in use, narrowed by the typed text (an account ID
// prefix when it is all digits, else a part of the name, phone or contact),
// and warns when what is left of an account's credit does not exceed the
// amount. It writes nothing.
class frmAccounts : public QDialog
{
    Q_OBJECT
public:
    explicit frmAccounts(QWidget* parent = nullptr);

    // True when an account was accepted, with sAccountID set to it; False on
    // Cancel, sAccountID unchanged. sAccountID on entry is preselected.
    static bool ShowMe(Currency cAmount, QString& sAccountID);

    QLabel* lblTitle = nullptr;
    QLabel* lblCaption = nullptr;
    QComboBox* cboOpCode = nullptr;
    QTreeWidget* lvwAccounts = nullptr;
    QPushButton* cmdPrev = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblBack = nullptr;

    // ShowMe's steps before the dialog shows: amount, preselection, list.
    void Prepare(Currency cAmount, const QString& sAccountID);
    void LoadAccounts();
    void MoveSelection(bool down);
    void cmdOK_Click();
    void cmdCancel_Click();
    // The account of the selected row ("" when none is selected).
    QString SelectedAccountID() const;
    bool Accepted() const { return mbOK; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    bool FormKeyDown(int key);
    void InitColumns();

    Currency mAmount;
    QString msAccountID;
    bool mbOK = false;
    QString msCaption, msCaptionLeft, msCaptionRight, msOutOfLimit;
};
