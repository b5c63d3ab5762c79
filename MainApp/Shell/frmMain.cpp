/*
 * Main window of the back office. The constructor builds the menu bar, the shortcut strip and the
 * status bar. Load then fills titles and status text, creates the plug-in modules around a shared
 * host object, and applies the user's rights. Every menu item is kept by object name in m_items,
 * so later steps find items by name. A menu array is a hidden placeholder after which rows from a
 * table are inserted, and the rows are rebuilt for each language and user. Module commands go
 * through SendCommand, which reports a missing module or a thrown exception.
 */
#include "frmMain.h"

#include "AppPath.h"
#include "CMdiBackground.h"
#include "CSetting.h"
#include "CUserRights.h"
#include "IniFile.h"
#include "Twips.h"
#include "VbFormat.h"
#include "cLanguage.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPlugins.h"
#include "modPublic.h"
#include "modShellDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// Warnings and above are on by default; debug and info messages in this category need Qt logging
// rules to turn them on.
Q_LOGGING_CATEGORY(lcMainWindow, "qov.mainwindow", QtWarningMsg)

namespace {

// QPointer clears itself when the window, which deletes on close, is destroyed, so instance() then
// answers null and create() makes a new window.
QPointer<frmMain> g_main;

// The command tables of the plug-in menu arrays, in element order.
const frmMain::MenuRow kInventoryBill[] = {
    {"DoPurchaseIn", "&1. 采购入库单登记", 48, ""},
    {"DoPurchaseInQuery", "&A. 采购入库单明细", 48, ""},
    {"DoPurchaseBack", "&2. 采购退货单登记", 49, ""},
    {"DoPurchaseBackQuery", "&B. 采购退货单明细", 49, ""},
    {"", "-", 0, ""},
    {"DoDirectIn", "&3. 采购直拨单登记", 50, ""},
    {"DoDirectInQuery", "&C. 采购直拨单明细", 50, ""},
    {"DoTransfer", "&4. 内部调拨单登记", 51, ""},
    {"DoTransferQuery", "&D. 内部调拨单明细", 51, ""},
    {"", "-", 0, ""},
    {"DoDepartUsing", "&5. 部门领用单登记", 51, ""},
    {"DoDepartUsingQuery", "&E. 部门领用单明细", 51, ""},
    {"DoDepartBack", "&6. 部门退料单登记", 51, ""},
    {"DoDepartBackQuery", "&F. 部门退料单明细", 51, ""},
    {"", "-", 0, ""},
    {"DoSaleOut", "&7. 销售出库单登记", 54, ""},
    {"DoSaleOutQuery", "&G. 销售出库单明细", 54, ""},
    {"DoAutoSaleCheck", "&8. 自动销售单结转", 54, ""},
    {"DoAutoSaleQuery", "&H. 自动销售单查询", 54, ""},
    {"", "-", 0, ""},
    {"DoLost", "&9. 损溢登记表登记", 55, ""},
    {"DoLostQuery", "&I . 损溢明细表明细", 55, ""},
    {"", "-", 0, ""},
    {"DoInventoryInit", "&J. 期初库存盘点表", 58, ""},
    {"DoInventoryCheck", "&K. 期末库存盘点表", 59, ""},
    {"DoJxcQuery", "&L. 库存物品结存明细表", 59, ""},
    {"DoJxcReport", "&M. 库存物品结存汇总表", 59, ""},
};
// Each row is tag, caption, right and caption key. The tag is the command sent to the module. A
// right of 0 leaves the row enabled for everyone. A "-" caption with no tag becomes a separator.
// An empty last field means the tag itself is the language key.
const frmMain::MenuRow kInventoryQuery[] = {
    {"DoInventoryReport", "&O. 商品库存查询", 63, ""},
    {"DoInventoryQuery", "&P. 库存预警报表", 63, ""},
    {"DoBillItemQuery", "&Q. 商品明细帐", 65, ""},
    {"DoItemPriceQuery", "&R. 商品进价分析明细表", 66, ""},
    {"DoItemPriceReport", "&S. 商品进价分析汇总表", 66, ""},
    {"DoPurchaseReport", "&T. 供应商采购明细表", 66, ""},
    {"DoCostingReport", "&U. 领料部门消耗明细表", 66, ""},
    {"DoInOutReport", "&V. 进销存明细表", 66, ""},
    {"DoBomReport", "&X. 原材料标准耗量明细表", 66, ""},
};
const frmMain::MenuRow kInventoryInit[] = {
    {"DoCalendarCreator", "&Y. 系统启动向导", 58, ""},
    {"DoMonthCheck", "&Z. 库存月结向导", 59, ""},
};
// DoBillItemQuery also appears in the inventory query table; its last field gives it a separate
// caption key, so the two rows can be translated apart.
const frmMain::MenuRow kQuery[] = {
    {"DoBillQuery", "&1. 历史帐单查询", 68, ""},
    {"DoBillCheck", "&2. 历史帐单稽查", 68, ""},
    {"DoBillItemQuery", "&3. 历史消费明细查询", 69, "DoBillItemQuery_mni_Query"},
    {"DoBillItemCost", "&4. 销售提成明细汇总表", 69, ""},
    {"DoSubBillQuery", "&5. 退菜记录查询", 69, ""},
    {"DoPaymentQuery", "&6. 帐单支付明细汇总表", 78, ""},
    {"DoPaymentMember", "&7. 会员卡支付明细汇总表", 78, ""},
    {"DoAccountPayment", "&8. 挂帐明细汇总表", 78, ""},
    {"DoBookQuery", "&9. 预定单查询", 74, ""},
    {"", "-", 0, ""},
    {"DoDailyReport", "&A. 营业收入日报表", 70, ""},
    {"DoPeriodQuery", "&B. 时段销售分析表", 71, ""},
    {"DoDepartQueryTable", "&C. 部门出品统计表", 81, ""},
    {"DoMemberDiscountQuery", "&D. 会员折扣汇总查询", 80, ""},
    {"DoTableReport", "&E. 房台台区营业分析", 67, ""},
    {"", "-", 0, ""},
    {"DoDepartQuery", "&F. 出品收入分布图", 72, ""},
    {"DoMenuLine", "&G. 销售出品走势图", 73, ""},
    {"DoTrendLine_SumToPay", "&H. 营业额走势图", 75, ""},
    {"DoTrendLine_PeopleCount", "&I. 客流量走势图", 76, ""},
    {"DoTrendLine_TableCount", "&J. 翻台率走势图", 77, ""},
    {"", "-", 0, ""},
    {"DoMenuQuery", "&K. 菜品信息查询", 79, ""},
    {"", "-", 0, ""},
    {"DoInventoryReport", "&L. 库存日报表(分店上传数据)", 63, "DoInventoryReport_Upload"},
    {"DoBillItemReport", "&M. 销售日报表(分店上传数据)", 69, ""},
    {"DoPaymentReport", "&N. 收银日报表(分店上传数据)", 78, ""},
};
const frmMain::MenuRow kExData[] = {
    {"DoBackup", "&A. 营业数据备份向导...", 96, ""},
    {"DoDelete", "&B. 营业数据删除向导...", 98, ""},
    {"DoDDBackup", "&C. 基础数据备份向导...", 96, ""},
    {"DoDDDelete", "&D. 基础数据删除向导...", 98, ""},
    {"DoRestore", "&E. 数据恢复向导...", 97, ""},
    {"", "-", 0, ""},
    {"DoUpload", "&F. 数据上传向导...", 99, ""},
    {"DoDownload", "&G. 数据下载向导...", 100, ""},
    {"", "-", 0, ""},
    {"DoMemberSyn", "&H. 会员数据同步向导...", 101, ""},
    {"DoExport", "&I. 会员资料导出向导...", 102, ""},
    {"DoFTP", "&J. 数据同步分店设置", 103, ""},
};
// The leading separator sets the rows apart from the fixed card item that sits above this array in
// the member menu.
const frmMain::MenuRow kMember[] = {
    {"", "-", 0, ""},
    {"DoSendGift", "&2. 会员兑分管理", 40, ""},
    {"DoReNew", "&3. 会员卡续卡登记", 40, ""},
    {"DoChangeCard", "&4. 会员卡换卡登记", 40, ""},
    {"", "-", 0, ""},
    {"DoMemberInfo", "&5. 会员资料登记", 36, ""},
    {"", "-", 0, ""},
    {"DoMemberTypes", "&6. 会员卡类型设置", 40, ""},
    {"DoGifts", "&7. 会员兑分物品设置", 40, ""},
};
// These rows are shown in the member menu but sent to the query module, as addArray binds
// mni_MemberQuery to gQueryApp.
const frmMain::MenuRow kMemberQuery[] = {
    {"", "-", 0, ""},
    {"DoMemberQuery", "&A. 会员资料查询", 40, ""},
};

// Pairs an array name with its row table, so CreateMenus can find the matching MenuArray by name.
struct TableRef
{
    const char* array;
    const frmMain::MenuRow* rows;
    int count;
};
// The count comes from the array type, so a row added to a table needs no count edit; for example,
// kInventoryInit gives 2.
template <int N> constexpr TableRef table(const char* name, const frmMain::MenuRow (&rows)[N])
{
    return {name, rows, N};
}
// CreateMenus' order.
const TableRef kTables[] = {
    table("mni_Inventory_Bill", kInventoryBill), table("mni_Inventory_Query", kInventoryQuery),
    table("mni_Inventory_Init", kInventoryInit), table("mni_Query", kQuery),
    table("mni_ExData", kExData), table("mni_Member", kMember),
    table("mni_MemberQuery", kMemberQuery),
};

// The fixed items switched by a right, in ApplyUserRights' order.
const struct
{
    const char* item;
    // The number passed to HasRight. Several items may share one number: Vindicate and MenuImage
    // both use 87.
    int right;
} kItemRights[] = {
    {"mnu_Operate_Floor", 7},        {"mnu_Operate_Operater", 24},    {"mnu_Operate_Book", 2},
    {"mnu_Operate_Order", 1034},     {"mnu_Operate_Payment", 1035},   {"mnu_Operate_Shift", 29},
    {"mnu_Operate_Start", 30},       {"mnu_Operate_End", 31},         {"mnu_Operate_ReCheckOut", 33},
    {"mnu_Operate_RePrintBill", 32}, {"mnu_Member_InfoManage", 40},   {"mnu_Admin_PowerEdit", 83},
    {"mnu_Admin_DiscountPV", 84},    {"mnu_Admin_SentMenuPV", 85},    {"mnu_Admin_Vindicate", 87},
    {"mnu_Admin_MenuImage", 87},     {"mnu_Admin_Setting", 86},       {"mnu_Admin_Option", 104},
};

// The shortcut buttons: caption, key text, menu item run.
const struct
{
    // The suffix shared by the frame's and labels' object names; indexOfControl reads it back, and
    // RunShortcut matches on it.
    int index;
    const char* caption;
    const char* key;
    // The object name in m_items of the action the button triggers.
    const char* item;
    QStyle::StandardPixmap icon;
} kShortcuts[] = {
    {2, "系统导航", "F2", "mnu_Help_Navigator", QStyle::SP_DirHomeIcon},
    {3, "前台收银", "F3", "mnu_Operate_Operater", QStyle::SP_DialogApplyButton},
    {4, "收银交班", "F4", "mnu_Operate_Shift", QStyle::SP_BrowserReload},
    {5, "会员管理", "F5", "mnu_Member_InfoManage", QStyle::SP_FileDialogContentsView},
    {6, "后台管理", "F6", "mnu_Admin_Vindicate", QStyle::SP_FileDialogDetailedView},
    {7, "重新登录", "F7", "mnu_Admin_ReLogin", QStyle::SP_DialogResetButton},
    {8, "退出系统", "F8", "mnu_Operate_Exit", QStyle::SP_DialogCloseButton},
};

// Returns the number after the last underscore: "lblShortCut_5" gives 5. A name without an
// underscore gives -1, and non-numeric text gives 0 from toInt; neither is a button key, since the
// keys run from 2 to 8.
int indexOfControl(const QObject* o)
{
    const QString n = o->objectName();
    const int us = n.lastIndexOf(QLatin1Char('_'));
    return us < 0 ? -1 : n.mid(us + 1).toInt();
}

} // namespace

