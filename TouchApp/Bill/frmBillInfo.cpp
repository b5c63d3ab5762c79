/*
 * The bill view of the touch terminal: one top-level window, reached through Instance, that shows
 * a loaded bill's header and totals in a side panel, its dish lines as pageable two-line keys in a
 * touch grid, and three rows of command keys. The constructor builds the widgets, reads colours
 * and the text catalogue into mTexts, then lays the screen out from its size; ShowBill reloads the
 * bill, its lines and the selected line in that order. Every key, keyboard shortcut and grid press
 * ends in DoCommand, which dispatches on the key's tag. Each operation checks the bill through
 * IsOpAllow, the user's rights and a confirmation before calling the business layer, then reshows
 * the bill through AfterWrite or shows the command's Fault text.
 */
#include "frmBillInfo.h"

#ifndef Q_MOC_RUN
#include "CUserRights.h"
#include "cMenu.h"
#endif
#include "cBillKeypad.h"
#include "CCustomerDisplay.h"
#include "cLanguage.h"
#include "Clock.h"
#include "cTouchGrid.h"
#include "frmAlert.h"
#include "frmCancelMenu.h"
#include "frmCheckUser.h"
#include "frmChangeTable.h"
#include "frmCheckOut.h"
#include "frmDoDiscount.h"
#include "frmMemberCheck.h"
#include "frmMenuAmount.h"
#include "frmMenuPrice.h"
#include "frmMergeTable.h"
#include "frmMsgForm.h"
#include "frmOrderMenu.h"
#include "frmPersonAmount.h"
#include "frmSentAmount.h"
#include "frmServiceRate.h"
#include "frmTableStates.h"
#include "frmTransferMenu.h"
#include "HelpTopics.h"
#include "modBackground.h"
#include "modCheckUser.h"
#include "modColor.h"
#include "modControls.h"
#include "modDisplay.h"
#include "modLanguage.h"
#include "modLockTable.h"
#include "modMain.h"
#include "modOnLine.h"
#include "modPublic.h"
#include "mod_fc_String.h"
#include "OleColor.h"
#include "TouchTimer.h"
#include "Twips.h"
#include "VbFormat.h"
#include "VirtualKeys.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>
#include <exception>

