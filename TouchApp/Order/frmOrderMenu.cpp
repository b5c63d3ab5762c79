/*
 * Runs order taking for the current bill. Department and type strips choose a dish list, and a tap
 * turns a dish into a pending cBillItem held in mBillItems. The side column and the option panels
 * edit the selected item and one of its sub-item lines. Pending items stay in memory until
 * SendOrder copies them through CopyItem and StoreOrder writes them and queues their tickets in
 * one transaction; ShowMe and hiding drop them. CurrentItem ties the selected item button, its
 * "Index_" tag and the cookway list's line index together, and mCurPanel (0 dishes, 1 cookways, 2
 * parts, 3 requests, 4 tastes, 5 image) steers paging and refills.
 */
#include "frmOrderMenu.h"

#ifndef Q_MOC_RUN
#include "CBusiness.h"
#include "CCustomerDisplay.h"
#include "CUserRights.h"
#include "cAssignTarget.h"
#include "cCookway.h"
#include "cCookwaySet.h"
#include "cDepartment.h"
#include "cMenuImage.h"
#include "cMenuPart.h"
#include "cMenuType.h"
#include "cMenuUnit.h"
#include "cRequest.h"
#include "cRequestType.h"
#include "cSetMenuItem.h"
#include "cSpecailType.h"
#include "cTaste.h"
#include "cTypeAssign.h"
#endif
#include "AppPath.h"
#include "cLanguage.h"
#include "Clock.h"
#include "cBillKeypad.h"
#include "cMenuCodePad.h"
#include "cProgressBar.h"
#include "cTouchGrid.h"
#include "ctlCookwayList.h"
#include "frmAlert.h"
#include "frmCookwayAmount.h"
#include "frmKeyboard.h"
#include "frmMenuImage.h"
#include "frmMenuName.h"
#include "frmBackGround.h"
#include "frmMenuAmount.h"
#include "frmMenuPrice.h"
#include "frmMsgForm.h"
#include "modBackground.h"
#include "modBillView.h"
#include "modCheckUser.h"
#include "modColor.h"
#include "modControls.h"
#include "modLanguage.h"
#include "modMain.h"
#include "modPublic.h"
#include "mod_fc_Picture.h"
#include "mod_fc_String.h"
#include "SqlDialect.h"
#include "TouchTimer.h"
#include "Twips.h"
#include "VbFormat.h"

#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>

#include <cmath>

namespace {

const QString kForm = QStringLiteral("frmOrderMenu");
// The QPointer turns null when the screen is deleted, and Instance then builds a new one.
QPointer<frmOrderMenu> g_order;

// The number of pending items per page equals the item grid's button count, 8 × 1.
constexpr int kItemsPerPage = 8;
// Each option page is its grid less the clear button: 7 × 6 − 1 = 41 for cookways and requests, 7
// × 7 − 1 = 48 for parts and tastes.
constexpr int kCookwaysPerPage = 41;
constexpr int kRequestsPerPage = 41;
constexpr int kPartsPerPage = 48;
constexpr int kTastesPerPage = 48;
// kPanelOn and kPanelOff colour the side column's panel buttons, and kPressed marks a chosen
// option.
const QColor kPanelOn(255, 128, 128);
const QColor kPanelOff(237, 68, 76);
const QColor kPressed(255, 255, 160);
const QColor kPanelBack(58, 110, 165);
using KeypadValue::AmountText;

// Mark("x") gives "(x)". State words and cookway summaries are stored this way, so every
// contains() test must wrap its word the same way to find it.
QString Mark(const QString& word, QChar open = QLatin1Char('('), QChar close = QLatin1Char(')'))
{
    return open + word + close;
}

// Cooking ways and tastes are held on a line as "[code]" / "[taste]".
QString Bracket(const QString& word)
{
    return Mark(word, QLatin1Char('['), QLatin1Char(']'));
}

// Dish buttons under the open menu-code pad: rows 4 to 7 of columns 1 to 3.
bool UnderPad(int i)
{
    // Buttons are numbered across six columns. Example: button 20 is row 4, column 2, so it is
    // under the pad; button 22 is column 4, so it is not. Twelve buttons are under the pad.
    const int row = (i - 1) / 6 + 1, col = (i - 1) % 6 + 1;
    return row >= 4 && col <= 3;
}

int Pages(int count, int size)
{
    // Division rounded up: Pages(0, 8) is 0 and Pages(17, 8) is 3.
    return count / size + (count % size > 0 ? 1 : 0);
}

void Clamp(int& lPage, int pages)
{
    // The order matters: with 0 pages the page first drops to 0 and is then lifted to 1, so an
    // empty list still shows page 1.
    if (lPage > pages) lPage = pages;
    if (lPage < 1) lPage = 1;
}

} // namespace

frmOrderMenu* frmOrderMenu::Instance()
{
    // Built lazily with no parent, so the screen is its own top-level window.
    if (!g_order) g_order = new frmOrderMenu;
    return g_order;
}

bool frmOrderMenu::Loaded()
{
    return !g_order.isNull();
}

frmOrderMenu::frmOrderMenu(QWidget* parent) : QWidget(parent)
{
    setObjectName(kForm);
    setFocusPolicy(Qt::StrongFocus);
    // Every panel gets the kPanelBack fill and click focus, and by default is a child of the
    // screen itself.
    auto panel = [this](const char* name, QWidget* parent = nullptr) {
        auto* p = new QWidget(parent ? parent : this);
        p->setObjectName(QLatin1String(name));
        p->setFocusPolicy(Qt::ClickFocus);
        p->setAutoFillBackground(true);
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, kPanelBack);
        p->setPalette(pal);
        return p;
    };
    auto label = [](const char* name, QWidget* parent, const QString& caption = QString()) {
        auto* l = new QLabel(caption, parent);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // This hidden label receives the background image that PaintBackground copies onto the panels.
    picBackGround = label("picBackGround", this);
    picBackGround->hide();
    picDepartType = panel("picDepartType");
    picMenuType = panel("picMenuType");
    picTool = panel("picTool");
    picButton = panel("picButton");
    picItem = panel("picItem");
    picMenu = panel("picMenu");
    picCookway = panel("picCookway");
    picMenuPart = panel("picMenuPart");
    picRequest = panel("picRequest");
    picTaste = panel("picTaste");
    picHolder = panel("picHolder");
    picStatus = panel("picStatus");
    picProgress = panel("picProgress");

    ctlDepts = new cTouchGrid(QStringLiteral("ctlDepts"), 1, 11, picDepartType);
    ctlTypes = new cTouchGrid(QStringLiteral("ctlTypes"), 1, 11, picMenuType);
    ctlTools = new cTouchGrid(QStringLiteral("ctlTools"), 1, 11, picTool);
    ctlButtons = new cTouchGrid(QStringLiteral("ctlButtons"), 9, 1, picButton);
    ctlItems = new cTouchGrid(QStringLiteral("ctlItems"), kItemsPerPage, 1, picItem);
    // 7 × 6 = 42 dish buttons, laid out in the six columns that UnderPad counts.
    ctlMenus = new cTouchGrid(QStringLiteral("ctlMenus"), 7, 6, picMenu);
    ctlCookwaySets = new cTouchGrid(QStringLiteral("ctlCookwaySets"), 7, 1, picCookway);
    ctlCookwaies = new cTouchGrid(QStringLiteral("ctlCookwaies"), 7, 6, picCookway);
    ctlMenuParts = new cTouchGrid(QStringLiteral("ctlMenuParts"), 7, 7, picMenuPart);
    ctlRequestTypes = new cTouchGrid(QStringLiteral("ctlRequestTypes"), 7, 1, picRequest);
    ctlRequests = new cTouchGrid(QStringLiteral("ctlRequests"), 7, 6, picRequest);
    ctlTastes = new cTouchGrid(QStringLiteral("ctlTastes"), 7, 7, picTaste);
    // The class name is qualified because the member carries the same name.
    ctlCookwayList = new ::ctlCookwayList(this);

    lblDepartType = label("lblDepartType", picDepartType, QStringLiteral("部\r\n门"));
    lblMenuType = label("lblMenuType", picMenuType, QStringLiteral("菜\r\n类"));
    lblItem = label("lblItem", picItem);
    lblMenu = label("lblMenu", picMenu);
    for (QLabel* l : {lblDepartType, lblMenuType, lblItem, lblMenu}) {
        l->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
        l->setAlignment(Qt::AlignCenter);
    }
    lblItem->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblMenu->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    lblUser = label("lblUser", picStatus, QStringLiteral("操作员:"));
    txtUser = label("txtUser", picStatus);
    lblPeriod = label("lblPeriod", picStatus, QStringLiteral("班次:"));
    txtPeriod = label("txtPeriod", picStatus);
    lblWorkStation = label("lblWorkStation", picStatus, QStringLiteral("站点:"));
    txtWorkStation = label("txtWorkStation", picStatus);
    txtDate = label("txtDate", picStatus);
    txtTime = label("txtTime", picStatus);
    lblInfo = label("lblInfo", picStatus);
    for (QLabel* l : picStatus->findChildren<QLabel*>())
        l->setStyleSheet(QStringLiteral("color: white;"));

    imgGet = label("imgGet", picHolder);
    imgGet->setAlignment(Qt::AlignCenter);
    imgGet->setCursor(Qt::PointingHandCursor);
    lblNoImage = label("lblNoImage", picHolder, QStringLiteral("图片暂缺"));
    lblNoImage->setAlignment(Qt::AlignCenter);
    lblNoImage->setStyleSheet(QStringLiteral("color: white; font-size: 16pt;"));
    lblNoImage->hide();
    // Releases on the picture or on its holder open the image viewer (see eventFilter).
    imgGet->installEventFilter(this);
    picHolder->installEventFilter(this);

    lblProgress = label("lblProgress", picProgress, QStringLiteral("正在送单中..."));
    lblProgress->setStyleSheet(QStringLiteral("color: white; font-size: 14pt;"));
    ProgressBar1 = new cProgressBar(picProgress);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);

    // The menu-code pad over the lower left of the dish grid.
    picMenuID = new cMenuCodePad(picMenu);
    // The pad's result list is copied into mMenus through SetMenuList, which shows page 1 while
    // the pad stays open.
    picMenuID->host.ShowList = [this](std::shared_ptr<cMenus> list) {
        QList<std::shared_ptr<cMenu>> menus;
        for (const auto& m : *list)
            menus << m;
        SetMenuList(std::move(menus));
    };
    // Returns false when button 1 is blank, so the pad can tell that no dish was ordered.
    picMenuID->host.PressFirstDish = [this] {
        if (!ctlMenus->cell(1).Visible) return false;
        ctlMenus_Click(1);
        return true;
    };
    // Once the pad is hidden, ShowMenus lays the dishes out on all 42 buttons again at the current
    // page.
    picMenuID->host.Hide = [this] {
        picMenuID->hide();
        ShowMenus(mMenuPage);
    };
    // Esc in the code box leaves the screen as anywhere else on it.
    picMenuID->txtMenuID->installEventFilter(this);
    picMenuID->hide();

    connect(ctlDepts, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlDepts_Click);
    connect(ctlTypes, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlTypes_Click);
    connect(ctlMenus, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlMenus_Click);
    connect(ctlItems, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlItems_Click);
    connect(ctlButtons, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlButtons_Click);
    connect(ctlTools, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlTools_Click);
    connect(ctlCookwaySets, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlCookwaySets_Click);
    connect(ctlRequestTypes, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlRequestTypes_Click);
    connect(ctlCookwaies, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlCookwaies_Click);
    connect(ctlMenuParts, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlMenuParts_Click);
    connect(ctlRequests, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlRequests_Click);
    connect(ctlTastes, &cTouchGrid::cellClicked, this, &frmOrderMenu::ctlTastes_Click);
    connect(ctlCookwayList, &::ctlCookwayList::OnSeleted, this, &frmOrderMenu::ctlCookwayList_OnSeleted);

    Timer1 = new TouchTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &TouchTimer::Timer, this, &frmOrderMenu::Timer1_Timer);

    // Load, in the order of the original form.
    LoadStateColors();
    LoadLanguage();
    SetHelpContext(this, QStringLiteral("030204_OrderMenu"));
    ResizeControls();
    // Only ShowPanel decides later which of these panels is shown.
    for (QWidget* p : {picCookway, picMenuPart, picRequest, picTaste, picHolder, picProgress})
        p->hide();
    ctlCookwayList->hide();
    Timer1->setEnabled(true);
    RegisterForm(this);
}

QString frmOrderMenu::Text(const QString& key, const QString& property) const
{
    // The key and property are joined with "/" exactly as LoadLanguage stores them; a pair never
    // loaded gives an empty string.
    return mTexts.value(key + QLatin1Char('/') + property);
}

void frmOrderMenu::LoadStateColors()
{
    // Each grid's default back colour and text colour come from the form's state-colour table,
    // falling back to grey and 0.
    for (cTouchGrid* g : {ctlDepts, ctlTypes, ctlButtons, ctlTools, ctlItems, ctlMenus, ctlRequestTypes, ctlRequests,
                          ctlCookwaySets, ctlCookwaies, ctlMenuParts, ctlTastes}) {
        const QString name = g->objectName();
        g->setDefaultBackColor(
            OleToColor(GetStateColor(kForm, name, stDefault, 0, ColorToOle(QColor(192, 192, 192)))));
        g->setForeColor(OleToColor(GetStateColor(kForm, name, stDefault, 1, 0)));
    }
    // These two colours are what ShowMenus paints dish buttons with, chosen by the dish's IsNull
    // flag.
    mMenuColor = OleToColor(GetStateColor(kForm, QStringLiteral("Menu"), stDefault, 0, 0x2AC200));
    mIsNullColor = OleToColor(GetStateColor(kForm, QStringLiteral("Menu"), stIsNull, 0, ColorToOle(QColor(128, 128, 128))));
}

