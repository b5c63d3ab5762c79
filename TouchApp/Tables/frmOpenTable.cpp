/*
 * Opens a bill on a table and sub-table for a number of guests. It first checks the sub-table
 * range, the user's open-table right and the state of the place. The new bill's ID is left in
 * msBillID before the confirmed close.
 */
#include "frmOpenTable.h"

#include "CBusiness.h"
#include "CUserRights.h"
#include "frmAlert.h"
#include "HelpTopics.h"
#include "modLanguage.h"
#include "modPublic.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kRightOpenTable = 8;
// Sub-tables are captioned A to Z.
constexpr int kMaxSubTableNo = 26;
} // namespace

void frmOpenTable::ShowMe(const QString& sTableID)
{
    ShowTableDialog<frmOpenTable>(sTableID);
}

frmOpenTable::frmOpenTable(QWidget* parent) : cTableEntryDialog(QStringLiteral("frmOpenTable"), parent)
{
    mFilledField = 2;
    mAllowPoint = false;
    buildFields({{QStringLiteral("台     号:"), 8, false},
                 {QStringLiteral("搭 台 号:"), 2, false},
                 {QStringLiteral("人     数:"), 8, false}},
                QStringLiteral("【开台】请输入台号、搭台号及人数："),
                QStringLiteral("(请输入台号、搭台号及人数，然后点击“确定”按钮)"));
    btnPoint->setEnabled(false);
    load(QString::fromLatin1(HelpTopics::OpenTable));
}

void frmOpenTable::LoadMessages()
{
    auto text = [this](const char* key, const char* def) {
        return FormText(msFormName, QLatin1String(key), QString::fromUtf8(def));
    };
    msSubTableIDOutOfRange = text("Msg_SubTableIDOutOfRange", "不允许开台：搭台号不能大于26！");
    msNoPrivilege = text("Msg_NoPrivilege", "不允许开台：您的权限不足！");
    msNoTable = text("Msg_NoTable", "查无此台，请输入正确的台号！");
    msTableInUsing = text("Msg_TableInUsing", "此台在使用中，请输入其他台号或者搭台号！");
    msOpenTalbeFault = text("Msg_OpenTalbeFault", "开台失败！");
}

void frmOpenTable::DoOK()
{
    // An empty field reads as 0. Values of 27 and above are refused before any other check, with
    // focus on the sub-table field.
    const int subTableNo = KeypadValue::LeadingLong(txtInput[1]->text());
    if (subTableNo > kMaxSubTableNo) {
        frmAlert::ShowMe(msSubTableIDOutOfRange, 4000);
        SelectField(1);
        return;
    }
    // Without the rights object the user counts as lacking right 8; this refusal keeps the current
    // focus.
    if (!gUserRights || !gUserRights->HasRight(gUserID, kRightOpenTable)) {
        frmAlert::ShowMe(msNoPrivilege, 4000);
        return;
    }
    const QString tableID = txtInput[0]->text();
    const int peopleCount = KeypadValue::LeadingLong(txtInput[2]->text());
    if (!gBusiness) {
        lblInfo->setText(msOpenTalbeFault);
        return;
    }
    if (!gBusiness->TableOps().TableExists(tableID)) {
        lblInfo->setText(msNoTable);
        SelectField(0);
        return;
    }
    // An occupied place is refused, so the open call runs only for an existing, free place.
    if (gBusiness->TableOps().TableInUse(tableID, subTableNo)) {
        lblInfo->setText(msTableInUsing);
        SelectField(0);
        return;
    }
    QString billID;
    bool ok = false;
    gBusiness->TableOps().OpenTable(tableID, subTableNo, peopleCount, billID, QString(), ok);
    // A failed open keeps the dialog up with the fault line.
    if (!ok) {
        lblInfo->setText(msOpenTalbeFault);
        return;
    }
    msBillID = billID;
    closeOK();
}