namespace {

// Object name of the form and the section under which its colours and texts are looked up, so
// renaming it moves every stored text and colour.
const QString kForm = QStringLiteral("frmBillInfo");
// The single view Instance hands out; as a QPointer it turns null when the window is deleted,
// which is what Loaded reports and what makes the next Instance call build a fresh window.
QPointer<frmBillInfo> g_view;

// InitLayout takes this off the screen height before splitting the rest into ten rows, and places
// the status bar in exactly this band at the bottom.
constexpr int kStatusHeight = 600; // twips; part of the row height
// Joins the two lines of a key caption and of a dish key; catalogue texts read from the language
// store have their newlines turned into it by LoadLanguage.
const QChar CR(13);

// Rights of the bill view's operations.
enum
{
    // Numbers of user rights, passed to hasRight or AuthoriseOperation by the command named in
    // each; rtChangeUnit is also demanded when ChangeMenuAmount raises an amount, and
    // rtUnLockOthers only when the lock belongs to someone else.
    rtOrderMenu = 11,
    rtCancelMenu = 13,
    rtHurryMenu = 14,
    rtRespiteMenu = 15,
    rtChangeMenuPrice = 16,
    rtChangePersonCount = 17,
    rtPreCheckOut = 21,
    rtUnCheckOut = 22,
    rtCheckOut = 25,
    rtChangeUnit = 1016,
    rtLockTable = 1022,
    rtUnLockOthers = 1023
};

// Switches of the business control.
constexpr int swPrintNothing = 303;
// Business switches read through CheckControl. With swUnPrintPreCheckBill off, CheckOut refuses a
// bill that has not been pre-checked; with it on, CheckOut refuses only when there are unsent
// lines. With swPrintNothing on, unsent lines are no reason to refuse, in CheckOut and in
// PrintBill alike.
constexpr int swUnPrintPreCheckBill = 903;

// One catalogue entry: the language key, the property under it, and the default used when the
// language store holds no value for that pair.
struct TextDef
{
    QString key, property, def;
};

// The command texts: N is the command's name; properties without a text of
// their own follow the catalogue's rules.
struct CommandTexts
{
    // key is the catalogue key; first and second become the two lines of the key caption;
    // properties lists the rule texts to produce; own replaces the rule default of a listed
    // property.
    const char* key;
    QString n, first, second;
    QStringList properties;
    QList<QPair<QString, QString>> own;
};

// Builds a property's default text from the command name n. For n "点菜", Disallow gives "不允许点菜" and
// Privilege gives that text followed by "：您的权限不足！". A property it does not know, such as Confirm,
// Zero or Left, gives an empty string, so such a property gets its text only from the command's
// own list.
QString ruleDefault(const QString& property, const QString& n)
{
    const QString no = QStringLiteral("不允许");
    if (property == QLatin1String("Default")) return n;
    if (property == QLatin1String("Disallow")) return no + n;
    if (property == QLatin1String("Privilege")) return no + n + QStringLiteral("：您的权限不足！");
    if (property == QLatin1String("Canceled")) return no + n + QStringLiteral("：所选行已退单!");
    if (property == QLatin1String("MenuUnSent")) return no + n + QStringLiteral("：所选行为新单，尚未分单！");
    if (property == QLatin1String("NotNeed")) return no + n + QStringLiteral("：所选行不需要分单!");
    if (property == QLatin1String("Fault")) return n + QStringLiteral("失败!");
    if (property == QLatin1String("ToSelect")) return QStringLiteral("请选择要") + n + QStringLiteral("的项目！");
    return QString();
}

// Every text of the form, in the order the catalogue reads them.
const QList<TextDef>& catalogue()
{
    // Built once, on the first call, as a function-local static; LoadLanguage walks the list in
    // this order, and a key/property pair listed twice would leave only the later value in mTexts.
    static const QList<TextDef> all = [] {
        QList<TextDef> t;
        // Plain texts are stored under the property Default, which is what Text reads when no
        // property is given.
        auto add = [&t](const char* key, const QString& def) {
            t.append({QLatin1String(key), QStringLiteral("Default"), def});
        };
        add("Msg_NoBill", QStringLiteral("帐单不存在或者已经结帐!"));
        add("Msg_BillChecked", QStringLiteral("帐单已经埋单!"));
        add("Msg_BillUnChecked", QStringLiteral("(已撤销埋单)"));
        add("Msg_UnChecked", QStringLiteral("(未埋单)"));
        add("Msg_NoCard", QStringLiteral("(请刷卡)"));
        add("Msg_IsSentMenu", QStringLiteral("(赠)"));
        add("Msg_Price", QStringLiteral("×￥"));
        add("Msg_SubPrice", QStringLiteral("＋"));
        add("Msg_TableId", QStringLiteral("房台"));
        add("Msg_BillID", QStringLiteral("单号"));
        add("Msg_PeopleCount", QStringLiteral("人数"));
        add("Msg_CreatePerson", QStringLiteral("开台"));
        add("Msg_CreateTime", QStringLiteral("开台时间"));
        add("Msg_ChargePerson", QStringLiteral("埋单"));
        add("Msg_LineLeft", QStringLiteral("--------"));
        add("Msg_LineRight", QStringLiteral("-----------"));
        add("Msg_MemberCardID", QStringLiteral("会员卡号"));
        add("Msg_MemberName", QStringLiteral("会员姓名"));
        add("Msg_SumOfConsume", QStringLiteral("消费总额"));
        add("Msg_ServiceRate", QStringLiteral("服务费率"));
        add("Msg_SumOfService", QStringLiteral("＋服务费"));
        add("Msg_DiscountName", QStringLiteral("打折方式"));
        add("Msg_DiscountRate", QStringLiteral("折扣率"));
        add("Msg_SumForDiscount", QStringLiteral("－折扣额"));
        add("Msg_SumToPay", QStringLiteral("应收金额"));
        add("Msg_BillItem_CreatePerson", QStringLiteral("点菜"));
        add("Msg_BillItem_CreateTime", QStringLiteral("点菜时间"));
        add("Msg_BillItem_ServingState", QStringLiteral("状态"));
        add("Msg_BillItem_MenuID", QStringLiteral("菜号"));
        add("Msg_BillItem_MenuName", QStringLiteral("菜名"));
        add("Msg_BillItem_MenuAmount", QStringLiteral("数量"));
        add("Msg_BillItem_MenuPrice", QStringLiteral("单价"));
        add("Msg_BillItem_Cookway1", QStringLiteral("做法一"));
        add("Msg_BillItem_Cookway2", QStringLiteral("做法二"));
        add("Msg_BillItem_Cookway3", QStringLiteral("做法三"));
        add("Msg_DataFormat", QStringLiteral("YYYY年MM月DD日"));
        add("Msg_TimeFormat", QStringLiteral("hh：mm：ss"));
        add("Msg_ShortTimeFormat", QStringLiteral("hh:mm"));
        add("Msg_CurrencyFormat", QStringLiteral("0.00"));
        add("Msg_Page_None", QStringLiteral("【点菜单】尚未点菜"));
        add("Msg_Page_Info", QStringLiteral("【点菜单】共{@Count}项，第{@CurPage}/{@MaxPage}页"));
        add("Msg_Page_Total", QStringLiteral("【合计】￥{@Total}"));
        add("Msg_Page_Lock", QStringLiteral("【锁台】{@UserName}"));
        // Serving-state words.
        for (const auto& [p, d] : {std::pair{"Default", "即上"}, {"MenuHurry", "加快"}, {"MenuRespite", "叫起"},
                                   {"Canceled", "已退"}, {"OnTable", "已上"}})
            t.append({QStringLiteral("Msg_State"), QLatin1String(p), QString::fromUtf8(d)});
        // Page and return keys.
        add("Msg_PageUp", QStringLiteral("上页") + CR + QStringLiteral("PGU"));
        // The page and return keys keep their two-line caption under Default rather than Caption;
        // InitButtons asks for Default for exactly these three, and LoadLanguage converts their
        // newlines by key.
        add("Msg_PageDown", QStringLiteral("下页") + CR + QStringLiteral("PGD"));
        add("Msg_Return", QStringLiteral("返回") + CR + QStringLiteral("ESC"));

        // Property sets shared by several commands: dp for commands checked by right and guard,
        // item for operations on one selected line, all for the whole-bill variants.
        const QStringList dp{"Disallow", "Privilege"};
        const QStringList item{"Disallow", "Privilege", "MenuUnSent", "Canceled", "NotNeed", "Confirm", "Fault", "ToSelect"};
        const QStringList all{"Disallow", "Privilege", "Confirm", "Fault"};
        // Each row expands into several catalogue entries in the loop below; the property list
        // decides which refusal and confirmation texts that command can show.
        const QList<CommandTexts> commands = {
            {"Msg_OrderMenu", "点菜", "点", "菜", dp, {}},
            {"Msg_ChangePersonCount", "修改人数", "修改", "人数", dp, {}},
            {"Msg_ChangeServiceRate", "修改服务费率", "修改服", "务费率", {"Disallow"}, {}},
            {"Msg_DoDiscount", "打折", "打", "折", {"Disallow"}, {}},
            {"Msg_MemberCheck", "会员打折", "会员", "打折", {"Disallow"}, {}},
            {"Msg_ChangeTable", "转台", "转", "台", {"Disallow"}, {}},
            {"Msg_MergeTable", "并台", "并", "台", {"Disallow"}, {}},
            {"Msg_PreCheckOut", "埋单", "埋", "单", {"Disallow", "Privilege", "MenuUnSent", "Confirm", "Fault"},
             {{"MenuUnSent", "不允许埋单：尚有未分单的项目!"}, {"Confirm", "确定要埋单并打印预结帐单吗？"}}},
            {"Msg_UnCheckOut", "撤销埋单", "撤销", "埋单", {"Default", "Privilege", "Confirm", "Fault"},
             {{"Confirm", "该台已经埋单，如果要撤销埋单请确认？"}}},
            // Disallow: the checkout runs the operation guard too.
            {"Msg_CheckOut", "结帐", "结", "帐", {"Disallow", "Privilege", "UnChecked", "MenuUnSent"},
             {{"UnChecked", "不允许结帐：帐单尚未埋单！"}, {"MenuUnSent", "不允许结帐：尚有未分单的项目!"}}},
            {"Msg_HurryMenu", "催菜", "催", "菜", item, {{"Confirm", "确定要催菜并远程打印催菜单吗？"}}},
            {"Msg_HurryMenuAll", "全单催菜", "全单", "催菜", all, {{"Confirm", "确定要全单催菜并远程打印全单催菜单吗？"}}},
            {"Msg_RespiteMenu", "叫起", "叫", "起", item, {{"Confirm", "确定要叫起并远程打印叫起通知单吗？"}}},
            {"Msg_RespiteMenuAll", "全单叫起", "全单", "叫起", all,
             {{"Confirm", "确定要全单叫起并远程打印全单叫起单吗？"}}},
            {"Msg_CancelMenu", "退菜", "退", "菜", {"Disallow", "MenuUnSent", "Canceled", "Fault", "ToSelect"}, {}},
            {"Msg_ChangeMenuPrice", "修改菜价格", "修改", "价格",
             {"Default", "Disallow", "Privilege", "Canceled", "Fault", "ToSelect"}, {}},
            {"Msg_ChangeMenuAmount", "修改菜数量", "修改", "数量",
             {"Disallow", "Zero", "Add", "Cancel", "Privilege", "Canceled", "Fault", "ToSelect", "MenuUnit"},
             {{"Zero", "不允许修改菜数量为0！"},
              {"Add", "不允许增加菜数量（点菜）：您的权限不足！"},
              {"Cancel", "减少菜数量（退菜）"},
              {"Privilege", "不允许减少菜数量（退菜）：您的权限不足！"},
              {"MenuUnit", "不允许修改菜单位：您的权限不足！"}}},
            {"Msg_SentMenu", "赠送", "赠", "送",
             {"Left", "Rigth", "Disallow", "Privilege_Left", "Privilege_Right", "Canceled", "Fault", "ToSelect"},
             {{"Left", "赠送“"},
              {"Rigth", "”"},
              {"Privilege_Left", "不允许赠送“"},
              {"Privilege_Right", "”：您的权限不足！"},
              {"ToSelect", "请选择要赠送或者撤销赠送的项目！"}}},
            {"Msg_UnSentMenu", "撤销赠送", "撤销", "赠送", {"Disallow", "Canceled", "Confirm_Left", "Confirm_Right", "Fault"},
             {{"Confirm_Left", "确定要撤销赠送“"}, {"Confirm_Right", "”吗？"}}},
            {"RePrintTotalBill", "重新打印本地总单", "重打", "总单", {"Disallow", "Confirm", "Fault"},
             {{"Confirm", "确定要重新打印本地总单吗？"}}},
            {"Msg_OnTableMenu", "上菜", "上", "菜", {"Disallow", "Canceled", "Confirm", "Fault", "ToSelect"},
             {{"Confirm", "确定要撤销上菜么？"}, {"ToSelect", "请选择要上菜或者撤销上菜的项目！"}}},
            {"Msg_TransferMenu", "菜品转台", "菜品", "转台", {"Disallow", "Canceled", "ToSelect"}, {}},
            // Unknown: the lock table could not be read, so nothing may go on.
            {"Msg_LockTable", "锁台", "锁", "台", {"Disallow", "Privilege", "Confirm", "Fault", "Info", "Unknown"},
             {{"Confirm", "确定要锁台吗？"},
              {"Info", "该台已经由{@UserName}在{@LockTime}锁定！"},
              {"Unknown", "无法读取锁台状态，请稍后再试！"}}},
            {"Msg_UnLockTable", "撤销锁台", "撤销", "锁台", {"Disallow", "Privilege", "Confirm", "Fault"},
             {{"Confirm", "确定要撤销锁台吗？"}}},
        };
        // Every command gets Default, its name, and Caption, its two lines joined by CR; then one
        // entry per listed property. For Msg_OrderMenu that gives Default "点菜", Caption "点", CR,
        // "菜", Disallow "不允许点菜" and Privilege with the right notice appended.
        for (const CommandTexts& c : commands) {
            const QString key = QLatin1String(c.key);
            t.append({key, QStringLiteral("Default"), c.n});
            t.append({key, QStringLiteral("Caption"), c.first + CR + c.second});
            for (const QString& p : c.properties) {
                // Default was written just above; a second entry would only repeat it.
                if (p == QLatin1String("Default")) continue;
                QString def = ruleDefault(p, c.n);
                // An own text for the property replaces the rule default; the last matching pair
                // wins.
                for (const auto& o : c.own)
                    if (o.first == p) def = o.second;
                t.append({key, p, def});
            }
        }
        return t;
    }();
    return all;
}

// With no rights object or no user ID, every right is refused, so nobody logged in can pass any
// right check.
bool hasRight(const QString& user, int right)
{
    return gUserRights && !user.isEmpty() && gUserRights->HasRight(user, right);
}

// Checks the right for the logged-in user in gUserID.
bool hasRight(int right)
{
    return hasRight(gUserID, right);
}

// Passes 4000 to frmAlert::ShowMe; the lock-holder notice in IsOpAllow passes 8000 instead, to
// stay longer.
void alert(const QString& text)
{
    frmAlert::ShowMe(text, 4000);
}

// Callers treat a false answer as cancellation and stop without writing anything.
bool confirm(const QString& text)
{
    return frmMsgForm::ShowMe(text, 6000);
}

// The table as the customer display shows it: A01, or A01*2 on sub-table 2.
QString tableText(const cBill& bill)
{
    QString t = bill.TableID();
    if (bill.SubTableNo() != 0) t += QLatin1Char('*') + QString::number(bill.SubTableNo());
    return t;
}

// Amounts on dish keys and cookway extras use the keypad's own amount text, so they read the same
// as amounts typed in.
QString amountText(Currency value)
{
    return KeypadValue::AmountText(value);
}

// Shows a dialog of the bill view modally; it is gone afterwards (also when
// the return to the desktop unloaded it meanwhile).
template <class Dialog> void showDialog(QWidget* parent)
{
    // The QPointer turns null if the dialog is destroyed while showModal runs; deleting a null
    // pointer does nothing, so such a dialog is not deleted twice.
    QPointer<Dialog> d = new Dialog(parent);
    d->showModal();
    delete d.data();
}

// A caption too wide or too tall for its label takes a smaller font (down
// to 6 pt) rather than being cut.
void fitCaption(QLabel* l)
{
    // Labels without text or not yet sized are left alone; InitLayout therefore calls this only
    // after setting their geometry.
    if (!l || l->text().isEmpty() || l->width() <= 0) return;
    QFont f = l->font();
    for (;;) {
        const QFontMetrics fm(f);
        // The size is tested before each half-point step, so from 14.25 pt a caption that never
        // fits passes 6.25 and ends at 5.75 pt.
        if ((fm.horizontalAdvance(l->text()) <= l->width() && fm.height() <= l->height()) || f.pointSizeF() <= 6) break;
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    l->setFont(f);
}

// Used after hiding the window so the screen shown next is painted before the command returns.
void processEvents()
{
    QApplication::processEvents();
}

} // namespace

// Created without a parent, so the view is its own top-level window; it lives until something
// deletes it, after which a new one is built on demand.
frmBillInfo* frmBillInfo::Instance()
{
    if (!g_view) g_view = new frmBillInfo;
    return g_view;
}

bool frmBillInfo::Loaded()
{
    return !g_view.isNull();
}

// mBill starts as an empty bill so CurBill and RefreshDisplay work before any bill has been shown.
frmBillInfo::frmBillInfo(QWidget* parent) : QWidget(parent), mBill(std::make_unique<cBill>())
{
    setObjectName(kForm);
    setFocusPolicy(Qt::StrongFocus);
    const QColor panelColor(58, 110, 165);
    // Every panel takes the same blue fill with white text, takes focus only on click, and is
    // watched by this form so that eventFilter sees presses on it and can clear the dish
    // selection.
    auto panel = [this, panelColor](const QString& name, QWidget* parentWidget) {
        auto* p = new QWidget(parentWidget);
        p->setObjectName(name);
        p->setFocusPolicy(Qt::ClickFocus);
        p->setAutoFillBackground(true);
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, panelColor);
        pal.setColor(QPalette::WindowText, Qt::white);
        p->setPalette(pal);
        p->installEventFilter(this);
        return p;
    };
    picBackGround = new QLabel(this);
    picBackGround->setObjectName(QStringLiteral("picBackGround"));
    // Never shown: it only holds the loaded background picture that PaintBackground copies onto
    // the panels.
    picBackGround->hide();
    picButton = panel(QStringLiteral("picButton"), this);
    picBillInfo = panel(QStringLiteral("picBillInfo"), this);
    picItemInfo = panel(QStringLiteral("picItemInfo"), this);
    picItem = panel(QStringLiteral("picItem"), this);
    picTool = panel(QStringLiteral("picTool"), this);
    picStatus = panel(QStringLiteral("picStatus"), this);
    // The item panel sits in the same place as the bill panel; setBillItemID shows one and hides
    // the other depending on whether a dish is selected.
    picItemInfo->hide();
    // SetButton maps rows 1, 2 and 3 to ctlButtons, ctlTools and ctlCmds; ctlCmds is a child of
    // the form rather than of a panel so it can lie over the bill panel.
    ctlButtons = new cTouchGrid(QStringLiteral("ctlButtons"), 1, 11, picButton);
    ctlTools = new cTouchGrid(QStringLiteral("ctlTools"), 1, 11, picTool);
    ctlItems = new cTouchGrid(QStringLiteral("ctlItems"), 8, 2, picItem);
    ctlCmds = new cTouchGrid(QStringLiteral("ctlCmds"), 1, 3, this);
    // Presses on the dish grid are handled in eventFilter, which also clears the selection for a
    // press between keys.
    ctlItems->installEventFilter(this);
    connect(ctlButtons, &cTouchGrid::cellClicked, this, &frmBillInfo::ctlButtons_Click);
    connect(ctlTools, &cTouchGrid::cellClicked, this, &frmBillInfo::ctlTools_Click);
    connect(ctlCmds, &cTouchGrid::cellClicked, this, &frmBillInfo::ctlCmds_Click);
    connect(ctlItems, &cTouchGrid::cellClicked, this, &frmBillInfo::ctlItems_MouseDown);

    // Every label is watched by the form, so a press on any panel label clears the dish selection.
    auto label = [this](const char* name, QWidget* parentWidget, const QString& caption = QString()) {
        auto* l = new QLabel(caption, parentWidget);
        l->setObjectName(QLatin1String(name));
        l->installEventFilter(this);
        return l;
    };
    // Index 0 is created but hidden so that the lists can be addressed by row number 1 to 18
    // directly; each pass adds one label to each of the four lists.
    for (int i = 0; i <= 18; ++i) {
        for (auto [list, name, parentWidget] :
             {std::tuple{&lblField, "lblField", picBillInfo}, {&lblValue, "lblValue", picBillInfo},
              {&lblField1, "lblField1", picItemInfo}, {&lblValue1, "lblValue1", picItemInfo}}) {
            QLabel* l = label(name, parentWidget);
            SetControlIndex(l, i);
            l->setVisible(i > 0);
            list->append(l);
        }
    }
    // lblBack[0] is the sunken header band of the dish list in picItem; lblBack[1] to [5] are the
    // sunken boxes of the status bar, placed in InitLayout.
    lblBack << label("lblBack", picItem);
    SetControlIndex(lblBack[0], 0);
    lblBack[0]->setAutoFillBackground(true);
    lblBack[0]->setFrameShape(QFrame::Panel);
    lblBack[0]->setFrameShadow(QFrame::Sunken);
    for (int i = 1; i <= 5; ++i) {
        QLabel* b = label("lblBack", picStatus);
        SetControlIndex(b, i);
        b->setFrameShape(QFrame::Panel);
        b->setFrameShadow(QFrame::Sunken);
        lblBack << b;
    }
    lblPage = label("lblPage", picItem, QStringLiteral("帐单明细："));
    txtDate = label("txtDate", picStatus);
    txtTime = label("txtTime", picStatus);
    lblUser = label("lblUser", picStatus, QStringLiteral("操作员:"));
    txtUser = label("txtUser", picStatus);
    lblPeriod = label("lblPeriod", picStatus, QStringLiteral("班次:"));
    txtPeriod = label("txtPeriod", picStatus);
    lblWorkStation = label("lblWorkStation", picStatus, QStringLiteral("站点:"));
    txtWorkStation = label("txtWorkStation", picStatus);
    lblInfo = label("lblInfo", picStatus);

