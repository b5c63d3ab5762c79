/*
 * Runs the sold-out board. A strip of departments fills a strip of dish types, and the chosen type
 * fills two paged lists: mMenus holds dishes whose IsNull field is false, mItems those whose field
 * is true. Touching a dish writes the opposite flag through cMenu and queries both lists again on
 * their current pages. Two commands flip a whole list inside one transaction behind a progress
 * panel, and a query fills both lists with matches from every type. One instance is kept in
 * g_menus; Esc deletes it and Instance builds the next.
 */
#include "frmMenus.h"

#ifndef Q_MOC_RUN
#include "CDictSystem.h"
#include "cDepartment.h"
#include "cMenuType.h"
#endif
#include "cLanguage.h"
#include "cTouchGrid.h"
#include "frmAlert.h"
#include "frmKeyboard.h"
#include "HelpTopics.h"
#include "modBackground.h"
#include "modColor.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modMain.h"
#include "SqlDialect.h"
#include "TouchTimer.h"
#include "Twips.h"
#include "VirtualKeys.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>

namespace {

const QString kForm = QStringLiteral("frmMenus");
// The QPointer turns null once the screen is deleted after Esc, which is what Loaded and Instance
// test.
QPointer<frmMenus> g_menus;

// Field numbers of the dictionary lists.
constexpr int fMenuID = 1;
constexpr int fSpellCode = 3;
constexpr int fMenuTypeID = 4;
constexpr int fIsNull = 19;
constexpr int fDepartID = 1;
constexpr int fTypeID = 1;
constexpr int fTypeDepartID = 3;

QString text(const char* key, const QString& def)
{
    return FormText(kForm, QLatin1String(key), def);
}

// Each key is replaced everywhere in the pattern by its number, and a key the pattern lacks is
// skipped. Example: "{@CurPage}/{@MaxPage}" with 2 and 3 gives "2/3".
QString fill(QString pattern, const QList<std::pair<const char*, int>>& values)
{
    for (const auto& [key, value] : values)
        pattern.replace(QLatin1String(key), QString::number(value));
    return pattern;
}

} // namespace

frmMenus* frmMenus::Instance()
{
    // Built lazily with no parent, so the screen is its own top-level window.
    if (!g_menus) g_menus = new frmMenus;
    return g_menus;
}

bool frmMenus::Loaded()
{
    return !g_menus.isNull();
}

frmMenus::frmMenus(QWidget* parent)
    : cTouchBoard({kForm, QStringLiteral("picDepartType"), QStringLiteral("ctlDepts"), QStringLiteral("picItem"),
                   QStringLiteral("ctlItems"), 7, 3, 11, 10},
                  parent),
      mItems(std::make_unique<cMenus>()), mMenus(std::make_unique<cMenus>())
{
    // The board base class builds the top and middle panels and their grids; they are aliased here
    // under this screen's names.
    picDepartType = picTop;
    picItem = picMiddle;
    ctlDepts = ctlTop;
    ctlItems = ctlMiddle;
    auto panel = [this](const QString& name) {
        auto* p = new QWidget(this);
        p->setObjectName(name);
        p->setFocusPolicy(Qt::ClickFocus);
        return p;
    };
    picMenuType = panel(QStringLiteral("picMenuType"));
    picMenu = panel(QStringLiteral("picMenu"));
    ctlTypes = new cTouchGrid(QStringLiteral("ctlTypes"), 1, 10, picMenuType);
    // The available list is 7 × 6 = 42 buttons, which matches kMenusPerPage.
    ctlMenus = new cTouchGrid(QStringLiteral("ctlMenus"), 7, 6, picMenu);

    auto title = [](const char* name, const QString& caption, QWidget* parent) {
        auto* l = new QLabel(caption, parent);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, QColor(58, 110, 165));
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
        QFont f = l->font();
        f.setBold(true);
        f.setPointSize(12);
        l->setFont(f);
        return l;
    };
    lblDepartType = title("lblDepartType", QStringLiteral("部\r\n门"), picDepartType);
    lblMenuType = title("lblMenuType", QStringLiteral("菜\r\n类"), picMenuType);
    lblTool = title("lblTool", QStringLiteral("工\r\n具\r\n"), picButton);
    lblItem = title("lblItem", QString(), picItem);
    lblMenu = title("lblMenu", QString(), picMenu);
    for (QLabel* l : {lblItem, lblMenu})
        l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    picProgress = new QWidget(this);
    picProgress->setObjectName(QStringLiteral("picProgress"));
    picProgress->setAutoFillBackground(true);
    picProgress->resize(420, 90);
    lblProgress = new QLabel(QStringLiteral("正在保存数据中..."), picProgress);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setGeometry(12, 8, 396, 30);
    ProgressBar1 = new QProgressBar(picProgress);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setGeometry(12, 44, 396, 32);
    picProgress->hide();

    connect(ctlDepts, &cTouchGrid::cellClicked, this, &frmMenus::ctlDepts_Click);
    connect(ctlTypes, &cTouchGrid::cellClicked, this, &frmMenus::ctlTypes_Click);
    connect(ctlItems, &cTouchGrid::cellClicked, this, &frmMenus::ctlItems_Click);
    connect(ctlMenus, &cTouchGrid::cellClicked, this, &frmMenus::ctlMenus_Click);
    connect(ctlButtons, &cTouchGrid::cellClicked, this, &frmMenus::ctlButtons_Click);

    // Colours and texts are loaded before InitLayout, because InitLayout ends in ShowButtons and
    // ShowDepartments, which read Msg and the grids' default colours.
    InitButtonColors();
    LoadLanguage();
    SetHelpContext(this, QString::fromLatin1(HelpTopics::SetNullMenu));
    InitLayout();
    FillStatus();
    Timer1->setEnabled(true);
    RegisterForm(this);
}