// Null before create() has run and after the window has been deleted.
frmMain* frmMain::instance()
{
    return g_main;
}

frmMain* frmMain::create()
{
    // Only one window exists at a time; while it lives, later calls return the same window.
    if (!g_main) g_main = new frmMain;
    return g_main;
}

frmMain::frmMain()
{
    setObjectName(QStringLiteral("frmMain"));
    // Closing deletes the window, so the destructor runs and releases the modules, and g_main
    // clears.
    setAttribute(Qt::WA_DeleteOnClose);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_mdi);
    buildMenus();
    buildToolbar();
    buildStatusBar();
    // The starting size is also the minimum that resizeEvent enforces.
    resize(Twips::ToPixels(11220), Twips::ToPixels(8610));
}

frmMain::~frmMain()
{
    releaseObjects();
}

// Called from IniObjects, closeEvent and the destructor, so it often runs on pointers that are
// already empty; reset on an empty pointer does nothing.
void frmMain::releaseObjects()
{
    // Modules first: they hold the host.
    gBusinessApp.reset();
    gInventoryApp.reset();
    gDataDictApp.reset();
    gMemberApp.reset();
    gQueryApp.reset();
    gExDataApp.reset();
    // The host goes last, because each module was given its raw pointer in Init.
    gMainSystem.reset();
}

