/*
 * Moves the bill in view to another table and sub-table that are typed into two integer fields.
 * The constructor records the bill and the place the view showed. DoOK checks, in order, that the
 * bill loads, that the target is a different place, that the table exists and that the target is
 * free. It then asks for the right or an authoriser and calls ChangeTable. A failure is explained
 * in the info line, and a success shows the moved bill.
 */
#include "frmChangeTable.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif
#include "frmBillInfo.h"
#include "HelpTopics.h"
#include "modCheckUser.h"
#include "modLanguage.h"
#include "modMoveRefusal.h"
#include "modPublic.h"
#include "VirtualKeys.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kRightChangeTable = 9;
}

frmChangeTable::frmChangeTable(QWidget* parent) : cBillKeypad(QStringLiteral("frmChangeTable"), parent)
{
    // Table numbers are whole numbers: the point button is disabled, and FormKeyDown swallows both
    // point keys.
    mAllowPoint = false;
    buildFields({{QStringLiteral("台     号:"), 8, false}, {QStringLiteral("搭 台 号:"), 2, false}},
                QStringLiteral("【转台】请输入目标台的台号及搭台号："),
                QStringLiteral("(请输入台号及搭台号，然后点击“确定”按钮)"));
    btnPoint->setEnabled(false);
    load(QString::fromLatin1(HelpTopics::ChangeTable));
    // Taken once, when the dialog opens, so a later change in the view does not change the source
    // of the move.
    mShown = ShownByView();
}

void frmChangeTable::LoadMessages()
{
    auto text = [this](const char* key, const QString& def) { return FormText(msFormName, QLatin1String(key), def); };
    msChangeTable = text("Msg_ChangeTable", QStringLiteral("转台"));
    msTheSameTable = text("Msg_TheSameTable", QStringLiteral("不允许转台：源台不能和目标台相同！"));
    msNoTable = text("Msg_NoTable", QStringLiteral("查无此台，请输入正确的台号！"));
    msTableInUsing = text("Msg_TableInUsing", QStringLiteral("此台在使用中，请输入其他台号或者搭台号！"));
    msNoPrivilege = text("Msg_NoPrivilege", QStringLiteral("不允许转台：您的权限不足！"));
    msChangeTableFault = text("Msg_ChangeTableFault", QStringLiteral("转台失败！"));
}

bool frmChangeTable::FormKeyDown(int vk, Qt::KeyboardModifiers shift, int fieldIndex)
{
    // Neither point key types anything here.
    if (vk == VK::Decimal || vk == VK::OemPeriod) return true;
    return cBillKeypad::FormKeyDown(vk, shift, fieldIndex);
}

void frmChangeTable::refuse(const QString& text)
{
    lblInfo->setText(text);
    SelectField(0);
}

void frmChangeTable::DoOK()
{
    cBill bill;
    if (!gBusiness || !bill.Load(mShown.sourceBillID)) {
        refuse(msChangeTableFault);
        return;
    }
    const QString tableID = txtInput[0]->text();
    const int subTableNo = KeypadValue::LeadingLong(txtInput[1]->text());
    // Only the same table with the same sub-table is refused; for example, moving table 5
    // sub-table 0 to table 5 sub-table 1 is allowed.
    if (tableID == mShown.sourceTableID && subTableNo == mShown.sourceSubTableNo) {
        refuse(msTheSameTable);
        return;
    }
    CTableOps& ops = gBusiness->TableOps();
    if (!ops.TableExists(tableID)) {
        refuse(msNoTable);
        return;
    }
    // A place that is not free is refused before authorisation, so no supervisor is asked for a
    // move that cannot happen.
    if (ops.TableInUse(tableID, subTableNo)) {
        refuse(msTableInUsing);
        return;
    }
    QString authoriser;
    if (!AuthoriseOperation(csTransferTable, kRightChangeTable, msChangeTable, msNoPrivilege, authoriser)) {
        SelectField(0);
        return;
    }
    QString newBillID;
    bool ok = false;
    {
        // The bill by its ID from the place the view showed: a bill moved
        // since, or whatever sits on that place now, is not moved.
        AuthoriserScope<CTableOps> scope(ops, authoriser, gUserID);
        ops.ChangeTable(mShown.sourceTableID, tableID, mShown.sourceSubTableNo, subTableNo, newBillID, ok,
                        mShown.sourceBillID);
    }
    if (!ok) {
        // The library checks the bill, its place, its lock and the target
        // again inside its write; say what changed.
        const QString changed = MoveRefusal(msFormName, QStringLiteral("不允许转台："), ops, mShown);
        refuse(!changed.isEmpty()                        ? changed
               : ops.TableInUse(tableID, subTableNo) ? msTableInUsing
                                                         : msChangeTableFault);
        return;
    }
    closeOK();
    QApplication::processEvents();
    // The move gives back the bill's ID at its new place, and the view is loaded with that ID
    // rather than the old one.
    frmBillInfo::Instance()->ShowBill(newBillID, QString());
}
