/*
 * Builds the screen shared by the table floor and the reservation board. The constructor creates
 * the panels, the three grids, the status labels and a one-second timer. LoadBoardTexts must run
 * before ArrangeControls, because the layout measures the caption texts and the formatted date and
 * time. ArrangeControls places everything from the screen size in twips, and FillStatus and the
 * timer keep the status bar current.
 */
#include "cTouchBoard.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#endif
#include "cLanguage.h"
#include "Clock.h"
#include "cTouchGrid.h"
#include "modBackground.h"
#include "modControls.h"
#include "modDisplay.h"
#include "modLanguage.h"
#include "modMain.h"
#include "modOnLine.h"
#include "modPublic.h"
#include "TouchTimer.h"
#include "Twips.h"
#include "VbFormat.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include <cmath>

cTouchBoard::cTouchBoard(const Design& design, QWidget* parent) : QWidget(parent), m_design(design)
{
    setObjectName(design.form);
    setFocusPolicy(Qt::StrongFocus);
    auto panel = [this](const QString& name) {
        auto* p = new QWidget(this);
        p->setObjectName(name);
        // Panels take focus only by click, so Tab stays on the board.
        p->setFocusPolicy(Qt::ClickFocus);
        return p;
    };
    picBackGround = new QLabel(this);
    picBackGround->setObjectName(QStringLiteral("picBackGround"));
    picBackGround->hide();
    picTop = panel(design.topPanel);
    picMiddle = panel(design.middlePanel);
    picButton = panel(QStringLiteral("picButton"));
    picStatus = panel(QStringLiteral("picStatus"));
    ctlTop = new cTouchGrid(design.topGrid, 1, 10, picTop);
    ctlMiddle = new cTouchGrid(design.middleGrid, design.middleRows, design.middleCols, picMiddle);
    ctlButtons = new cTouchGrid(QStringLiteral("ctlButtons"), 1, 10, picButton);

    auto label = [this](const char* name, const QString& caption = QString()) {
        auto* l = new QLabel(caption, picStatus);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // The empty slot 0 lets lblBack be indexed 1..5.
    lblBack << nullptr;
    for (int i = 1; i <= 5; ++i) {
        QLabel* b = label("lblBack");
        SetControlIndex(b, i);
        b->setFrameShape(QFrame::Panel);
        b->setFrameShadow(QFrame::Sunken);
        lblBack << b;
    }
    lblUser = label("lblUser", QStringLiteral("操作员:"));
    txtUser = label("txtUser");
    lblWorkStation = label("lblWorkStation", QStringLiteral("站点:"));
    txtWorkStation = label("txtWorkStation");
    lblPeriod = label("lblPeriod", QStringLiteral("班次:"));
    txtPeriod = label("txtPeriod");
    txtDate = label("txtDate");
    txtTime = label("txtTime");
    lblInfo = label("lblInfo");

    Timer1 = new TouchTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer ticks every 1000 ms; Timer1_Timer redraws the clock on each tick.
    Timer1->setInterval(1000);
    connect(Timer1, &TouchTimer::Timer, this, &cTouchBoard::Timer1_Timer);
}

void cTouchBoard::LoadBoardTexts(const QList<Command>& commands)
{
    const QString& form = m_design.form;
    mDateFormat = FormText(form, QStringLiteral("Msg_DataFormat"), QStringLiteral("YYYY年MM月DD日"));
    mTimeFormat = FormText(form, QStringLiteral("Msg_TimeFormat"), QStringLiteral("hh：mm：ss"));
    mCommandCaptions.clear();
    for (const Command& c : commands)
        mCommandCaptions << FormText(form, QLatin1String(c.key), c.first + QChar(13) + c.second);
    cLanguage& lang = FormLanguage();
    // The language object is pointed at this form's section before the three status captions are
    // set from it.
    lang.AppExeName = lang.programName();
    lang.Section = form;
    for (QLabel* l : {lblUser, lblWorkStation, lblPeriod})
        SetCaption(lang, l);
}

void cTouchBoard::ArrangeControls()
{
    const QSize screen = TouchScreenSize(this);
    const int sw = Twips::FromPixels(screen.width()), sh = Twips::FromPixels(screen.height());
    // 800 x 600 or smaller: closer spacing and plain size-12 captions.
    const bool small = sw <= 12000 || sh <= 9000;
    const int s = small ? 30 : 45;
    for (cTouchGrid* g : {ctlTop, ctlMiddle, ctlButtons}) {
        QFont f = font();
        // Only the middle grid takes its sizes from the design; the top strip and the command row
        // use 12 on a small screen and 13 otherwise.
        if (g == ctlMiddle)
            f.setPointSize(small ? m_design.middleSmallFont : m_design.middleFont);
        else
            f.setPointSize(small ? 12 : 13);
        f.setBold(!small);
        g->setFont(f);
    }
    const int statusH = 540;
    // Ten columns share the width left after a margin s on each side. With sw = 12000 and s = 30,
    // W = round(11940 / 10) = 1194.
    const int W = static_cast<int>(std::nearbyint((sw - 2.0 * s) / 10.0));
    // The height is s + H + s + 8H + s + H + 540 status = sh, so the rows fill the screen exactly.
    // With sh = 9000 and s = 30, H = round(8370 / 10) = 837.
    const int H = static_cast<int>(std::nearbyint((sh - statusH - 3.0 * s) / 10.0));
    auto px = [](int twips) { return Twips::ToPixels(twips); };
    setGeometry(0, 0, screen.width(), screen.height());
    picStatus->setGeometry(0, px(sh - statusH), screen.width(), px(statusH));
    picTop->setGeometry(px(s), px(s), px(10 * W), px(H));
    picMiddle->setGeometry(px(s), px(H + 2 * s), px(10 * W), px(8 * H));
    picButton->setGeometry(px(s), px(9 * H + 3 * s), px(10 * W), px(H));
    for (auto [grid, panel] : {std::pair{ctlTop, picTop}, {ctlMiddle, picMiddle}, {ctlButtons, picButton}}) {
        // Each grid leaves a gap of s around and between its cells and fills its panel.
        grid->setGap(px(s));
        grid->setGeometry(panel->rect());
    }

    // Operator, station, period, date and clock, then the information line.
    const int pad = 3, lh = px(statusH) - 2 * pad;
    QFont sf = font();
    sf.setPointSize(small ? 9 : 11);
    for (QLabel* l : picStatus->findChildren<QLabel*>())
        l->setFont(sf);
    int x = pad;
    // The operator and station fields each take 2.5 sixteenths of the screen width, and the period
    // 1.75.
    const int unit = screen.width() / 16;
    auto field = [&](int i, QLabel* caption, QLabel* value, int width) {
        lblBack[i]->setGeometry(x, pad, width, lh);
        // The caption is as wide as its text plus 4 pixels. The value takes the rest of the field,
        // less 8 pixels for the insets on both sides.
        const int cw = caption->fontMetrics().horizontalAdvance(caption->text()) + 4;
        caption->setGeometry(x + 4, pad, cw, lh);
        value->setGeometry(x + 4 + cw, pad, width - cw - 8, lh);
        x += width + pad;
    };
    field(1, lblUser, txtUser, unit * 5 / 2);
    field(2, lblWorkStation, txtWorkStation, unit * 5 / 2);
    field(3, lblPeriod, txtPeriod, unit * 7 / 4);
    // Date and clock as wide as their longest texts.
    const QFontMetrics fm(sf);
    // Every field of this sample date and time has two digits.
    const QDateTime sample(QDate(2088, 12, 28), QTime(23, 58, 58));
    const int dateW = fm.horizontalAdvance(Format(sample, mDateFormat)) + 8;
    const int timeW = fm.horizontalAdvance(Format(sample, mTimeFormat)) + 8;
    lblBack[4]->setGeometry(x, pad, dateW + timeW + 8, lh);
    txtDate->setGeometry(x + 4, pad, dateW, lh);
    txtTime->setGeometry(x + 4 + dateW, pad, timeW, lh);
    x += dateW + timeW + 8 + pad;
    // The last field ends 135 twips before the right edge.
    lblBack[5]->setGeometry(x, pad, screen.width() - px(135) - x, lh);
    // The information line is inset 135 twips from each end of its frame.
    lblInfo->setGeometry(x + px(135), pad, lblBack[5]->width() - px(270), lh);
    for (int i = 1; i <= 5; ++i)
        lblBack[i]->lower();

    // The panels are painted only when a background image was loaded.
    if (LoadBackground(picBackGround, this))
        for (QWidget* p : {picTop, picMiddle, picButton, picStatus})
            PaintBackground(p, picBackGround);
}

void cTouchBoard::FillStatus()
{
    const QDateTime now = Clock::current().now();
    txtDate->setText(Format(now, mDateFormat));
    txtTime->setText(Format(now, mTimeFormat));
    // A code longer than four characters is left out.
    txtUser->setText(gUserID.size() <= 4 ? gUserID + QLatin1Char('/') + gUserName : gUserName);
    txtWorkStation->setText(gWorkStationID + QLatin1Char('/') + gWorkStationName);
    // The meal period is filled only when the business object exists; otherwise the old text
    // stays.
    if (gBusiness) txtPeriod->setText(gBusiness->BillOps().GetPeriodName(now));
}

void cTouchBoard::ShowBoard()
{
    show();
    raise();
    activateWindow();
}

void cTouchBoard::SelectTop(int& selected, int index, const QColor& normal, const QColor& chosen)
{
    // Selecting the cell already selected does nothing. A selected value of 0 means no cell was
    // selected, so there is nothing to restore.
    if (index == selected) return;
    if (selected > 0) {
        ctlTop->setBackColor(selected, normal);
        ctlTop->setMarked(selected, false);
    }
    ctlTop->setBackColor(index, chosen);
    ctlTop->setMarked(index, true);
    // The caller's index is updated through the reference.
    selected = index;
}

bool cTouchBoard::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        // Each time the window is activated, the welcome display and the online state are
        // refreshed.
        DisplayWelcome();
        UpdateOnLine();
    }
    return QWidget::event(e);
}

void cTouchBoard::Timer1_Timer()
{
    const QDateTime now = Clock::current().now();
    txtTime->setText(Format(now, mTimeFormat));
    // The period is re-read only at second 0, so once a minute.
    if (now.time().second() == 0 && gBusiness) txtPeriod->setText(gBusiness->BillOps().GetPeriodName(now));
}