// Looks up key with an empty second field and returns def when the language has no entry. The
// lookup uses whatever section gLanguage last had; callers here set it to frmMain first.
QString frmMain::text(const char* key, const QString& def)
{
    return gLanguage->getValue(QLatin1String(key), QString(), def);
}

// Registers the action by object name, records the caption as the language default, and appends to
// m_captionOrder so that LoadMenuCaptions retranslates it. With the application-wide context, the
// key fires whenever any window of the program is active.
QAction* frmMain::addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    menu->addAction(a);
    m_items.insert(a->objectName(), a);
    m_defaults.insert(a->objectName(), caption);
    m_captionOrder << a->objectName();
    return a;
}

// Separators are named in m_items so the rights code can show or hide them. They get no caption
// default and stay out of m_captionOrder.
QAction* frmMain::addSeparator(QMenu* menu, const char* name)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(QLatin1String(name));
    m_items.insert(a->objectName(), a);
    return a;
}

// The hidden placeholder becomes element 0 of the array. CreateMenu inserts each new row after the
// array's last element, so the placeholder fixes the array's place in the menu. ClearMenus keeps
// it and deletes the rest.
void frmMain::addArray(QMenu* menu, const char* name, const char* placeholder,
                       std::unique_ptr<ISubSystem>* target)
{
    MenuArray arr;
    arr.name = QLatin1String(name);
    arr.menu = menu;
    arr.target = target;
    auto* zero = new QAction(QString::fromUtf8(placeholder), this);
    zero->setObjectName(arr.name + QStringLiteral("_0"));
    zero->setVisible(false);
    menu->addAction(zero);
    arr.items << zero;
    m_arrays.append(std::move(arr));
}

// Captures the address of the global module pointer rather than the module, so a click reaches
// whatever IniObjects later stored there, including an empty pointer.
void frmMain::connectCommand(const char* item, std::unique_ptr<ISubSystem>* app, const char* command)
{
    const QString cmd = QLatin1String(command);
    connect(m_items.value(QLatin1String(item)), &QAction::triggered, this,
            [this, app, cmd] { SendCommand(*app, cmd); });
}