void frmOrderMenu::LoadLanguage()
{
    cLanguage& lang = FormLanguage();
    lang.AppExeName = lang.programName();
    lang.Section = kForm;
    const QString cr(QChar(13));
    const QList<std::tuple<const char*, const char*, QString>> texts{
        {"Msg_DataFormat", "Default", QStringLiteral("YYYY年MM月DD日")},
        {"Msg_TimeFormat", "Default", QStringLiteral("hh：mm：ss")},
        {"Msg_MenuPages", "Default", QStringLiteral("菜单：请点菜")},
        {"Msg_MenuPages", "Left", QStringLiteral("菜单：共")},
        {"Msg_MenuPages", "Middle", QStringLiteral("项，第")},
        {"Msg_MenuPages", "Right", QStringLiteral("页")},
        {"Msg_ItemPages", "Default", QStringLiteral("点菜单：请点菜")},
        {"Msg_ItemPages", "Left", QStringLiteral("点菜单：共")},
        {"Msg_ItemPages", "Middle", QStringLiteral("项，第")},
        {"Msg_ItemPages", "Right", QStringLiteral("页")},
        {"Msg_State", "Default", QStringLiteral("即上")},
        {"Msg_State", "MenuHurry", QStringLiteral("加快")},
        {"Msg_State", "AllMenuHurry", QStringLiteral("全单加快")},
        {"Msg_State", "MenuRespite", QStringLiteral("叫起")},
        {"Msg_State", "AllMenuRespite", QStringLiteral("全单叫起")},
        {"Msg_State", "Setup", QStringLiteral("拼上")},
        {"Msg_State", "ChangeMenuName", QStringLiteral("修改菜名")},
        {"Msg_IsSentMenu", "Default", QStringLiteral("赠")},
        {"Msg_CookwayUnit", "Default", QStringLiteral("份")},
        {"Msg_MultiCookwaies", "Default", QStringLiteral("食")},
        {"Msg_Price", "Default", QStringLiteral("×￥")},
        {"Msg_SubPrice", "Default", QStringLiteral("＋￥")},
        {"Msg_SpecailType", "Default", QStringLiteral("特别") + cr + QStringLiteral("菜式")},
        {"Msg_Table", "Default", QStringLiteral("【台】")},
        {"Msg_Sum", "Default", QStringLiteral("【合计】")},
        {"Msg_ChangeMenuAmount", "Default", QStringLiteral("数量")},
        {"Msg_ChangeMenuAmount", "AddOne", QStringLiteral("+1")},
        {"Msg_ChangeMenuAmount", "CancelOne", QStringLiteral("-1")},
        {"Msg_ChangeMenuPrice", "Default", QStringLiteral("价格")},
        {"Msg_ChangeMenuPrice", "Privilege", QStringLiteral("不允许修改菜价格：您的权限不足！")},
        {"Msg_GetCookwaies", "Default", QStringLiteral("做法")},
        {"Msg_GetCookwaies", "Clear", QStringLiteral("清除") + cr + QStringLiteral("做法")},
        {"Msg_GetCookwaies", "Type", QStringLiteral("本类") + cr + QStringLiteral("做法")},
        {"Msg_GetMenuParts", "Default", QStringLiteral("状型")},
        {"Msg_GetMenuParts", "Clear", QStringLiteral("清除") + cr + QStringLiteral("状型")},
        {"Msg_GetRequests", "Default", QStringLiteral("要求")},
        {"Msg_GetRequests", "Clear", QStringLiteral("清除") + cr + QStringLiteral("要求")},
        {"Msg_GetRequests", "All", QStringLiteral("全部") + cr + QStringLiteral("要求")},
        {"Msg_GetTastes", "Default", QStringLiteral("口味")},
        {"Msg_GetTastes", "Clear", QStringLiteral("清除") + cr + QStringLiteral("口味")},
        {"Msg_GetMenuImage", "Default", QStringLiteral("图片")},
        {"Msg_SetSentMenu", "Default", QStringLiteral("赠送")},
        {"Msg_SetSentMenu", "Left", QStringLiteral("赠送“")},
        {"Msg_SetSentMenu", "Rigth", QStringLiteral("”")},
        {"Msg_SetSentMenu", "Privilege_Left", QStringLiteral("不允许赠送“")},
        {"Msg_SetSentMenu", "Privilege_Right", QStringLiteral("”：您的权限不足！")},
        {"Msg_QueryMenu", "Default", QStringLiteral("查询")},
        {"Msg_MenuID", "Default", QStringLiteral("编码")},
        {"Msg_SentFirst", "Default", QStringLiteral("先送")},
        {"Msg_OrderMenu", "Default", QStringLiteral("送单")},
        {"Msg_OrderMenu", "NoItems", QStringLiteral("没有需要分单打印的项目!")},
        {"Msg_OrderMenu", "NoSetup", QStringLiteral("不允许分单：“拼上”不能只有一个菜品！")},
        {"Msg_OrderMenu", "Fault", QStringLiteral("送单以及分单打印失败!")},
        {"Msg_OrderMenu", "Confirm", QStringLiteral("确定要送单吗？")},
        {"Msg_OrderMenu", "SentFirst", QStringLiteral("确定要先送吗？")},
        {"Msg_PageUp", "Default", QStringLiteral("上页")},
        {"Msg_PageDown", "Default", QStringLiteral("下页")},
        {"Msg_Clear", "Default", QStringLiteral("清除")},
        {"Msg_Clear", "Confirm", QStringLiteral("确定要清除已经点的菜吗？")},
        {"Msg_Return", "Default", QStringLiteral("返回")},
        {"Msg_IsNull_Left", "Default", QStringLiteral("【")},
        {"Msg_IsNull_Right", "Default", QStringLiteral("】已经沽清，是否要继续点菜？")},
        {"Msg_NoAssign_Left", "Default", QStringLiteral("【")},
        {"Msg_NoAssign_Right", "Default", QStringLiteral("】没有设置出品部门，不能点这个菜！")},
        {"Msg_AddItem_At", "Default", QStringLiteral("在")},
        {"Msg_AddItem_Format", "Default", QStringLiteral("HH点MM分SS秒")},
        {"Msg_AddItem_In", "Default", QStringLiteral("，距现在约有")},
        {"Msg_AddItem_Minute", "Default", QStringLiteral("分钟，")},
        {"Msg_AddItem_Sent", "Default", QStringLiteral("曾赠送过")},
        {"Msg_AddItem_Ordered", "Default", QStringLiteral("曾点过")},
        {"Msg_AddItem_Left", "Default", QStringLiteral("【")},
        {"Msg_AddItem_Right", "Default", QStringLiteral("】")},
        {"Msg_AddItem_Confirm", "Default", QStringLiteral("请确认是否要继续点这个菜？")},
    };
    // Each built-in text is replaced by the language file's value when one is set.
    for (const auto& [key, property, def] : texts)
        mTexts.insert(QLatin1String(key) + QLatin1Char('/') + QLatin1String(property),
                      lang.getValue(QLatin1String(key), QLatin1String(property), def));
    for (QWidget* w : std::initializer_list<QWidget*>{lblNoImage, lblDepartType, lblMenuType, lblProgress, lblUser,
                                                       lblPeriod, lblWorkStation})
        SetCaption(lang, w);
    // The pad reads its own captions from the same language section.
    picMenuID->LoadLanguage(lang);
}

void frmOrderMenu::ResizeControls()
{
    const QSize screen = TouchScreenSize(this);
    const double W = Twips::FromPixels(screen.width()), H = Twips::FromPixels(screen.height());
    // W and H are in twips. A display of 9000 twips or less on either side gets the small fonts.
    mSmall = W <= 9000 || H <= 9000;
    // The designed font, or on a small display "宋体" of the small size, not bold.
    auto font = [this](double size, bool bold, double smallSize) {
        QFont f = QWidget::font();
        if (mSmall) {
            f.setFamilies({QStringLiteral("宋体"), f.family()});
            f.setPointSizeF(smallSize);
            f.setBold(false);
        } else {
            f.setFamilies({QStringLiteral("Verdana"), f.family()});
            f.setPointSizeF(size);
            f.setBold(bold);
        }
        return f;
    };
    ctlDepts->setFont(font(15, true, 10));
    ctlTypes->setFont(font(12, true, 10));
    ctlTools->setFont(font(15, true, 12));
    ctlButtons->setFont(font(15, true, 12));
    // The pending items' captions take their own size by their lines (ShowItem).
    ctlItems->setFont(font(14.25, false, 10));
    // Dish buttons use 9.75 pt on large displays, which is smaller than their 10 pt on small ones.
    ctlMenus->setFont(font(9.75, true, 10));
    for (cTouchGrid* g : {ctlMenuParts, ctlRequestTypes, ctlRequests, ctlTastes, ctlCookwaySets, ctlCookwaies})
        g->setFont(font(15, false, 10));
    if (mSmall) ctlCookwayList->setSmall();
    // A caption too long for its button at these sizes (a long dish name, a
    // language's longer word) is drawn as large as fits rather than cut.
    for (cTouchGrid* g : {ctlDepts, ctlTypes, ctlTools, ctlButtons, ctlItems, ctlMenus, ctlMenuParts, ctlRequestTypes,
                          ctlRequests, ctlTastes, ctlCookwaySets, ctlCookwaies})
        g->setShrinkToFit(true);

    auto px = [](double twips) { return int(std::lround(twips / Twips::PerPixel)); };
    // Both edges are rounded and then subtracted, so neighbours placed from adjacent twip values
    // meet without a gap or an overlap. Width and height are at least 1 pixel.
    auto place = [&](QWidget* w, double l, double t, double wd, double ht) {
        w->setGeometry(px(l), px(t), std::max(1, px(l + wd) - px(l)), std::max(1, px(t + ht) - px(t)));
    };
    // m is the margin and S the status strip's height, both in twips.
    const double m = 90, S = 555;
    // The width splits into eleven units and the height, less the status strip and margins, into
    // eleven rows. Example: H = 12000 gives R = (12000 − 555 − 450) / 11 ≈ 999.5. Departments sit
    // at m, types at R + 2m, the middle band of 8R at 2R + 3m, tools at 10R + 4m, ending 90 twips
    // above the status strip.
    const double U = (W - 180) / 11, R = (H - S - 450) / 11;
    setGeometry(0, 0, screen.width(), screen.height());
    place(picStatus, 0, H - S, W, S);
    place(picDepartType, m, m, 11 * U, R);
    place(picMenuType, m, R + 2 * m, 11 * U, R);
    place(picTool, m, 10 * R + 4 * m, 11 * U, R);
    // Strips leave room on the left for their two-line title.
    for (auto [grid, panel, title] : {std::tuple{ctlDepts, picDepartType, lblDepartType},
                                      std::tuple{ctlTypes, picMenuType, lblMenuType}}) {
        // Each strip leaves 360 twips on the left for its two-line title.
        title->setGeometry(0, 0, px(360), panel->height());
        grid->setGeometry(px(360), 0, panel->width() - px(360), panel->height());
        grid->setGap(px(45) / 2);
    }
    ctlTools->setGeometry(picTool->rect());
    ctlTools->setGap(px(45) / 2);
    // The command column lies under the fourth tool button.
    const QRect tool4 = ctlTools->cellRect(4);
    // The tool button's pixel rectangle is turned back into twips and moved right by picTool's
    // margin m, so the column has the same left edge and width as that button.
    const double bL = m + tool4.left() * Twips::PerPixel, bW = tool4.width() * Twips::PerPixel;
    place(picButton, bL, 2 * R + 3 * m, bW, 8 * R + 45);
    ctlButtons->setGeometry(picButton->rect());
    ctlButtons->setGap(px(45) / 2);
    // The pending-item panel takes the width left of the command column, and the dish panel
    // everything to its right.
    place(picItem, m, 2 * R + 3 * m, bL - 2 * m, 8 * R);
    // Item and dish headers are 345 twips tall, and the grids start right below them.
    lblItem->setGeometry(px(90), 0, picItem->width() - px(90), px(345));
    ctlItems->setGeometry(0, px(345), picItem->width(), picItem->height() - px(345));
    ctlItems->setGap(px(45) / 2);
    const double mL = bL + bW + m;
    place(picMenu, mL, 2 * R + 3 * m, W - mL - m, 8 * R);
    lblMenu->setGeometry(px(90), 0, picMenu->width() - px(90), px(345));
    ctlMenus->setGeometry(0, px(345), picMenu->width(), picMenu->height() - px(345));
    ctlMenus->setGap(px(20));
    // The pad covers columns 1 to 3 of dish rows 4 to 7.
    const QRect c19 = ctlMenus->cellRect(19), c22 = ctlMenus->cellRect(22), c37 = ctlMenus->cellRect(37);
    // The rectangle runs from button 19's left edge to button 22's left edge and from button 19's
    // top to button 37's bottom, with 2 pixels spare above and below. ctlMenus->y() converts it to
    // picMenu's coordinates.
    picMenuID->setGeometry(c19.left(), ctlMenus->y() + c19.top() - 2, c22.left() - c19.left(),
                           c37.bottom() - c19.top() + 4);
    picMenuID->ResizeButtons();
    // The cookway list lies over the top of the dish panel, one strip row high. The four option
    // panels fill the rest of that area below a margin.
    ctlCookwayList->setGeometry(picMenu->x(), picMenu->y(), picMenu->width(), px(R));
    const int optTop = ctlCookwayList->y() + ctlCookwayList->height() + px(m);
    const QRect optRect(picMenu->x(), optTop, picMenu->width(), picMenu->y() + picMenu->height() - optTop);
    for (QWidget* p : {picMenuPart, picRequest, picTaste, picCookway})
        p->setGeometry(optRect);
    // The side grid is one of seven cells wide and overlaps the main grid by one gap.
    const int cellW = (optRect.width() - px(20)) / 7;
    for (auto [side, grid] : {std::pair{ctlRequestTypes, ctlRequests}, std::pair{ctlCookwaySets, ctlCookwaies}}) {
        side->setGeometry(0, 0, cellW + px(20), optRect.height());
        grid->setGeometry(cellW, 0, optRect.width() - cellW, optRect.height());
        side->setGap(px(20));
        grid->setGap(px(20));
    }
    for (cTouchGrid* g : {ctlMenuParts, ctlTastes}) {
        g->setGeometry(0, 0, optRect.width(), optRect.height());
        g->setGap(px(20));
    }
    // The image holder takes exactly the dish panel's place.
    picHolder->setGeometry(picMenu->geometry());
    imgGet->setGeometry(picHolder->rect());
    lblNoImage->setGeometry((picHolder->width() - px(1980)) / 2, (picHolder->height() - px(570)) / 2, px(1980),
                            px(570));
    // The progress panel is 6720 × 1500 twips, centred on the screen.
    picProgress->setGeometry(int((screen.width() - px(6720)) / 2), int((screen.height() - px(1500)) / 2), px(6720),
                             px(1500));
    lblProgress->setGeometry(px(495), px(225), px(4000), px(435));
    ProgressBar1->setGeometry(px(495), px(720), px(5820), px(510));

    // Status bar cells.
    QFont sf = QWidget::font();
    // Every status label gets 11 pt, or 9 pt on a small display.
    sf.setPointSize(mSmall ? 9 : 11);
    for (QLabel* l : picStatus->findChildren<QLabel*>())
        l->setFont(sf);
    // Date and clock as wide as their longest texts, then operator, meal
    // period, station and the information line.
    const QFontMetrics fm(sf);
    // The date and time formats are measured on this one fixed moment to size their labels.
    const QDateTime sample(QDate(2088, 12, 28), QTime(23, 58, 58));
    // Labels are one text line plus 4 pixels high, centred vertically in the strip.
    const int lh = fm.height() + 4, top = (picStatus->height() - lh) / 2;
    int x = px(225);
    // Each label is placed at x, and x then moves on by its width plus a 90-twip gap.
    auto put = [&](QLabel* w, int width) {
        w->setGeometry(x, top, width, lh);
        x += width + px(90);
    };
    put(txtDate, fm.horizontalAdvance(Format(sample, Text(QStringLiteral("Msg_DataFormat")))) + 6);
    put(txtTime, fm.horizontalAdvance(Format(sample, Text(QStringLiteral("Msg_TimeFormat")))) + 6);
    // An extra gap separates the clock from the operator's block.
    x += px(90);
    put(lblUser, fm.horizontalAdvance(lblUser->text()) + 4);
    put(txtUser, px(1305));
    put(lblPeriod, fm.horizontalAdvance(lblPeriod->text()) + 4);
    put(txtPeriod, px(900));
    put(lblWorkStation, fm.horizontalAdvance(lblWorkStation->text()) + 4);
    put(txtWorkStation, px(1485));
    // The information line takes the rest of the width, at least 1500 twips.
    put(lblInfo, std::max(px(1500), screen.width() - x - px(135)));

    if (LoadBackground(picBackGround, this))
        for (QWidget* p : {picDepartType, picMenuType, picItem, picButton, picMenu, picCookway, picMenuPart, picRequest,
                           picTaste, picTool, picStatus})
            PaintBackground(p, picBackGround);
}