    // Ticks once a second to keep the clock and the shift name in the status bar current.
    Timer1 = new TouchTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &TouchTimer::Timer, this, &frmBillInfo::Timer1_Timer);

    // Load, in the order of the original form; a failing step lets the next run.
    LoadColors();
    LoadLanguage();
    SetHelpContext(this, QString::fromLatin1(HelpTopics::BillInfo));
    // The whole screen, laid out from its size (the layout places the window).
    InitLayout();
    // Started only once the layout has placed the status labels the tick writes into.
    Timer1->setEnabled(true);
    // Set for the rest of the program to see; the destructor clears it again.
    gBillInfoLoaded = true;
    RegisterForm(this);
}

frmBillInfo::~frmBillInfo()
{
    // Inside this body the QPointer still points here, since it is cleared only when the QObject
    // part is destroyed; a second window built directly with new leaves the flag untouched.
    if (g_view == this) gBillInfoLoaded = false;
}

// Hands out a bill even after mBill was released, creating an empty one rather than returning a
// dangling reference.
cBill& frmBillInfo::CurBill()
{
    if (!mBill) mBill = std::make_unique<cBill>();
    return *mBill;
}

// Looks up "key/property" in mTexts, so Text("Msg_CheckOut", "Privilege") reads
// "Msg_CheckOut/Privilege"; an empty property means Default, and an unknown pair gives an empty
// string.
QString frmBillInfo::Text(const QString& key, const QString& property) const
{
    return mTexts.value(key + QLatin1Char('/') + (property.isEmpty() ? QStringLiteral("Default") : property));
}

// ---------------------------------------------------------------- loading

void frmBillInfo::LoadColors()
{
    // For each command grid, colour index 0 feeds the key background and index 1 the text colour,
    // each falling back to the given default when no colour is stored.
    for (cTouchGrid* g : {ctlButtons, ctlCmds, ctlTools}) {
        const QString name = g->objectName();
        g->setDefaultBackColor(
            OleToColor(GetStateColor(kForm, name, stDefault, 0, ColorToOle(QColor(192, 192, 192)))));
        g->setForeColor(OleToColor(GetStateColor(kForm, name, stDefault, 1, 0)));
    }
    ctlItems->setForeColor(OleToColor(GetStateColor(kForm, QStringLiteral("Item"), stDefault, 1, 0)));
    // Backgrounds of dish keys: live lines take the enabled colour and fully cancelled lines the
    // disabled one in ShowItems.
    mEnabledColor = OleToColor(GetStateColor(kForm, QStringLiteral("Item"), stEnabled, 0, 49152));
    mDisabledColor = OleToColor(GetStateColor(kForm, QStringLiteral("Item"), stDisabled, 0, 8421504));
}

void frmBillInfo::LoadLanguage()
{
    // Section points the lookups at this form's texts; mTexts is cleared first so a reload leaves
    // no stale values.
    cLanguage& lang = FormLanguage();
    lang.AppExeName = lang.programName();
    lang.Section = kForm;
    mTexts.clear();
    for (const TextDef& t : catalogue()) {
        // The stored value wins over the default from the catalogue.
        QString v = lang.getValue(t.key, t.property, t.def);
        // A two-line caption is one text with CR between the lines.
        if (t.property == QLatin1String("Caption") || t.key == QLatin1String("Msg_PageUp") ||
            t.key == QLatin1String("Msg_PageDown") || t.key == QLatin1String("Msg_Return"))
            v.replace(QLatin1Char('\n'), CR);
        // Stored under the same "key/property" form that Text builds.
        mTexts.insert(t.key + QLatin1Char('/') + t.property, v);
    }
    // The status-bar and list-header labels take their captions from the store by their own names.
    for (QLabel* l : {lblUser, lblPeriod, lblWorkStation, lblPage})
        SetCaption(lang, l);
}

void frmBillInfo::InitLayout()
{
    // All places below are in twips, converted to pixels only when set. The screen counts as small
    // when it is at most 12000 twips wide or 9000 high; small screens take a narrower gap and
    // smaller, non-bold fonts.
    const QSize screen = TouchScreenSize(this);
    const int sw = Twips::FromPixels(screen.width()), sh = Twips::FromPixels(screen.height());
    // Rounds to whole twips first, because Twips::ToPixels takes an int.
    auto px = [](double twips) { return Twips::ToPixels(int(std::lround(twips))); };
    mSmall = sw <= 12000 || sh <= 9000;
    const int gap = mSmall ? 30 : 45;
    QFont command(QStringLiteral("Verdana"));
    QFont items(QStringLiteral("Noto Sans Mono CJK SC"));
    items.setStyleHint(QFont::TypeWriter);
    if (mSmall) {
        command.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
        command.setPointSizeF(12);
        command.setBold(false);
        items.setPointSizeF(12);
    } else {
        command.setFamilies({QStringLiteral("Verdana"), QStringLiteral("Noto Sans CJK SC")});
        command.setPointSizeF(14.25);
        command.setBold(true);
        items.setPointSizeF(14.25);
    }
    // The three command grids share one font; the dish grid takes a monospaced one so the padded
    // columns of each dish key line up.
    for (cTouchGrid* g : {ctlButtons, ctlTools, ctlCmds})
        g->setFont(command);
    ctlItems->setFont(items);
    // The key's two lines are padded to fixed widths: they read from the left.
    ctlItems->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter, 8);

    // Eleven columns across and ten rows down. For a screen of 15360 by 11520 twips with a gap of
    // 45: W = (15360 - 90) / 11 = 1388.18, giving 1388; H = (11520 - 600 - 135) / 10 = 1078.5,
    // which nearbyint rounds to 1078 in the default mode.
    const int W = int(std::nearbyint((sw - 2.0 * gap) / 11.0));
    const int H = int(std::nearbyint((sh - kStatusHeight - 3.0 * gap) / 10.0));
    setGeometry(0, 0, screen.width(), screen.height());
    // Rows from the top: gap, button row of height H, gap, the eight-row panels, gap, tool row,
    // then the status bar; 10H plus three gaps plus the status bar fill the screen height.
    picStatus->setGeometry(0, px(sh - kStatusHeight), screen.width(), px(kStatusHeight));
    picButton->setGeometry(px(gap), px(gap), px(11 * W), px(H));
    // The bill panel takes three columns and the dish list the remaining eight, less one gap
    // between them.
    picBillInfo->setGeometry(px(gap), px(H + 2 * gap), px(3 * W), px(8 * H));
    // Same place as the bill panel, since only one of the two is visible at a time.
    picItemInfo->setGeometry(picBillInfo->geometry());
    picItem->setGeometry(px(3 * W + 2 * gap), px(H + 2 * gap), px(8 * W - gap), px(8 * H));
    picTool->setGeometry(px(gap), px(9 * H + 3 * gap), px(11 * W), px(H));

    const int g = px(gap);
    for (cTouchGrid* grid : {ctlButtons, ctlTools}) {
        grid->setGap(g);
        // The two command rows fill their panels, with the gap between keys.
        grid->setGeometry(grid->parentWidget()->rect());
    }
    // The dish keys start below the list header (design 90, 540).
    ctlItems->setGap(g);
    const int itemsLeft = px(90) - g, itemsTop = px(540) - g;
    ctlItems->setGeometry(itemsLeft, itemsTop, picItem->width() - itemsLeft, picItem->height() - itemsTop);
    // The checkout pad: three cells of the bottom row's size, its bottom edge
    // on the top of the bottom bar, over the end of the information panel.
    const QRect tool = ctlTools->cellRect(1);
    ctlCmds->setGap(g);
    ctlCmds->setGeometry(picTool->x(), picTool->y() - tool.height() - g, 3 * (tool.width() + g) + g,
                         tool.height() + 2 * g);
    // Translucent so the panel underneath shows between the pad's keys.
    ctlCmds->setAttribute(Qt::WA_TranslucentBackground);
    // Raised so it stays over the lower end of the bill panel.
    ctlCmds->raise();

    // LoadBillFields reads the panel sizes and ctlCmds's height set above, so it must come after
    // the pad is placed; InitButtons needs mTexts, which the constructor fills before the layout
    // runs.
    LoadBillFields();
    LoadItemFields();
    InitButtons();

    // The header band spans the dish panel with a 90-twip margin on each side and stands 390 twips
    // high.
    lblBack[0]->setGeometry(px(90), px(90), picItem->width() - 2 * px(90), px(390));
    QPalette band = lblBack[0]->palette();
    band.setColor(QPalette::Window, QColor(40, 80, 125));
    lblBack[0]->setPalette(band);
    QFont pageFont(QStringLiteral("Verdana"));
    pageFont.setFamilies({QStringLiteral("Verdana"), QStringLiteral("Noto Sans CJK SC")});
    pageFont.setPointSizeF(10.5);
    pageFont.setBold(true);
    lblPage->setFont(pageFont);
    lblPage->setGeometry(px(180), px(135), lblBack[0]->width() - px(180), px(300));
    // Raised so the page line is drawn above the band it sits on.
    lblPage->raise();

    // Status bar: designed places (twips).
    QFont statusFont(QStringLiteral("Verdana"));
    statusFont.setFamilies({QStringLiteral("Verdana"), QStringLiteral("Noto Sans CJK SC")});
    statusFont.setPointSizeF(9);
    // Every label in the status bar takes the small status font, including those created earlier
    // with captions.
    for (QLabel* l : picStatus->findChildren<QLabel*>())
        l->setFont(statusFont);
    // Left edge and width of each status label in twips; all share the same top and height.
    const struct
    {
        QLabel* l;
        int left, width;
    } places[] = {{txtDate, 225, 1605},  {txtTime, 1845, 1140},       {lblUser, 3285, 660},
                  {txtUser, 3960, 1305}, {lblPeriod, 5490, 480},      {txtPeriod, 6030, 705},
                  {lblWorkStation, 7020, 480}, {txtWorkStation, 7515, 1485}};
    for (const auto& p : places)
        p.l->setGeometry(px(p.left), px(180), px(p.width), px(255));
    // Fitted after the geometry is set, since fitCaption skips a label with no width.
    for (QLabel* l : {lblUser, lblPeriod, lblWorkStation})
        fitCaption(l);
    // Left edge and width, in twips, of the four sunken boxes behind the status labels.
    const int boxes[][2] = {{90, 3015}, {3150, 2175}, {5355, 1500}, {6885, 2220}};
    for (int i = 1; i <= 4; ++i)
        lblBack[i]->setGeometry(px(boxes[i - 1][0]), px(60), px(boxes[i - 1][1]), px(465));
    // The last box runs from 9135 twips to 135 twips short of the right edge; on a 15360-twip
    // screen it is 6090 wide, and lblInfo sits 135 twips inside each end of it.
    const int infoBox = sw - 9135 - 135;
    lblBack[5]->setGeometry(px(9135), px(60), px(infoBox), px(465));
    lblInfo->setGeometry(px(9270), px(180), px(infoBox - 270), px(255));
    // Lowered so the boxes stay behind the labels drawn over them.
    for (int i = 1; i <= 5; ++i)
        lblBack[i]->lower();

    // Panels are painted only when a background picture could be loaded; otherwise they keep their
    // plain blue.
    if (LoadBackground(picBackGround, this))
        for (QWidget* p : {picButton, picBillInfo, picItemInfo, picItem, picTool, picStatus})
            PaintBackground(p, picBackGround);
}