// Every name used below in m_items.value must match an item made in this method, or connect is
// handed a null sender.
void frmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    auto top = [&](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        // The menu action is stored under the menu's name and renamed to match it, so
        // LoadMenuCaptions can set the top menu's caption like any item.
        m_items.insert(m->objectName(), m->menuAction());
        m->menuAction()->setObjectName(QLatin1String(name));
        m_defaults.insert(m->objectName(), caption);
        m_captionOrder << m->objectName();
        return m;
    };
    QMenu* op = top("mnu_Operate", QStringLiteral("前台营业(&O)"));
    addItem(op, "mnu_Operate_Floor", QStringLiteral("&1. 楼面落单"));
    addItem(op, "mnu_Operate_Operater", QStringLiteral("&2. 前台收银"), Qt::Key_F3);
    addItem(op, "mnu_Operate_Book", QStringLiteral("&3. 前台预定"));
    addItem(op, "mnu_Operate_Order", QStringLiteral("&4. 酒席管理"));
    addItem(op, "mnu_Operate_Payment", QStringLiteral("&5. 挂帐管理"));
    addItem(op, "mnu_Operate_State", QStringLiteral("&6. 台号列表"))->setVisible(false);
    addSeparator(op, "mnu_Operate_Bar1");
    addItem(op, "mnu_Operate_Shift", QStringLiteral("&A. 收银交班"), Qt::Key_F4);
    // Created hidden, yet ApplyUserRights still enables or disables it by name through
    // kItemRights.
    addItem(op, "mnu_Operate_Start", QStringLiteral("&B. 收银日始"))->setVisible(false);
    addItem(op, "mnu_Operate_End", QStringLiteral("&C. 收银日结"))->setVisible(false);
    addItem(op, "mnu_Operate_RePrintBill", QStringLiteral("&B. 账单重打印"));
    addItem(op, "mnu_Operate_ReCheckOut", QStringLiteral("&C. 账单重结账"));
    addSeparator(op, "mnu_Operate_Bar2")->setVisible(false);
    addItem(op, "mnu_Operate_Introduce", QStringLiteral("菜式介绍(&I)..."))->setVisible(false);
    addSeparator(op, "mnu_Operate_Bar3");
    addItem(op, "mnu_Operate_Lock", QStringLiteral("加锁系统(&L)"))->setVisible(false);
    addItem(op, "mnu_Operate_Exit", QStringLiteral("&X. 退出系统"), Qt::Key_F8);

    QMenu* inv = top("mnu_Inventory", QStringLiteral("库存管理(&V)"));
    // All three inventory arrays send to the inventory module. The separators between them are
    // fixed items outside the arrays.
    addArray(inv, "mni_Inventory_Bill", "===单据登记===", &gInventoryApp);
    addSeparator(inv, "mnu_Inventory_Bar1");
    addArray(inv, "mni_Inventory_Query", "===库存查询===", &gInventoryApp);
    addSeparator(inv, "mnu_Inventory_Bar2");
    addArray(inv, "mni_Inventory_Init", "===库存初始===", &gInventoryApp);

    QMenu* mem = top("mnu_Member", QStringLiteral("会员管理(&M)"));
    addItem(mem, "mnu_Member_InfoManage", QStringLiteral("&1. 会员卡管理"), Qt::Key_F5);
    addArray(mem, "mni_Member", "===会员管理===", &gMemberApp);
    addArray(mem, "mni_MemberQuery", "===会员查询===", &gQueryApp);

    QMenu* qry = top("mnu_Query", QStringLiteral("财务决策(&Q)"));
    addArray(qry, "mni_Query", "===财务决策===", &gQueryApp);
    addSeparator(qry, "mnu_Query_Bar1");
    addItem(qry, "mni_Query_ExBills", QStringLiteral("&X. 帐簿调整..."));
    addItem(qry, "mni_Query_BillAccount", QStringLiteral("&Z. 转帐明细汇总表"));

    QMenu* adm = top("mnu_Admin", QStringLiteral("系统管理(&S)"));
    addItem(adm, "mnu_Admin_ReLogin", QStringLiteral("&1. 重新登录"), Qt::Key_F7);
    addItem(adm, "mnu_Admin_Password", QStringLiteral("&2. 修改密码"));
    addSeparator(adm, "mnuUserManageBar1");
    addItem(adm, "mnu_Admin_PowerEdit", QStringLiteral("&3. 用户权限管理"));
    addItem(adm, "mnu_Admin_DiscountPV", QStringLiteral("&4. 打折权限设置"));
    addItem(adm, "mnu_Admin_SentMenuPV", QStringLiteral("&5. 赠送权限设置"));
    addSeparator(adm, "mnuUserManageBar2");
    addItem(adm, "mnu_Admin_Setting", QStringLiteral("&6. 前台营业设置"));
    addItem(adm, "mnu_Admin_Vindicate", QStringLiteral("&7. 后台数据维护"), Qt::Key_F6);
    addItem(adm, "mnu_Admin_MenuImage", QStringLiteral("&8. 菜品图片管理"));
    addSeparator(adm, "mnuUserManageBar3");
    addArray(adm, "mni_ExData", "===数据交换===", &gExDataApp);
    addSeparator(adm, "mnuUserManageBar4");
    addItem(adm, "mnu_Admin_Option", QStringLiteral("&L. 数据库连接"));
    addItem(adm, "mnu_Admin_SqlMonitor", QStringLiteral("&M. 数据库连接监控"));
    addItem(adm, "mnu_Admin_Background", QStringLiteral("&N. 背景设置"));
    // Hidden here; ApplyUserRights shows it for the administrator.
    addItem(adm, "mnu_Admin_CompactJetDatabase", QStringLiteral("&X. 数据库压缩和修复"))->setVisible(false);
    addItem(adm, "mnu_Admin_ClearBusinessData", QStringLiteral("&Y. 清除业务数据 - 请谨慎"));
    addItem(adm, "mni_ExDataEXE", QStringLiteral("&Z. 数据库管理工具"));

    QMenu* help = top("mnu_Help", QStringLiteral("帮助(&H)"));
    addItem(help, "mnu_Help_Tip", QStringLiteral("每日提示(&P)"));
    addItem(help, "mnu_Help_Topic", QStringLiteral("帮助主题(&T)..."), Qt::Key_F1);
    // Hidden, but the F2 strip button still reaches it, because RunShortcut triggers index 2
    // without checking whether it is enabled.
    addItem(help, "mnu_Help_Navigator", QStringLiteral("系统导航"), Qt::Key_F2)->setVisible(false);
    addSeparator(help, "mnu_Help_bar1");
    addItem(help, "mnu_Help_Website_1", QStringLiteral("访问公司网站(&W)"));
    addItem(help, "mnu_Help_Website_2", QStringLiteral("访问在线技术支持网站(&W)"));
    addItem(help, "mnu_Help_Website_3", QStringLiteral("访问软件下载网站(&D)"));
    addSeparator(help, "mnu_Help_bar2");
    addItem(help, "mnu_Help_About", QStringLiteral("关于(&A)..."));

    // Commands that go to a module.
    connectCommand("mnu_Operate_Operater", &gBusinessApp, "DoOperate");
    connectCommand("mnu_Operate_Book", &gBusinessApp, "DoBook");
    connectCommand("mnu_Operate_Order", &gBusinessApp, "DoOrder");
    connectCommand("mnu_Operate_Payment", &gBusinessApp, "DoPayment");
    connectCommand("mnu_Operate_Shift", &gBusinessApp, "DoShift");
    connectCommand("mnu_Operate_RePrintBill", &gBusinessApp, "DoRePrintBill");
    connectCommand("mnu_Operate_ReCheckOut", &gBusinessApp, "DoReCheckOut");
    connectCommand("mnu_Member_InfoManage", &gMemberApp, "DoMemberCard");
    connectCommand("mnu_Admin_Vindicate", &gDataDictApp, "DoShowForm");
    connectCommand("mnu_Admin_MenuImage", &gDataDictApp, "DoMenuImage");
    connectCommand("mni_Query_ExBills", &gQueryApp, "DoExBills");
    connectCommand("mni_Query_BillAccount", &gQueryApp, "DoBillAccountQuery");

    // The window's own commands.
    auto on = [this](const char* item, void (frmMain::*slot)()) {
        connect(m_items.value(QLatin1String(item)), &QAction::triggered, this, slot);
    };
    on("mnu_Operate_Floor", &frmMain::mnu_Operate_Floor_Click);
    on("mnu_Operate_Exit", &frmMain::mnu_Operate_Exit_Click);
    on("mnu_Admin_ReLogin", &frmMain::mnu_Admin_ReLogin_Click);
    on("mnu_Admin_Option", &frmMain::mnu_Admin_Option_Click);
    on("mnu_Admin_CompactJetDatabase", &frmMain::mnu_Admin_CompactJetDatabase_Click);
    on("mnu_Admin_ClearBusinessData", &frmMain::mnu_Admin_ClearBusinessData_Click);
    on("mni_ExDataEXE", &frmMain::mni_ExDataEXE_Click);
    on("mnu_Help_Tip", &frmMain::mnu_Help_Tip_Click);
    on("mnu_Help_About", &frmMain::mnu_Help_About_Click);
    on("mnu_Admin_SqlMonitor", &frmMain::mnu_Admin_SqlMonitor_Click);
    connect(m_items.value(QStringLiteral("mnu_Admin_Password")), &QAction::triggered, this, [this] {
        // While gUserRights is null, clicking these rights items does nothing.
        if (gUserRights) gUserRights->ChangePassword(gUserID, this);
    });
    connect(m_items.value(QStringLiteral("mnu_Admin_PowerEdit")), &QAction::triggered, this, [this] {
        if (gUserRights) gUserRights->ShowUserRights(this);
    });
    connect(m_items.value(QStringLiteral("mnu_Admin_DiscountPV")), &QAction::triggered, this, [this] {
        if (gUserRights) gUserRights->ShowDiscountRights(this);
    });
    connect(m_items.value(QStringLiteral("mnu_Admin_SentMenuPV")), &QAction::triggered, this, [this] {
        if (gUserRights) gUserRights->ShowSentRights(this);
    });
    connect(m_items.value(QStringLiteral("mnu_Admin_Setting")), &QAction::triggered, this,
            [this] { ShowFrontOfHouseSettings(this); });
    connect(m_items.value(QStringLiteral("mnu_Admin_Background")), &QAction::triggered, this,
            [this] { ShowBackgroundSettings(this); });
    connect(m_items.value(QStringLiteral("mnu_Help_Topic")), &QAction::triggered, this, [this] { ShowHelp(this); });
    for (int k = 1; k <= 3; ++k) {
        QAction* web = m_items.value(QStringLiteral("mnu_Help_Website_%1").arg(k));
        // The address is read from the action's data at click time; RefreshView fills it from the
        // global URLs.
        connect(web, &QAction::triggered, this, [web] { OpenAddress(web->data().toString()); });
    }

    // Each array is looked up by name at click time, so no pointer into m_arrays is kept.
    for (MenuArray& arr : m_arrays) {
        const QString name = arr.name;
        connect(arr.menu, &QMenu::triggered, this, [this, name](QAction* a) {
            MenuArray* array = menuArray(name);
            // QMenu::triggered fires for every action in the menu, including fixed items and the
            // rows of other arrays in the same menu. So only this array's rows count, and its
            // placeholder is skipped.
            if (!array || !array->items.contains(a) || a == array->items.first()) return;
            const QString tag = a->data().toString();
            // Separators and rows with an empty tag send nothing.
            if (!tag.isEmpty()) SendCommand(*array->target, tag);
        });
    }
}