void frmOrderMenu::ShowMe()
{
    setWindowTitle(QString());
    const QDateTime now = Clock::current().now();
    txtDate->setText(Format(now, Text(QStringLiteral("Msg_DataFormat"))));
    txtTime->setText(Format(now, Text(QStringLiteral("Msg_TimeFormat"))));
    // A user ID of up to four characters is shown with the name; a longer one is left out and only
    // the name is shown.
    txtUser->setText(gUserID.size() <= 4 ? gUserID + QLatin1Char('/') + gUserName : gUserName);
    txtWorkStation->setText(gWorkStationID + QLatin1Char('/') + gWorkStationName);
    // Without a business object the period label keeps its last text.
    if (gBusiness) txtPeriod->setText(gBusiness->BillOps().GetPeriodName(now));
    picProgress->hide();
    // The bill and its price rule, read once for this visit.
    mBill = BillView::CurBill();
    // The price rule is loaded for the bill's discount here only, so dish prices on this visit
    // follow the rule that held at ShowMe.
    mPriceRule = cPriceRule();
    mPriceRule.Load(mBill.DiscountID());
    // Items left unsent by an earlier visit are dropped here.
    mBillItems.clear();
    // The strips, the pending list, both option side columns and the command buttons are filled
    // from scratch on every visit.
    LoadDepartments();
    RefreshItemList();
    FillRequestTypes();
    FillCookwaySets();
    InitButtons();
    QApplication::processEvents();
    show();
    raise();
    activateWindow();
}

void frmOrderMenu::hideEvent(QHideEvent* e)
{
    // Return, Esc and the desktop's time-out leave unsent dishes behind:
    // they are dropped, never sent later by surprise.
    mBillItems.clear();
    QWidget::hideEvent(e);
}

void frmOrderMenu::HideMe()
{
    hide();
    QApplication::processEvents();
}

// The tags drive DoCommand, and the captions come from the loaded texts. Side buttons start in
// kPanelOff and MarkPanelButtons lights the open panel.
void frmOrderMenu::InitButtons()
{
    const QList<std::pair<QString, QString>> side{
        {QStringLiteral("+1"), Text(QStringLiteral("Msg_ChangeMenuAmount"), QStringLiteral("AddOne"))},
        {QStringLiteral("-1"), Text(QStringLiteral("Msg_ChangeMenuAmount"), QStringLiteral("CancelOne"))},
        {QStringLiteral("ChangeMenuAmount"), Text(QStringLiteral("Msg_ChangeMenuAmount"))},
        {QStringLiteral("ChangeMenuPrice"), Text(QStringLiteral("Msg_ChangeMenuPrice"))},
        {QStringLiteral("GetCookwaies"), Text(QStringLiteral("Msg_GetCookwaies"))},
        {QStringLiteral("GetMenuParts"), Text(QStringLiteral("Msg_GetMenuParts"))},
        {QStringLiteral("GetRequests"), Text(QStringLiteral("Msg_GetRequests"))},
        {QStringLiteral("GetTastes"), Text(QStringLiteral("Msg_GetTastes"))},
        {QStringLiteral("GetMenuImage"), Text(QStringLiteral("Msg_GetMenuImage"))}};
    // Eleven tags fill the 1 × 11 tool strip in this order.
    const QList<std::pair<QString, QString>> tools{
        {QStringLiteral("ItemUp"), Text(QStringLiteral("Msg_PageUp"))},
        {QStringLiteral("ItemDown"), Text(QStringLiteral("Msg_PageDown"))},
        {QStringLiteral("SetSentMenu"), Text(QStringLiteral("Msg_SetSentMenu"))},
        {QStringLiteral("QueryMenu"), Text(QStringLiteral("Msg_QueryMenu"))},
        {QStringLiteral("MenuID"), Text(QStringLiteral("Msg_MenuID"))},
        {QStringLiteral("SentFirst"), Text(QStringLiteral("Msg_SentFirst"))},
        {QStringLiteral("OrderMenu"), Text(QStringLiteral("Msg_OrderMenu"))},
        {QStringLiteral("PageUp"), Text(QStringLiteral("Msg_PageUp"))},
        {QStringLiteral("PageDown"), Text(QStringLiteral("Msg_PageDown"))},
        {QStringLiteral("Clear"), Text(QStringLiteral("Msg_Clear"))},
        {QStringLiteral("Return"), Text(QStringLiteral("Msg_Return"))}};
    QList<cTouchGrid::Cell> cells;
    for (const auto& [tag, caption] : side)
        cells << cTouchGrid::Cell{caption, tag, kPanelOff, true, false};
    ctlButtons->setCells(cells);
    cells.clear();
    for (const auto& [tag, caption] : tools)
        cells << cTouchGrid::Cell{caption, tag, QColor(), true, false};
    ctlTools->setCells(cells);
    MarkPanelButtons();
}

void frmOrderMenu::MarkPanelButtons()
{
    const QStringList keys{QStringLiteral("GetCookwaies"), QStringLiteral("GetMenuParts"), QStringLiteral("GetRequests"),
                           QStringLiteral("GetTastes"), QStringLiteral("GetMenuImage")};
    // A side button's panel number is its tag's position in keys plus one (GetCookwaies 1 …
    // GetMenuImage 5), the same numbering as mCurPanel. Other buttons get 0 and keep their colour.
    for (int i = 1; i <= ctlButtons->Count(); ++i) {
        const int panel = keys.indexOf(ctlButtons->cell(i).Tag) + 1;
        if (panel > 0) ctlButtons->setBackColor(i, panel == mCurPanel ? kPanelOn : kPanelOff);
    }
}

void frmOrderMenu::ShowPanel(int lPanel)
{
    // The position in panels is the panel number, so only picMenu shows for 0 and only picHolder
    // for 5.
    mCurPanel = lPanel;
    const QList<QWidget*> panels{picMenu, picCookway, picMenuPart, picRequest, picTaste, picHolder};
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setVisible(i == lPanel);
    // The cookway list shows with the four option panels only, and is raised because it lies over
    // the same area.
    ctlCookwayList->setVisible(lPanel >= 1 && lPanel <= 4);
    if (ctlCookwayList->isVisible()) ctlCookwayList->raise();
    ctlCookwayList->Redraw();
    MarkPanelButtons();
}

void frmOrderMenu::ctlButtons_Click(int index)
{
    picButton->setFocus();
    DoCommand(ctlButtons->cell(index).Tag);
}

void frmOrderMenu::ctlTools_Click(int index)
{
    picTool->setFocus();
    DoCommand(ctlTools->cell(index).Tag);
}

void frmOrderMenu::ReturnToBill()
{
    // The bill view is shown again before this screen hides; hiding drops the pending items (see
    // hideEvent).
    BillView::ShowBill(BillView::BillID(), QString());
    BillView::ShowMe();
    HideMe();
}

void frmOrderMenu::DoCommand(const QString& sTag)
{
    // Commands are matched by the tags that InitButtons gave the side and tool buttons.
    if (sTag == QLatin1String("+1") || sTag == QLatin1String("-1")) {
        ChangeMenuAmount(sTag);
    } else if (sTag == QLatin1String("ChangeMenuAmount")) {
        ChangeMenuAmount(QString());
    } else if (sTag == QLatin1String("ChangeMenuPrice")) {
        ChangeMenuPrice(false);
    } else if (sTag == QLatin1String("GetCookwaies")) {
        // Each option command resets its panel's page to 0, which the fill clamps to 1.
        mCookwayPage = 0;
        FillCookways(mCookwayPage);
    } else if (sTag == QLatin1String("GetMenuParts")) {
        mMenuPartPage = 0;
        FillMenuParts(mMenuPartPage);
    } else if (sTag == QLatin1String("GetRequests")) {
        mRequestPage = 0;
        FillRequests(mRequestPage);
    } else if (sTag == QLatin1String("GetTastes")) {
        mTastePage = 0;
        FillTastes(mTastePage);
    } else if (sTag == QLatin1String("GetMenuImage")) {
        GetMenuImage();
    } else if (sTag == QLatin1String("SetSentMenu")) {
        SetSentMenu();
    } else if (sTag == QLatin1String("QueryMenu")) {
        QueryMenu();
    } else if (sTag == QLatin1String("MenuID")) {
        // The code box is emptied and shown, and the dishes are laid out again on the buttons not
        // under it.
        picMenuID->txtMenuID->clear();
        picMenuID->show();
        picMenuID->raise();
        ShowPanel(0);
        ShowMenus(mMenuPage);
        picMenuID->txtMenuID->setFocus();
    } else if (sTag == QLatin1String("ItemUp")) {
        ShowItems(mCurItemPage - 1);
    } else if (sTag == QLatin1String("ItemDown")) {
        ShowItems(mCurItemPage + 1);
    } else if (sTag == QLatin1String("PageUp") || sTag == QLatin1String("PageDown")) {
        // The panel's page member is changed in place and handed on by reference, so the fill
        // clamps it and stores the page it showed. On the image panel nothing pages.
        const int d = sTag == QLatin1String("PageUp") ? -1 : 1;
        switch (mCurPanel) {
        case 0: ShowMenus(mMenuPage + d); break;
        case 1: FillCookways(mCookwayPage += d); break;
        case 2: FillMenuParts(mMenuPartPage += d); break;
        case 3: FillRequests(mRequestPage += d); break;
        case 4: FillTastes(mTastePage += d); break;
        default: break;
        }
    } else if (sTag == QLatin1String("Clear")) {
        // Clear asks only when something is pending and drops everything only after confirmation.
        if (mBillItems.isEmpty()) return;
        if (!frmMsgForm::ShowMe(Text(QStringLiteral("Msg_Clear"), QStringLiteral("Confirm")), 6000)) return;
        mBillItems.clear();
        RefreshItemList();
        ShowPanel(0);
    } else if (sTag == QLatin1String("SentFirst")) {
        SendOrder(Text(QStringLiteral("Msg_OrderMenu"), QStringLiteral("SentFirst")));
    } else if (sTag == QLatin1String("OrderMenu")) {
        // OrderMenu leaves before the ShowTotals at the end, because LeaveAfterSend refreshes the
        // totals itself.
        if (SendOrder(Text(QStringLiteral("Msg_OrderMenu"), QStringLiteral("Confirm")))) LeaveAfterSend();
        return;
    } else if (sTag == QLatin1String("Return")) {
        // Unsent items are dropped at the next ShowMe.
        ShowTotals();
        ReturnToBill();
        return;
    }
    // Every other command ends by recomputing the totals and the customer display.
    ShowTotals();
}