void frmBillInfo::InitButtons()
{
    // Reads a key caption; the page and return keys pass Default because their two-line caption is
    // stored there.
    auto cap = [this](const char* key, const char* property = "Caption") {
        return Text(QLatin1String(key), QLatin1String(property));
    };
    // Row 1 is ctlButtons, row 2 ctlTools, row 3 ctlCmds; the tag is what DoCommand dispatches on,
    // so a tag changed here must match a branch there.
    const struct
    {
        int row, index;
        const char* key;
        const char* property;
        const char* tag;
    } table[] = {
        {1, 1, "Msg_OrderMenu", "Caption", "OrderMenu"},
        {1, 2, "Msg_CancelMenu", "Caption", "CancelMenu"},
        {1, 3, "Msg_OnTableMenu", "Caption", "OnTableMenu"},
        {1, 4, "Msg_HurryMenu", "Caption", "HurryMenu"},
        {1, 5, "Msg_HurryMenuAll", "Caption", "HurryMenuAll"},
        {1, 6, "Msg_RespiteMenu", "Caption", "RespiteMenu"},
        {1, 7, "Msg_RespiteMenuAll", "Caption", "RespiteMenuAll"},
        {1, 8, "Msg_ChangeMenuPrice", "Caption", "ChangeMenuPrice"},
        {1, 9, "Msg_ChangeMenuAmount", "Caption", "ChangeMenuAmount"},
        {1, 10, "Msg_SentMenu", "Caption", "SentMenu"},
        {1, 11, "Msg_TransferMenu", "Caption", "TransferMenu"},
        {2, 1, "Msg_ChangePersonCount", "Caption", "ChangePersonCount"},
        {2, 2, "Msg_ChangeServiceRate", "Caption", "ChangeServiceRate"},
        {2, 3, "Msg_DoDiscount", "Caption", "DoDiscount"},
        {2, 4, "Msg_MemberCheck", "Caption", "MemberCheck"},
        {2, 5, "Msg_MergeTable", "Caption", "MergeTable"},
        {2, 6, "Msg_ChangeTable", "Caption", "ChangeTable"},
        {2, 7, "Msg_LockTable", "Caption", "LockTable"},
        {2, 8, "RePrintTotalBill", "Caption", "RePrintTotalBill"},
        {2, 9, "Msg_PageUp", "Default", "PageUp"},
        {2, 10, "Msg_PageDown", "Default", "PageDown"},
        {2, 11, "Msg_Return", "Default", "Return"},
        {3, 1, "Msg_PreCheckOut", "Caption", "PreCheckOut"},
        {3, 2, "Msg_CheckOut", "Caption", "CheckOut"},
    };
    for (const auto& b : table)
        SetButton(b.row, b.index, cap(b.key, b.property), QLatin1String(b.tag));
}

void frmBillInfo::SetButton(int lRow, int lIndex, const QString& sCaption, const QString& sTag)
{
    // Rows other than 1 to 3 and indexes outside the grid are ignored; the key takes the grid's
    // default background.
    cTouchGrid* grid = lRow == 1 ? ctlButtons : lRow == 2 ? ctlTools : lRow == 3 ? ctlCmds : nullptr;
    if (!grid || lIndex < 1 || lIndex > grid->Count()) return;
    grid->setCell(lIndex, {sCaption, sTag, grid->DefaultBackColor(), true, false});
}

// Searches the three grids in order and returns the first key with the tag; an unknown tag gives
// index 0, which Caption and setButtonCaption treat as no key.
frmBillInfo::Button frmBillInfo::GetButton(const QString& sTag) const
{
    for (cTouchGrid* grid : {ctlButtons, ctlTools, ctlCmds})
        for (int i = 1; i <= grid->Count(); ++i)
            if (grid->cell(i).Tag == sTag) return {grid, i};
    return {ctlButtons, 0};
}

QString frmBillInfo::Button::Caption() const
{
    return grid && index > 0 ? grid->cell(index).Caption : QString();
}

void frmBillInfo::setButtonCaption(const QString& sTag, const QString& sCaption)
{
    const Button b = GetButton(sTag);
    // Captions are set by tag, so ShowBillInfo and setBillItemID can switch a key between two
    // commands without knowing where it sits.
    if (b.index > 0) b.grid->setCaption(b.index, sCaption);
}

void frmBillInfo::LoadBillFields()
{
    // Both panels are laid out the same way; the item panel takes the bill panel's geometry, so
    // the same sizes hold.
    const QList<std::pair<QList<QLabel*>*, QList<QLabel*>*>> panels{{&lblField, &lblValue}, {&lblField1, &lblValue1}};
    for (const auto& [fields, values] : panels) {
        QWidget* p = fields->at(1)->parentWidget();
        const int rowGap = Twips::ToPixels(45);
        const int top = Twips::ToPixels(90);
        QFont f(QStringLiteral("Verdana"));
        f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("Noto Sans CJK SC")});
        f.setPointSizeF(mSmall ? 12 : 14.25);
        // The rows are as high as their text; all eighteen stay above the
        // checkout pad, which lies over the lower end of the panel (a short
        // screen takes a smaller font).
        const int room = p->height() - top - ctlCmds->height();
        // The font shrinks by half points until eighteen rows and their gaps fit above the pad.
        // With room 540 px and rowGap 3 px, the font height must drop to 27 px or less.
        while (QFontMetrics(f).height() > room / 18 - rowGap && f.pointSizeF() > 6)
            f.setPointSizeF(f.pointSizeF() - 0.5);
        const int rowH = QFontMetrics(f).height();
        // The value column starts a third of the way across, after a 270-twip margin, plus 180
        // twips: a 4164-twip panel gives (4164 - 270) / 3 + 180 = 1478.
        const int valueLeft = Twips::ToPixels((Twips::FromPixels(p->width()) - 270) / 3 + 180);
        for (int i = 1; i <= 18; ++i) {
            QLabel* field = fields->at(i);
            QLabel* value = values->at(i);
            field->setFont(f);
            value->setFont(f);
            // Rows stack from the top margin, each one text height plus rowGap below the last.
            const int y = top + (i - 1) * (rowH + rowGap);
            field->setGeometry(Twips::ToPixels(90), y, valueLeft - Twips::ToPixels(90), rowH);
            value->setGeometry(valueLeft, y, p->width() - valueLeft - Twips::ToPixels(45), rowH);
        }
    }
    // Rows 1 and 18 hold the table and the amount to pay, so those values are bold.
    boldRows(lblValue, {1, 18});
    // Reset so the fill below starts at row 1; AddBillField moves one row per call.
    mBillRow = 0;
    // Exactly eighteen rows, one per label. "-" rows become separators with an empty key, which is
    // how WriteSeparators finds them again; the keys are what SetBillField matches.
    fillPanel(false, {{"TableId", "Msg_TableId"},
                      {"BillID", "Msg_BillID"},
                      {"PeopleCount", "Msg_PeopleCount"},
                      {"CreatePerson", "Msg_CreatePerson"},
                      {"CreateTime", "Msg_CreateTime"},
                      {"ChargePerson", "Msg_ChargePerson"},
                      {"", "-"},
                      {"MemberCardID", "Msg_MemberCardID"},
                      {"MemberName", "Msg_MemberName"},
                      {"", "-"},
                      {"SumOfConsume", "Msg_SumOfConsume"},
                      {"ServiceRate", "Msg_ServiceRate"},
                      {"SumOfService", "Msg_SumOfService"},
                      {"DiscountName", "Msg_DiscountName"},
                      {"DiscountRate", "Msg_DiscountRate"},
                      {"SumForDiscount", "Msg_SumForDiscount"},
                      {"", "-"},
                      {"SumToPay", "Msg_SumToPay"}});
}

void frmBillInfo::LoadItemFields()
{
    // Rows 1 and 9 hold the table and the dish name.
    boldRows(lblValue1, {1, 9});
    mItemRow = 0;
    // Remark rows have an empty text and so an empty caption; their value runs alone under the
    // cookway row.
    fillPanel(true, {{"TableId", "Msg_TableId"},
                     {"BillID", "Msg_BillID"},
                     {"PeopleCount", "Msg_PeopleCount"},
                     {"CreatePerson", "Msg_BillItem_CreatePerson"},
                     {"CreateTime", "Msg_BillItem_CreateTime"},
                     {"ServingState", "Msg_BillItem_ServingState"},
                     {"", "-"},
                     {"MenuID", "Msg_BillItem_MenuID"},
                     {"MenuName", "Msg_BillItem_MenuName"},
                     {"MenuAmount", "Msg_BillItem_MenuAmount"},
                     {"MenuPrice", "Msg_BillItem_MenuPrice"},
                     {"", "-"},
                     {"Cookway1", "Msg_BillItem_Cookway1"},
                     {"Remark1", ""},
                     {"Cookway2", "Msg_BillItem_Cookway2"},
                     {"Remark2", ""},
                     {"Cookway3", "Msg_BillItem_Cookway3"},
                     {"Remark3", ""}});
}

void frmBillInfo::boldRows(const QList<QLabel*>& values, std::initializer_list<int> rows)
{
    for (int i : rows) {
        QFont b = values[i]->font();
        b.setBold(true);
        values[i]->setFont(b);
    }
}

// A "-" row gets Msg_LineLeft as caption and Msg_LineRight as value; an empty text leaves the
// caption blank; any other text is read from the catalogue's Default.
void frmBillInfo::fillPanel(bool itemPanel, std::initializer_list<PanelRow> rows)
{
    const QString left = Text(QStringLiteral("Msg_LineLeft")), right = Text(QStringLiteral("Msg_LineRight"));
    for (const PanelRow& r : rows) {
        const QString text = QLatin1String(r.text);
        const bool line = text == QLatin1String("-");
        const QString caption = line ? left : text.isEmpty() ? QString() : Text(text);
        if (itemPanel)
            AddItemField(QLatin1String(r.key), caption, line ? right : QString());
        else
            AddBillField(QLatin1String(r.key), caption, line ? right : QString());
    }
}

void frmBillInfo::AddBillField(const QString& sKey, const QString& sCaption, const QString& sValue)
{
    // The row wraps from 18 back to 1, so a nineteenth call without a reset would overwrite row 1.
    mBillRow = mBillRow >= 18 ? 1 : mBillRow + 1;
    lblField[mBillRow]->setText(sCaption);
    fitCaption(lblField[mBillRow]);
    lblValue[mBillRow]->setText(sValue);
    // The key is kept on the value label as a property; keyedRow finds rows by it.
    lblValue[mBillRow]->setProperty("Tag", sKey);
}

void frmBillInfo::AddItemField(const QString& sKey, const QString& sCaption, const QString& sValue)
{
    mItemRow = mItemRow >= 18 ? 1 : mItemRow + 1;
    lblField1[mItemRow]->setText(sCaption);
    fitCaption(lblField1[mItemRow]);
    lblValue1[mItemRow]->setText(sValue);
    lblValue1[mItemRow]->setProperty("Tag", sKey);
}

QLabel* frmBillInfo::keyedRow(const QList<QLabel*>& values, const QString& sKey)
{
    // Starts at 1, skipping the hidden label 0, and returns the first label whose key matches, or
    // null.
    for (int i = 1; i < values.size(); ++i)
        if (values[i]->property("Tag").toString() == sKey) return values[i];
    return nullptr;
}

void frmBillInfo::SetBillField(const QString& sKey, const QString& sValue)
{
    // A key with no row is ignored, so a value written for a missing row is dropped without
    // notice.
    if (QLabel* l = keyedRow(lblValue, sKey)) l->setText(sValue);
}

void frmBillInfo::SetItemField(const QString& sKey, const QString& sValue)
{
    if (QLabel* l = keyedRow(lblValue1, sKey)) l->setText(sValue);
}