void frmMenus::InitButtonColors()
{
    // Each grid's default back colour and text colour come from the form's state-colour table,
    // falling back to grey and 0.
    for (cTouchGrid* g : {ctlDepts, ctlTypes, ctlMenus, ctlItems, ctlButtons}) {
        const QString name = g->objectName();
        g->setDefaultBackColor(
            OleToColor(GetStateColor(kForm, name, stDefault, 0, ColorToOle(QColor(192, 192, 192)))));
        g->setForeColor(OleToColor(GetStateColor(kForm, name, stDefault, 1, 0)));
    }
}

void frmMenus::LoadLanguage()
{
    // The base board's texts are filled first, then this form's own Msg entries, each with its
    // built-in default.
    LoadBoardTexts({});
    Msg.PageUp = text("Msg_PageUp", QStringLiteral("上页"));
    Msg.PageDown = text("Msg_PageDown", QStringLiteral("下页"));
    Msg.SetAllEnable = text("Msg_SetAllEnable", QStringLiteral("全部\r可用"));
    Msg.SetAllNull = text("Msg_SetAllNull", QStringLiteral("全部\r沽清"));
    Msg.Query = text("Msg_Query", QStringLiteral("查询"));
    Msg.Return = text("Msg_Return", QStringLiteral("返回"));
    Msg.Error = text("Msg_Error", QStringLiteral("操作失败：请检查网络连接是否正确！"));
    Msg.PageMenu = text("Msg_Page_Menu", QStringLiteral("【未沽清】共{@Count}项，第{@CurPage}/{@MaxPage}页"));
    Msg.PageMenuNone = text("Msg_Page_Menu_None", QStringLiteral("【未沽清】(无)"));
    Msg.PageItem = text("Msg_Page_Item", QStringLiteral("【已沽清】共{@Count}项，第{@CurPage}/{@MaxPage}页"));
    Msg.PageItemNone = text("Msg_Page_Item_None", QStringLiteral("【已沽清】(无)"));
    Msg.PageTotal = text("Msg_Page_Total",
                         QStringLiteral("【菜品】共{@TotalCount}项 【未沽清】共{@MenuCount}项 【已沽清】共{@ItemCount}项"));
    Msg.PageTotalNone = text("Msg_Page_Total_None", QStringLiteral("【菜品】(无)"));
    cLanguage& lang = FormLanguage();
    lang.AppExeName = lang.programName();
    lang.Section = kForm;
    for (QLabel* l : {lblProgress, lblDepartType, lblMenuType, lblTool})
        SetCaption(lang, l);
}