void frmOrderMenu::ShowTotals()
{
    // Items marked IsSent are left out of both totals. Example: price 12 × amount 2 plus a cookway
    // amount of 3 adds 27 to the first total.
    Currency t1, t2;
    for (const auto& item : mBillItems) {
        if (item->IsSent()) continue;
        t1 += item->MenuPrice() * item->MenuAmount() + item->CookwayAmount();
        t2 += item->MenuPrice2() * item->MenuAmount() + item->CookwayAmount();
    }
    mTotal1 = t1;
    mTotal2 = t2;
    // With a customer display, both totals are sent to it with the OrderMenu command.
    if (gCustomerDisplay) {
        gCustomerDisplay->SetValue(QStringLiteral("price1"), Format(t1, QStringLiteral("0.00")));
        gCustomerDisplay->SetValue(QStringLiteral("price2"), Format(t2, QStringLiteral("0.00")));
        gCustomerDisplay->Command(QStringLiteral("OrderMenu"));
    }
    // The table shows by name when gHideTableID is set, otherwise by its caption.
    lblInfo->setText(Text(QStringLiteral("Msg_Table")) + (gHideTableID ? mBill.TableName() : mBill.TableCaption()) +
                     QLatin1Char(' ') + Text(QStringLiteral("Msg_Sum")) + Format(t1, QStringLiteral("0.00")));
}

void frmOrderMenu::keyPressEvent(QKeyEvent* e)
{
    // Esc anywhere on the screen goes back to the bill.
    if (e->key() == Qt::Key_Escape) {
        ReturnToBill();
        return;
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // While the pad is open over the dish panel, Enter orders the typed code. A single digit typed
    // outside the code box is fed to the pad's number key. Every other key is swallowed.
    if (picMenuID->isVisible() && mCurPanel == 0) {
        if (enter) {
            picMenuID->OrderTypedCode();
            return;
        }
        const QString t = e->text();
        if (QApplication::focusWidget() != picMenuID->txtMenuID && t.size() == 1 && t[0].isDigit())
            picMenuID->btnNum_Click(t[0].digitValue());
        return;
    }
    // With the pad closed, Enter opens it.
    if (enter) DoCommand(QStringLiteral("MenuID"));
}

bool frmOrderMenu::eventFilter(QObject* o, QEvent* e)
{
    if (o == picMenuID->txtMenuID && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape) {
            keyPressEvent(k);
            return true;
        }
    }
    // The release opens the viewer with the path stored in the picture's Tag property, which
    // GetMenuImage sets and empties.
    if ((o == imgGet || o == picHolder) && e->type() == QEvent::MouseButtonRelease) {
        frmMenuImage::ShowMe(imgGet->property("Tag").toString());
        return true;
    }
    return QWidget::eventFilter(o, e);
}

int frmOrderMenu::SelectedOption(const cTouchGrid* grid) const
{
    // Returns the first button that is both marked and visible, or 0 when there is none.
    for (int i = 1; i <= grid->Count(); ++i)
        if (grid->cell(i).Marked && grid->cell(i).Visible) return i;
    return 0;
}

void frmOrderMenu::SelectOption(cTouchGrid* grid, int index)
{
    // Only buttons whose mark changes are touched. An index outside 1..Count clears every mark.
    for (int i = 1; i <= grid->Count(); ++i) {
        const bool on = i == index;
        if (grid->cell(i).Marked == on) continue;
        grid->setMarked(i, on);
        grid->setBackColor(i, on ? kPressed : QColor());
    }
}

void frmOrderMenu::LoadDepartments()
{
    // The first department button is the special group, whose tag LoadMenuTypes tests for.
    QList<cTouchGrid::Cell> cells{{Text(QStringLiteral("Msg_SpecailType")), QStringLiteral("Specail"), QColor(), true, false}};
    cDepartments departs;
    departs.AddOrder(4, RecordOrder::Asc);
    departs.AddOrder(1, RecordOrder::Asc);
    departs.Query();
    // At most ten departments follow, filling the strip's 11 buttons.
    for (int i = 1; i <= 10 && i <= departs.Count(); ++i)
        cells << cTouchGrid::Cell{departs.Item(i)->DepartName(), departs.Item(i)->DepartID(), QColor(), true, false};
    ctlDepts->setCells(cells);
    // Each visit starts on the special group.
    SelectOption(ctlDepts, 1);
    LoadMenuTypes(QStringLiteral("Specail"));
}

void frmOrderMenu::LoadMenuTypes(const QString& sDepartID)
{
    QList<cTouchGrid::Cell> cells;
    // Special groups get tags prefixed "SpecailTypeID:", which is how LoadMenus tells them from
    // dish type IDs.
    if (sDepartID == QLatin1String("Specail")) {
        cSpecailTypes groups;
        groups.AddOrder(3, RecordOrder::Asc);
        groups.AddOrder(1, RecordOrder::Asc);
        groups.Query();
        for (const auto& g : groups)
            cells << cTouchGrid::Cell{g->SpecailTypeName(), QStringLiteral("SpecailTypeID:") + g->SpecailTypeID(),
                                      QColor(), true, false};
    } else {
        cMenuTypes types;
        types.AddCondition(3, RecordOp::Equals, sDepartID);
        types.AddOrder(5, RecordOrder::Asc);
        types.AddOrder(1, RecordOrder::Asc);
        types.Query();
        for (const auto& t : types)
            cells << cTouchGrid::Cell{t->MenuTypeName(), t->MenuTypeID(), QColor(), true, false};
    }
    // Types beyond the strip's 11 buttons are dropped.
    while (cells.size() > ctlTypes->Count())
        cells.removeLast();
    ctlTypes->setCells(cells);
    // No types means an empty dish list, which shows the ask-to-order text.
    if (cells.isEmpty()) {
        LoadMenus(QString());
        return;
    }
    SelectOption(ctlTypes, 1);
    LoadMenus(cells.first().Tag);
}

void frmOrderMenu::LoadMenus(const QString& sMenuTypeID)
{
    // The pad closes whenever a new list is loaded.
    picMenuID->hide();
    QList<std::shared_ptr<cMenu>> menus;
    static const QString kSpecail = QStringLiteral("SpecailTypeID:");
    // A special group's dishes are read straight from the joined tables in the group's list order.
    if (sMenuTypeID.startsWith(kSpecail)) {
        // The group's code is a bound value, whatever it holds.
        QSqlQuery q(gConnection);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT mn.MenuID, mn.MenuName, mn.MenuPrice1, mn.MenuPrice2, mn.\"IsNull\" "
                                 "FROM mn_Menu mn, mn_SpecailMenu sm WHERE mn.MenuID = sm.MenuID "
                                 "AND sm.SpecailTypeID = ? ORDER BY sm.ListIndex, sm.MenuID"));
        // Only the part after the prefix is bound.
        q.addBindValue(sMenuTypeID.mid(kSpecail.size()));
        // If the query fails, the previous dish list stays.
        if (!q.exec()) return;
        while (q.next()) {
            auto m = std::make_shared<cMenu>();
            m->setMenuID(q.value(0).toString().trimmed());
            m->setMenuName(q.value(1).toString().trimmed());
            m->setMenuPrice1(Currency::fromVariant(q.value(2)));
            m->setMenuPrice2(Currency::fromVariant(q.value(3)));
            m->setIsNull(q.value(4).toInt() != 0);
            // Rows with an empty code or name after trimming are skipped.
            if (m->MenuID().isEmpty() || m->MenuName().isEmpty()) continue;
            menus << m;
        }
    } else {
        cMenus list;
        list.AddCondition(4, RecordOp::Equals, sMenuTypeID);
        list.AddOrder(1, RecordOrder::Asc);
        if (!list.Query()) return;
        for (const auto& m : list)
            menus << m;
    }
    // The page is reset, and SetMenuList shows page 1.
    mMenuPage = 0;
    SetMenuList(std::move(menus));
}

void frmOrderMenu::SetMenuList(QList<std::shared_ptr<cMenu>> menus)
{
    mMenus = std::move(menus);
    ShowMenus(1);
}

void frmOrderMenu::ShowMenus(int& lPage)
{
    const bool pad = picMenuID->isVisible();
    QList<int> usable;
    for (int i = 1; i <= ctlMenus->Count(); ++i)
        if (!pad || !UnderPad(i)) usable << i;
    const int n = int(mMenus.size());
    // Pages are counted over the usable buttons only. Example: with the pad open, 30 buttons
    // remain, so 65 dishes make 3 pages, and page 2 shows dishes 31 to 60.
    const int pages = Pages(n, int(usable.size()));
    Clamp(lPage, pages);
    mMenuPage = lPage;
    lblMenu->setText(pages < 1 ? Text(QStringLiteral("Msg_MenuPages"))
                               : Text(QStringLiteral("Msg_MenuPages"), QStringLiteral("Left")) + QString::number(n) +
                                     Text(QStringLiteral("Msg_MenuPages"), QStringLiteral("Middle")) +
                                     QString::number(lPage) + QLatin1Char('/') + QString::number(pages) +
                                     Text(QStringLiteral("Msg_MenuPages"), QStringLiteral("Right")));
    // Price level 1 shows each dish's second price, otherwise its first, each multiplied by the
    // rule's rate.
    const bool second = mPriceRule.PriceLevel() == 1;
    const Currency rate = mPriceRule.PriceRate();
    const QString pattern = gCurrencySign + QStringLiteral("0.00");
    // Cells start blank, so buttons under the pad and past the list's end stay empty.
    QList<cTouchGrid::Cell> cells(ctlMenus->Count());
    for (int j = 0; j < usable.size(); ++j) {
        const int k = (lPage - 1) * int(usable.size()) + j;
        if (k >= n) break;
        const cMenu& m = *mMenus[k];
        cTouchGrid::Cell& c = cells[usable[j] - 1];
        // With the pad open the code leads the caption, so a typed code can be matched by eye;
        // otherwise the name and the price are shown.
        c.Caption = pad ? m.MenuID() + QChar(13) + m.MenuName()
                        : m.MenuName() + QChar(13) + Format((second ? m.MenuPrice2() : m.MenuPrice1()) * rate, pattern);
        c.Tag = m.MenuID();
        c.Visible = true;
        c.BackColor = m.IsNull() ? mIsNullColor : mMenuColor;
    }
    ctlMenus->setCells(cells);
    // Listing dishes always closes any open option panel.
    ShowPanel(0);
}

QString frmOrderMenu::PickStripButton(QWidget* panel, cTouchGrid* grid, int index)
{
    panel->setFocus();
    // A blank button returns an empty tag and leaves the selection alone.
    const QString tag = grid->cell(index).Tag;
    if (!tag.isEmpty()) SelectOption(grid, index);
    return tag;
}

void frmOrderMenu::ctlDepts_Click(int index)
{
    if (const QString tag = PickStripButton(picDepartType, ctlDepts, index); !tag.isEmpty()) LoadMenuTypes(tag);
}

void frmOrderMenu::ctlTypes_Click(int index)
{
    if (const QString tag = PickStripButton(picMenuType, ctlTypes, index); !tag.isEmpty()) LoadMenus(tag);
}

void frmOrderMenu::ctlMenus_Click(int index)
{
    ctlMenus->setFocus();
    // A dialog of this press is open: a second tap waits for it.
    if (mInMenuClick) return;
    // The guard is cleared on every path out, including the early return below.
    mInMenuClick = true;
    const QString menuID = ctlMenus->cell(index).Tag;
    cMenu menu;
    if (menuID.isEmpty() || !menu.Load(menuID)) {
        mInMenuClick = false;
        return;
    }
    // A set dish asks once for the amount, then adds each part with the set's name as prefix.
    // Example: 2 sets of a part stored with amount 1.5 add 3 of that part.
    if (menu.IsSetMenu()) {
        QString code = menu.MenuID(), unitID, unitName;
        Currency amount(1);
        std::shared_ptr<cMenuUnit> unit;
        if (frmMenuAmount::ShowMe(code, unitID, unitName, amount, unit) && amount > Currency()) {
            cSetMenuItems parts;
            parts.AddCondition(1, RecordOp::Equals, menu.MenuID());
            parts.AddOrder(2, RecordOrder::Asc);
            parts.Query();
            for (const auto& p : parts)
                AddPendingItem(p->MenuID(), menu.MenuName(), p->Amount() * amount);
        }
    } else {
        // Another waiter ordered this dish on the bill a short while ago.
        cBillItems earlier;
        // The query looks for rows of this dish on the current bill whose user differs from
        // gUserID; only its first row is read.
        earlier.AddCondition(3, RecordOp::Equals, menu.MenuID());
        earlier.AddCondition(2, RecordOp::Equals, BillView::BillID());
        earlier.AddCondition(28, RecordOp::UnEquals, gUserID);
        earlier.AddOrder(30, RecordOrder::Desc);
        bool go = true;
        if (earlier.Query() && earlier.Count() > 0) {
            const cBillItem& row = *earlier.Item(1);
            // Example: a row made 12.4 minutes ago is shown as 12; one made 0.3 minutes ago rounds
            // to 0 and is shown as 1.
            const double minutes = row.CreateTime().msecsTo(Clock::current().now()) / 60000.0;
            QString shown = QString::number(std::lround(minutes));
            if (shown == QLatin1String("0")) shown = QStringLiteral("1");
            // The warning appears only within 30 minutes and only while that row still has a
            // remaining amount; otherwise the dish is added straight away.
            if (minutes < 30 && row.RemainAmount() > Currency()) {
                const QString cr(QChar(13));
                const QString msg =
                    Text(QStringLiteral("Msg_AddItem_At")) +
                    Format(row.CreateTime(), Text(QStringLiteral("Msg_AddItem_Format"))) +
                    Text(QStringLiteral("Msg_AddItem_In")) + shown + Text(QStringLiteral("Msg_AddItem_Minute")) + cr +
                    row.CreatePerson() +
                    (row.IsSent() ? Text(QStringLiteral("Msg_AddItem_Sent")) : Text(QStringLiteral("Msg_AddItem_Ordered"))) +
                    AmountText(row.RemainAmount()) + row.MenuUnitName() + Text(QStringLiteral("Msg_AddItem_Left")) +
                    row.MenuName() + Text(QStringLiteral("Msg_AddItem_Right")) + cr +
                    Text(QStringLiteral("Msg_AddItem_Confirm"));
                go = frmMsgForm::ShowMe(msg, 6000);
            }
        }
        // A refused warning adds nothing.
        if (go) AddPendingItem(menu.MenuID(), QString(), Currency());
    }
    // The cookway list is reset after every tap on a dish, whatever was added.
    ctlCookwayList->Reset();
    mInMenuClick = false;
}