QString frmBillInfo::BillField(const QString& sKey) const
{
    const QLabel* l = keyedRow(lblValue, sKey);
    return l ? l->text() : QString();
}

QString frmBillInfo::ItemField(const QString& sKey) const
{
    const QLabel* l = keyedRow(lblValue1, sKey);
    return l ? l->text() : QString();
}

void frmBillInfo::WriteSeparators()
{
    // Rewritten on every load, so one bill that failed to load does not
    // leave them blank for the rest of the run.
    const QString right = Text(QStringLiteral("Msg_LineRight"));
    // Separator rows are those with an empty key; a failed load in ShowBillInfo blanks every
    // value, these included.
    for (int i = 1; i <= 18; ++i)
        if (lblValue[i]->property("Tag").toString().isEmpty()) lblValue[i]->setText(right);
}

QString frmBillInfo::money(Currency value) const
{
    // Amounts follow the format from the catalogue, so a stored format changes every money field
    // at once.
    return Format(value, Text(QStringLiteral("Msg_CurrencyFormat")));
}

// ---------------------------------------------------------------- showing

void frmBillInfo::ShowMe()
{
    // Refreshes the status bar before showing: an operator ID shorter than five characters shows
    // as ID/name, a longer one as the name alone; the shift name appears only when the business
    // layer exists.
    setWindowTitle(QString());
    const QDateTime now = Clock::current().now();
    txtDate->setText(Format(now, Text(QStringLiteral("Msg_DataFormat"))));
    txtTime->setText(Format(now, Text(QStringLiteral("Msg_TimeFormat"))));
    txtUser->setText(gUserID.size() < 5 ? gUserID + QLatin1Char('/') + gUserName : gUserName);
    txtWorkStation->setText(gWorkStationID + QLatin1Char('/') + gWorkStationName);
    if (gBusiness) txtPeriod->setText(gBusiness->BillOps().GetPeriodName(now));
    // Clears any dish selection, so the view opens on the bill panel.
    setBillItemID(QString());
    show();
    raise();
    activateWindow();
}

void frmBillInfo::HideMe()
{
    hide();
}

// mBillID is set first because ShowItems reads it for the lock text and every operation checks
// against it; the page is reset so ShowBillItem starts from the selected line or page 1.
void frmBillInfo::ShowBill(const QString& sBillID, const QString& sBillItemID)
{
    mBillID = sBillID;
    mCurPage = 0;
    ShowBillInfo(sBillID);
    ShowBillItem(sBillID, sBillItemID);
    // Marked after the dish keys are rebuilt, so the selection can find its key on the page just
    // shown.
    setBillItemID(sBillItemID);
}

void frmBillInfo::ShowBillInfo(const QString& sBillID)
{
    // A fresh bill each time; an empty ID or a failed load blanks all eighteen values and returns
    // before key captions and the customer display change.
    mBill = std::make_unique<cBill>();
    const cBill& b = *mBill;
    if (sBillID.isEmpty() || !mBill->Load(sBillID)) {
        for (int i = 1; i <= 18; ++i)
            lblValue[i]->clear();
        return;
    }
    WriteSeparators();
    SetBillField(QStringLiteral("TableId"), b.TableCaption());
    SetBillField(QStringLiteral("BillID"), b.BillID());
    SetBillField(QStringLiteral("PeopleCount"), QString::number(b.PeopleCount()));
    SetBillField(QStringLiteral("CreatePerson"), b.CreatePerson());
    SetBillField(QStringLiteral("CreateTime"), Format(b.CreateTime(), Text(QStringLiteral("Msg_ShortTimeFormat"))));
    // Never pre-checked (CheckCount below 1) shows Msg_UnChecked; pre-checked now shows who
    // charged; pre-checked once but undone shows Msg_BillUnChecked.
    QString charge;
    if (b.CheckCount() < 1)
        charge = Text(QStringLiteral("Msg_UnChecked"));
    else
        charge = b.IsChecked() ? b.ChargePerson() : Text(QStringLiteral("Msg_BillUnChecked"));
    SetBillField(QStringLiteral("ChargePerson"), charge);
    // A member ID of only spaces counts as no member: the card row asks for a card and the name
    // stays empty.
    if (!b.MemberID().trimmed().isEmpty()) {
        SetBillField(QStringLiteral("MemberCardID"), b.MemberCardID());
        SetBillField(QStringLiteral("MemberName"), b.MemberName());
    } else {
        SetBillField(QStringLiteral("MemberCardID"), Text(QStringLiteral("Msg_NoCard")));
        SetBillField(QStringLiteral("MemberName"), QString());
    }
    SetBillField(QStringLiteral("SumOfConsume"), money(b.SumOfConsume()));
    SetBillField(QStringLiteral("ServiceRate"), money(b.ServiceRate()));
    SetBillField(QStringLiteral("SumOfService"), money(b.SumOfService()));
    SetBillField(QStringLiteral("DiscountName"), b.DiscountName());
    // A rate of exactly 1 means no discount and leaves the rate blank.
    SetBillField(QStringLiteral("DiscountRate"), b.DiscountRate() == Currency(1) ? QString() : money(b.DiscountRate()));
    SetBillField(QStringLiteral("SumForDiscount"), money(b.SumForDiscount()));
    SetBillField(QStringLiteral("SumToPay"), money(b.SumToPay()));

    // The pre-check key turns into the undo key on a pre-checked bill; PrintBill chooses its
    // branch from the same bill state.
    setButtonCaption(QStringLiteral("PreCheckOut"),
                     Text(b.IsChecked() ? QStringLiteral("Msg_UnCheckOut") : QStringLiteral("Msg_PreCheckOut"),
                          QStringLiteral("Caption")));
    QString holder, holderName;
    QDateTime lockTime;
    // Only a Locked answer turns the key into the unlock command; an Unknown state shows the lock
    // caption, and LockTable itself then refuses.
    const bool locked = GetBillLock(sBillID, holder, holderName, lockTime) == LockState::Locked;
    setButtonCaption(QStringLiteral("LockTable"),
                     Text(locked ? QStringLiteral("Msg_UnLockTable") : QStringLiteral("Msg_LockTable"),
                          QStringLiteral("Caption")));
    RefreshDisplay(b);
}

void frmBillInfo::RefreshDisplay(const cBill& bill)
{
    // Sends the table and the amount to pay, then the command that shows them on the customer
    // display.
    CCustomerDisplay& d = CustomerDisplay();
    d.SetValue(QStringLiteral("table"), tableText(bill));
    d.SetValue(QStringLiteral("total"), money(bill.SumToPay()));
    d.Command(QStringLiteral("ShowBill"));
}

QString frmBillInfo::StateWord(const cBillItem& item) const
{
    // Later tests override earlier ones: state 3 or 5 picks its word, a line served in full reads
    // OnTable, and a line with nothing left reads Canceled. With 2 ordered, 2 cancelled and 0
    // served, remaining and served are both 0, so OnTable is chosen and then replaced by Canceled.
    const Currency remaining = item.MenuAmount() - item.CancelAmount();
    QString word = Text(QStringLiteral("Msg_State"), item.ServingState() == 3   ? QStringLiteral("MenuHurry")
                                                     : item.ServingState() == 5 ? QStringLiteral("MenuRespite")
                                                                                : QStringLiteral("Default"));
    if (item.OnTableAmount() == remaining) word = Text(QStringLiteral("Msg_State"), QStringLiteral("OnTable"));
    if (remaining == Currency()) word = Text(QStringLiteral("Msg_State"), QStringLiteral("Canceled"));
    return word;
}

void frmBillInfo::setBillItemID(const QString& sID)
{
    // Focus goes to the dish panel so key presses reach the form rather than a grid.
    picItem->setFocus();
    // Only a key on the current page can match; an empty ID unmarks every key.
    for (int i = 1; i <= ctlItems->Count(); ++i)
        ctlItems->setMarked(i, !sID.isEmpty() && ctlItems->cell(i).Tag == sID);
    // Read back from the grid, so an ID that is not on the current page counts as no selection and
    // the bill panel is shown.
    const QString selected = BillItemID();
    if (selected.isEmpty()) {
        picBillInfo->show();
        picItemInfo->hide();
        // Without a selection the send key shows the plain send command; ShowItemInfo sets it from
        // the selected line.
        setButtonCaption(QStringLiteral("SentMenu"), Text(QStringLiteral("Msg_SentMenu"), QStringLiteral("Caption")));
    } else {
        ShowItemInfo(selected);
        picItemInfo->show();
        picBillInfo->hide();
    }
    ctlCmds->raise();
}

QString frmBillInfo::BillItemID() const
{
    // The first visible, marked key gives the selection; hidden keys left from a longer page are
    // never chosen.
    for (int i = 1; i <= ctlItems->Count(); ++i) {
        const cTouchGrid::Cell& c = ctlItems->cell(i);
        if (c.Visible && c.Marked) return c.Tag;
    }
    return QString();
}

void frmBillInfo::ShowItemInfo(const QString& sBillItemID)
{
    // The line and its sub-items are loaded afresh; the header rows come from the bill already
    // loaded by ShowBillInfo.
    cBillItem item;
    item.Load(sBillItemID);
    cSubItems subs;
    subs.AddCondition(1, RecordOp::Equals, sBillItemID, RecordJoin::And);
    subs.Query();
    const cBill& b = CurBill();
    SetItemField(QStringLiteral("TableId"), b.TableCaption());
    SetItemField(QStringLiteral("BillID"), b.BillID());
    SetItemField(QStringLiteral("PeopleCount"), QString::number(b.PeopleCount()));
    SetItemField(QStringLiteral("CreatePerson"), item.CreatePerson());
    SetItemField(QStringLiteral("CreateTime"),
                 Format(item.CreateTime(), Text(QStringLiteral("Msg_ShortTimeFormat"))));
    SetItemField(QStringLiteral("ServingState"), QLatin1Char('(') + StateWord(item) + QLatin1Char(')'));
    SetItemField(QStringLiteral("MenuID"), item.MenuID());
    SetItemField(QStringLiteral("MenuName"), item.MenuName());
    // What is left after cancellation, with one decimal and the unit name: 3 ordered and 1
    // cancelled shows 2.0 followed by the unit.
    SetItemField(QStringLiteral("MenuAmount"),
                 Format(item.MenuAmount() - item.CancelAmount(), QStringLiteral("0.0")) + item.MenuUnitName());
    // A sent line shows the sent mark in place of its price.
    SetItemField(QStringLiteral("MenuPrice"),
                 item.IsSent() ? Text(QStringLiteral("Msg_IsSentMenu")) : Format(item.MenuPrice(), QStringLiteral("0.00")));
    QString cookway = item.Cookway();
    if (item.CookwayPrice() > Currency())
        cookway += QLatin1Char('(') + Text(QStringLiteral("Msg_SubPrice")) + amountText(item.CookwayPrice()) +
                   QLatin1Char(')');
    SetItemField(QStringLiteral("Cookway1"), cookway);
    SetItemField(QStringLiteral("Remark1"), item.MenuPart() + item.Request() + item.Taste());
    // Rows 2 and 3 are emptied first so a line with fewer sub-items shows nothing stale.
    for (const char* key : {"Cookway2", "Remark2", "Cookway3", "Remark3"})
        SetItemField(QLatin1String(key), QString());
    setButtonCaption(QStringLiteral("SentMenu"),
                     Text(item.IsSent() ? QStringLiteral("Msg_UnSentMenu") : QStringLiteral("Msg_SentMenu"),
                          QStringLiteral("Caption")));
    // When sub-items exist, the first one replaces the line's own cookway and remark in row 1; at
    // most three are shown, one per row.
    for (int i = 1; i <= subs.Count() && i <= 3; ++i) {
        const auto s = subs.Item(i);
        QString text = s->Cookway();
        // The extra is price times count: 2.00 each for 3 gives 6.00 in the row.
        const Currency extra = s->CookwayPrice() * s->CookwayAmount();
        if (extra > Currency())
            text += QLatin1Char('(') + Text(QStringLiteral("Msg_SubPrice")) + amountText(extra) + QLatin1Char(')');
        SetItemField(QStringLiteral("Cookway") + QString::number(i), text);
        SetItemField(QStringLiteral("Remark") + QString::number(i), s->MenuPart() + s->Request() + s->Taste());
    }
}

