/*
 * Shows the day's bookings on a touch board: a strip of meal-period buttons on top, a paged grid
 * of bookings, and a row of command buttons that page, filter by state or close the board. The
 * chosen period, status filter and page live in mCurPeriod, mCurStatus and mCurPage. Period and
 * status changes go through QueryBooks, which replaces mBooks only on success and then lets
 * ShowBooks clamp the page and rebuild the grid. Paging only redraws from mBooks. One board is
 * shared through Instance.
 */
#include "frmBooks.h"

#ifndef Q_MOC_RUN
#include "BookingOps.h"
#include "CBusiness.h"
#endif
#include "Clock.h"
#include "cTouchGrid.h"
#include "modColor.h"
#include "modLanguage.h"
#include "modMain.h"
#include "modPublic.h"
#include "TouchTimer.h"
#include "VirtualKeys.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

namespace {

const QString kForm = QStringLiteral("frmBooks");
// Goes null when the board is destroyed, so Instance then builds a fresh one.
QPointer<frmBooks> g_board;
// The period strip: the selected button is light grey, the others dark grey.
const QColor kPeriodNormal(0x80, 0x80, 0x80);
const QColor kPeriodSelected(0xC0, 0xC0, 0xC0);

QString text(const char* key, const QString& def)
{
    return FormText(kForm, QLatin1String(key), def);
}

} // namespace

QColor frmBooks::AllColor()
{
    return OleToColor(0xC0C0C0);
}

// Seated and cancelled have their own colours; every other value, unknown ones included, gets the
// light green.
QColor frmBooks::StateColor(int bookState)
{
    switch (bookState) {
    case BookingOps::bsSeated:
        return OleToColor(0x2AC200);
    case BookingOps::bsCancelled:
        return OleToColor(0x808080);
    default:
        return OleToColor(0xC0FFC0);
    }
}

frmBooks* frmBooks::Instance()
{
    if (!g_board) g_board = new frmBooks;
    return g_board;
}

frmBooks::frmBooks(QWidget* parent)
    : cTouchBoard({kForm, QStringLiteral("picPeriod"), QStringLiteral("ctlPeriods"),
                   QStringLiteral("picBook"), QStringLiteral("ctlBooks"), 7, 5, 10, 9},
                  parent)
{
    picPeriod = picTop;
    picBook = picMiddle;
    ctlPeriods = ctlTop;
    ctlBooks = ctlMiddle;
    connect(ctlPeriods, &cTouchGrid::cellClicked, this, &frmBooks::ctlPeriods_Click);
    connect(ctlBooks, &cTouchGrid::cellClicked, this, &frmBooks::ctlBooks_Click);
    connect(ctlButtons, &cTouchGrid::cellClicked, this, &frmBooks::ctlButtons_Click);
    LoadLanguage();
    SetHelpContext(this, QStringLiteral("030202_Status"));
    ArrangeControls();
    Timer1->setEnabled(true);
    RegisterForm(this);
}

void frmBooks::LoadLanguage()
{
    LoadBoardTexts({{"Msg_PageUp", QStringLiteral("上页"), QStringLiteral("PGU")},
                    {"Msg_PageDown", QStringLiteral("下页"), QStringLiteral("PGD")},
                    {"Msg_All", QStringLiteral("所有"), QStringLiteral("预定")},
                    {"Msg_Free", QStringLiteral("尚未"), QStringLiteral("入席")},
                    {"Msg_InUsing", QStringLiteral("已经"), QStringLiteral("入席")},
                    {"Msg_CheckOuting", QStringLiteral("已经"), QStringLiteral("撤销")},
                    {"Msg_OpenBook", QStringLiteral("入"), QStringLiteral("席")},
                    {"Msg_ShowBill", QStringLiteral("查看"), QStringLiteral("帐单")},
                    {"Msg_SetNullMenu", QStringLiteral("沽清"), QStringLiteral("管理")},
                    {"Msg_Eixt", QStringLiteral("退"), QStringLiteral("出")}});
    mPageLeft = text("Msg_PageInfo_Left", QStringLiteral("预定：第"));
    mPageMiddle = text("Msg_PageInfo_Middle", QStringLiteral("页，共"));
    mPageRight = text("Msg_PageInfo_Right", QStringLiteral("页"));
    mNoBooks = text("Msg_Status", QStringLiteral("预定：没有预定资料"));
}

// Drops the previous list and filters, so a reopened board starts at all periods, status 0 and
// page 1.
void frmBooks::ShowMe()
{
    setWindowTitle(QString());
    mBooks = std::make_shared<cBooks>();
    mCurPage = 0;
    mCurPeriod.clear();
    mCurStatus = 0;
    // The empty board first: a failed query below keeps it, with its line.
    ShowBooks(0);
    ShowPeriods();
    ShowButtons();
    FillStatus();
    ShowBoard();
}

void frmBooks::HideMe()
{
    hide();
}

// Repeats the last query with the current filters; if the list has shrunk, ShowBooks pulls the
// page back, so page 3 with only 2 pages left shows page 2.
void frmBooks::ReShowMe()
{
    QueryBooks(mCurPeriod, mCurStatus, mCurPage);
}

void frmBooks::UpdateBooks(int) {}

// Cell 1 is the all-periods cell with an empty tag. Cells 2 to 10 take up to nine periods, each
// tagged with its name, and are cleared past the count or after a failed query.
void frmBooks::ShowPeriods()
{
    ctlPeriods->setCell(1, {QStringLiteral("全部"), QString(), kPeriodNormal, true, false});
    cPeriods periods;
    const bool ok = periods.Query();
    for (int i = 1; i <= 9; ++i) {
        if (!ok || i > periods.Count()) {
            ctlPeriods->setCell(i + 1, {});
            continue;
        }
        const QString name = periods.Item(i)->PeriodName();
        ctlPeriods->setCell(i + 1, {name, name, kPeriodNormal, true, false});
    }
    mSelectedPeriod = 0;
    ctlPeriods->press(1);
}

