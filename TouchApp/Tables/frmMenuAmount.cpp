/*
 * Picks one sale unit of a dish and takes its quantity. The keypad form is widened by a column of
 * checkable unit buttons, held in ctlMenuUnits after a hidden template at index 0; button i stands
 * for mUnits.Item(i). ShowMe builds the dialog, and Fill loads the dish and its units and
 * preselects a unit. After the modal run, ShowMe copies the checked button's unit and the typed
 * amount back to the caller.
 */
#include "frmMenuAmount.h"

#include "HelpTopics.h"
#include "modControls.h"
#include "Twips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// The unit column at design size, in twips: the template's top and height,
// the top of the lower background label, the gap between buttons. The
// column starts below the title line, which spans the whole dialog.
constexpr int kUnitTop = 960;
constexpr int kUnitHeight = 915;
constexpr int kBack1Top = 4920;
constexpr int kUnitGap = 90;
// The buttons and the lower label use kColumnWidth - 20 of it.
constexpr int kColumnWidth = 150; // pixels added on the right for the column
} // namespace

bool frmMenuAmount::ShowMe(QString& sMenuID, QString& sMenuUnitID, QString& sMenuUnitName, Currency& cMenuAmount,
                           std::shared_ptr<cMenuUnit>& vMenuUnit)
{
    sMenuID = sMenuID.trimmed();
    if (sMenuID.isEmpty()) return false;
    // QPointer turns null if the dialog is deleted while modal, so the reads below are skipped.
    QPointer<frmMenuAmount> dlg = new frmMenuAmount(QApplication::activeWindow());
    if (!dlg->Fill(sMenuID, sMenuUnitID, cMenuAmount)) {
        delete dlg;
        return false;
    }
    const bool ok = dlg->showModal();
    if (dlg) {
        // With no checked button the unit outputs keep their values; the amount is written
        // whenever the dialog still exists.
        if (const int i = dlg->SelectedUnit(); i > 0) {
            sMenuUnitID = dlg->ctlMenuUnits[i]->property("Tag").toString();
            sMenuUnitName = dlg->ctlMenuUnits[i]->text();
            vMenuUnit = dlg->Unit(i);
        }
        cMenuAmount = dlg->Amount();
    }
    delete dlg;
    return ok;
}

frmMenuAmount::frmMenuAmount(QWidget* parent) : cBillKeypad(QStringLiteral("frmMenuAmount"), parent)
{
    mAllowPoint = true;
    mEnterMoves = false;
    buildFields({{QStringLiteral("菜品数量:"), 8, false}}, QStringLiteral("【修改菜品单位和数量】请选择单位并输入菜品的数量："),
                QStringLiteral("(请选择单位并输入菜品数量，然后点击“确定”按钮)"));
    // The unit column on the right of the keypad.
    const int left = width();
    resize(width() + kColumnWidth, height());
    lblBack[0]->resize(size());
    auto* back1 = new QLabel(this);
    back1->setObjectName(QStringLiteral("lblBack"));
    back1->setProperty("Index", 1);
    back1->setAutoFillBackground(true);
    QPalette bp = back1->palette();
    bp.setColor(QPalette::Window, QColor(48, 72, 96));
    back1->setPalette(bp);
    const int back1Top = Twips::ToPixels(kBack1Top);
    // The lower label fills the column from its design top down to 12 pixels above the bottom; its
    // top bounds the unit buttons in ShowMenuUnits.
    back1->setGeometry(left, back1Top, kColumnWidth - 20, height() - back1Top - 12);
    lblBack.append(back1);
    auto* tmpl = new QPushButton(this);
    tmpl->setObjectName(QStringLiteral("ctlMenuUnits"));
    tmpl->setCheckable(true);
    tmpl->setFocusPolicy(Qt::NoFocus);
    tmpl->setAutoDefault(false);
    QFont f = tmpl->font();
    f.setPointSize(14);
    f.setBold(true);
    tmpl->setFont(f);
    tmpl->setGeometry(left, Twips::ToPixels(kUnitTop), kColumnWidth - 20, Twips::ToPixels(kUnitHeight));
    // The template stays hidden at index 0; the visible buttons are built from it.
    tmpl->setVisible(false);
    ctlMenuUnits.append(tmpl);
    mUnitGroup = new QButtonGroup(this);
    mUnitGroup->setExclusive(true);
    lblCaption->resize(width() - 40, lblCaption->height());
    lblInfo->resize(width() - 40, lblInfo->height());
    load(QString::fromLatin1(HelpTopics::ChangeMenuAmount));
    txtInput[0]->clear();
}