// ---------------------------------------------------------------- dish list

void frmBillInfo::ShowBillItem(const QString& sBillID, const QString& sBillItemID)
{
    // All lines of the bill, ordered ascending; the local page 0 lets ShowItems choose the page of
    // the given line, or page 1.
    mBillItems = std::make_unique<cBillItems>();
    mBillItems->AddCondition(2, RecordOp::Equals, sBillID, RecordJoin::And);
    mBillItems->AddOrder(1, RecordOrder::Asc);
    mBillItems->Query();
    int page = 0;
    ShowItems(page, sBillItemID);
}

int frmBillInfo::ItemCount() const
{
    // Zero before any bill has been shown.
    return mBillItems ? mBillItems->Count() : 0;
}

// Two padded lines: "#", the line number two wide, name, cookway and any sent mark, fitted to 34
// characters (32 on a small screen); then amount, unit, price, a differing second price and any
// cookway extra, fitted to 26 (24), followed by the state word in 8. With 3 ordered and 1
// cancelled, the amount part is both amounts in parentheses joined by a minus.
QString frmBillInfo::ItemCaption(int k, const cBillItem& item) const
{
    QString first = QStringLiteral("#") + FixWidth(QString::number(k), 2, true) + QLatin1Char(' ') +
                    item.MenuName() + item.Cookway();
    if (item.IsSent()) first += Text(QStringLiteral("Msg_IsSentMenu"));
    first = FixWidth(first, mSmall ? 32 : 34, true);
    QString price = item.CancelAmount() != Currency()
                        ? QLatin1Char('(') + amountText(item.MenuAmount()) + QLatin1Char('-') +
                              amountText(item.CancelAmount()) + QLatin1Char(')')
                        : amountText(item.MenuAmount());
    price += QLatin1Char('(') + item.MenuUnitName() + QLatin1Char(')');
    price += Text(QStringLiteral("Msg_Price")) + amountText(item.MenuPrice());
    if (item.MenuPrice2() != item.MenuPrice()) price += QLatin1Char('(') + amountText(item.MenuPrice2()) + QLatin1Char(')');
    if (item.CookwayPrice() > Currency()) price += Text(QStringLiteral("Msg_SubPrice")) + amountText(item.CookwayPrice());
    const QString second = FixWidth(price, mSmall ? 24 : 26, true) +
                           FixWidth(QLatin1Char('(') + StateWord(item) + QLatin1Char(')'), 8, false);
    return first + CR + second;
}

void frmBillInfo::ShowItems(int& lPage, const QString& sBillItemID)
{
    if (!mBillItems) mBillItems = std::make_unique<cBillItems>();
    const int n = ctlItems->Count();
    const int count = mBillItems->Count();
    if (!sBillItemID.isEmpty())
        for (int k = 1; k <= count; ++k)
            if (mBillItems->Item(k)->BillItemID() == sBillItemID) {
                lPage = (k + n - 1) / n;
                break;
            }
    const int maxPage = (count + n - 1) / n;
    if (lPage > maxPage) lPage = maxPage;
    if (lPage < 1) lPage = 1;
    // Kept for PageUp and PageDown; paging below 1 or past the last page is clamped here, so the
    // keys are never disabled at either end.
    mCurPage = lPage;

    QString status;
    if (maxPage >= 1) {
        // The placeholders in the stored texts are replaced by the current page, page count, line
        // count and the bill's amount to pay.
        status = Text(QStringLiteral("Msg_Page_Info"))
                     .replace(QStringLiteral("{@CurPage}"), QString::number(lPage))
                     .replace(QStringLiteral("{@MaxPage}"), QString::number(maxPage))
                     .replace(QStringLiteral("{@Count}"), QString::number(count)) +
                 QLatin1Char(' ') +
                 Text(QStringLiteral("Msg_Page_Total"))
                     .replace(QStringLiteral("{@Total}"), Format(CurBill().SumToPay(), QStringLiteral("0.00")));
    } else {
        status = Text(QStringLiteral("Msg_Page_None"));
    }
    QString lockPart, holder, holderName;
    QDateTime lockTime;
    // The lock holder is named only for a Locked answer; otherwise lockPart stays empty and the
    // line ends in a space.
    if (!mBillID.isEmpty() && GetBillLock(mBillID, holder, holderName, lockTime) == LockState::Locked)
        lockPart = Text(QStringLiteral("Msg_Page_Lock")).replace(QStringLiteral("{@UserName}"), holderName);
    const QString line = status + QLatin1Char(' ') + lockPart;
    // The status bar and the list header show the same line.
    lblInfo->setText(line);
    lblPage->setText(line);

    QList<cTouchGrid::Cell> cells;
    // Each key starts as a copy of the current one, so fields not set here, such as the mark,
    // carry over until setBillItemID marks again.
    for (int i = 1; i <= n; ++i) {
        const int k = (lPage - 1) * n + i;
        cTouchGrid::Cell c = ctlItems->cell(i);
        if (k > count) {
            c.Caption.clear();
            c.Tag.clear();
            c.Visible = false;
        } else {
            const auto item = mBillItems->Item(k);
            c.Caption = ItemCaption(k, *item);
            c.Tag = item->BillItemID();
            // Lines with something left take the enabled colour; fully cancelled lines the
            // disabled one.
            c.BackColor = item->MenuAmount() - item->CancelAmount() != Currency() ? mEnabledColor : mDisabledColor;
            c.Visible = true;
        }
        cells << c;
    }
    // All keys are handed to the grid in one call.
    ctlItems->setCells(cells);
}

void frmBillInfo::ctlItems_MouseDown(int index)
{
    // Out-of-range indexes are ignored, so a press between keys never selects.
    if (index < 1 || index > ctlItems->Count()) return;
    picItem->setFocus();
    setBillItemID(ctlItems->cell(index).Tag);
}

// ---------------------------------------------------------------- events

bool frmBillInfo::event(QEvent* e)
{
    // Each time the window becomes active, the customer display is brought back to this bill and
    // the on-line state updated.
    if (e->type() == QEvent::WindowActivate) {
        RefreshDisplay(CurBill());
        UpdateOnLine();
    }
    return QWidget::event(e);
}

void frmBillInfo::keyPressEvent(QKeyEvent* e)
{
    // Escape leaves the view, Enter opens ordering, and the page keys page the list; only Escape
    // refreshes the display afterwards, and that command returns before the refresh.
    switch (e->key()) {
    case Qt::Key_Escape:
        DoCommand(QStringLiteral("Return"), true);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        DoCommand(QStringLiteral("OrderMenu"), false);
        return;
    case Qt::Key_PageUp:
        DoCommand(QStringLiteral("PageUp"), false);
        return;
    case Qt::Key_PageDown:
        DoCommand(QStringLiteral("PageDown"), false);
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

bool frmBillInfo::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        // A touch outside a dish key clears the selection.
        if (watched == ctlItems) {
            const auto* m = static_cast<QMouseEvent*>(e);
            // A press on a key selects its line and is consumed; a press between keys clears the
            // selection and is consumed too.
            const int i = ctlItems->cellAt(m->position().toPoint());
            if (i > 0) {
                ctlItems_MouseDown(i);
                return true;
            }
            setBillItemID(QString());
            return true;
        }
        const QString name = watched->objectName();
        // Presses on the panels, their labels, the list header or its band clear the selection but
        // still reach their target; labels are matched by their shared object names.
        if (name == QLatin1String("lblField") || name == QLatin1String("lblValue") ||
            name == QLatin1String("lblField1") || name == QLatin1String("lblValue1") || watched == picBillInfo ||
            watched == picItemInfo || watched == picItem || watched == lblPage || watched == lblBack.value(0))
            setBillItemID(QString());
    }
    return QWidget::eventFilter(watched, e);
}

void frmBillInfo::Timer1_Timer()
{
    const QDateTime now = Clock::current().now();
    txtTime->setText(Format(now, Text(QStringLiteral("Msg_TimeFormat"))));
    // The shift name is read again only at second 0, once a minute, and only when the business
    // layer exists.
    if (now.time().second() == 0 && gBusiness) txtPeriod->setText(gBusiness->BillOps().GetPeriodName(now));
}

// ---------------------------------------------------------------- commands

void frmBillInfo::ctlButtons_Click(int index)
{
    // All three grids move focus off the dish panel before the command runs, and ask for a display
    // refresh afterwards.
    picButton->setFocus();
    DoCommand(ctlButtons->cell(index).Tag, true);
}

void frmBillInfo::ctlTools_Click(int index)
{
    picButton->setFocus();
    DoCommand(ctlTools->cell(index).Tag, true);
}

void frmBillInfo::ctlCmds_Click(int index)
{
    picButton->setFocus();
    DoCommand(ctlCmds->cell(index).Tag, true);
}

void frmBillInfo::DoCommand(const QString& sTag, bool bRefresh)
{
    // The shared guard: the command's Disallow text as prefix, a bill that exists and is not
    // pre-checked, and no lock held by another user.
    auto guard = [this](const char* key) {
        return IsOpAllow(Text(QLatin1String(key), QStringLiteral("Disallow")), true, true, true);
    };
    // Shows the command's Privilege text when the right is missing.
    auto rightOrStop = [this](int right, const char* key) {
        if (hasRight(right)) return true;
        alert(Text(QLatin1String(key), QStringLiteral("Privilege")));
        return false;
    };
    try {
        // The right is checked before the guard, so a user without it gets the right notice even
        // for a bill that is gone.
        if (sTag == QLatin1String("OrderMenu")) {
            if (!rightOrStop(rtOrderMenu, "Msg_OrderMenu")) return;
            if (guard("Msg_OrderMenu")) frmOrderMenu::Instance()->ShowMe();
        } else if (sTag == QLatin1String("CancelMenu")) {
            CancelMenu();
        } else if (sTag == QLatin1String("OnTableMenu")) {
            OnTableMenu();
        } else if (sTag == QLatin1String("HurryMenu")) {
            HurryMenu();
        } else if (sTag == QLatin1String("HurryMenuAll")) {
            HurryMenuAll();
        } else if (sTag == QLatin1String("RespiteMenu")) {
            RespiteMenu();
        } else if (sTag == QLatin1String("RespiteMenuAll")) {
            RespiteMenuAll();
        } else if (sTag == QLatin1String("ChangeMenuPrice")) {
            ChangeMenuPrice();
        } else if (sTag == QLatin1String("ChangeMenuAmount")) {
            ChangeMenuAmount();
        } else if (sTag == QLatin1String("SentMenu")) {
            SetSentMenu();
        } else if (sTag == QLatin1String("TransferMenu")) {
            TransferMenu();
        } else if (sTag == QLatin1String("ChangePersonCount")) {
            if (!rightOrStop(rtChangePersonCount, "Msg_ChangePersonCount")) return;
            if (guard("Msg_ChangePersonCount")) showDialog<frmPersonAmount>(this);
        } else if (sTag == QLatin1String("ChangeServiceRate")) {
            // These commands check only the guard here; any right check lies in the dialogs they
            // open.
            if (guard("Msg_ChangeServiceRate")) showDialog<frmServiceRate>(this);
        } else if (sTag == QLatin1String("DoDiscount")) {
            if (guard("Msg_DoDiscount")) frmDoDiscount::ShowMe();
        } else if (sTag == QLatin1String("MemberCheck")) {
            if (guard("Msg_MemberCheck")) frmMemberCheck::ShowMe();
        } else if (sTag == QLatin1String("MergeTable")) {
            if (guard("Msg_MergeTable")) showDialog<frmMergeTable>(this);
        } else if (sTag == QLatin1String("ChangeTable")) {
            if (guard("Msg_ChangeTable")) showDialog<frmChangeTable>(this);
        } else if (sTag == QLatin1String("LockTable")) {
            LockTable();
        } else if (sTag == QLatin1String("RePrintTotalBill")) {
            RePrintTotalBill();
        } else if (sTag == QLatin1String("PreCheckOut")) {
            PrintBill();
        } else if (sTag == QLatin1String("CheckOut")) {
            // A finished checkout hides this window, so the refresh below is skipped.
            if (CheckOut()) return;
        } else if (sTag == QLatin1String("PageUp") || sTag == QLatin1String("PageDown")) {
            // One page back or forward from mCurPage; ShowItems clamps the page, and the selection
            // is cleared because its key may have left the page.
            int page = mCurPage + (sTag == QLatin1String("PageUp") ? -1 : 1);
            ShowItems(page, QString());
            setBillItemID(QString());
        } else if (sTag == QLatin1String("Return")) {
            // The table map is reshown only when it exists; the return skips the display refresh
            // because the view is gone.
            if (frmTableStates::Loaded()) frmTableStates::Instance()->ReShowMe();
            HideMe();
            processEvents();
            return;
        }
    } catch (const std::exception&) {
        // A library error abandons the rest of the command, refresh included.
        return;
    }
    // The customer display is brought back to this bill after any command that did not return
    // early.
    if (bRefresh) RefreshDisplay(CurBill());
}

