/*
 * Takes a table number and a sub-table number and finds the open bill on that place. On success
 * the bill's ID is left in msBillID and the dialog closes as confirmed. Only whole numbers are
 * accepted, since the point key is disabled.
 */
#include "frmEnterTable.h"

#include "CBusiness.h"
#include "HelpTopics.h"
#include "modLanguage.h"
#include "modOnLine.h"
#include "modPublic.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

void frmEnterTable::ShowMe(const QString& sTableID)
{
    ShowTableDialog<frmEnterTable>(sTableID);
}

frmEnterTable::frmEnterTable(QWidget* parent) : cTableEntryDialog(QStringLiteral("frmEnterTable"), parent)
{
    mFilledField = 1;
    mAllowPoint = false;
    buildFields({{QStringLiteral("台     号:"), 8, false}, {QStringLiteral("搭 台 号:"), 2, false}},
                QStringLiteral("【查看帐单】请输入台号及搭台号："),
                QStringLiteral("(请输入台号及搭台号，然后点击“确定”按钮)"));
    btnPoint->setEnabled(false);
    load(QString::fromLatin1(HelpTopics::ViewBill));
}

void frmEnterTable::LoadMessages()
{
    msNoTable = FormText(msFormName, QStringLiteral("Msg_NoTable"), QStringLiteral("查无此台，请输入正确的台号！"));
    msNoBill = FormText(msFormName, QStringLiteral("Msg_NoBill"),
                        QStringLiteral("此台未开台，请输入正确的台号的搭台号！"));
    msShowBillFault = FormText(msFormName, QStringLiteral("Msg_ShowBillFault"), QStringLiteral("查看台失败！"));
}

// Checks, in this order, that the table exists, that the place has an open bill and that its bill
// ID can be read. Each of these failures shows its line and focuses the field to correct. An empty
// sub-table field reads as 0. When CheckOnLine returns true the dialog stays open.
void frmEnterTable::DoOK()
{
    const QString tableID = txtInput[0]->text();
    const int subTableNo = KeypadValue::LeadingLong(txtInput[1]->text());
    if (!gBusiness) {
        lblInfo->setText(msShowBillFault);
        return;
    }
    CTableOps& ops = gBusiness->TableOps();
    if (!ops.TableExists(tableID)) {
        lblInfo->setText(msNoTable);
        SelectField(0);
        return;
    }
    if (!ops.TableInUse(tableID, subTableNo)) {
        lblInfo->setText(msNoBill);
        SelectField(1);
        return;
    }
    QString billID;
    bool ok = false;
    ops.GetTableBill(tableID, subTableNo, billID, ok);
    if (!ok) {
        lblInfo->setText(msShowBillFault);
        SelectField(0);
        return;
    }
    // Another terminal just worked on it and the waiter chose to stay out.
    if (CheckOnLine(billID)) return;
    msBillID = billID;
    closeOK();
}