void frmOrderMenu::AddPendingItem(const QString& sMenuID, const QString& sPrefix, Currency cAmount)
{
    // The code is trimmed; an empty code adds nothing.
    const QString code = sMenuID.trimmed();
    if (code.isEmpty()) return;
    cMenu menu;
    cMenuType type;
    cDepartment depart;
    cTypeAssign assign;
    cAssignTarget target;
    // A missing dish, type or department ends quietly. A missing assignment for the bill's table
    // area and the dish's type ends with an alert.
    if (!menu.Load(code) || !type.Load(menu.MenuTypeID()) || !depart.Load(type.DepartID())) return;
    if (!assign.LoadByKeys(mBill.TableAreaID(), menu.MenuTypeID()) || !target.Load(assign.TargetID())) {
        // Without a kitchen the dish would never be made: say so.
        frmAlert::ShowMe(Text(QStringLiteral("Msg_NoAssign_Left")) + menu.MenuName() +
                             Text(QStringLiteral("Msg_NoAssign_Right")),
                         4000);
        return;
    }
    // A sold-out dish needs confirmation.
    if (menu.IsNull() && !frmMsgForm::ShowMe(Text(QStringLiteral("Msg_IsNull_Left")) + menu.MenuName() +
                                                 Text(QStringLiteral("Msg_IsNull_Right")),
                                             6000))
        return;
    auto item = std::make_shared<cBillItem>();
    item->setMenuID(menu.MenuID());
    item->setMenuName(menu.MenuName());
    item->setMenuTypeID(type.MenuTypeID());
    item->setMenuTypeName(type.MenuTypeName());
    item->setDepartID(depart.DepartID());
    item->setDepartName(depart.DepartName());
    item->setAssignID(target.TargetID());
    item->setAssignName(target.TargetName());
    // The unit starts as the dish's own code and unit name until a unit is chosen below.
    item->setMenuUnitID(menu.MenuID());
    item->setMenuUnitName(menu.MenuUnit());
    Currency amount(1);
    // The amount is 1 unless the caller passed a positive one.
    if (cAmount > Currency()) amount = cAmount;
    cMenuUnits units;
    units.AddCondition(1, RecordOp::Equals, menu.MenuID());
    units.AddOrder(2, RecordOrder::Asc);
    units.Query();
    auto unit = std::make_shared<cMenuUnit>();
    // A dish without unit rows gets a unit built from its own prices. With gHideMenuUnits the
    // first unit is taken silently; otherwise the amount dialog chooses unit and amount, and
    // cancelling it adds nothing.
    if (units.Count() == 0) {
        unit->setMenuUnitID(menu.MenuID());
        unit->setUnitName(menu.MenuUnit());
        unit->setUnitPrice1(menu.MenuPrice1());
        unit->setUnitPrice2(menu.MenuPrice2());
        unit->setAltPrice1(menu.AltPrice1());
        unit->setAltPrice2(menu.AltPrice2());
    } else if (gHideMenuUnits) {
        unit = units.Item(1);
    } else {
        QString menuID = menu.MenuID(), unitID = item->MenuUnitID(), unitName = item->MenuUnitName();
        if (!frmMenuAmount::ShowMe(menuID, unitID, unitName, amount, unit) || !unit) return;
    }
    // An amount of 0 or less after the dialog adds nothing.
    if (amount <= Currency()) return;
    item->setMenuUnitID(unit->MenuUnitID());
    item->setMenuUnitName(unit->UnitName());
    item->setMenuAmount(amount);
    const Currency rate = mPriceRule.PriceRate();
    // Price level 1 takes the second unit price and the second alternate price, otherwise the
    // first ones; both are multiplied by the rule's rate.
    if (mPriceRule.PriceLevel() == 1) {
        item->setMenuPrice(unit->UnitPrice2() * rate);
        item->setMenuPrice2(unit->AltPrice2() * rate);
    } else {
        item->setMenuPrice(unit->UnitPrice1() * rate);
        item->setMenuPrice2(unit->AltPrice1() * rate);
    }
    // Eight blank sub-item lines are added; the cookway list and the option panels edit them, and
    // getCurBillItem fails on a line index without a line.
    for (int i = 0; i < 8; ++i)
        item->SubItems().Add(std::make_shared<cSubItem>());
    // A set part's name becomes "set name/part name".
    if (!sPrefix.isEmpty()) item->setMenuName(sPrefix + QLatin1Char('/') + item->MenuName());
    cCookways cookways;
    cookways.AddCondition(1, RecordOp::Equals, menu.MenuTypeID());
    // The number of cookways for the dish's type decides below whether the option panel opens.
    const int nCookways = cookways.Query() ? cookways.Count() : 0;
    mBillItems << item;
    // Page 999 clamps to the last page, so the new item is shown; the last visible button on that
    // page holds it.
    ShowItems(999);
    int last = 0;
    for (int i = ctlItems->Count(); i >= 1 && !last; --i)
        if (ctlItems->cell(i).Visible) last = i;
    if (last) {
        SelectItemButton(last);
        // A tap on the new item opens the open option panel for it, or the cookways when the dish
        // panel was showing.
        if (nCookways >= 1 && gShowCookwayTypes) ctlItems_Click(last);
    }
    // A dish that needs its price typed opens the price dialog without the rights check.
    if (menu.InputPrice()) ChangeMenuPrice(true);
}

int frmOrderMenu::SelectedItemButton() const
{
    return SelectedOption(ctlItems);
}

void frmOrderMenu::SelectItemButton(int index)
{
    SelectOption(ctlItems, index);
}

void frmOrderMenu::RefreshItemList()
{
    // Page 0 clamps to 1, so the list restarts from its first page.
    mCurItemPage = 0;
    ShowItems(0);
}

void frmOrderMenu::ShowItems(int& lPage)
{
    // Totals are recomputed on every redraw of the list.
    ShowTotals();
    const int n = int(mBillItems.size());
    const int pages = Pages(n, kItemsPerPage);
    Clamp(lPage, pages);
    mCurItemPage = lPage;
    lblItem->setText(pages < 1 ? Text(QStringLiteral("Msg_ItemPages"))
                               : Text(QStringLiteral("Msg_ItemPages"), QStringLiteral("Left")) + QString::number(n) +
                                     Text(QStringLiteral("Msg_ItemPages"), QStringLiteral("Middle")) +
                                     QString::number(lPage) + QLatin1Char('/') + QString::number(pages) +
                                     Text(QStringLiteral("Msg_ItemPages"), QStringLiteral("Right")));
    for (int i = 1; i <= kItemsPerPage; ++i) {
        // Example: page 2, button 3 shows item 8 + 3 = 11.
        const int k = (lPage - 1) * kItemsPerPage + i;
        if (k > n) {
            ctlItems->setCell(i, cTouchGrid::Cell{});
            continue;
        }
        cTouchGrid::Cell c = ctlItems->cell(i);
        c.Caption = ItemCaption(*mBillItems[k - 1]);
        c.PointSize = ItemFontSize(c.Caption);
        // The tag carries the item's 1-based position in mBillItems, which getCurBillItem reads
        // back.
        c.Tag = QStringLiteral("Index_") + QString::number(k);
        c.Visible = true;
        ctlItems->setCell(i, c);
    }
    if (n > 0) {
        // An existing selection is kept; otherwise button 1 is selected.
        if (SelectedItemButton() == 0 && ctlItems->cell(1).Visible) SelectItemButton(1);
        if (mCurPanel != 0) {
            ctlCookwayList->setListIndex(1);
            switch (mCurPanel) {
            case 1: FillCookways(mCookwayPage = 0); break;
            case 2: FillMenuParts(mMenuPartPage = 0); break;
            case 3: FillRequests(mRequestPage = 0); break;
            case 4: FillTastes(mTastePage = 0); break;
            default: break;
            }
            ShowItemInfo(nullptr);
        }
    } else {
        // With nothing pending, the screen goes back to the dish panel.
        ShowPanel(0);
    }
}

QString frmOrderMenu::ItemCaption(const cBillItem& vItem) const
{
    const QString setup = Mark(Text(QStringLiteral("Msg_State"), QStringLiteral("Setup")));
    const auto line1Sub = vItem.SubItems().Item(1);
    const QString request1 = line1Sub ? line1Sub->Request() : QString();
    // Serving state 5 adds the respite mark and 3 the hurry mark, the values ctlRequests_Click
    // sets.
    QString line1 = (vItem.IsSent() ? Mark(Text(QStringLiteral("Msg_IsSentMenu"))) : QString()) + vItem.MenuName() +
                    vItem.Cookway() +
                    (vItem.ServingState() == 5 ? Mark(Text(QStringLiteral("Msg_State"), QStringLiteral("MenuRespite")))
                                               : QString()) +
                    (vItem.ServingState() == 3 ? Mark(Text(QStringLiteral("Msg_State"), QStringLiteral("MenuHurry")))
                                               : QString());
    if (request1.contains(setup)) line1 += setup;
    // The second caption line is amount (unit) × price. A different second price is added in
    // parentheses, and the cookway amount after a plus sign when it is above zero.
    QString line2 = AmountText(vItem.MenuAmount()) + Mark(vItem.MenuUnitName()) + Text(QStringLiteral("Msg_Price")) +
                    AmountText(vItem.MenuPrice());
    if (vItem.MenuPrice2() != vItem.MenuPrice()) line2 += Mark(AmountText(vItem.MenuPrice2()));
    if (vItem.CookwayAmount() > Currency()) line2 += Text(QStringLiteral("Msg_SubPrice")) + AmountText(vItem.CookwayAmount());
    QString line3;
    int withCookway = 0;
    for (int i = 1; i <= 3; ++i)
        if (const auto l = vItem.SubItems().Item(i); l && !l->Cookway().isEmpty()) {
            ++withCookway;
            line3 += Mark(l->Cookway());
        }
    if (withCookway < 2) {
        line3 = line1Sub ? line1Sub->Request() + line1Sub->Taste() : QString();
        for (const char* p : {"Setup", "AllMenuRespite", "MenuRespite", "AllMenuHurry", "MenuHurry"})
            line3.remove(Mark(Text(QStringLiteral("Msg_State"), QLatin1String(p))));
    }
    const QString cr(QChar(13));
    // Three caption lines are cut to 28 characters each, two lines to 24.
    if (!line3.isEmpty())
        return FixWidth(line1, 28, true) + cr + FixWidth(line2, 28, true) + cr + FixWidth(line3, 28, true);
    return FixWidth(line1, 24, true) + cr + FixWidth(line2, 24, true);
}

void frmOrderMenu::ShowItem(const cBillItem& vItem, int ctlItem)
{
    if (ctlItem < 1 || ctlItem > ctlItems->Count()) return;
    cTouchGrid::Cell c = ctlItems->cell(ctlItem);
    c.Caption = ItemCaption(vItem);
    c.PointSize = ItemFontSize(c.Caption);
    ctlItems->setCell(ctlItem, c);
}

qreal frmOrderMenu::ItemFontSize(const QString& caption) const
{
    // Three lines take the smaller font.
    if (caption.count(QChar(13)) >= 2) return mSmall ? 9 : 12;
    return mSmall ? 10 : 14.5;
}

frmOrderMenu::CurItem frmOrderMenu::CurrentItem()
{
    CurItem c;
    // The position is 0 when no item or line can be found, and every editor returns early on that.
    c.position = getCurBillItem(c.item, c.button, c.line);
    return c;
}

int frmOrderMenu::getCurBillItem(std::shared_ptr<cBillItem>& vItem, int& vCtlItem, std::shared_ptr<cSubItem>& vSubItem)
{
    const int button = SelectedItemButton();
    if (button == 0) return 0;
    // The number follows the six-character "Index_" prefix: "Index_11" gives 11.
    const int n = ctlItems->cell(button).Tag.mid(6).toInt();
    if (n < 1 || n > mBillItems.size()) return 0;
    vItem = mBillItems[n - 1];
    vCtlItem = button;
    // The line is the item's sub-item at the cookway list's current index.
    vSubItem = vItem->SubItems().Item(ctlCookwayList->ListIndex());
    if (!vSubItem) return 0;
    return n;
}

bool frmOrderMenu::UpdateItem(bool bResetPrice)
{
    // Only an item with a current line is refreshed.
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return false;
    cMenu menu;
    if (!menu.Load(item->MenuID())) return false;
    cMenuUnit unit;
    // A unit row that is not found is rebuilt from the dish's own prices, as in AddPendingItem.
    if (!unit.LoadByUnit(item->MenuID(), item->MenuUnitID())) {
        unit.setMenuUnitID(menu.MenuID());
        unit.setUnitName(menu.MenuUnit());
        unit.setUnitPrice1(menu.MenuPrice1());
        unit.setUnitPrice2(menu.MenuPrice2());
        unit.setAltPrice1(menu.AltPrice1());
        unit.setAltPrice2(menu.AltPrice2());
    }
    item->setMenuUnitID(unit.MenuUnitID());
    item->setMenuUnitName(unit.UnitName());
    QString summary;
    Currency add;
    int k = 0;
    // Each line with cookway entries adds its price. The summary is the cookway of a single line,
    // or "(k…)" with the multi-cookway word once k reaches 2.
    for (const auto& l : item->SubItems()) {
        if (l->Cookwaies().isEmpty()) continue;
        add += l->CookwayPrice();
        ++k;
        summary = k == 1 ? Mark(l->Cookway())
                         : Mark(QString::number(k) + Text(QStringLiteral("Msg_MultiCookwaies")));
    }
    item->setCookway(summary);
    item->setCookwayAmount(add);
    // The price is taken again from the unit and the rule only when asked; cookway edits pass
    // false.
    if (bResetPrice) {
        const Currency rate = mPriceRule.PriceRate();
        if (mPriceRule.PriceLevel() == 1) {
            item->setMenuPrice(unit.UnitPrice2() * rate);
            item->setMenuPrice2(unit.AltPrice2() * rate);
        } else {
            item->setMenuPrice(unit.UnitPrice1() * rate);
            item->setMenuPrice2(unit.AltPrice1() * rate);
        }
    }
    // The item's cookway price is set to the summed line prices held in CookwayAmount.
    item->setCookwayPrice(item->CookwayAmount());
    ShowTotals();
    ShowItem(*item, button);
    ShowItemInfo(item.get());
    return true;
}