// The checks run in a fixed order, each refusal with its own notice: the bill's existence, then
// the lock, then the pre-check. The message becomes a prefix, so "不允许点菜" and a missing bill give
// "不允许点菜 : 帐单不存在或者已经结帐!".
bool frmBillInfo::IsOpAllow(const QString& sMessage, bool bToCheckBillExist, bool bToCheckBillChecking,
                            bool bToCheckLockTable)
{
    const QString billID = mBillID;
    const QString prefix = sMessage.isEmpty() ? QString() : sMessage + QStringLiteral(" : ");
    cBill bill;
    bool loaded = false;
    if (bToCheckBillExist || bToCheckBillChecking) {
        // The bill is loaded only when existence or pre-check is asked about; an empty mBillID
        // counts as not loaded.
        loaded = !billID.isEmpty() && bill.Load(billID);
        if (bToCheckBillExist && !loaded) {
            alert(prefix + Text(QStringLiteral("Msg_NoBill")));
            return false;
        }
    }
    if (bToCheckLockTable) {
        QString holder, holderName;
        QDateTime lockTime;
        const LockState state = GetBillLock(billID, holder, holderName, lockTime);
        if (state == LockState::Unknown) {
            // Unknown is never unlocked: another user may hold it.
            alert(prefix + Text(QStringLiteral("Msg_LockTable"), QStringLiteral("Unknown")));
            return false;
        }
        // A lock held by the current user lets the operation through.
        if (state == LockState::Locked && holder != gUserID) {
            QString text = Text(QStringLiteral("Msg_LockTable"), QStringLiteral("Info"));
            // "//" in the stored notice becomes a line break; the lock time shows as hours and
            // minutes, or nothing when it is unknown.
            text.replace(QStringLiteral("//"), CR);
            text.replace(QStringLiteral("{@UserName}"), holderName);
            text.replace(QStringLiteral("{@LockTime}"),
                         lockTime.isValid() ? lockTime.toString(QStringLiteral("HH:mm")) : QString());
            frmAlert::ShowMe(prefix + text, 8000);
            return false;
        }
    }
    // Only a bill that was loaded can be refused as pre-checked.
    if (bToCheckBillChecking && loaded && bill.IsChecked()) {
        alert(prefix + Text(QStringLiteral("Msg_BillChecked")));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- item operations

bool frmBillInfo::OpenItem(const QString& key, bool guard, QString& billID, QString& itemID, cBillItem& item)
{
    // billID and itemID are filled only after the guard passes; no selection shows the command's
    // ToSelect text, and a line that fails to load ends the command without a notice.
    if (guard && !IsOpAllow(Text(key, QStringLiteral("Disallow")), true, true, true)) return false;
    billID = mBillID;
    itemID = BillItemID();
    if (itemID.isEmpty()) {
        alert(Text(key, QStringLiteral("ToSelect")));
        return false;
    }
    return item.Load(itemID);
}

bool frmBillInfo::OpenLiveItem(const QString& key, QString& billID, QString& itemID, cBillItem& item)
{
    // Also refuses a line with nothing left, showing the command's Canceled text.
    return OpenItem(key, true, billID, itemID, item) && !Returned(key, item);
}

bool frmBillInfo::Returned(const QString& key, const cBillItem& item)
{
    // A line counts as returned only when cancellations equal the amount ordered.
    if (item.MenuAmount() - item.CancelAmount() != Currency()) return false;
    alert(Text(key, QStringLiteral("Canceled")));
    return true;
}

void frmBillInfo::AfterWrite(bool ok, const QString& key, const QString& billID, const QString& itemID)
{
    // Success reshows the whole bill with the same line selected; failure leaves the screen as it
    // was and shows the command's Fault text.
    if (ok)
        ShowBill(billID, itemID);
    else
        alert(Text(key, QStringLiteral("Fault")));
}

void frmBillInfo::OnTableMenu()
{
    const QString key = QStringLiteral("Msg_OnTableMenu");
    QString billID, itemID;
    cBillItem item;
    if (!OpenLiveItem(key, billID, itemID, item)) return;
    // Serving toggles: a line not fully served is served in full; a fully served one, after
    // confirmation, goes back to 0. With 2 left and 1 served, ServeItem receives 2.
    const Currency remaining = item.MenuAmount() - item.CancelAmount();
    Currency served = remaining;
    if (item.OnTableAmount() == remaining) {
        if (!confirm(Text(key, QStringLiteral("Confirm")))) return;
        served = Currency();
    }
    if (!gBusiness) return;
    // Only the served amount changes, checked against the line as stored now.
    bool ok = false;
    {
        // The scope lives only for the write and ends before the bill is reshown; here no
        // authoriser is given besides the operator.
        AuthoriserScope<CBillItemOps> scope(gBusiness->BillItemOps(), QString(), gUserID);
        gBusiness->BillItemOps().ServeItem(itemID, served, QString(), ok);
    }
    AfterWrite(ok, key, billID, itemID);
}

void frmBillInfo::TransferMenu()
{
    const QString key = QStringLiteral("Msg_TransferMenu");
    QString billID, itemID;
    cBillItem item;
    if (!OpenLiveItem(key, billID, itemID, item)) return;
    // Checks only the guard and a live selection; the dialog does the rest, and the bill is not
    // reshown here.
    showDialog<frmTransferMenu>(this);
}

// Checks in order: guard and selection, line already sent to the kitchen, not returned, dish that
// needs a kitchen slip, the right, then confirmation; each refusal shows its own text and stops.
void frmBillInfo::HurryOrHold(const QString& key, int right, bool hurry)
{
    QString billID, itemID;
    cBillItem item;
    if (!OpenItem(key, true, billID, itemID, item)) return;
    if (!item.IsSubBill()) {
        alert(Text(key, QStringLiteral("MenuUnSent")));
        return;
    }
    if (Returned(key, item)) return;
    cMenu menu;
    menu.Load(item.MenuID());
    if (!menu.NeedSubBill()) {
        alert(Text(key, QStringLiteral("NotNeed")));
        return;
    }
    if (!hasRight(right)) {
        alert(Text(key, QStringLiteral("Privilege")));
        return;
    }
    if (!confirm(Text(key, QStringLiteral("Confirm")))) return;
    if (!gBusiness) return;
    bool ok = false;
    {
        AuthoriserScope<CBillItemOps> scope(gBusiness->BillItemOps(), QString(), gUserID);
        if (hurry)
            gBusiness->BillItemOps().HurryItem(itemID, QString(), ok);
        else
            gBusiness->BillItemOps().HoldItem(itemID, QString(), ok);
    }
    AfterWrite(ok, key, billID, itemID);
}

void frmBillInfo::HurryMenu()
{
    HurryOrHold(QStringLiteral("Msg_HurryMenu"), rtHurryMenu, true);
}

void frmBillInfo::RespiteMenu()
{
    HurryOrHold(QStringLiteral("Msg_RespiteMenu"), rtRespiteMenu, false);
}

// The whole-bill variant: guard, right, confirmation, then one call for the bill with the kind
// passed by the caller; the bill is reshown with no line selected.
void frmBillInfo::HurryOrHoldAll(const QString& key, int right, int kind)
{
    if (!IsOpAllow(Text(key, QStringLiteral("Disallow")), true, true, true)) return;
    const QString billID = mBillID;
    if (!hasRight(right)) {
        alert(Text(key, QStringLiteral("Privilege")));
        return;
    }
    if (!confirm(Text(key, QStringLiteral("Confirm")))) return;
    if (!gBusiness) return;
    bool ok = false;
    {
        AuthoriserScope<CBillOps> scope(gBusiness->BillOps(), QString(), gUserID);
        gBusiness->BillOps().PrintSubBill(kind, billID, 0, 0, true, ok);
    }
    AfterWrite(ok, key, billID, QString());
}

void frmBillInfo::HurryMenuAll()
{
    // Uses the same right as hurrying a single line.
    HurryOrHoldAll(QStringLiteral("Msg_HurryMenuAll"), rtHurryMenu, 4);
}

void frmBillInfo::RespiteMenuAll()
{
    HurryOrHoldAll(QStringLiteral("Msg_RespiteMenuAll"), rtRespiteMenu, 6);
}

void frmBillInfo::CancelMenu()
{
    // No right is checked here; the dialog gets the line, and the bill is reshown only when it
    // reports a change. A library error shows the Fault text.
    const QString key = QStringLiteral("Msg_CancelMenu");
    try {
        QString billID, itemID;
        cBillItem item;
        if (!OpenItem(key, true, billID, itemID, item)) return;
        if (!item.IsSubBill()) {
            alert(Text(key, QStringLiteral("MenuUnSent")));
            return;
        }
        if (Returned(key, item)) return;
        if (frmCancelMenu::ShowMe(itemID)) ShowBill(billID, itemID);
    } catch (const std::exception&) {
        alert(Text(key, QStringLiteral("Fault")));
    }
}

void frmBillInfo::ChangeMenuPrice()
{
    const QString key = QStringLiteral("Msg_ChangeMenuPrice");
    try {
        QString billID, itemID;
        cBillItem item;
        if (!OpenLiveItem(key, billID, itemID, item)) return;
        // AuthoriseOperation may fill in a supervisor who passed the right check; that name goes
        // into the scope of the write.
        QString authoriser;
        if (!AuthoriseOperation(csChangeMenuPrice, rtChangeMenuPrice, Text(key), Text(key, QStringLiteral("Privilege")),
                                authoriser))
            return;
        Currency price = item.MenuPrice(), price2 = item.MenuPrice2();
        if (!frmMenuPrice::ShowMe(price, price2)) return;
        // Unchanged prices write nothing and leave the screen as it was.
        if (price == item.MenuPrice() && price2 == item.MenuPrice2()) return;
        if (!gBusiness) return;
        bool ok = false;
        {
            AuthoriserScope<CBillItemOps> scope(gBusiness->BillItemOps(), authoriser, gUserID);
            gBusiness->BillItemOps().ChangePrice(itemID, price, price2, QString(), ok);
        }
        AfterWrite(ok, key, billID, itemID);
    } catch (const std::exception&) {
        alert(Text(key, QStringLiteral("Fault")));
    }
}

void frmBillInfo::ChangeMenuAmount()
{
    const QString key = QStringLiteral("Msg_ChangeMenuAmount");
    QString billID, itemID;
    cBillItem item;
    if (!OpenLiveItem(key, billID, itemID, item)) return;
    // The dialog starts from what is left of the line; it may change both the amount and the unit.
    const Currency remaining = item.MenuAmount() - item.CancelAmount();
    QString menuID = item.MenuID(), unitID = item.MenuUnitID(), unitName = item.MenuUnitName();
    Currency amount = remaining;
    std::shared_ptr<cMenuUnit> unit;
    if (!frmMenuAmount::ShowMe(menuID, unitID, unitName, amount, unit)) return;
    // Nothing is written when neither the amount nor the unit changed.
    if (amount == remaining && unitID == item.MenuUnitID()) return;
    if (amount == Currency()) {
        alert(Text(key, QStringLiteral("Zero")));
        return;
    }
    QString authoriser;
    // The same amount with a new unit needs rtChangeUnit; more needs both rtOrderMenu and
    // rtChangeUnit; less counts as a return and goes through cancel authorisation. From 3 left, 5
    // needs both rights and 2 needs authorisation.
    if (amount == remaining) {
        if (!hasRight(rtChangeUnit)) {
            alert(Text(key, QStringLiteral("MenuUnit")));
            return;
        }
    } else if (amount > remaining) {
        if (!hasRight(rtOrderMenu) || !hasRight(rtChangeUnit)) {
            alert(Text(key, QStringLiteral("Add")));
            return;
        }
    } else if (!AuthoriseOperation(csCancelMenu, rtCancelMenu, Text(key, QStringLiteral("Cancel")),
                                   Text(key, QStringLiteral("Privilege")), authoriser)) {
        return;
    }
    if (!gBusiness) return;
    bool ok = false;
    {
        AuthoriserScope<CBillItemOps> scope(gBusiness->BillItemOps(), authoriser, gUserID);
        gBusiness->BillItemOps().ChangeAmount(item.BillItemID(), amount, unitID, unitName, QString(), ok);
    }
    AfterWrite(ok, key, billID, itemID);
}

void frmBillInfo::SetSentMenu()
{
    const QString sent = QStringLiteral("Msg_SentMenu"), unsent = QStringLiteral("Msg_UnSentMenu");
    QString billID, itemID;
    cBillItem item;
    // Opened without the guard because the guard text depends on whether the line is already sent;
    // each branch runs the guard with its own text.
    if (!OpenItem(sent, false, billID, itemID, item)) return;
    const Currency remaining = item.MenuAmount() - item.CancelAmount();
    if (!gBusiness) return;
    bool ok = false;
    // Undoing a send needs no right: after the guard and the returned check, a confirmation naming
    // the dish, then an amount of 0 is written.
    if (item.IsSent()) {
        if (!IsOpAllow(Text(unsent, QStringLiteral("Disallow")), true, true, true)) return;
        if (Returned(unsent, item)) return;
        if (!confirm(Text(unsent, QStringLiteral("Confirm_Left")) + item.MenuName() +
                     Text(unsent, QStringLiteral("Confirm_Right"))))
            return;
        {
            AuthoriserScope<CBillItemOps> scope(gBusiness->BillItemOps(), QString(), gUserID);
            gBusiness->BillItemOps().SentItem(itemID, Currency(), QString(), ok);
        }
        AfterWrite(ok, unsent, billID, itemID);
        return;
    }
    if (!IsOpAllow(Text(sent, QStringLiteral("Disallow")), true, true, true)) return;
    if (Returned(sent, item)) return;
    const QString menuID = item.MenuID();
    QString authoriser;
    if (!AuthoriseOperation(
            csSentMenu,
            [menuID](const QString& user) {
                return gUserRights && !user.isEmpty() && gUserRights->HasSentRight(user, menuID);
            },
            Text(sent, QStringLiteral("Left")) + item.MenuName() + Text(sent, QStringLiteral("Rigth")),
            Text(sent, QStringLiteral("Privilege_Left")) + item.MenuName() + Text(sent, QStringLiteral("Privilege_Right")),
            authoriser))
        return;
    // The dialog starts from what is left of the line.
    Currency amount = remaining;
    if (!frmSentAmount::ShowMe(amount)) return;
    {
        AuthoriserScope<CBillItemOps> scope(gBusiness->BillItemOps(), authoriser, gUserID);
        gBusiness->BillItemOps().SentItem(itemID, amount, QString(), ok);
    }
    AfterWrite(ok, sent, billID, itemID);
}

// ---------------------------------------------------------------- bill operations

void frmBillInfo::LockTable()
{
    // Reads the lock first; Unknown refuses before any branch, since neither locking nor unlocking
    // is safe when the state cannot be read.
    const QString billID = mBillID;
    QString holder, holderName;
    QDateTime lockTime;
    const LockState state = GetBillLock(billID, holder, holderName, lockTime);
    if (state == LockState::Unknown) {
        alert(Text(QStringLiteral("Msg_LockTable"), QStringLiteral("Unknown")));
        return;
    }
    if (state == LockState::Locked) {
        const QString key = QStringLiteral("Msg_UnLockTable");
        // Unlocking asks only that the bill exists: a pre-checked bill may still be unlocked, and
        // the lock check would refuse every lock held by others.
        if (!IsOpAllow(Text(key, QStringLiteral("Disallow")), true, false, false)) return;
        // Another user's lock needs rtUnLockOthers; one's own lock needs no right.
        if (holder != gUserID && !hasRight(rtUnLockOthers)) {
            alert(Text(key, QStringLiteral("Privilege")));
            return;
        }
        if (!confirm(Text(key, QStringLiteral("Confirm")))) return;
        // Only the lock that was checked goes: one that passed to another
        // user during the confirmation stays, and its holder is shown.
        const UnlockResult result = UnlockBill(billID, holder);
        if (result == UnlockResult::Failed) {
            alert(Text(key, QStringLiteral("Fault")));
            return;
        }
        if (result == UnlockResult::HeldByOther)
            IsOpAllow(Text(key, QStringLiteral("Disallow")), false, false, true);
        ShowBill(billID, BillItemID());
        return;
    }
    const QString key = QStringLiteral("Msg_LockTable");
    // Locking also needs only an existing bill; a pre-checked bill may be locked.
    if (!IsOpAllow(Text(key, QStringLiteral("Disallow")), true, false, false)) return;
    if (!hasRight(rtLockTable)) {
        alert(Text(key, QStringLiteral("Privilege")));
        return;
    }
    if (!confirm(Text(key, QStringLiteral("Confirm")))) return;
    const LockResult result = LockBillResult(billID);
    if (result == LockResult::NotOpen) {
        // Settled or merged away during the confirmation: nothing locked.
        alert(Text(key, QStringLiteral("Disallow")) + QStringLiteral(" : ") +
              Text(QStringLiteral("Msg_NoBill")));
        return;
    }
    if (result == LockResult::HeldByOther) {
        // Someone locked it meanwhile: never taken over here.
        IsOpAllow(Text(key, QStringLiteral("Disallow")), false, false, true);
        ShowBill(billID, BillItemID());
        return;
    }
    // Any other answer than Locked counts as a failure and shows the Fault text without reshowing
    // the bill.
    if (result != LockResult::Locked) {
        alert(Text(key, QStringLiteral("Fault")));
        return;
    }
    ShowBill(billID, BillItemID());
}

void frmBillInfo::RePrintTotalBill()
{
    const QString key = QStringLiteral("RePrintTotalBill");
    // No right: reprinting changes nothing on the bill.
    if (!IsOpAllow(Text(key, QStringLiteral("Disallow")), true, false, true)) return;
    if (!confirm(Text(key, QStringLiteral("Confirm")))) return;
    if (!gBusiness) return;
    bool ok = false;
    gBusiness->BillOps().RePrintTotalBill(mBillID, ok);
    // Nothing is reshown after a reprint; only a failure is reported.
    if (!ok) alert(Text(key, QStringLiteral("Fault")));
}

bool frmBillInfo::UnsentLines(const QString& billID)
{
    // Counts the bill's lines whose field 33 is 0; PrintBill and CheckOut treat any such line as
    // unsent.
    cBillItems lines;
    lines.AddCondition(2, RecordOp::Equals, billID, RecordJoin::And);
    lines.AddCondition(33, RecordOp::Equals, 0, RecordJoin::And);
    lines.Query();
    return lines.Count() > 0;
}

void frmBillInfo::PrintBill()
{
    const QString billID = mBillID;
    // Pre-check is not part of the guard here, since this key both pre-checks and undoes the
    // pre-check.
    if (!IsOpAllow(Text(QStringLiteral("Msg_PreCheckOut"), QStringLiteral("Disallow")), true, false, true)) return;
    cBill bill;
    bill.Load(billID);
    if (!gBusiness) return;
    bool ok = false;
    if (bill.IsChecked()) {
        const QString key = QStringLiteral("Msg_UnCheckOut");
        const QString refusal = Text(key, QStringLiteral("Privilege"));
        // Modes other than 1 and 2 count as 0. Mode 0 with the right asks for confirmation; mode 2
        // without it refuses; mode 1, or mode 0 without the right, asks for a supervisor, who must
        // hold the right.
        int mode = CheckUserMode(csUnCheckOut);
        if (mode != 1 && mode != 2) mode = 0;
        QString authoriser;
        if (mode != 1 && hasRight(rtUnCheckOut)) {
            if (!confirm(Text(key, QStringLiteral("Confirm")))) return;
        } else if (mode == 2) {
            alert(refusal);
            return;
        } else {
            // A supervisor's authorisation is not followed by the confirmation.
            authoriser = frmCheckUser::ShowMe(Text(key));
            if (authoriser.isEmpty()) return;
            if (!hasRight(authoriser, rtUnCheckOut)) {
                alert(refusal);
                return;
            }
        }
        {
            AuthoriserScope<CBillOps> scope(gBusiness->BillOps(), authoriser, gUserID);
            gBusiness->BillOps().PreCheckOut(billID, CBillOps::PreCheck::Undo, ok);
        }
        AfterWrite(ok, key, billID, QString());
        return;
    }
    const QString key = QStringLiteral("Msg_PreCheckOut");
    if (!hasRight(rtPreCheckOut)) {
        alert(Text(key, QStringLiteral("Privilege")));
        return;
    }
    // Unsent lines block the pre-check unless the switch is on.
    if (!gBusiness->Control().CheckControl(swPrintNothing) && UnsentLines(billID)) {
        alert(Text(key, QStringLiteral("MenuUnSent")));
        return;
    }
    if (!confirm(Text(key, QStringLiteral("Confirm")))) return;
    {
        // The operator is named as the authoriser of the pre-check.
        AuthoriserScope<CBillOps> scope(gBusiness->BillOps(), gUserID, gUserID);
        gBusiness->BillOps().PreCheckOut(billID, CBillOps::PreCheck::Check, ok);
    }
    AfterWrite(ok, key, billID, QString());
}

bool frmBillInfo::CheckOut()
{
    const QString key = QStringLiteral("Msg_CheckOut");
    // The right is checked before the guard, so a user without it is refused even for a bill that
    // is gone.
    if (!hasRight(rtCheckOut)) {
        alert(Text(key, QStringLiteral("Privilege")));
        return false;
    }
    // The same guard as every operation: a bill that is gone, or locked by
    // another user, is not handed to the checkout.
    if (!IsOpAllow(Text(key, QStringLiteral("Disallow")), true, false, true)) return false;
    const QString billID = mBillID;
    if (!gBusiness) return false;
    // With the switch off, the bill must load and be pre-checked; with it on, only unsent lines
    // block the checkout, and not at all when swPrintNothing is on.
    if (!gBusiness->Control().CheckControl(swUnPrintPreCheckBill)) {
        cBill bill;
        if (!bill.Load(billID) || !bill.IsChecked()) {
            alert(Text(key, QStringLiteral("UnChecked")));
            return false;
        }
    } else if (!gBusiness->Control().CheckControl(swPrintNothing) && UnsentLines(billID)) {
        alert(Text(key, QStringLiteral("MenuUnSent")));
        return false;
    }
    // A cancelled checkout keeps the view open; a finished one reshows the table map if it exists,
    // hides this window and returns true so DoCommand skips its refresh.
    if (!frmCheckOut::ShowMe(billID)) return false;
    if (frmTableStates::Loaded()) frmTableStates::Instance()->ReShowMe();
    HideMe();
    processEvents();
    return true;
}