// Each shortcut is a frame holding an icon, a caption and a key label. The window filters mouse
// events on all four widgets, so a click anywhere on the frame counts.
void frmMain::buildToolbar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("Toolbar2"));
    bar->setMovable(false);
    bar->setFloatable(false);
    auto* strip = new QWidget(bar);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    for (const auto& s : kShortcuts) {
        auto* pic = new QFrame(strip);
        pic->setObjectName(QStringLiteral("picButton_%1").arg(s.index));
        pic->setFrameShape(QFrame::StyledPanel);
        pic->setAutoFillBackground(true);
        pic->setFixedSize(92, 64);
        auto* box = new QVBoxLayout(pic);
        box->setContentsMargins(2, 2, 2, 2);
        box->setSpacing(0);
        auto* img = new QLabel(pic);
        img->setObjectName(QStringLiteral("imgButton_%1").arg(s.index));
        img->setPixmap(style()->standardIcon(s.icon).pixmap(24, 24));
        img->setAlignment(Qt::AlignCenter);
        auto* caption = new QLabel(QString::fromUtf8(s.caption), pic);
        caption->setObjectName(QStringLiteral("lblButton_%1").arg(s.index));
        caption->setAlignment(Qt::AlignCenter);
        auto* key = new QLabel(QLatin1String(s.key), pic);
        key->setObjectName(QStringLiteral("lblShortCut_%1").arg(s.index));
        key->setAlignment(Qt::AlignCenter);
        QFont small = key->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        key->setFont(small);
        box->addWidget(img);
        box->addWidget(caption);
        box->addWidget(key);
        for (QWidget* w : std::initializer_list<QWidget*>{pic, img, caption, key}) w->installEventFilter(this);
        // Both maps are keyed by the shortcut index, so eventFilter and SetShortcutPressed can
        // find the widgets from the number in an object name.
        m_picButton.insert(s.index, pic);
        m_lblButton.insert(s.index, caption);
        row->addWidget(pic);
        // Paints the released colours straight away, before the first click.
        SetShortcutPressed(s.index, false);
    }
    row->addStretch(1);
    // A default only; LoadLanguage replaces it from the language file.
    m_lblCaption = new QLabel(QStringLiteral("当前用户"), strip);
    m_lblCaption->setObjectName(QStringLiteral("lblCaption"));
    m_lblCurUser = new QLabel(strip);
    m_lblCurUser->setObjectName(QStringLiteral("lblCurUser"));
    QFont bold = m_lblCurUser->font();
    bold.setBold(true);
    m_lblCurUser->setFont(bold);
    row->addWidget(m_lblCaption);
    row->addWidget(m_lblCurUser);
    bar->addWidget(strip);
    addToolBar(Qt::TopToolBarArea, bar);
}

void frmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // Edition, station, user, date, time. The lock-key panels of the
    // original have no portable source here and are left out.
    for (int i = 1; i <= 5; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QStringLiteral("Panel_%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Panel 1 stretches on the left; the other panels are permanent and sit at the right.
        if (i == 1)
            bar->addWidget(l, 1);
        else
            bar->addPermanentWidget(l);
        // The order matters: RefreshView and tickClock index m_panels as 0 company, 1 station, 2
        // user, 3 date and 4 time.
        m_panels << l;
    }
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &frmMain::tickClock);
    clock->start(1000);
    // Fills the date and time at once instead of leaving them blank until the first tick a second
    // later.
    tickClock();
}