void frmOrderMenu::ShowItemInfo(const cBillItem* vItem)
{
    // A null argument means the current item. With no current item, all three rows of the cookway
    // list are cleared.
    const CurItem cur = vItem ? CurItem() : CurrentItem();
    if (cur) vItem = cur.item.get();
    // The list shows the first three lines of the item.
    for (int i = 1; i <= 3; ++i) {
        const auto l = vItem ? vItem->SubItems().Item(i) : nullptr;
        ctlCookwayList->setCookway(i, l ? l->Cookway() : QString());
        ctlCookwayList->setRequest(i, l ? l->Request() : QString());
        ctlCookwayList->setMenuPart(i, l ? l->MenuPart() : QString());
        ctlCookwayList->setTaste(i, l ? l->Taste() : QString());
    }
    ctlCookwayList->Redraw();
}

void frmOrderMenu::ctlItems_Click(int index)
{
    // Blank buttons are ignored.
    if (!ctlItems->cell(index).Visible) return;
    SelectItemButton(index);
    picItem->setFocus();
    ctlCookwayList->setListIndex(1);
    SelectOption(ctlCookwaySets, 1);
    SelectOption(ctlRequestTypes, 1);
    // The dish panel and the cookway panel both lead to the cookways, so a tap from the dishes
    // opens them.
    switch (mCurPanel) {
    case 2: FillMenuParts(mMenuPartPage = 0); break;
    case 3: FillRequests(mRequestPage = 0); break;
    case 4: FillTastes(mTastePage = 0); break;
    case 5: GetMenuImage(); break;
    default: FillCookways(mCookwayPage = 0); break;
    }
    ShowItemInfo(nullptr);
}

void frmOrderMenu::ctlCookwayList_OnSeleted(int)
{
    // After another line is picked, the open panel is refilled for that line from its first page.
    ShowItemInfo(nullptr);
    switch (mCurPanel) {
    case 1: FillCookways(mCookwayPage = 0); break;
    case 2: FillMenuParts(mMenuPartPage = 0); break;
    case 3: FillRequests(mRequestPage = 0); break;
    case 4: FillTastes(mTastePage = 0); break;
    default: break;
    }
}

void frmOrderMenu::ChangeMenuAmount(const QString& sTag)
{
    // Amount changes need a current item and line.
    [[maybe_unused]] const auto [item, line, button, n] = CurrentItem();
    if (!n) return;
    // Example: −1 on an amount of 1 leaves 0, and the item is removed below.
    if (sTag == QLatin1String("+1")) {
        item->setMenuAmount(item->MenuAmount() + Currency(1));
    } else if (sTag == QLatin1String("-1")) {
        item->setMenuAmount(item->MenuAmount() - Currency(1));
    } else {
        // The dialog can change both amount and unit; cancelling changes nothing.
        QString menuID = item->MenuID(), unitID = item->MenuUnitID(), unitName = item->MenuUnitName();
        Currency amount = item->MenuAmount();
        auto unit = std::make_shared<cMenuUnit>();
        if (!frmMenuAmount::ShowMe(menuID, unitID, unitName, amount, unit)) return;
        item->setMenuAmount(amount);
        item->setMenuUnitID(unitID);
    }
    // An amount of 0 or less removes the item, and the list is redrawn on a clamped page.
    if (item->MenuAmount() <= Currency()) {
        mBillItems.removeAt(n - 1);
        ShowItems(mCurItemPage);
        return;
    }
    // The price is reset from the unit only while no manual price remark is set.
    UpdateItem(item->PriceRemark().isEmpty());
}

void frmOrderMenu::ChangeMenuPrice(bool bBySeanson)
{
    // A dish that asks for its price skips the rights check; otherwise the operator needs right
    // 16.
    if (!bBySeanson && !(gUserRights && gUserRights->HasRight(gUserID, 16))) {
        frmAlert::ShowMe(Text(QStringLiteral("Msg_ChangeMenuPrice"), QStringLiteral("Privilege")), 4000);
        return;
    }
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    // The dialog starts from both current prices.
    Currency p1 = item->MenuPrice(), p2 = item->MenuPrice2();
    if (!frmMenuPrice::ShowMe(p1, p2)) return;
    item->setMenuPrice(p1);
    item->setMenuPrice2(p2);
    // The remark keeps the typed price through later amount changes (see ChangeMenuAmount).
    item->setPriceRemark(QStringLiteral("价格已经手工修改过"));
    ShowItem(*item, button);
    ShowTotals();
}

void frmOrderMenu::ChangeMenuName()
{
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    QString name = item->MenuName();
    // An empty name or a cancel leaves the item as it was.
    if (frmMenuName::ShowMe(name) && !name.isEmpty()) {
        item->setMenuName(name);
        ShowItem(*item, button);
    }
}

void frmOrderMenu::SetSentMenu()
{
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    // The creator fields are cleared before the toggle, so an item switched off keeps them empty.
    item->setCreateUserID(QString());
    item->setCreatePerson(QString());
    if (!item->IsSent()) {
        const QString menuID = item->MenuID();
        QString authoriser;
        // Switching on needs an authorising user whose rights allow giving this dish; that user is
        // recorded as creator with their name.
        if (!AuthoriseOperation(
                csSentMenu,
                [menuID](const QString& user) { return gUserRights && gUserRights->HasSentRight(user, menuID); },
                Text(QStringLiteral("Msg_SetSentMenu"), QStringLiteral("Left")) + item->MenuName() +
                    Text(QStringLiteral("Msg_SetSentMenu"), QStringLiteral("Rigth")),
                Text(QStringLiteral("Msg_SetSentMenu"), QStringLiteral("Privilege_Left")) + item->MenuName() +
                    Text(QStringLiteral("Msg_SetSentMenu"), QStringLiteral("Privilege_Right")),
                authoriser))
            return;
        item->setCreateUserID(authoriser);
        item->setCreatePerson(authoriser.isEmpty() || !gUserRights ? QString() : gUserRights->GetUserName(authoriser));
    }
    // Each press flips the state.
    item->setIsSent(!item->IsSent());
    ShowItem(*item, button);
}

void frmOrderMenu::FillPanelPage(int n, int size, int& lPage)
{
    // Clamps lPage into the pages that n entries fill at size per page.
    Clamp(lPage, Pages(n, size));
}

void frmOrderMenu::FillCookwaySets()
{
    // The first set button has an empty tag and stands for the dish's own type (see FillCookways).
    QList<cTouchGrid::Cell> cells{{Text(QStringLiteral("Msg_GetCookwaies"), QStringLiteral("Type")), QString(), QColor(), true, false}};
    cCookwaySets sets;
    sets.AddOrder(3, RecordOrder::Asc);
    sets.AddOrder(1, RecordOrder::Asc);
    sets.Query();
    // Sets beyond the side grid's 7 buttons are dropped.
    for (int i = 1; i <= sets.Count() && cells.size() < ctlCookwaySets->Count(); ++i)
        cells << cTouchGrid::Cell{sets.Item(i)->CookwaySetName(), sets.Item(i)->CookwaySetID(), QColor(), true, false};
    ctlCookwaySets->setCells(cells);
    SelectOption(ctlCookwaySets, 1);
}

void frmOrderMenu::FillRequestTypes()
{
    // The first button has an empty tag and lists every request.
    QList<cTouchGrid::Cell> cells{{Text(QStringLiteral("Msg_GetRequests"), QStringLiteral("All")), QString(), QColor(), true, false}};
    for (int i = 2; i <= ctlRequestTypes->Count(); ++i) {
        cRequestType t;
        // Buttons 2 to 7 load request types "1" to "6"; a type not found leaves a blank button.
        if (t.Load(QString::number(i - 1)))
            cells << cTouchGrid::Cell{t.RequestTypeName(), t.RequestTypeID(), QColor(), true, false};
        else
            cells << cTouchGrid::Cell{};
    }
    ctlRequestTypes->setCells(cells);
    SelectOption(ctlRequestTypes, 1);
}

namespace {
// One page of an option panel: button 1 clears, the others show entries
// from (page - 1) x size on.
void FillOptionGrid(cTouchGrid* grid, const QString& clearCaption, bool clearPressed,
                    const QList<cTouchGrid::Cell>& entries, int size, int page)
{
    // The clear button is pressed and marked when the line holds nothing of this kind.
    QList<cTouchGrid::Cell> cells{{clearCaption, QString(), clearPressed ? kPressed : QColor(), true, clearPressed}};
    for (int i = 2; i <= grid->Count(); ++i) {
        // Button i shows entry (page − 1) × size + (i − 1). Example: size 41, page 2, button 2
        // shows entry 42.
        const int k = (page - 1) * size + (i - 1);
        cells << (k <= entries.size() ? entries[k - 1] : cTouchGrid::Cell{});
    }
    grid->setCells(cells);
}
cTouchGrid::Cell OptionCell(const QString& caption, const QString& tag, bool pressed)
{
    // A pressed option is both coloured and marked; the click handlers read the mark.
    return {caption, tag, pressed ? kPressed : QColor(), true, pressed};
}
} // namespace

void frmOrderMenu::ShowOptionPage(int panel, cTouchGrid* grid, const QString& textKey, bool clearPressed,
                                  const QList<cTouchGrid::Cell>& entries, int size, int& lPage)
{
    // The page is clamped first so the grid and the stored page agree.
    FillPanelPage(int(entries.size()), size, lPage);
    FillOptionGrid(grid, Text(textKey, QStringLiteral("Clear")), clearPressed, entries, size, lPage);
    ShowPanel(panel);
}

void frmOrderMenu::FillCookways(int& lPage)
{
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    const int set = SelectedOption(ctlCookwaySets);
    // A set button with an empty tag, or no selection, lists the cookways stored for the dish's
    // type.
    const QString setID = set > 0 && !ctlCookwaySets->cell(set).Tag.isEmpty() ? ctlCookwaySets->cell(set).Tag
                                                                            : item->MenuTypeID();
    cCookways cookways;
    cookways.AddCondition(1, RecordOp::Equals, setID);
    cookways.AddOrder(2, RecordOrder::Asc);
    cookways.Query();
    QList<cTouchGrid::Cell> entries;
    for (const auto& c : cookways) {
        const Currency p = c->CookwayPrice();
        QString caption = c->CookwayName();
        // A long name with its price on one line takes the smaller font.
        const bool oneLine = !p.isZero() && caption.size() > 3;
        // Example: a five-character name priced 8 gets "name+8" on one line in the smaller font; a
        // two-character name gets the price on a second line.
        if (!p.isZero()) caption += (oneLine ? QString() : QString(QChar(13))) + QLatin1Char('+') + AmountText(p);
        // The tag "set-cookway" is what ctlCookwaies_Click brackets and stores.
        const QString tag = c->CookwaySetID() + QLatin1Char('-') + c->CookwayID();
        // An option is pressed when the line's list holds its bracketed tag.
        entries << OptionCell(caption, tag, line->Cookwaies().contains(Bracket(tag)));
        // One-line captions get 12 pt (9 pt small), two-line ones 15 pt (12 pt small).
        entries.last().PointSize = oneLine ? (mSmall ? 9 : 12) : (mSmall ? 12 : 15);
    }
    ShowOptionPage(1, ctlCookwaies, QStringLiteral("Msg_GetCookwaies"), line->Cookwaies().isEmpty(), entries,
                   kCookwaysPerPage, lPage);
    mCookwayPage = lPage;
}

void frmOrderMenu::FillMenuParts(int& lPage)
{
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    cMenuParts parts;
    // Parts are listed for the dish's type.
    parts.AddCondition(1, RecordOp::Equals, item->MenuTypeID());
    parts.AddOrder(2, RecordOrder::Asc);
    parts.Query();
    // Dots are wrapped around the held list so a name matches only whole: with "A.BC" held, "B" is
    // not pressed.
    const QString held = line->MenuPart().isEmpty() ? QString() : QLatin1Char('.') + line->MenuPart() + QLatin1Char('.');
    QList<cTouchGrid::Cell> entries;
    for (const auto& p : parts)
        entries << OptionCell(p->MenuPartName(), p->MenuPartID(),
                              held.contains(QLatin1Char('.') + p->MenuPartName() + QLatin1Char('.')));
    // The clear button is pressed when the line has no part.
    ShowOptionPage(2, ctlMenuParts, QStringLiteral("Msg_GetMenuParts"), line->MenuPart().isEmpty(), entries,
                   kPartsPerPage, lPage);
    mMenuPartPage = lPage;
}