void frmBooks::ShowButtons()
{
    for (int i = 1; i <= 10; ++i) {
        cTouchGrid::Cell c{mCommandCaptions.value(i - 1), QString(), ctlButtons->DefaultBackColor(), true,
                           false};
        if (i == 3) c.BackColor = AllColor();
        // Buttons 3 to 6 carry the legend colours: button 4 gets StateColor(0), 5 gets (1) and 6
        // gets (2).
        if (i >= 4 && i <= 6) c.BackColor = StateColor(i - 4);
        ctlButtons->setCell(i, c);
    }
}

void frmBooks::ctlPeriods_Click(int index)
{
    picPeriod->setFocus();
    SelectTop(mSelectedPeriod, index, kPeriodNormal, kPeriodSelected);
    // An empty tag means all periods. A period change keeps the status filter and restarts at page
    // 0, which ShowBooks turns into 1.
    mCurPeriod = ctlPeriods->cell(index).Tag;
    QueryBooks(mCurPeriod, mCurStatus, 0);
}

void frmBooks::QueryBooks(const QString& sPeriod, int lStatus, int lPage)
{
    auto books = std::make_shared<cBooks>();
    BookingOps::DayWindow window;
    if (gBusiness) window = BookingOps::BookingDay(gBusiness->BillOps(), Clock::current().now());
    const bool known = lStatus >= 0 && lStatus <= 3;
    // A failed query keeps the page as it was; an unknown filter shows nothing.
    if (!BookingOps::QueryBookings(*books, window, sPeriod, lStatus) && known) return;
    mBooks = books;
    mCurPage = lPage;
    ShowBooks(mCurPage);
}

// Lines are joined with carriage returns: the table name in brackets when the table loads, the
// booking name with contact and guests in brackets, the phone if any, then the remark with the
// time appended. A booking with a table, a contact, 4 guests, no phone and an empty remark gives
// 【table】, then name(contact,4人), then (HH:mm).
QString frmBooks::BookCaption(const cBook& b)
{
    const QChar cr(13);
    QString c;
    if (!b.TableID().isEmpty()) {
        cTable t;
        if (t.Load(b.TableID())) c = QStringLiteral("【") + t.TableName() + QStringLiteral("】");
    }
    if (!c.isEmpty()) c += cr;
    c += b.BookName();
    if (!b.Contact().isEmpty() && b.PeopleCount() > 0)
        c += QStringLiteral("(%1,%2人)").arg(b.Contact()).arg(b.PeopleCount());
    else if (!b.Contact().isEmpty())
        c += QStringLiteral("(%1)").arg(b.Contact());
    else if (b.PeopleCount() > 0)
        c += QStringLiteral("(%1人)").arg(b.PeopleCount());
    if (!b.Phone().isEmpty()) c += cr + b.Phone();
    c += cr + b.Remark();
    c += QStringLiteral("(") + b.BookTime().toString(QStringLiteral("HH:mm")) + QStringLiteral(")");
    return c;
}

// Clamps lPage to 1..pages and writes it back to the caller and to mCurPage. With no bookings
// pages is 0, so the page becomes 1, the no-bookings line shows and the grid gets no cells.
// Example: 36 bookings make 2 pages, and page 2 lists booking 36 alone (k runs from 36 to min(36,
// 70)).
void frmBooks::ShowBooks(int& lPage)
{
    if (!mBooks) mBooks = std::make_shared<cBooks>();
    const int count = mBooks->Count();
    const int pages = count / PageSize + (count % PageSize ? 1 : 0);
    if (lPage > pages) lPage = pages;
    if (lPage < 1) lPage = 1;
    mCurPage = lPage;
    lblInfo->setText(pages < 1 ? mNoBooks
                               : mPageLeft + QString::number(lPage) + mPageMiddle + QString::number(pages) +
                                     mPageRight);
    QList<cTouchGrid::Cell> cells;
    for (int k = (lPage - 1) * PageSize + 1; k <= qMin(count, lPage * PageSize); ++k) {
        const auto b = mBooks->Item(k);
        cells.append({BookCaption(*b), b->BookID(), StateColor(b->BookState()), true, false});
    }
    ctlBooks->setCells(cells);
}

void frmBooks::ctlBooks_Click(int)
{
    picBook->setFocus(); // a booking is neither selected nor opened
}

// The page buttons hand temporaries to the rvalue overload and rely on ShowBooks clamping, so page
// up on page 1 stays there. Buttons 3 to 6 set the status filter to 0 through 3 and requery the
// current period from page 1.
void frmBooks::ctlButtons_Click(int index)
{
    picButton->setFocus();
    switch (index) {
    case 1:
        ShowBooks(mCurPage - 1);
        break;
    case 2:
        ShowBooks(mCurPage + 1);
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        mCurStatus = index - 3;
        QueryBooks(mCurPeriod, mCurStatus, 0);
        break;
    case 10:
        HideMe();
        break;
    default:
        break; // 7, 8 and 9 have no action on the board
    }
}

void frmBooks::keyPressEvent(QKeyEvent* e)
{
    // Key code 27 hides the board; other keys go to the base board.
    if (VirtualKeyOf(e) == 27) {
        HideMe();
        e->accept();
        return;
    }
    cTouchBoard::keyPressEvent(e);
}