void frmMain::tickClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_panels[3]->setText(Format(now, QStringLiteral("yyyy-mm-dd")));
    m_panels[4]->setText(Format(now, QStringLiteral("hh:mm:ss")));
}

// Callers number panels from 1, so statusPanel(1) reads m_panels[0]; a number outside 1 to 5 gives
// an empty text.
QString frmMain::statusPanel(int n) const
{
    return n >= 1 && n <= m_panels.size() ? m_panels[n - 1]->text() : QString();
}

QAction* frmMain::menuItem(const QString& name) const
{
    return m_items.value(name);
}

// Linear search by name; returns null when no array has that name.
frmMain::MenuArray* frmMain::menuArray(const QString& name)
{
    for (MenuArray& a : m_arrays)
        if (a.name == name) return &a;
    return nullptr;
}

// RefreshView fills the title and status text first. IniObjects then creates the modules and the
// rights object that ApplyUserRights needs.
void frmMain::Load()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RefreshView();
    IniObjects();
    QApplication::restoreOverrideCursor();
}

void frmMain::RefreshView()
{
    setWindowTitle(gProductTitle);
    const QString urls[] = {gWebURL1, gWebURL2, gWebURL3};
    for (int k = 1; k <= 3; ++k) {
        QAction* web = m_items.value(QStringLiteral("mnu_Help_Website_%1").arg(k));
        // An empty URL hides its help item; the URL is kept as the item's data for the click
        // handler.
        web->setVisible(!urls[k - 1].isEmpty());
        web->setData(urls[k - 1]);
    }
    m_panels[0]->setText(gCompanyName + QLatin1Char('(') + gWebSite + QLatin1Char(',') + gCompanyPhone +
                         QLatin1Char(')'));
    m_panels[1]->setText(gWorkStationID + QStringLiteral(" / ") + gWorkStationName);
    // A user code of up to four characters shows as code/name; a five-character code shows the
    // name alone.
    m_panels[2]->setText(gUserID.size() <= 4 ? gUserID + QLatin1Char('/') + gUserName : gUserName);
    SetBackground(false);
    // closeEvent refuses to close while this flag is false.
    mbAllowClose = true;
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Running this again drops the old modules and host first, so no module keeps a pointer to a host
// that is replaced.
void frmMain::IniObjects()
{
    releaseObjects();
    gMainSystem = std::make_unique<CMainSystem>();
    gMainSystem->setConnection(gConnection);
    gMainSystem->setMainForm(this);
    gMainSystem->setAppPath(AppPath());
    gMainSystem->setMainINI(AppFile(QStringLiteral("MAIN.INI")));
    gMainSystem->setUserID(gUserID);
    gMainSystem->setUserName(gUserName);
    gMainSystem->setPassword(gPassword);
    gMainSystem->setWorkstation(gWorkStationID);
    gMainSystem->setUseTrueData(gUseTrueData);

    const struct
    {
        std::unique_ptr<ISubSystem>* field;
        const char* progID;
    } modules[] = {
        {&gBusinessApp, "qovBusinessApp.CSubSystem"}, {&gInventoryApp, "qovInventoryApp.CSubSystem"},
        {&gDataDictApp, "qovDataDictApp.CSubSystem"}, {&gMemberApp, "qovMemberApp.CSubSystem"},
        {&gQueryApp, "qovQueryApp.CSubSystem"},       {&gExDataApp, "qovExDataApp.CSubSystem"},
    };
    for (const auto& m : modules) {
        *m.field = CreateSubSystem(QLatin1String(m.progID));
        if (!*m.field) continue;
        try {
            (*m.field)->Init(gMainSystem.get());
        } catch (...) {
            // A module that cannot start is left out; the others go on.
            qCWarning(lcMainWindow) << m.progID << "failed in Init";
            m.field->reset();
        }
    }

    // Deleting a null pointer does nothing, so the first run needs no check.
    delete gUserRights;
    gUserRights = new CUserRights;
    // A failed Init is only logged; the object is kept, and later HasRight calls still go to it.
    if (!gUserRights->Init(gConnection, AppPath(), gLanguageID))
        qCWarning(lcMainWindow) << "the user rights cannot work on this database";
    // Also rebuilds every menu array, so the rows match the modules and the user just set.
    ApplyUserRights();
}

// Sets the language section before any message is shown. An empty module pointer gives the
// not-installed message. An exception from Execute is caught: a std::exception shows its what()
// text, and anything else shows the command name. Both cases are logged at warning level.
void frmMain::SendCommand(std::unique_ptr<ISubSystem>& app, const QString& command)
{
    EnsureLanguage();
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = QStringLiteral("frmMain");
    if (!app) {
        MsgBox(this, text("Msg_NotInstalled", QStringLiteral("该功能模块没有安装。")), QMessageBox::Ok,
               QMessageBox::Information, Msg_Title);
        return;
    }
    QString failure;
    try {
        app->Execute(QVariant(command));
        return;
    } catch (const std::exception& e) {
        // what() is read as text in the local 8-bit encoding.
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = command;
    }
    qCWarning(lcMainWindow).noquote() << "module failed on" << command << ":" << failure;
    MsgBox(this, text("Msg_ModuleFault", QStringLiteral("功能模块执行命令时发生错误：")) + QLatin1Char('\n') + failure,
           QMessageBox::Ok, QMessageBox::Critical, Msg_Title);
}

// Captions are loaded and the arrays rebuilt before visibility and enabled states are set, so the
// states below apply to the final actions.
void frmMain::ApplyUserRights()
{
    LoadLanguage();
    LoadMenuCaptions();
    CreateMenus();
    // The administrator sees the clear-data, database-tool and compaction items, but cannot change
    // the password here.
    const bool admin = gUserID == SUPERUSERCODE;
    m_items.value(QStringLiteral("mnu_Admin_ClearBusinessData"))->setVisible(admin);
    m_items.value(QStringLiteral("mni_ExDataEXE"))->setVisible(admin);
    m_items.value(QStringLiteral("mnu_Admin_Password"))->setEnabled(!admin);
    // Compaction belongs to the administrator, like clearing the data.
    m_items.value(QStringLiteral("mnu_Admin_CompactJetDatabase"))->setVisible(admin);
    m_items.value(QStringLiteral("mnu_Admin_SqlMonitor"))
        ->setVisible(EngineOfProvider(gProvider) != DbEngine::SQLite);
    // Without a rights object every right is refused. Unlike array rows, fixed items give the
    // administrator no bypass; HasRight alone decides.
    auto has = [](int right) { return gUserRights && gUserRights->HasRight(gUserID, right); };
    for (const auto& r : kItemRights) m_items.value(QLatin1String(r.item))->setEnabled(has(r.right));
    // No second view of the books: the ledger adjustment stays hidden.
    const bool exBills = has(67) && gUseTrueData;
    m_items.value(QStringLiteral("mni_Query_ExBills"))->setVisible(exBills);
    m_items.value(QStringLiteral("mnu_Query_Bar1"))->setVisible(exBills);
    m_items.value(QStringLiteral("mni_Query_BillAccount"))->setEnabled(has(78));
    // Reads Active from ORSKA.INI with an empty default; upper-casing makes the comparison ignore
    // case.
    const QString marker =
        ReadINI(QStringLiteral("Active"), QString(), AppFile(QStringLiteral("ORSKA.INI")), QStringLiteral("PlugIn"))
            .toUpper();
    // With the marker, the transfer summary and the separator are shown, overriding the hiding
    // above. Without it the item is hidden, and the separator keeps the state set from exBills.
    if (marker == QLatin1String("ORSKA")) {
        m_items.value(QStringLiteral("mni_Query_BillAccount"))->setVisible(true);
        m_items.value(QStringLiteral("mnu_Query_Bar1"))->setVisible(true);
    } else {
        m_items.value(QStringLiteral("mni_Query_BillAccount"))->setVisible(false);
    }
}

// Retranslates the shortcut captions and fills the message strings the dialogs use.
void frmMain::LoadLanguage()
{
    EnsureLanguage();
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = QStringLiteral("frmMain");
    // Each label's current text is the default, so a missing key keeps the last caption it had.
    for (auto it = m_lblButton.begin(); it != m_lblButton.end(); ++it)
        it.value()->setText(gLanguage->getValue(QStringLiteral("lblButton_%1").arg(it.key()), QStringLiteral("Caption"),
                                                it.value()->text()));
    m_lblCaption->setText(gLanguage->getValue(QStringLiteral("lblCaption"), QStringLiteral("Caption"),
                                              QStringLiteral("当前用户")));
    Msg_Title = text("Msg_Title", QStringLiteral("提示"));
    Msg_Title1 = text("Msg_Title1", QStringLiteral("第一次提示"));
    Msg_Title2 = text("Msg_Title2", QStringLiteral("第二次提示"));
    Msg_Title3 = text("Msg_Title3", QStringLiteral("第三次提示"));
    Msg_CompactJetDatabase_Confirm = text("Msg_CompactJetDatabase_Confirm", QStringLiteral("确定要压缩数据库吗？"));
    Msg_ClearBusinessData_Confirm =
        text("Msg_ClearBusinessData_Confirm",
             QStringLiteral("确定要清除业务数据吗？（将清除全部帐单、订单、预定、会员及会员卡、库存单据和编号）"));
    Msg_ClearBusinessData_Fault =
        text("Msg_ClearBusinessData_Fault", QStringLiteral("清除业务数据发生错误：（没有清除任何数据）"));
    Msg_ClearBusinessData_Success = text("Msg_ClearBusinessData_Success", QStringLiteral("业务数据已经清除！"));
}

// Walks the top menus and fixed items in creation order. Each caption comes from the frmMain
// section under the object name, with the built-in caption as the default.
void frmMain::LoadMenuCaptions()
{
    for (const QString& name : std::as_const(m_captionOrder)) {
        QAction* a = m_items.value(name);
        QString suffix;
        QString key = name;
        // The web items are one array: key mnu_Help_Website plus "_k".
        if (name.startsWith(QLatin1String("mnu_Help_Website_"))) suffix.clear();
        SetMenuCaption(a, m_defaults.value(name), suffix);
    }
}

// The language key is the object name plus suffix, read from the Caption field.
void frmMain::SetMenuCaption(QAction* menu, const QString& def, const QString& suffix)
{
    EnsureLanguage();
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = QStringLiteral("frmMain");
    menu->setText(gLanguage->getValue(menu->objectName() + suffix, QStringLiteral("Caption"), def));
}

// An empty array is left as it is. Otherwise only the placeholder remains, hidden, and every row
// after it is removed and deleted.
void frmMain::ClearMenus(MenuArray& menus)
{
    if (menus.items.isEmpty()) return;
    menus.items.first()->setVisible(false);
    // Works from the end, so each takeLast returns the action removed from the menu next.
    while (menus.items.size() > 1) {
        QAction* a = menus.items.takeLast();
        menus.menu->removeAction(a);
        delete a;
    }
}

// Appends one element. The current size n becomes its object-name suffix: after a clear, the first
// row of mni_Query becomes mni_Query_1, and the third becomes mni_Query_3.
void frmMain::CreateMenu(MenuArray& menus, QString& Caption, const QString& Tag, int lPrivilege, bool Visible,
                         bool Checked, const QString& NewTag)
{
    const int n = menus.items.size();
    EnsureLanguage();
    // Only tagged rows are translated, under NewTag when it is given and otherwise under the tag.
    // Caption is a reference, so the caller's string receives the translated text.
    if (!Tag.isEmpty()) {
        gLanguage->AppExeName = gAppExeName;
        gLanguage->Section = QStringLiteral("frmMain");
        Caption = gLanguage->getValue(NewTag.isEmpty() ? Tag : NewTag, QStringLiteral("Caption"), Caption);
    }
    auto* a = new QAction(Caption, this);
    a->setObjectName(QStringLiteral("%1_%2").arg(menus.name).arg(n));
    if (Tag.isEmpty() && Caption == QLatin1String("-")) {
        // A separator draws as a line; a text on it would show as a title.
        a->setSeparator(true);
        a->setText(QString());
    }
    a->setData(Tag);
    // A right of 0, or the administrator, gives an enabled row. Otherwise HasRight decides, and a
    // missing rights object means disabled.
    if (lPrivilege != 0 && gUserID != SUPERUSERCODE)
        a->setEnabled(gUserRights && gUserRights->HasRight(gUserID, lPrivilege));
    else
        a->setEnabled(true);
    a->setVisible(Visible);
    a->setCheckable(Checked);
    a->setChecked(Checked);
    // After the array's last element.
    const QList<QAction*> all = menus.menu->actions();
    // Inserting after the current last element keeps rows in table order and keeps anything after
    // the array, such as a separator, below them. At the menu's end, before is null and
    // insertAction appends.
    const int last = all.indexOf(menus.items.last());
    QAction* before = last + 1 < all.size() ? all[last + 1] : nullptr;
    menus.menu->insertAction(before, a);
    menus.items << a;
}

// Rebuilds each array from its table on every call, so rows follow the current language and user.
void frmMain::CreateMenus()
{
    for (const TableRef& t : kTables) {
        MenuArray* arr = menuArray(QLatin1String(t.array));
        ClearMenus(*arr);
        for (int i = 0; i < t.count; ++i) {
            QString caption = QString::fromUtf8(t.rows[i].caption);
            CreateMenu(*arr, caption, QLatin1String(t.rows[i].tag), t.rows[i].right, true, false,
                       QString::fromUtf8(t.rows[i].newTag));
        }
        // The placeholder stays hidden; only the rows show.
        arr->items.first()->setVisible(false);
    }
}

// Setting 910 holds the picture file and 911 its placement name. With no usable file and bRedraw
// false, nothing changes. With bRedraw true, the painter is replaced by one that shows the plain
// colour.
void frmMain::SetBackground(bool bRedraw)
{
    CSetting setting(gConnection, AppPath(), gProductTitle);
    const QString file = setting.GetSetting(910, QString());
    const bool usable = !file.trimmed().isEmpty() && QFileInfo(file).isFile();
    if (!usable && !bRedraw) return;
    QPixmap picture;
    int position = 0;
    if (usable) {
        const QString pos = setting.GetSetting(911, QString());
        // An empty or unknown placement name gives position 0.
        position = pos == QLatin1String("mdiCentered")    ? CMdiBackground::Centered
                   : pos == QLatin1String("mdiTiled")     ? CMdiBackground::Tiled
                   : pos == QLatin1String("mdiStretched") ? CMdiBackground::Stretched
                                                          : 0;
        picture = QPixmap(file);
    }
    // A new painter each time; without a picture it shows the plain colour.
    delete m_painter;
    m_painter = new CMdiBackground(this);
    m_painter->setClient(m_mdi);
    m_painter->setColor(0, CMdiBackground::kAppWorkspace);
    m_painter->setColor(1, CMdiBackground::kAppWorkspace);
    m_painter->setBackStyle(0);
    m_painter->setGraphicPosition(position);
    m_painter->setGraphic(picture);
    m_painter->setAutoRefresh(true);
    // Keeps the picture and position that were drawn on the window.
    m_background = picture;
    m_backgroundPosition = position;
}

// An index with no button does nothing. Pressed gives a coloured panel and a green caption;
// released gives a white panel.
void frmMain::SetShortcutPressed(int i, bool pressed)
{
    QFrame* pic = m_picButton.value(i);
    QLabel* caption = m_lblButton.value(i);
    if (!pic || !caption) return;
    const QColor back = pressed ? QColor(0xff, 0xe0, 0xc0) : QColor(0xff, 0xff, 0xff); // &HC0E0FF is BGR
    const QColor fore = pressed ? QColor(0x00, 0xff, 0x00) : QColor(0xff, 0xff, 0xff);
    QPalette p = pic->palette();
    p.setColor(QPalette::Window, back);
    pic->setPalette(p);
    QPalette c = caption->palette();
    // White text on the white released panel would vanish: released text
    // keeps the window text colour.
    c.setColor(QPalette::WindowText, pressed ? fore : palette().color(QPalette::WindowText));
    caption->setPalette(c);
    // Paints at once instead of waiting for the event loop, so the change shows even if a command
    // follows immediately.
    pic->repaint();
}

// Index 2 runs even when its item is disabled. Other buttons run only while their action is
// enabled, so rights apply to the buttons too. An index not in kShortcuts does nothing.
void frmMain::RunShortcut(int i)
{
    for (const auto& s : kShortcuts) {
        if (s.index != i) continue;
        QAction* a = m_items.value(QLatin1String(s.item));
        if (!a) return;
        if (i == 2 || a->isEnabled()) a->trigger();
        return;
    }
}

// m_pressed records the index of the press. The release runs the command only when its index
// matches, and m_pressed goes back to 0 either way.
bool frmMain::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
        const int i = indexOfControl(o);
        if (m_picButton.contains(i)) {
            if (e->type() == QEvent::MouseButtonPress) {
                m_pressed = i;
                SetShortcutPressed(i, true);
            } else {
                SetShortcutPressed(i, false);
                const bool click = m_pressed == i;
                m_pressed = 0;
                if (click) RunShortcut(i);
            }
            // Both events are consumed, so the frame and labels never see their own clicks.
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

// Returns close()'s result, which is false when closeEvent ignores the close.
bool frmMain::Unload()
{
    return close();
}

void frmMain::closeEvent(QCloseEvent* e)
{
    // Child windows are closed even when the main window refuses to close.
    m_mdi->closeAllSubWindows();
    if (!mbAllowClose) {
        e->ignore();
        return;
    }
    // Modules go before the window; the destructor calls releaseObjects again on pointers that are
    // then empty.
    releaseObjects();
    e->accept();
}

void frmMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // The minimum is enforced only in the normal state, since the window manager sets the size of
    // the other states.
    if (isMinimized() || isMaximized() || isFullScreen()) return;
    const int minW = Twips::ToPixels(11220);
    const int minH = Twips::ToPixels(8610);
    // Only the dimension that is too small grows: a width under the minimum is raised while a
    // large enough height is kept.
    if (width() < minW || height() < minH) resize(qMax(width(), minW), qMax(height(), minH));
}