void frmMenus::InitLayout()
{
    ArrangeControls(); // the status line and the board's panels
    const QSize screen = TouchScreenSize(this);
    const int sw = Twips::FromPixels(screen.width()), sh = Twips::FromPixels(screen.height());
    auto px = [](double twips) { return int(std::lround(twips / Twips::PerPixel)); };
    // Small screens: plain "宋体", smaller, on every button.
    const bool small = sw <= 9000 || sh <= 9000;
    {
        QFont f = font();
        if (small) f.setFamilies({QStringLiteral("宋体"), f.family()});
        f.setBold(!small);
        f.setPointSize(small ? 10 : 11);
        for (cTouchGrid* g : {ctlDepts, ctlTypes, ctlItems, ctlMenus})
            g->setFont(f);
        f.setPointSize(small ? 12 : 13);
        ctlButtons->setFont(f);
        // A caption too long for its button is drawn as large as fits.
        for (cTouchGrid* g : {ctlDepts, ctlTypes, ctlItems, ctlMenus, ctlButtons})
            g->setShrinkToFit(true);
        f = font();
        f.setPointSize(small ? 8 : 12);
        f.setBold(true);
        for (QLabel* l : {lblDepartType, lblMenuType, lblTool})
            l->setFont(f);
    }
    // The status line's height is taken out first. The rest of the height splits into ten rows R,
    // and the width less 270 twips splits into nine columns C.
    const int statusH = Twips::FromPixels(picStatus->height());
    const double R = (sh - statusH) / 10.0;
    const double C = (sw - 270) / 9.0;
    // Departments take row 0, types row 1, both lists rows 2 to 8 and the command strip row 9.
    // Example: a width of 15000 twips gives C = (15000 − 270) / 9 ≈ 1636.7, so the sold-out panel
    // is about 4910 twips wide and the available panel about 9820.
    picDepartType->setGeometry(0, 0, screen.width(), px(R));
    picMenuType->setGeometry(0, px(R), screen.width(), px(R));
    picItem->setGeometry(px(90), px(2 * R), px(3 * C), px(7 * R));
    picMenu->setGeometry(px(180 + 3 * C), px(2 * R), px(6 * C), px(7 * R));
    picButton->setGeometry(0, px(9 * R), screen.width(), px(R));

    // Strips: the title on the left, ten buttons 60 twips apart.
    const int tmplLeft = px(495);
    // Each strip has its own top and bottom margin in twips (departments 90/60, types 45/60,
    // commands 90/0) and leaves 495 twips on the left for its title. Its grid reaches half a gap
    // past that area on every side, the same half gap passed to setGap.
    for (auto [grid, strip, caption, top, bottom] :
         {std::tuple{ctlDepts, picDepartType, lblDepartType, 90, 60}, {ctlTypes, picMenuType, lblMenuType, 45, 60},
          {ctlButtons, picButton, lblTool, 90, 0}}) {
        const int gap = px(60);
        grid->setGap(gap / 2);
        grid->setGeometry(tmplLeft - gap / 2, px(top) - gap / 2, strip->width() - tmplLeft, strip->height() - px(top) - px(bottom) + gap);
        caption->setGeometry(px(45), px(top), tmplLeft - px(90), strip->height() - px(top) - px(bottom));
    }
    // Dish panels: the header, then the grid below it.
    for (auto [grid, panel, header] : {std::tuple{ctlItems, picItem, lblItem}, {ctlMenus, picMenu, lblMenu}}) {
        const int gap = px(40);
        grid->setGap(gap / 2);
        header->setGeometry(px(90), px(90), panel->width() - px(90) - px(40), px(390));
        grid->setGeometry(px(90) - gap / 2, px(540) - gap / 2, panel->width() - px(90) + gap / 2,
                          panel->height() - px(540) + gap / 2);
    }
    picProgress->move((screen.width() - picProgress->width()) / 2, (screen.height() - picProgress->height()) / 2);
    picProgress->raise();
    picProgress->hide();

    // The sold-out list starts empty, and ShowDepartments then queries both lists for the first
    // type.
    mItems = std::make_unique<cMenus>();
    ShowDepartments();
    ShowButtons();
    if (LoadBackground(picBackGround, this))
        for (QWidget* p : {picDepartType, picMenuType, picItem, picMenu, picButton, picStatus})
            PaintBackground(p, picBackGround);
}

void frmMenus::ShowButtons()
{
    // Buttons 1 and 2 page the sold-out list, 3 makes the whole sold-out list available, 5 sells
    // out the whole available list, 6 and 7 page the available list, 9 queries and 10 returns, as
    // ctlButtons_Click dispatches them.
    const QStringList captions{Msg.PageUp, Msg.PageDown, Msg.SetAllEnable, QString(), Msg.SetAllNull,
                               Msg.PageUp, Msg.PageDown, QString(),        Msg.Query, Msg.Return};
    for (int i = 1; i <= 10; ++i) {
        // Buttons 4 and 8 stay hidden and leave gaps in the row.
        const bool visible = i != 4 && i != 8;
        ctlButtons->setCell(i, {visible ? captions[i - 1] : QString(), QString(), ctlButtons->DefaultBackColor(),
                                visible, false});
    }
}

