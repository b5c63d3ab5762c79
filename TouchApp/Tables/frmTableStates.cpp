/*
 * The waiter's table floor, kept as one instance. The cTableList member holds the current area,
 * state filter and page, and the three reference members alias those fields. ShowMe resets to
 * every area, all states and page 0, then draws the areas, buttons and status. Area presses, state
 * buttons and the timer go through QueryTables, which queries the list again and redraws a page.
 * Page buttons and keys only redraw. A table press turns the cell's tag into a bill or a table,
 * then opens the bill view or one of the two table dialogs.
 */
#include "frmTableStates.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#include "CUserRights.h"
#endif
#include "cTouchGrid.h"
#include "frmAlert.h"
#include "modColor.h"
#include "modLanguage.h"
#include "modMain.h"
#include "modOnLine.h"
#include "modPublic.h"
#include "modTableSeams.h"
#include "TouchTimer.h"
#include "VirtualKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

namespace {

const QString kForm = QStringLiteral("frmTableStates");
// Held by a QPointer, so a deleted floor reads as not loaded and Instance builds a new one.
QPointer<frmTableStates> g_floor;

QString text(const char* key, const QString& def)
{
    return FormText(kForm, QLatin1String(key), def);
}

} // namespace

frmTableStates* frmTableStates::Instance()
{
    if (!g_floor) g_floor = new frmTableStates;
    return g_floor;
}

bool frmTableStates::Loaded()
{
    return !g_floor.isNull();
}

frmTableStates::frmTableStates(QWidget* parent)
    : cTouchBoard({kForm, QStringLiteral("picArea"), QStringLiteral("ctlAreas"), QStringLiteral("picTable"),
                   QStringLiteral("ctlTables"), 8, 10, 11, 12},
                  parent)
{
    // The base board builds the top, middle and button controls; these names point at them for the
    // handlers and the colour code below.
    picArea = picTop;
    picTable = picMiddle;
    ctlAreas = ctlTop;
    ctlTables = ctlMiddle;
    connect(ctlAreas, &cTouchGrid::cellClicked, this, &frmTableStates::ctlAreas_Click);
    connect(ctlTables, &cTouchGrid::cellClicked, this, &frmTableStates::ctlTables_Click);
    connect(ctlButtons, &cTouchGrid::cellClicked, this, &frmTableStates::ctlButtons_Click);
    timerRefresh = new TouchTimer(this);
    timerRefresh->setObjectName(QStringLiteral("timerRefresh"));
    // 10000 ms: the ten-second refresh, which queries only while the floor is in front.
    timerRefresh->setInterval(10000);
    connect(timerRefresh, &TouchTimer::Timer, this, &frmTableStates::timerRefresh_Timer);

    // Load, in the order of the original form.
    LoadStateColors();
    LoadLanguage();
    SetHelpContext(this, QStringLiteral("030202_TableState"));
    ArrangeControls();
    Timer1->setEnabled(true);
    timerRefresh->setEnabled(true);
    RegisterForm(this);
}

void frmTableStates::LoadStateColors()
{
    auto color = [](const char* control, int state, int def) {
        return OleToColor(GetStateColor(kForm, QLatin1String(control), state, 0, def));
    };
    // The grids' own colours first (the templates of the original arrays).
    for (cTouchGrid* g : {ctlAreas, ctlTables, ctlButtons}) {
        const QString name = g->objectName();
        // Slot 0 of a grid's default state is its back colour (grey by default) and slot 1 its
        // text colour.
        g->setDefaultBackColor(
            OleToColor(GetStateColor(kForm, name, stDefault, 0, ColorToOle(QColor(192, 192, 192)))));
        g->setForeColor(OleToColor(GetStateColor(kForm, name, stDefault, 1, 0)));
    }
    AreaNormalColor = color("TableArea", stDefault, 8421504);
    AreaSelectedColor = color("TableArea", stSelected, 12632256);
    AllColor = color("Table", stAll, 12632256);
    FreeColor = color("Table", stFree, 12648384);
    InUsingColor = color("Table", stInUsing, 2802176);
    CheckOutingColor = color("Table", stCheckOuting, 8421504);
}