void frmOrderMenu::FillRequests(int& lPage)
{
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    cRequests requests;
    // The all button or an untagged type lists every request plus the state words.
    bool builtIn = true;
    const int type = SelectedOption(ctlRequestTypes);
    // A tagged type button lists only requests of that type.
    if (type >= 2 && !ctlRequestTypes->cell(type).Tag.isEmpty()) {
        requests.AddCondition(3, RecordOp::Equals, ctlRequestTypes->cell(type).Tag);
        builtIn = false;
    }
    requests.AddOrder(1, RecordOrder::Asc);
    if (!requests.Query()) return;
    QList<std::pair<QString, QString>> list;
    for (const auto& r : requests)
        list << std::pair{r->RequestText(), r->RequestID()};
    if (builtIn)
        for (const char* p : {"AllMenuRespite", "AllMenuHurry", "MenuRespite", "MenuHurry", "Setup", "ChangeMenuName"}) {
            const QString word = Text(QStringLiteral("Msg_State"), QLatin1String(p));
            // A state word is added once, with an empty ID, unless a stored request already has
            // the same text.
            if (std::none_of(list.begin(), list.end(), [&](const auto& e) { return e.first == word; }))
                list << std::pair{word, QString()};
        }
    // A request is pressed when the line's request text holds it in parentheses.
    QList<cTouchGrid::Cell> entries;
    for (const auto& [text, id] : list)
        entries << OptionCell(text, id, line->Request().contains(Mark(text)));
    ShowOptionPage(3, ctlRequests, QStringLiteral("Msg_GetRequests"), line->Request().isEmpty(), entries,
                   kRequestsPerPage, lPage);
    mRequestPage = lPage;
}

void frmOrderMenu::FillTastes(int& lPage)
{
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    // Taste options are read once and kept; a page of 0 or less, or an empty cache, reads them
    // again.
    if (lPage <= 0 || mTasteOptions.isEmpty()) {
        mTasteOptions.clear();
        cTastes tastes;
        tastes.AddOrder(1, RecordOrder::Asc);
        tastes.Query();
        for (const auto& t : tastes) {
            // Options of a flagged taste get an empty ID, so they do not push each other out in
            // ctlTastes_Click.
            const QString id = t->TasteFlag() ? QString() : t->TasteID();
            for (const QString& o : {t->Option1(), t->Option2(), t->Option3(), t->Option4(), t->Option5()})
                if (!o.trimmed().isEmpty()) mTasteOptions << TasteOption{id, o};
        }
    }
    QList<cTouchGrid::Cell> entries;
    for (const TasteOption& o : mTasteOptions)
        entries << OptionCell(o.TasteName, o.TasteID, line->Taste().contains(Bracket(o.TasteName)));
    // The cookway list is redrawn for the item before the page is shown.
    ShowItemInfo(item.get());
    ShowOptionPage(4, ctlTastes, QStringLiteral("Msg_GetTastes"), line->Taste().isEmpty(), entries, kTastesPerPage,
                   lPage);
    mTastePage = lPage;
}

void frmOrderMenu::ClearTaste()
{
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    // Only the current line's taste is cleared; the item is not repriced.
    line->setTaste(QString());
    UpdateItem(false);
}

void frmOrderMenu::ctlCookwaySets_Click(int index)
{
    picCookway->setFocus();
    SelectOption(ctlCookwaySets, index);
    // A set tap lists that set's cookways from page 1.
    FillCookways(mCookwayPage = 1);
}

void frmOrderMenu::ctlRequestTypes_Click(int index)
{
    picRequest->setFocus();
    SelectOption(ctlRequestTypes, index);
    // A type tap lists that type's requests from page 1.
    FillRequests(mRequestPage = 1);
}

void frmOrderMenu::UpdateCookway(cSubItem& line) const
{
    // The line's cookway ID, text and price are rebuilt from its entry list; CookwayAmount is
    // reset to 1.
    line.setCookwayID(QString());
    line.setCookway(QString());
    line.setCookwayPrice(Currency());
    line.setCookwayAmount(Currency(1));
    for (const QString& entry : line.Cookwaies().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // An entry reads "[set-id]*portions"; without a star it counts as 1 portion, and so does
        // an unreadable number.
        const int star = entry.indexOf(QLatin1Char('*'));
        QString code = star < 0 ? entry : entry.left(star);
        code.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        // Portions keep their decimals: 1.5 portions are charged as 1.5.
        const Currency n = star < 0 ? Currency(1) : Currency::parse(entry.mid(star + 1)).value_or(Currency(1));
        const int dash = code.indexOf(QLatin1Char('-'));
        cCookway c;
        // An entry without a dash, or whose cookway is not found, is skipped.
        if (dash < 0 || !c.LoadByKeys(code.left(dash), code.mid(dash + 1))) continue;
        QString text = c.CookwayName();
        // A cookway that takes an amount gets it in its text. "A/B" with 1.5 becomes "A/1.5B"; a
        // name without an inner slash gets "/1.5" plus the unit word.
        if (c.NeedAmount()) {
            if (text.indexOf(QLatin1Char('/')) >= 1)
                text.replace(QLatin1Char('/'), QLatin1Char('/') + AmountText(n));
            else
                text += QLatin1Char('/') + AmountText(n) + Text(QStringLiteral("Msg_CookwayUnit"));
        }
        // The first entry's code becomes the line's cookway ID.
        if (line.CookwayID().isEmpty()) line.setCookwayID(code);
        line.setCookway(line.Cookway().isEmpty() ? text : line.Cookway() + QLatin1Char(',') + text);
        // Example: a price of 4 with 1.5 portions adds 6 to the line.
        line.setCookwayPrice(line.CookwayPrice() + c.CookwayPrice() * n);
    }
}