void frmMenus::ShowMe()
{
    setWindowTitle(QString());
    FillStatus();
    ShowDepartments();
    ShowBoard();
}

void frmMenus::SelectStrip(cTouchGrid* grid, int index)
{
    // Marks only the given button; an index outside 1..Count unmarks every button.
    for (int i = 1; i <= grid->Count(); ++i)
        grid->setMarked(i, i == index);
}

void frmMenus::ShowDepartments()
{
    cDepartments departs;
    departs.AddOrder(fDepartID, RecordOrder::Asc);
    const bool ok = departs.Query();
    // A failed query counts as no departments: all ten buttons go blank, and the type strip and
    // both lists load for an empty department ID.
    const int n = ok ? departs.Count() : 0;
    QList<cTouchGrid::Cell> cells;
    for (int i = 1; i <= 10; ++i) {
        if (i > n) {
            cells << cTouchGrid::Cell{};
            continue;
        }
        const auto d = departs.Item(i);
        // The tag holds the department ID that ctlDepts_Click passes on. Blank buttons keep an
        // empty tag.
        cells << cTouchGrid::Cell{d->DepartID() + QStringLiteral(" - ") + d->DepartName(), d->DepartID(),
                                  ctlDepts->DefaultBackColor(), true, false};
    }
    ctlDepts->setCells(cells);
    if (n > 0) {
        SelectStrip(ctlDepts, 1);
        ShowMenuTypes(departs.Item(1)->DepartID());
    } else {
        ShowMenuTypes(QString());
    }
}

void frmMenus::ShowMenuTypes(const QString& sDepartID)
{
    cMenuTypes types;
    types.AddCondition(fTypeDepartID, RecordOp::Equals, sDepartID);
    types.AddOrder(fTypeID, RecordOrder::Asc);
    const bool ok = types.Query();
    const int n = ok ? types.Count() : 0;
    QList<cTouchGrid::Cell> cells;
    for (int i = 1; i <= 10; ++i) {
        if (i > n) {
            cells << cTouchGrid::Cell{};
            continue;
        }
        const auto t = types.Item(i);
        cells << cTouchGrid::Cell{t->MenuTypeID() + QStringLiteral(" - ") + t->MenuTypeName(), t->MenuTypeID(),
                                  ctlTypes->DefaultBackColor(), true, false};
    }
    ctlTypes->setCells(cells);
    // With no types, both lists are queried for an empty type ID.
    const QString first = n > 0 ? types.Item(1)->MenuTypeID() : QString();
    if (n > 0) SelectStrip(ctlTypes, 1);
    LoadMenus(first);
    LoadItems(first);
    ShowCounts();
}

void frmMenus::ctlDepts_Click(int index)
{
    picDepartType->setFocus();
    const QString tag = ctlDepts->cell(index).Tag;
    // Blank buttons carry no tag and are ignored, so the marked department stays as it was.
    if (tag.isEmpty()) return;
    SelectStrip(ctlDepts, index);
    ShowMenuTypes(tag);
}

void frmMenus::ctlTypes_Click(int index)
{
    picMenuType->setFocus();
    const QString tag = ctlTypes->cell(index).Tag;
    if (tag.isEmpty()) return;
    SelectStrip(ctlTypes, index);
    LoadMenus(tag);
    LoadItems(tag);
    ShowCounts();
}

void frmMenus::LoadMenus(const QString& sMenuTypeID)
{
    // Each load starts a new list, so no condition of the previous type is kept. ShowMenus(1)
    // binds the temporary to the rvalue overload and returns to page 1.
    mMenus = std::make_unique<cMenus>();
    mMenus->AddCondition(fMenuTypeID, RecordOp::Equals, sMenuTypeID);
    mMenus->AddCondition(fIsNull, RecordOp::Equals, false);
    mMenus->AddOrder(fMenuID, RecordOrder::Asc);
    mMenus->Query();
    ShowMenus(1);
}

void frmMenus::LoadItems(const QString& sMenuTypeID)
{
    mItems = std::make_unique<cMenus>();
    mItems->AddCondition(fMenuTypeID, RecordOp::Equals, sMenuTypeID);
    mItems->AddCondition(fIsNull, RecordOp::Equals, true);
    mItems->AddOrder(fMenuID, RecordOrder::Asc);
    mItems->Query();
    ShowItems(1);
}