void frmTableStates::LoadLanguage()
{
    LoadBoardTexts({{"Msg_PageUp", QStringLiteral("上页"), QStringLiteral("PGU")},
                    {"Msg_PageDown", QStringLiteral("下页"), QStringLiteral("PGD")},
                    {"Msg_All", QStringLiteral("所有"), QStringLiteral("状态")},
                    {"Msg_Free", QStringLiteral("空"), QStringLiteral("台")},
                    {"Msg_InUsing", QStringLiteral("在"), QStringLiteral("用")},
                    {"Msg_CheckOuting", QStringLiteral("已经"), QStringLiteral("埋单")},
                    {"Msg_OpenTable", QStringLiteral("开"), QStringLiteral("台")},
                    {"Msg_ShowBill", QStringLiteral("查看"), QStringLiteral("帐单")},
                    {"Msg_SetNullMenu", QStringLiteral("沽清"), QStringLiteral("管理")},
                    {"Msg_Eixt", QStringLiteral("退"), QStringLiteral("出")}});
    mAllAreas = text("Msg_AllAreas", QStringLiteral("全部"));
    mNoSoldOutRight = text("Msg_SetNullMenuPrivilege", QStringLiteral("不允许进行沽清管理：您的权限不足！"));
    TableListTexts& t = mList.Texts;
    // Defaults come from a default-built TableListTexts, so a missing text key keeps the list's
    // own wording.
    const TableListTexts d;
    t.PageAll = text("Msg_Page_All", d.PageAll);
    t.PageFree = text("Msg_Page_Free", d.PageFree);
    t.PageInUsing = text("Msg_Page_InUsing", d.PageInUsing);
    t.PageCheckOuting = text("Msg_Page_CheckOuting", d.PageCheckOuting);
    t.PageNone = text("Msg_Page_None", d.PageNone);
    t.PageInfo = text("Msg_Page_Info", d.PageInfo);
    t.PageTotal = text("Msg_Page_Total", d.PageTotal);
}

void frmTableStates::ShowMe()
{
    setWindowTitle(QString());
    mList.mTables = std::make_shared<cTables>();
    mCurPage = 0;
    // An empty area ID is what the "all" area cell carries as its tag, so the floor starts on
    // every area.
    mCurTableAreaID.clear();
    mCurTableState = tfAll;
    // The empty floor first: a failed query below keeps it, with its line.
    ShowTables(0);
    ShowAreas();
    ShowButtons();
    FillStatus();
    ShowBoard();
}

void frmTableStates::HideMe()
{
    hide();
}

void frmTableStates::ReShowMe()
{
    QueryTables(mCurTableAreaID, mCurTableState, mCurPage);
}

void frmTableStates::ShowAreas()
{
    // Every area is drawn unselected; the press below marks "all" (also
    // when it was the selected one before this showing).
    mSelectedArea = 0;
    ctlAreas->setCell(1, {mAllAreas, QString(), AreaNormalColor, true, false});
    cTableAreas areas;
    const bool ok = areas.Query();
    // Area i goes into cell i + 1, so cells 2 to 10 show at most nine areas. With four areas,
    // cells 6 to 10 are blanked, and all nine are blanked when the query fails.
    for (int i = 1; i <= 9; ++i) {
        if (!ok || i > areas.Count()) {
            ctlAreas->setCell(i + 1, {});
            continue;
        }
        const auto a = areas.Item(i);
        ctlAreas->setCell(i + 1, {a->TableAreaName(), a->TableAreaID(), AreaNormalColor, true, false});
    }
    ctlAreas->press(1);
}

void frmTableStates::ShowButtons()
{
    for (int i = 1; i <= 10; ++i) {
        cTouchGrid::Cell c{mCommandCaptions.value(i - 1), QString(), ctlButtons->DefaultBackColor(), true,
                           false};
        // Buttons 3 to 6 carry the colours of the filters they choose in ctlButtons_Click.
        if (i == 3) c.BackColor = AllColor;
        if (i == 4) c.BackColor = FreeColor;
        if (i == 5) c.BackColor = InUsingColor;
        if (i == 6) c.BackColor = CheckOutingColor;
        ctlButtons->setCell(i, c);
    }
}

void frmTableStates::ctlAreas_Click(int index)
{
    picArea->setFocus();
    SelectTop(mSelectedArea, index, AreaNormalColor, AreaSelectedColor);
    mCurTableAreaID = ctlAreas->cell(index).Tag;
    // A new area keeps the state filter but starts again at page 0.
    QueryTables(mCurTableAreaID, mCurTableState, 0);
}