bool frmMenuAmount::Fill(const QString& sMenuID, const QString& sMenuUnitID, Currency cMenuAmount)
{
    if (!mMenu.Load(sMenuID)) return false;
    // Unit rows whose field 1 equals the dish code, in ascending order of field 2.
    mUnits.AddCondition(1, RecordOp::Equals, sMenuID, RecordJoin::And);
    mUnits.AddOrder(2, RecordOrder::Asc);
    mUnits.Query();
    if (mUnits.Count() == 0) {
        // A dish without unit rows is sold in its own unit, under its own code.
        auto unit = std::make_shared<cMenuUnit>();
        unit->setMenuID(mMenu.MenuID());
        unit->setMenuUnitID(mMenu.MenuID());
        unit->setUnitName(mMenu.MenuUnit());
        unit->setUnitPrice1(mMenu.MenuPrice1());
        unit->setUnitPrice2(mMenu.MenuPrice2());
        unit->setAltPrice1(mMenu.AltPrice1());
        unit->setAltPrice2(mMenu.AltPrice2());
        mUnits.Add(unit);
    }
    ShowMenuUnits();
    // A unit code that matches no unit leaves the first button checked, as ShowMenuUnits set it.
    for (int i = 1; i <= mUnits.Count(); ++i) {
        if (mUnits.Item(i)->MenuUnitID() == sMenuUnitID) {
            ctlMenuUnits[i]->setChecked(true);
            break;
        }
    }
    txtInput[0]->setText(KeypadValue::AmountText(cMenuAmount));
    txtInput[0]->selectAll();
    return true;
}

void frmMenuAmount::ShowMenuUnits()
{
    // n is at least 1, so the division below never divides by zero. Example: with 300 px of room
    // and 6 px gaps, 4 units give h = (300 - 24) / 4 = 69, so a taller template shrinks to 69.
    const int n = std::max(1, mUnits.Count());
    QPushButton* tmpl = ctlMenuUnits[0];
    const int gap = Twips::ToPixels(kUnitGap);
    const int room = lblBack[1]->geometry().top() - tmpl->geometry().top();
    // Lower buttons when n of them would not fit above lblBack(1).
    const int h = (room - gap * n) / n;
    if (h < tmpl->height()) tmpl->resize(tmpl->width(), std::max(1, h));
    LoadControlGrid(n, 1, ctlMenuUnits, gap, false);
    // Each button is made checkable and gets its unit's name, the unit code in the Tag property
    // that ShowMe reads, a group id equal to its index and a click handler. The exclusive group
    // keeps one button checked.
    for (int i = 1; i < ctlMenuUnits.size(); ++i) {
        QPushButton* b = ctlMenuUnits[i];
        b->setCheckable(true);
        if (i <= mUnits.Count()) {
            b->setText(mUnits.Item(i)->UnitName());
            b->setProperty("Tag", mUnits.Item(i)->MenuUnitID());
        }
        mUnitGroup->addButton(b, i);
        connect(b, &QPushButton::clicked, this, [this, i] { ctlMenuUnits_Click(i); });
        b->setVisible(true);
    }
    if (ctlMenuUnits.size() > 1) ctlMenuUnits[1]->setChecked(true);
}

int frmMenuAmount::SelectedUnit() const
{
    for (int i = 1; i < ctlMenuUnits.size(); ++i)
        if (ctlMenuUnits[i]->isChecked()) return i;
    return 0;
}

// Refocuses the amount with its text selected, so the next keypad entry replaces it.
void frmMenuAmount::ctlMenuUnits_Click(int index)
{
    if (index > 0 && index < ctlMenuUnits.size()) ctlMenuUnits[index]->setChecked(true);
    txtInput[0]->setFocus();
    txtInput[0]->selectAll();
}