void frmMenus::ShowList(const cMenus& list, cTouchGrid* grid, QLabel* header, int perPage, int& lPage,
                        const QString& pageText, const QString& noneText)
{
    const int count = list.Count();
    // The page count is rounded up, and the page is clamped into range, becoming 1 when the list
    // is empty. Example: 50 dishes at 42 per page give 2 pages; page 2 shows dishes 43 to 50 and
    // blanks the other 34 buttons.
    const int pages = (count + perPage - 1) / perPage;
    if (lPage > pages) lPage = pages;
    if (lPage < 1) lPage = 1;
    // An empty list shows the none text instead of a page count.
    header->setText(pages < 1 ? noneText
                              : fill(pageText, {{"{@CurPage}", lPage}, {"{@MaxPage}", pages}, {"{@Count}", count}}));
    QList<cTouchGrid::Cell> cells;
    cells.reserve(perPage);
    for (int i = 1; i <= perPage; ++i) {
        const int n = (lPage - 1) * perPage + i;
        if (n > count) {
            cells << cTouchGrid::Cell{};
            continue;
        }
        const auto m = list.Item(n);
        // The caption is the code and the name on two lines. The tag is the dish code that the
        // click handlers pass to SetMenuNull.
        cells << cTouchGrid::Cell{m->MenuID() + QChar(13) + m->MenuName(), m->MenuID(), grid->DefaultBackColor(), true,
                                  false};
    }
    grid->setCells(cells);
}

void frmMenus::ShowMenus(int& lPage)
{
    ShowList(*mMenus, ctlMenus, lblMenu, kMenusPerPage, lPage, Msg.PageMenu, Msg.PageMenuNone);
    // The clamped page is kept, so RefreshLists and the paging buttons start from it.
    mCurMenuPage = lPage;
}

void frmMenus::ShowItems(int& lPage)
{
    ShowList(*mItems, ctlItems, lblItem, kItemsPerPage, lPage, Msg.PageItem, Msg.PageItemNone);
    mCurItemPage = lPage;
}

void frmMenus::ShowCounts()
{
    // The total is the sum of the two loaded lists, so after a query it counts only the matches.
    const int menus = mMenus->Count(), items = mItems->Count();
    lblInfo->setText(menus + items > 0 ? fill(Msg.PageTotal, {{"{@TotalCount}", menus + items},
                                                              {"{@MenuCount}", menus},
                                                              {"{@ItemCount}", items}})
                                       : Msg.PageTotalNone);
}

void frmMenus::ctlMenus_Click(int index)
{
    picMenu->setFocus();
    // A tap on an available dish sells it out. A blank button has an empty tag, so SetMenuNull
    // returns at once.
    SetMenuNull(ctlMenus->cell(index).Tag, true);
}

void frmMenus::ctlItems_Click(int index)
{
    picItem->setFocus();
    // A tap on a sold-out dish makes it available again.
    SetMenuNull(ctlItems->cell(index).Tag, false);
}

bool frmMenus::SetMenuNull(const QString& sMenuID, bool bIsNull)
{
    // An empty or all-space code does nothing and reports nothing.
    if (sMenuID.trimmed().isEmpty()) return false;
    cMenu menu;
    cMenus saver;
    // A dish gone meanwhile, or a save that fails, is said so: the staff
    // must not believe a dish is off the menu when it is not.
    if (!menu.Load(sMenuID)) {
        frmAlert::ShowMe(Msg.Error, 4000);
        return false;
    }
    menu.setIsNull(bIsNull);
    if (!saver.DBUPdate(menu)) {
        frmAlert::ShowMe(Msg.Error, 4000);
        return false;
    }
    // Only a saved change queries both lists again, so the dish moves to the other list.
    RefreshLists();
    return true;
}

void frmMenus::RefreshLists()
{
    // Each list runs its query again with its same conditions, so a search result stays a search
    // result. The kept page is clamped: at 42 per page, dropping from 43 available dishes to 42
    // moves page 2 back to page 1.
    mMenus->ReQuery();
    ShowMenus(mCurMenuPage);
    mItems->ReQuery();
    ShowItems(mCurItemPage);
    ShowCounts();
}