void frmTableStates::QueryTables(const QString& sAreaID, int lState, int lPage)
{
    timerRefresh->setEnabled(false);
    // Display settings are taken from the globals at each query; an empty global currency sign
    // leaves the list's previous sign.
    mList.HideTableID = gHideTableID;
    if (!gCurrencySign.isEmpty()) mList.CurrencySign = gCurrencySign;
    // A failed query leaves the buttons as they were.
    if (mList.Query(sAreaID, lState)) {
        mCurPage = lPage;
        ShowTables(mCurPage);
    }
    timerRefresh->setEnabled(true);
}

void frmTableStates::ShowTables(int& lPage)
{
    const cTableList::Page page = mList.ShowTables(lPage);
    lblInfo->setText(page.Info);
    QList<cTouchGrid::Cell> cells;
    cells.reserve(cTableList::PageSize);
    for (const auto& t : page.Tables) {
        // The checked flag wins: a table in use and checked is painted CheckOutingColor. Otherwise
        // any non-zero state means in use and zero means free.
        QColor back = t->TableState() != 0 ? InUsingColor : FreeColor;
        if (t->IsChecked()) back = CheckOutingColor;
        cells.append({t->TableName(), t->TableID(), back, true, false});
    }
    ctlTables->setCells(cells);
    picTable->show();
}

void frmTableStates::OpenBillChecked(const QString& sBillID)
{
    if (!CheckOnLine(sBillID)) ShowBillInBillView(sBillID);
}

void frmTableStates::ctlTables_Click(int index)
{
    picTable->setFocus();
    const QString tag = ctlTables->cell(index).Tag;
    // An empty tag marks a blank cell, such as one past the last table of the page.
    if (tag.isEmpty()) return;
    // The filter in force tells what the tag is: a bill number in the two
    // bill filters, a table code in the others.
    if (mCurTableState == tfInUsing || mCurTableState == tfCheckOuting) {
        cBill bill;
        if (bill.Load(tag)) OpenBillChecked(bill.BillID());
        return;
    }
    cTable table;
    if (!table.Load(tag)) return;
    cBills bills;
    bills.AddCondition(2, RecordOp::Equals, table.TableID());
    if (!bills.Query()) return;
    // With no bill the table can be opened; with one bill that bill is shown; with several, the
    // enter-table dialog lets the user choose.
    if (bills.Count() == 0)
        ShowOpenTableDialog(table.TableID());
    else if (bills.Count() == 1)
        OpenBillChecked(bills.Item(1)->BillID());
    else
        ShowEnterTableDialog(table.TableID());
}

void frmTableStates::ctlButtons_Click(int index)
{
    picButton->setFocus();
    switch (index) {
    case 1:
        ShowTables(mCurPage - 1);
        break;
    case 2:
        ShowTables(mCurPage + 1);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        // Button 3 gives state 0 and button 6 gives state 3. The query restarts at page 0 of the
        // current area.
        mCurTableState = index - 3;
        QueryTables(mCurTableAreaID, mCurTableState, 0);
        break;
    case 7:
        ShowOpenTableDialog(QString());
        break;
    case 8:
        ShowEnterTableDialog(QString());
        break;
    case 9:
        // Without gUserRights the screen is refused, the same as for a missing right.
        if (gUserRights && gUserRights->HasRight(gUserID, 23))
            ShowSoldOutScreen();
        else
            frmAlert::ShowMe(mNoSoldOutRight, 4000);
        break;
    case 10:
        HideMe();
        break;
    default:
        break;
    }
}

void frmTableStates::keyPressEvent(QKeyEvent* e)
{
    switch (VirtualKeyOf(e)) {
    case 27:
        HideMe();
        break;
    case 13:
        ShowEnterTableDialog(QString());
        break;
    case 107:
        ShowOpenTableDialog(QString());
        break;
    case 96:
    case 97:
    case 98:
    case 99:
        // Keys 96 to 99 act as buttons 3 to 6: 96 gives 3 and 99 gives 6.
        ctlButtons_Click(VirtualKeyOf(e) - 96 + 3);
        break;
    case 33:
        ShowTables(mCurPage - 1);
        break;
    case 34:
        ShowTables(mCurPage + 1);
        break;
    default:
        // Unhandled keys go to QWidget's handler and return early, so they are not marked accepted
        // here.
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

bool frmTableStates::IsFront() const
{
    // Being visible is not enough: while a dialog or the bill view is the active window, the
    // refresh skips.
    return isVisible() && QApplication::activeWindow() == this;
}

void frmTableStates::timerRefresh_Timer()
{
    // The refresh keeps the area and filter but goes back to page 0.
    if (IsFront()) QueryTables(mCurTableAreaID, mCurTableState, 0);
}