void frmOrderMenu::ctlCookwaies_Click(int index)
{
    picCookway->setFocus();
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    // The line takes the item's dish code, name and type.
    line->setMenuID(item->MenuID());
    line->setMenuName(item->MenuName());
    line->setMenuTypeID(item->MenuTypeID());
    const QString tag = ctlCookwaies->cell(index).Tag;
    // The clear button has no tag and empties the line's list.
    if (tag.isEmpty()) {
        line->setCookwaies(QString());
    } else {
        const QString key = Bracket(tag);
        QString list = line->Cookwaies();
        if (list.contains(key)) {
            // The other entries stay exactly as they were written.
            QStringList kept;
            // An entry is dropped when the part before its star is this key.
            for (const QString& entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (entry.section(QLatin1Char('*'), 0, 0) != key) kept << entry;
            line->setCookwaies(kept.join(QLatin1Char(',')));
        } else {
            Currency portions(1);
            const int dash = tag.indexOf(QLatin1Char('-'));
            cCookway c;
            // A tag whose cookway cannot be loaded leaves the line unchanged.
            if (!c.LoadByKeys(tag.left(dash), tag.mid(dash + 1))) return;
            bool add = true;
            // A cookway that takes an amount asks for the portions; cancelling adds nothing.
            if (c.NeedAmount()) add = frmCookwayAmount::ShowMe(portions);
            if (add) {
                // Portions of 0 or less count as 1.
                if (portions <= Currency()) portions = Currency(1);
                // Entries are joined with commas, for example "[S-C]*2".
                list += (list.isEmpty() ? QString() : QStringLiteral(",")) + key + QLatin1Char('*') + AmountText(portions);
                line->setCookwaies(list);
            }
        }
    }
    // The order matters: UpdateCookway rebuilds the line, UpdateItem sums the lines into the item,
    // and FillCookways repaints which options are pressed.
    UpdateCookway(*line);
    UpdateItem(false);
    FillCookways(mCookwayPage);
    ShowTotals();
}

void frmOrderMenu::ctlMenuParts_Click(int index)
{
    picMenuPart->setFocus();
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    // The clear button empties the line's parts.
    if (index == 1) {
        line->setMenuPart(QString());
    } else {
        // Parts are dotted and toggled. Example: "A.B" with B pressed becomes ".A." and then "A";
        // "A" with C pressed becomes ".A..C.", then ".A.C.", then "A.C".
        QString p = line->MenuPart().isEmpty() ? QString() : QLatin1Char('.') + line->MenuPart() + QLatin1Char('.');
        const QString k = QLatin1Char('.') + ctlMenuParts->cell(index).Caption + QLatin1Char('.');
        if (p.contains(k))
            p.replace(k, QStringLiteral("."));
        else
            p += k;
        p.replace(QStringLiteral(".."), QStringLiteral("."));
        if (p.startsWith(QLatin1Char('.'))) p.remove(0, 1);
        if (p.endsWith(QLatin1Char('.'))) p.chop(1);
        line->setMenuPart(p);
    }
    ShowItem(*item, button);
    ShowItemInfo(item.get());
    FillMenuParts(mMenuPartPage);
}

void frmOrderMenu::ctlRequests_Click(int index)
{
    picRequest->setFocus();
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    // W gives a state word as it is stored, in parentheses.
    auto W = [this](const char* p) { return Mark(Text(QStringLiteral("Msg_State"), QLatin1String(p))); };
    auto removeAll = [](cSubItem& l, const QStringList& marks) {
        QString r = l.Request();
        for (const QString& m : marks)
            r.remove(m);
        l.setRequest(r);
    };
    // M is the pressed caption wrapped the same way, so it can be compared with the state words.
    const QString M = Mark(ctlRequests->cell(index).Caption);
    // The press flips the button before it acts.
    const bool set = !ctlRequests->cell(index).Marked;
    // Changing the name is a command and is never stored in the request.
    if (index != 1 && M == W("ChangeMenuName")) {
        ChangeMenuName();
        return;
    }
    // The all-hurry and all-respite words act on every line of every pending item. Setting one
    // removes the opposing and single marks and adds it; clearing removes all four marks.
    if (index != 1 && (M == W("AllMenuHurry") || M == W("AllMenuRespite"))) {
        const bool hurry = M == W("AllMenuHurry");
        for (const auto& it : mBillItems) {
            for (const auto& l : it->SubItems()) {
                if (set) {
                    removeAll(*l, hurry ? QStringList{W("AllMenuRespite"), W("MenuRespite"), W("MenuHurry")}
                                        : QStringList{W("AllMenuHurry"), W("MenuHurry"), W("MenuRespite")});
                    if (!l->Request().contains(M)) l->setRequest(l->Request() + M);
                } else {
                    removeAll(*l, {W("AllMenuRespite"), W("AllMenuHurry"), W("MenuRespite"), W("MenuHurry")});
                }
            }
            // Hurry gives serving state 3, respite 5, and clearing 0.
            it->setServingState(set ? (hurry ? 3 : 5) : 0);
        }
        // All items may have changed, so the whole page is redrawn.
        ShowItems(mCurItemPage);
    } else if (index == 1) {
        // The clear button also resets the item's serving state.
        line->setRequest(QString());
        item->setServingState(0);
    } else if (!set) {
        // Taking away hurry or respite resets the serving state.
        removeAll(*line, {M});
        if (M == W("MenuHurry") || M == W("MenuRespite")) item->setServingState(0);
    } else {
        // A mark is added only once.
        if (!line->Request().contains(M)) line->setRequest(line->Request() + M);
        // A single hurry or respite replaces the other marks on this line and sets the item's
        // state.
        if (M == W("MenuHurry")) {
            item->setServingState(3);
            removeAll(*line, {W("AllMenuRespite"), W("MenuRespite"), W("AllMenuHurry")});
        } else if (M == W("MenuRespite")) {
            item->setServingState(5);
            removeAll(*line, {W("AllMenuRespite"), W("MenuHurry"), W("AllMenuHurry")});
        }
    }
    ShowItem(*item, button);
    ShowItemInfo(item.get());
    FillRequests(mRequestPage);
}

void frmOrderMenu::SelectTaste(const QString& sTaste, bool bAppend)
{
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    // Tastes are held as bracketed words.
    const QString m = Bracket(sTaste);
    QString t = line->Taste();
    // Removing takes out every copy; adding skips a taste already held.
    if (!bAppend)
        t.remove(m);
    else if (!t.contains(m))
        t += m;
    line->setTaste(t);
}

void frmOrderMenu::ctlTastes_Click(int index)
{
    picTaste->setFocus();
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    // The clear button empties the line's taste and redraws from the first page.
    if (index == 1) {
        ClearTaste();
        FillTastes(mTastePage = 0);
        return;
    }
    const cTouchGrid::Cell c = ctlTastes->cell(index);
    // A pressed option is taken away.
    if (c.Marked) {
        SelectTaste(c.Caption, false);
    } else {
        // Before adding, an option sharing a non-empty taste ID with one already held is taken
        // away, so one option per taste stays.
        if (!c.Tag.isEmpty())
            for (const TasteOption& o : mTasteOptions)
                if (o.TasteID == c.Tag && line->Taste().contains(Bracket(o.TasteName)))
                    SelectTaste(o.TasteName, false);
        SelectTaste(c.Caption, true);
    }
    ShowItem(*item, button);
    ShowItemInfo(item.get());
    FillTastes(mTastePage);
}

cBillItem frmOrderMenu::CopyItem(const cBillItem& vItem) const
{
    auto W = [this](const char* p) { return Mark(Text(QStringLiteral("Msg_State"), QLatin1String(p))); };
    // All-hurry and all-respite become their single words in what is stored.
    auto normal = [&](QString r) {
        r.replace(W("AllMenuHurry"), W("MenuHurry"));
        r.replace(W("AllMenuRespite"), W("MenuRespite"));
        return r;
    };
    cBillItem copy;
    copy.setMenuID(vItem.MenuID());
    copy.setMenuName(vItem.MenuName());
    copy.setMenuUnitID(vItem.MenuUnitID());
    QString unitName = vItem.MenuUnitName();
    // A unit that starts with a figure must not run into the quantity: 2斤 -> (2斤).
    if (!unitName.isEmpty() && unitName[0].isDigit()) {
        unitName.prepend(QLatin1Char('('));
        if (!unitName.endsWith(QLatin1Char(')'))) unitName += QLatin1Char(')');
    }
    copy.setMenuUnitName(unitName);
    copy.setMenuTypeID(vItem.MenuTypeID());
    copy.setMenuTypeName(vItem.MenuTypeName());
    copy.setAssignID(vItem.AssignID());
    copy.setAssignName(vItem.AssignName());
    copy.setDepartID(vItem.DepartID());
    copy.setDepartName(vItem.DepartName());
    copy.setMenuAmount(vItem.MenuAmount());
    copy.setOnTableAmount(vItem.OnTableAmount());
    copy.setCancelAmount(vItem.CancelAmount());
    copy.setMenuPrice(vItem.MenuPrice());
    copy.setMenuPrice2(vItem.MenuPrice2());
    copy.setValue18(vItem.Value18());
    copy.setValue19(vItem.Value19());
    copy.setValue20(vItem.Value20());
    copy.setCookwayPrice(vItem.CookwayPrice());
    copy.setCookwayID(vItem.CookwayID());
    copy.setCookway(vItem.Cookway());
    copy.setCookwayAmount(vItem.CookwayAmount());
    copy.setMenuPart(vItem.MenuPart());
    // The item's request is normalised as well.
    copy.setRequest(normal(vItem.Request()));
    copy.setTaste(vItem.Taste());
    copy.setServingState(vItem.ServingState());
    copy.setIsSent(vItem.IsSent());
    copy.setIsSubBill(vItem.IsSubBill());
    copy.setCookwayText(vItem.CookwayText());
    copy.setPriceRemark(vItem.PriceRemark());
    copy.setCreateUserID(vItem.CreateUserID());
    copy.setCreatePerson(vItem.CreatePerson());
    // Every line that carries anything goes to the kitchen: a request or a
    // taste on a line without a cooking way too.
    QList<std::shared_ptr<cSubItem>> lines, withCookway;
    // Each line that carries a cookway, part, request or taste is copied; empty lines are dropped.
    for (const auto& l : vItem.SubItems()) {
        const bool cooked = !l->CookwayID().isEmpty();
        if (!cooked && l->MenuPart().isEmpty() && l->Request().isEmpty() && l->Taste().isEmpty()) continue;
        auto s = std::make_shared<cSubItem>();
        // Blank dish fields on a line are filled from the item.
        s->setMenuID(l->MenuID().isEmpty() ? vItem.MenuID() : l->MenuID());
        s->setMenuName(l->MenuName().isEmpty() ? vItem.MenuName() : l->MenuName());
        s->setMenuTypeID(l->MenuTypeID().isEmpty() ? vItem.MenuTypeID() : l->MenuTypeID());
        s->setCookwayID(l->CookwayID());
        s->setCookway(l->Cookway());
        s->setCookwayPrice(l->CookwayPrice());
        s->setCookwayAmount(l->CookwayAmount());
        s->setMenuPart(l->MenuPart());
        s->setRequest(normal(l->Request()));
        s->setTaste(l->Taste());
        s->setCookwaies(l->Cookwaies());
        s->setMemo(l->Memo());
        copy.SubItems().Add(s);
        lines << s;
        if (cooked) withCookway << s;
    }
    // A line's extra charge is its cookway price times its cookway amount.
    auto extra = [](const cSubItem& l) { return l.CookwayPrice() * l.CookwayAmount(); };
    // Several cookway lines make the item's cookway "(n…)" with the multi-cookway word, and its
    // text lists each line with its extra charge.
    if (withCookway.size() > 1) {
        copy.setCookway(Mark(QString::number(withCookway.size()) + Text(QStringLiteral("Msg_MultiCookwaies"))));
        QString text;
        for (const auto& l : withCookway) {
            // The bill stores no control characters: lines are parted by "；".
            if (!text.isEmpty()) text += QChar(0xFF1B);
            text += QStringLiteral("...") + l->Cookway();
            if (!extra(*l).isZero()) text += QStringLiteral(" +") + AmountText(extra(*l));
        }
        copy.setCookwayText(text);
    } else if (withCookway.size() == 1) {
        const cSubItem& l = *withCookway.first();
        copy.setCookwayID(l.CookwayID());
        copy.setCookway(Mark(l.Cookway()));
        // One cookway line gets a text only when its price is above zero.
        if (l.CookwayPrice() > Currency())
            copy.setCookwayText(QStringLiteral("...") + l.Cookway() + QStringLiteral(" +") + AmountText(extra(l)));
    } else {
        // No cookway line leaves the item without one.
        copy.setCookwayID(QString());
        copy.setCookway(QString());
    }
    // With one cooking-way line the item carries that line's texts, with
    // none those of line 1 (normalised too); with several each line keeps its own.
    const std::shared_ptr<cSubItem> summary = withCookway.size() == 1 ? withCookway.first()
                                              : withCookway.isEmpty()  ? vItem.SubItems().Item(1)
                                                                       : nullptr;
    // With several cookway lines the item keeps its own normalised texts copied above.
    if (summary) {
        copy.setMenuPart(summary->MenuPart());
        copy.setRequest(normal(summary->Request()));
        copy.setTaste(summary->Taste());
    }
    return copy;
}

bool frmOrderMenu::SendOrder(const QString& sConfirm)
{
    // The screen takes no taps while checking and storing.
    setEnabled(false);
    bool result = false;
    const QString setup = Mark(Text(QStringLiteral("Msg_State"), QStringLiteral("Setup")));
    int A = 0, S = 0;
    for (const auto& item : mBillItems) {
        if (item->MenuAmount() > Currency()) ++A;
        if (const auto l = item->SubItems().Item(1); l && l->Request().contains(setup)) ++S;
    }
    // Nothing with a positive amount means nothing to send.
    if (A == 0) {
        frmAlert::ShowMe(Text(QStringLiteral("Msg_OrderMenu"), QStringLiteral("NoItems")), 4000);
    } else if (S == 1) {
        // A single setup item is refused; two or more are sent.
        frmAlert::ShowMe(Text(QStringLiteral("Msg_OrderMenu"), QStringLiteral("NoSetup")), 4000);
    } else if (frmMsgForm::ShowMe(sConfirm, 6000)) {
        // Storing happens only after confirmation.
        result = StoreOrder();
    }
    // The screen is painted once the tap is done: on the bill view after
    // "OrderMenu", here after "SentFirst".
    setEnabled(true);
    return result;
}

void frmOrderMenu::LeaveAfterSend()
{
    // The totals and the display first, then the bill view over them.
    ShowTotals();
    // Unless gExitAfterOrderMenu is set, the screen goes back to the bill; otherwise the desktop
    // is flagged to close.
    if (!gExitAfterOrderMenu) {
        ReturnToBill();
    } else if (frmBackGround* desk = frmBackGround::instance()) {
        desk->IsClose = true; // the desktop's timer takes every screen back
    }
}

// Stores the pending items, queues their tickets and commits, as one unit.
bool frmOrderMenu::StoreOrder()
{
    // The bill ID is read once for every write below.
    const QString billID = BillView::BillID();
    // The progress panel is shown and painted before the long work starts.
    ProgressBar1->setValue(0);
    picProgress->raise();
    picProgress->show();
    QApplication::processEvents();
    ProgressBar1->Restart();
    // Progress runs over N + 2 steps. Example: with N = 3, copying gives 20, 40 and 60, the item
    // write 80, and the sub-bill tickets 100.
    const int N = int(mBillItems.size());
    // Items of quantity 0 or less are not stored.
    QList<cBillItem> copies;
    // Only items with an amount above zero are copied for storing.
    for (int i = 0; i < N; ++i) {
        ShowProgress(i + 1, N + 2);
        if (mBillItems[i]->MenuAmount() > Currency()) copies << CopyItem(*mBillItems[i]);
    }
    // Begun as a writer: behind another writer the send waits its turn
    // instead of failing at its first write after a read.
    QString why;
    // Without a business object nothing is begun or stored, and the fault alert follows.
    bool ok = gBusiness && SqlDialect::beginTransaction(gConnection, &why);
    if (gBusiness && !ok) qWarning("order not sent: %s", qPrintable(why));
    if (ok) {
        gBusiness->setUserID(gUserID);
        gBusiness->BillItemOps().setUserID(gUserID);
        gBusiness->BillOps().setUserID(gUserID);
        // Each step reports through ok, and each later step runs only while ok holds.
        gBusiness->BillItemOps().AddItems(billID, copies, ok);
        if (ok) gBusiness->BillOps().PrintTotalBill(billID, ok);
        ShowProgress(N + 1, N + 2);
        if (ok) gBusiness->BillOps().PrintSubBill(0, billID, 0, 0, false, ok);
        ShowProgress(N + 2, N + 2);
        // Commit is the last step; its failure counts like any other.
        if (ok) ok = gConnection.commit();
        if (!ok) {
            qWarning("order not sent: %s%s", qPrintable(gBusiness->BillItemOps().LastError()),
                     qPrintable(gBusiness->BillOps().LastError()));
            // On any failure the transaction is rolled back.
            gConnection.rollback();
            // Tickets of the undone order are never printed.
            gBusiness->Printing().dropQueued();
        }
    }
    if (ok) {
        // The tickets queued with the order go to the printers now; one that
        // fails is told to the waiter.
        connect(&gBusiness->Printing(), &PrintQueue::ticketFailed, this, &frmOrderMenu::TicketFailed,
                Qt::UniqueConnection);
        // UniqueConnection keeps repeated sends from connecting the same slot twice.
        connect(&gBusiness->Printing(), &PrintQueue::jobFinished, this, &frmOrderMenu::TellFailedTickets,
                Qt::UniqueConnection);
        // Tickets are sent only after the commit.
        gBusiness->SendPrintJobs();
        // Sent items leave the pending list, which restarts on page 1 under the dish panel.
        mBillItems.clear();
        RefreshItemList();
        ShowPanel(0);
        picProgress->hide();
        return true;
    } else {
        // A failed send fills the bar, hides the panel, alerts, and keeps the pending items.
        ShowProgress(N + 2, N + 2);
        picProgress->hide();
        frmAlert::ShowMe(Text(QStringLiteral("Msg_OrderMenu"), QStringLiteral("Fault")), 4000);
    }
    return false;
}

void frmOrderMenu::TicketFailed(qint64, int kind, const QString& printerName, const QString& reason)
{
    // The tickets of a send: the kitchens' and the order summary, not the guest's.
    if (kind > 10) return;
    qWarning("ticket not printed on %s: %s", qPrintable(printerName), qPrintable(reason));
    // Each printer is listed once, however many of its tickets failed.
    if (!m_failedPrinters.contains(printerName)) m_failedPrinters << printerName;
}

void frmOrderMenu::TellFailedTickets()
{
    // Nothing is told while jobs are still pending or while a telling is already scheduled.
    if (m_failedPrinters.isEmpty() || m_tellingFailure || gBusiness->Printing().pending() > 0) return;
    // The flag holds until the deferred telling ends.
    m_tellingFailure = true;
    // Shown once the report is handled, not inside it.
    QTimer::singleShot(0, this, [this] {
        // Names that arrive while an alert is up are told in another round before the flag drops.
        while (!m_failedPrinters.isEmpty()) {
            const QString text = Text(QStringLiteral("Msg_OrderMenu"), QStringLiteral("Fault")) + QChar(13) +
                                 m_failedPrinters.join(QStringLiteral("、"));
            m_failedPrinters.clear();
            frmAlert::ShowMe(text, 4000);
        }
        m_tellingFailure = false;
    });
}

void frmOrderMenu::ShowProgress(int lValue, int lMax)
{
    // The bar advances to a whole percentage; a maximum of 0 or a value past it is ignored.
    if (lMax != 0 && lValue <= lMax) ProgressBar1->Advance(int(float(lValue) / float(lMax) * 100));
}

void frmOrderMenu::GetMenuImage()
{
    [[maybe_unused]] const auto [item, line, button, position] = CurrentItem();
    if (!position) return;
    // The old picture and its path are cleared first, so a failed load never reopens the previous
    // dish's image.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    imgGet->hide();
    imgGet->setPixmap(QPixmap());
    imgGet->setProperty("Tag", QString());
    cMenuImage image;
    if (image.Load(item->MenuID())) {
        QString path = image.ImageFile();
        // A stored file that is missing is extracted into the program's Temp folder, which is
        // created when needed.
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            const QString folder = AppFile(QStringLiteral("Temp"));
            QDir().mkpath(folder);
            path = image.ExtractImage(folder);
        }
        // An empty path shows the no-image label instead of a picture.
        lblNoImage->setVisible(path.isEmpty());
        imgGet->setProperty("Tag", path);
        // The picture comes from mPictures at the holder's size.
        if (!path.isEmpty()) imgGet->setPixmap(mPictures.picture(path, picHolder->size()));
    } else {
        lblNoImage->show();
    }
    imgGet->setGeometry(picHolder->rect());
    imgGet->show();
    imgGet->raise();
    lblNoImage->raise();
    QApplication::restoreOverrideCursor();
    // The image panel is number 5.
    ShowPanel(5);
}

void frmOrderMenu::QueryMenu()
{
    const QString text = frmKeyboard::ShowMe();
    if (text.isEmpty()) return;
    bool numeric = false;
    text.toDouble(&numeric);
    cMenus list;
    // The library binds the text and matches it literally: codes that
    // begin with the digits, letter codes that hold the letters.
    if (numeric)
        list.AddPrefixCondition(1, text);
    else
        list.AddCondition(3, RecordOp::Like, text);
    // Results are ordered by the field searched.
    list.AddOrder(numeric ? 1 : 3, RecordOrder::Asc);
    QList<std::shared_ptr<cMenu>> menus;
    if (list.Query())
        for (const auto& m : list)
            menus << m;
    // The results replace the dish list whatever type was chosen, while the strips keep their
    // marks.
    SetMenuList(std::move(menus));
}

void frmOrderMenu::Timer1_Timer()
{
    const QDateTime now = Clock::current().now();
    txtTime->setText(Format(now, Text(QStringLiteral("Msg_TimeFormat"))));
    // The clock updates every tick; the period label only when the second is 0, about once a
    // minute, and only with a business object.
    if (now.time().second() == 0 && gBusiness) txtPeriod->setText(gBusiness->BillOps().GetPeriodName(now));
}