bool frmMenus::SetAllMenuNull(bool bIsNull)
{
    // false works on the sold-out list and true on the available list, so every dish listed on
    // that side moves across.
    cMenus& list = bIsNull ? *mMenus : *mItems;
    const int n = list.Count();
    // An empty list returns false without opening a transaction or showing an alert.
    if (n == 0) return false;
    // The list writes through the dictionary's connection, so the unit is
    // begun there (the program hands it gConnection at start-up).
    QSqlDatabase db = CDictSystem::connection();
    bool ok = SqlDialect::beginTransaction(db);
    // The loop stops at the first failed write. Records already flipped in memory are restored by
    // the requeries below.
    for (int i = 1; ok && i <= n; ++i) {
        ShowProgress(i, n);
        const auto menu = list.Item(i);
        menu->setIsNull(bIsNull);
        ok = list.DBUPdate(*menu);
    }
    // Success needs every write and the commit. By then the progress panel has hidden itself,
    // since the last step reaches 100.
    if (ok && db.commit()) {
        RefreshLists();
        return true;
    }
    db.rollback();
    // The lists still show what they showed; the records read again.
    mMenus->ReQuery();
    mItems->ReQuery();
    ProgressBar1->setValue(0);
    picProgress->hide();
    frmAlert::ShowMe(Msg.Error, 4000);
    return false;
}

void frmMenus::ShowProgress(int lCur, int lTotal)
{
    if (lTotal == 0) return;
    // The percentage is truncated: item 1 of 3 gives 33, and item 3 of 3 gives 100.
    if (lCur <= lTotal) ProgressBar1->setValue(int(float(lCur) / float(lTotal) * 100));
    const int v = ProgressBar1->value();
    // The panel shows only strictly between 0 and the maximum, so the last item hides it again.
    picProgress->setVisible(v > 0 && v < ProgressBar1->maximum());
    if (picProgress->isVisible()) {
        picProgress->raise();
        picProgress->repaint(); // painted now, without running other events
    }
}

void frmMenus::QueryMenu()
{
    // An empty answer from the keypad leaves both lists as they were.
    const QString text = frmKeyboard::ShowMe();
    if (text.isEmpty()) return;
    mMenus = std::make_unique<cMenus>();
    mItems = std::make_unique<cMenus>();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Text of digits alone goes to AddPrefixCondition on the dish code and is ordered by code. Any
    // other text is a Like on the spell code and is ordered by it. Neither list is limited to a
    // type.
    const bool number = digits.match(text).hasMatch();
    for (auto [list, isNull] : {std::pair{mMenus.get(), false}, {mItems.get(), true}}) {
        if (number) {
            list->AddPrefixCondition(fMenuID, text);
        } else {
            list->AddCondition(fSpellCode, RecordOp::Like, text);
        }
        list->AddCondition(fIsNull, RecordOp::Equals, isNull);
        list->AddOrder(number ? fMenuID : fSpellCode, RecordOrder::Asc);
        list->Query();
    }
    // The strips keep their marks even though the lists now hold dishes of every type.
    ShowMenus(1);
    ShowItems(1);
    ShowCounts();
}

void frmMenus::ctlButtons_Click(int index)
{
    picButton->setFocus();
    // The board takes no taps while a command runs, and it is enabled again whatever the command
    // did.
    setEnabled(false);
    switch (index) {
    case 1:
        // Paging passes the current page ±1 as a temporary; ShowItems clamps it, so paging past
        // either end stays on the end page.
        ShowItems(mCurItemPage - 1);
        break;
    case 2:
        ShowItems(mCurItemPage + 1);
        break;
    case 3:
        SetAllMenuNull(false);
        break;
    case 5:
        SetAllMenuNull(true);
        break;
    case 6:
        ShowMenus(mCurMenuPage - 1);
        break;
    case 7:
        ShowMenus(mCurMenuPage + 1);
        break;
    case 9:
        QueryMenu();
        break;
    case 10:
        hide();
        break;
    default:
        break;
    }
    setEnabled(true);
}

void frmMenus::keyPressEvent(QKeyEvent* e)
{
    // Esc unloads the screen; the next ShowMe loads it anew.
    if (VirtualKeyOf(e) == VK::Escape) {
        // Hidden and then deleted: g_menus turns null, and the next Instance builds a fresh
        // screen.
        hide();
        deleteLater();
        return;
    }
    // Other keys are accepted here so they do not travel on to a parent.
    e->accept();
}

bool frmMenus::event(QEvent* e)
{
    // Not the floor's activation (welcome on the pole display, presence
    // row): this screen shows no bill and greets no guest.
    return QWidget::event(e);
}
