/*
 * Edits the front counter's settings on five pages: bill rounding and switches, order slips,
 * authorisation modes, the receipt printer and its texts, the customer display and cash drawer.
 * Every value travels as a keyed text pair: "S" and a number is a CSetting entry, "C" and a number
 * a CControl switch, "P" and a name a prn_Setting row. collect reads all controls into such pairs
 * in a fixed order. Load records m_stored (what the store held, where the read succeeded) and
 * m_shown (what the controls showed at the start). Apply writes only pairs that differ from
 * m_shown, and lists any whose stored value has changed since it was read instead of writing them.
 */
#include "frm_sm_Setting.h"

#include "AppPath.h"
#include "CCashDrawer.h"
#include "CControl.h"
#include "CSetting.h"
#include "DevicePorts.h"
#include "SqlDialect.h"
#include "VbNumber.h"
#include "cLanguage.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Switches in the order they are read and stored, with their boxes.
constexpr int kSwitches[] = {100, 300, 301, 302, 303, 802, 901, 201, 902, 903, 904, 1001};

// The prn_Setting names, in the order of the prn array in collect; the two must stay in step, or a
// text is stored under another name.
const char* const kPrnNames[] = {"CompanyName", "PhoneNumber",    "ToPrintPhoneNumber", "Welcome",
                                 "ToPrintWelcome", "AboutUs", "ToPrintAboutUs", "ToPrintRemark"};

// The text form stored for flags; LoadPrintSetting ticks a box only for the exact text "True".
QString flag(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// A drawer flag as the till reads it: "TRUE" in any letter case.
bool tillFlag(const QString& v)
{
    // For example, " true " and "TRUE" are on, while "1" and "yes" are off.
    return v.trimmed().toUpper() == QLatin1String("TRUE");
}

// A plain decimal number with an optional sign and exponent, blanks around.
bool isNumeric(const QString& t, double* value)
{
    // Accepts "0.5", ".5", "5." and "+3e-1" with blanks around; rejects "0,5", "", "1/2" and any
    // text after the number.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!re.match(t).hasMatch()) return false;
    bool ok = false;
    *value = t.trimmed().toDouble(&ok);
    return ok;
}

QString leadingNumber(const QString& text)
{
    // What is stored for a width or margin is VbNumber's text for the value read from the entry,
    // not the text as typed.
    return VbNumber::ToText(VbNumber::Val(text));
}

} // namespace

// A function-local static that tests can replace; by default it asks Qt for the installed
// printers' names.
std::function<QStringList()>& frm_sm_Setting::printerSource()
{
    static std::function<QStringList()> source = [] { return QPrinterInfo::availablePrinterNames(); };
    return source;
}

// Every widget gets an object name, which LoadLanguage uses as its text key; Load runs last, once
// all the widgets it fills exist.
frm_sm_Setting::frm_sm_Setting(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_sm_Setting"));
    setWindowTitle(QStringLiteral("前台营业设置"));
    // Wide enough for all five page tabs in every language.
    setMinimumWidth(660);
    setModal(true);
    auto label = [](QWidget* p, const QString& name, const QString& text) {
        auto* l = new QLabel(text, p);
        l->setObjectName(name);
        return l;
    };
    auto check = [](QWidget* p, const QString& name, const QString& text) {
        auto* c = new QCheckBox(text, p);
        c->setObjectName(name);
        return c;
    };
    auto option = [](QWidget* p, const QString& name, const QString& text) {
        auto* o = new QRadioButton(text, p);
        o->setObjectName(name);
        return o;
    };
    auto combo = [](QWidget* p, const QString& name, bool editable, const QString& text = QString()) {
        auto* c = new QComboBox(p);
        c->setObjectName(name);
        c->setEditable(editable);
        if (editable) c->setEditText(text);
        return c;
    };
    auto button = [](QWidget* p, const QString& name, const QString& text) {
        auto* b = new QPushButton(text, p);
        b->setObjectName(name);
        return b;
    };

    auto* root = new QVBoxLayout(this);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("CaptionBar1"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("#CaptionBar1 { background: white; }"));
    auto* barLayout = new QVBoxLayout(bar);
    CaptionBarTitle = label(bar, QStringLiteral("CaptionBar1_Title"), QStringLiteral("前台营业设置"));
    QFont bold = CaptionBarTitle->font();
    bold.setBold(true);
    CaptionBarTitle->setFont(bold);
    CaptionBarPrompt = label(bar, QStringLiteral("CaptionBar1_Prompt"), QStringLiteral("请根据营业的实际需要进行以下设置"));
    barLayout->addWidget(CaptionBarTitle);
    barLayout->addWidget(CaptionBarPrompt);
    root->addWidget(bar);

    tabMain = new QTabWidget(this);
    tabMain->setObjectName(QStringLiteral("tabMain"));
    root->addWidget(tabMain);

    // Page 0: the till.
    auto* page0 = new QWidget;
    auto* l0 = new QVBoxLayout(page0);
    lblOperatSetting = label(page0, QStringLiteral("lblOperatSetting"), QStringLiteral("帐单应收金额尾数处理方式"));
    l0->addWidget(lblOperatSetting);
    // The three rounding options get ids 0 to 2: none, round up from a threshold, and whole
    // numbers.
    m_carryGroup = new QButtonGroup(this);
    // Labels 1 and 2 stand on either side of the threshold box, and label 3 belongs to the third
    // option.
    const char* carryTexts[] = {"不处理", "当尾数大于或者等于", "时进位", "取整数"};
    for (int i = 0; i < 4; ++i)
        lblCarrySetting[i] =
            label(page0, QStringLiteral("lblCarrySetting_%1").arg(i), QString::fromUtf8(carryTexts[i]));
    for (int i = 0; i < 3; ++i) {
        optCarrySetting[i] = option(page0, QStringLiteral("optCarrySetting_%1").arg(i), QString());
        m_carryGroup->addButton(optCarrySetting[i], i);
        // Option 0 pairs with label 0, option 1 with label 1, option 2 with label 3; label 2 is
        // the box's buddy.
        lblCarrySetting[i == 2 ? 3 : i]->setBuddy(optCarrySetting[i]);
    }
    cboCarrySetting = combo(page0, QStringLiteral("cboCarrySetting"), true, QStringLiteral("0.5"));
    cboCarrySetting->setMinimumWidth(90);
    lblCarrySetting[2]->setBuddy(cboCarrySetting);
    auto carryRow = [&](std::initializer_list<QWidget*> ws) {
        auto* h = new QHBoxLayout;
        h->setContentsMargins(16, 0, 0, 0);
        for (QWidget* w : ws) h->addWidget(w);
        h->addStretch();
        l0->addLayout(h);
    };
    carryRow({optCarrySetting[0], lblCarrySetting[0]});
    carryRow({optCarrySetting[1], lblCarrySetting[1], cboCarrySetting, lblCarrySetting[2]});
    carryRow({optCarrySetting[2], lblCarrySetting[3]});
    // The options carry no text of their own, so a click on a label must reach eventFilter to
    // select its option.
    for (int k = 0; k < 4; ++k) lblCarrySetting[k]->installEventFilter(this);
    // idClicked comes from user clicks only, so LoadCarry calls carryClicked itself after setting
    // an option.
    connect(m_carryGroup, &QButtonGroup::idClicked, this, [this] { carryClicked(); });
    l0->addSpacing(8);
    chkSentMenu_WithSumOfService =
        check(page0, QStringLiteral("chkSentMenu_WithSumOfService"), QStringLiteral("赠送菜是否要收取服务费"));
    chkUnShowCanceled = check(page0, QStringLiteral("chkUnShowCanceled"),
                              QStringLiteral("在前台收银界面中，不显示已经退菜的消费明细"));
    chkInputOriginalID = check(page0, QStringLiteral("chkInputOriginalID"), QStringLiteral("开台时，必须录入原始单号"));
    chkUnPrintPreCheckBill =
        check(page0, QStringLiteral("chkUnPrintPreCheckBill"), QStringLiteral("收银结帐前，不需要打印埋单"));
    chkUnPrintCheckBill = check(page0, QStringLiteral("chkUnPrintCheckBill"), QStringLiteral("收银结帐时，不打印结帐单"));
    chkAllowInputMemberCardID =
        check(page0, QStringLiteral("chkAllowInputMemberCardID"), QStringLiteral("允许手工输入会员卡号"));
    chkBOM_AutoSaleOut = check(page0, QStringLiteral("chkBOM_AutoSaleOut"), QStringLiteral("原材料自动销售出库"));
    for (QWidget* w : {static_cast<QWidget*>(chkSentMenu_WithSumOfService), static_cast<QWidget*>(chkUnShowCanceled),
                       static_cast<QWidget*>(chkInputOriginalID), static_cast<QWidget*>(chkUnPrintPreCheckBill),
                       static_cast<QWidget*>(chkUnPrintCheckBill), static_cast<QWidget*>(chkAllowInputMemberCardID),
                       static_cast<QWidget*>(chkBOM_AutoSaleOut)})
        l0->addWidget(w);
    l0->addStretch();
    tabMain->addTab(page0, QStringLiteral(" 收银设置 "));

    // Page 1: order slips.
    auto* page1 = new QWidget;
    auto* l1 = new QVBoxLayout(page1);
    chkOrderMenu_PrintSubBill =
        check(page1, QStringLiteral("chkOrderMenu_PrintSubBill"), QStringLiteral("落单时是否远程打印分单"));
    chkOrderMenu_PrintTotalBillRemote = check(page1, QStringLiteral("chkOrderMenu_PrintTotalBillRemote"),
                                              QStringLiteral("落单时是否远程打印划菜总单"));
    chkOrderMenu_PrintTotalBillLocal = check(page1, QStringLiteral("chkOrderMenu_PrintTotalBillLocal"),
                                             QStringLiteral("落单时是否本地打印点菜总单"));
    chkOrderMenu_PrintNothing = check(page1, QStringLiteral("chkOrderMenu_PrintNothing"), QStringLiteral("不打印任何分单"));
    chkOrderMenu_ExitAfterOrderMenu =
        check(page1, QStringLiteral("chkOrderMenu_ExitAfterOrderMenu"), QStringLiteral("落单后返回到触摸屏桌面"));
    for (QWidget* w : {chkOrderMenu_PrintSubBill, chkOrderMenu_PrintTotalBillRemote, chkOrderMenu_PrintTotalBillLocal,
                       chkOrderMenu_PrintNothing, chkOrderMenu_ExitAfterOrderMenu})
        l1->addWidget(w);
    l1->addStretch();
    tabMain->addTab(page1, QStringLiteral(" 楼面落单设置 "));

    // Page 2: authorisation modes.
    auto* page2 = new QWidget;
    auto* l2 = new QGridLayout(page2);
    lblCheckUserSetting =
        label(page2, QStringLiteral("lblCheckUserSetting"), QStringLiteral("请选择各种前台操作的授权模式:"));
    l2->addWidget(lblCheckUserSetting, 0, 0, 1, 2);
    const char* ops[] = {"赠送菜:", "退菜:", "修改菜价格:", "修改服务费率:", "打折:",
                         "转台:",   "合并台:", "撤销埋单:",   "零结帐:",       "实收结帐:"};
    for (int i = 0; i < 10; ++i) {
        lblCheckUser[i] = label(page2, QStringLiteral("lblCheckUser_%1").arg(i), QString::fromUtf8(ops[i]));
        cboCheckUser[i] = combo(page2, QStringLiteral("cboCheckUser_%1").arg(i), false);
        lblCheckUser[i]->setBuddy(cboCheckUser[i]);
        l2->addWidget(lblCheckUser[i], i + 1, 0);
        l2->addWidget(cboCheckUser[i], i + 1, 1);
    }
    l2->setColumnStretch(1, 1);
    l2->setRowStretch(11, 1);
    tabMain->addTab(page2, QStringLiteral(" 授权模式设置 "));

    // Page 3: the receipt printer and the receipt texts.
    auto* page3 = new QWidget;
    auto* l3 = new QGridLayout(page3);
    lblPrinterName = label(page3, QStringLiteral("lblPrinterName"), QStringLiteral("指定本地打印机:"));
    cboPrinterName = combo(page3, QStringLiteral("cboPrinterName"), false);
    lblPrinterName->setBuddy(cboPrinterName);
    l3->addWidget(lblPrinterName, 0, 0);
    l3->addWidget(cboPrinterName, 0, 1, 1, 3);
    lblWidth = label(page3, QStringLiteral("lblWidth"), QStringLiteral("打印纸张宽度:"));
    lblMarginTop = label(page3, QStringLiteral("lblMarginTop"), QStringLiteral("打印区域上边距:"));
    lblMarginLeft = label(page3, QStringLiteral("lblMarginLeft"), QStringLiteral("打印区域左边距:"));
    lblMM = label(page3, QStringLiteral("lblMM"), QStringLiteral("(单位:毫米)"));
    txtWidth = new QLineEdit(page3);
    txtWidth->setObjectName(QStringLiteral("txtWidth"));
    txtMarginTop = new QLineEdit(page3);
    txtMarginTop->setObjectName(QStringLiteral("txtMarginTop"));
    txtMarginLeft = new QLineEdit(page3);
    txtMarginLeft->setObjectName(QStringLiteral("txtMarginLeft"));
    lblWidth->setBuddy(txtWidth);
    lblMarginTop->setBuddy(txtMarginTop);
    lblMarginLeft->setBuddy(txtMarginLeft);
    l3->addWidget(lblWidth, 1, 0);
    l3->addWidget(txtWidth, 1, 1);
    l3->addWidget(lblMM, 1, 2, 1, 2);
    l3->addWidget(lblMarginTop, 2, 0);
    l3->addWidget(txtMarginTop, 2, 1);
    l3->addWidget(lblMarginLeft, 3, 0);
    l3->addWidget(txtMarginLeft, 3, 1);
    const char* printLabels[] = {"帐单表头,一般使用酒楼名称:", "帐单尾部第1行, 一般使用订座电话:",
                                 "帐单尾部第2行, 一般使用欢迎语:", "帐单尾部第3行, 一般使用广告语:"};
    cboCompanyName = combo(page3, QStringLiteral("cboCompanyName"), true, QStringLiteral("欢迎光临本酒楼"));
    cboPhoneNumber = combo(page3, QStringLiteral("cboPhoneNumber"), true, QStringLiteral("订座电话: 88888888"));
    cboWelcome = combo(page3, QStringLiteral("cboWelcome"), true, QStringLiteral("谢谢惠顾，欢迎再次光临！"));
    cboAboutUs = combo(page3, QStringLiteral("cboAboutUs"), true, QStringLiteral("本店承接各类宴席"));
    chkPhoneNumber = check(page3, QStringLiteral("chkPhoneNumber"), QStringLiteral("打印"));
    chkWelcome = check(page3, QStringLiteral("chkWelcome"), QStringLiteral("打印"));
    chkAboutUs = check(page3, QStringLiteral("chkAboutUs"), QStringLiteral("打印"));
    QComboBox* texts[] = {cboCompanyName, cboPhoneNumber, cboWelcome, cboAboutUs};
    // The header line (company name) has no print box and is always printed; the remark box sits
    // on its own row below.
    QCheckBox* prints[] = {nullptr, chkPhoneNumber, chkWelcome, chkAboutUs};
    for (int i = 0; i < 4; ++i) {
        lblPrintSetting[i] = label(page3, QStringLiteral("lblPrintSetting_%1").arg(i), QString::fromUtf8(printLabels[i]));
        lblPrintSetting[i]->setBuddy(texts[i]);
        // Text i takes rows 4 + 2i and 5 + 2i, so the last text ends on row 11, the remark is on
        // row 12 and row 13 stretches.
        l3->addWidget(lblPrintSetting[i], 4 + 2 * i, 0, 1, 4);
        l3->addWidget(texts[i], 5 + 2 * i, 0, 1, 3);
        if (prints[i]) l3->addWidget(prints[i], 5 + 2 * i, 3);
    }
    chkPrintRemark = check(page3, QStringLiteral("chkPrintRemark"),
                           QStringLiteral("在点菜总单、划菜单上打印做法、要求等备注信息"));
    l3->addWidget(chkPrintRemark, 12, 0, 1, 4);
    l3->setColumnStretch(2, 1);
    l3->setRowStretch(13, 1);
    tabMain->addTab(page3, QStringLiteral(" 帐单打印设置 "));

    // Page 4: customer display and cash drawer.
    auto* page4 = new QWidget;
    auto* l4 = new QGridLayout(page4);
    lblDisplayType = label(page4, QStringLiteral("lblDisplayType"), QStringLiteral("请选择顾客显示屏的类型:"));
    cboDisplayType = combo(page4, QStringLiteral("cboDisplayType"), false);
    lblDisplayComm = label(page4, QStringLiteral("lblDisplayComm"), QStringLiteral("请选择连接顾客显示屏的COM端口:"));
    cboDisplayComm = combo(page4, QStringLiteral("cboDisplayComm"), false);
    lblDisplayType->setBuddy(cboDisplayType);
    lblDisplayComm->setBuddy(cboDisplayComm);
    l4->addWidget(lblDisplayType, 0, 0);
    l4->addWidget(cboDisplayType, 0, 1);
    l4->addWidget(lblDisplayComm, 1, 0);
    l4->addWidget(cboDisplayComm, 1, 1);
    auto* frame = new QGroupBox(page4);
    frame->setObjectName(QStringLiteral("fraCashDrawer"));
    auto* lf = new QGridLayout(frame);
    m_drawerGroup = new QButtonGroup(this);
    optNoCashDrawer = option(frame, QStringLiteral("optNoCashDrawer"), QStringLiteral("收银结帐时，不打开钱箱"));
    optDisplayOpenCashDrawer =
        option(frame, QStringLiteral("optDisplayOpenCashDrawer"), QStringLiteral("通过顾客显示屏打开钱箱"));
    optOpenCashDrawer = option(frame, QStringLiteral("optOpenCashDrawer"), QStringLiteral("通过COM端口打开钱箱："));
    optOpenCashDrawerLPT = option(frame, QStringLiteral("optOpenCashDrawerLPT"), QStringLiteral("通过LPT端口打开钱箱："));
    optOpenCashDrawerEXE = option(frame, QStringLiteral("optOpenCashDrawerEXE"), QStringLiteral("通过外部程序打开钱箱："));
    // The group is exclusive, so exactly one of the five ways is checked once LoadDrawer has run.
    for (QRadioButton* o :
         {optNoCashDrawer, optDisplayOpenCashDrawer, optOpenCashDrawer, optOpenCashDrawerLPT, optOpenCashDrawerEXE})
        m_drawerGroup->addButton(o);
    optNoCashDrawer->setChecked(true);
    lf->addWidget(optNoCashDrawer, 0, 0, 1, 4);
    lf->addWidget(optDisplayOpenCashDrawer, 1, 0, 1, 4);
    lf->addWidget(optOpenCashDrawer, 2, 0, 1, 4);
    auto* serial = new QWidget(frame);
    serial->setObjectName(QStringLiteral("fraComm"));
    auto* ls = new QGridLayout(serial);
    ls->setContentsMargins(24, 0, 0, 0);
    m_commGroup = new QButtonGroup(this);
    // Slot 0 stays empty, so the array index, the button id and the port number coincide (1 to 4);
    // checkedId gives -1 when no port is checked.
    optComm[0] = nullptr;
    auto* ports = new QHBoxLayout;
    for (int i = 1; i <= 4; ++i) {
        optComm[i] = option(serial, QStringLiteral("optComm_%1").arg(i), QStringLiteral("COM%1").arg(i));
        m_commGroup->addButton(optComm[i], i);
        ports->addWidget(optComm[i]);
    }
    // A start only: LoadDrawer clears the group and may leave no port checked.
    optComm[1]->setChecked(true);
    ports->addStretch();
    ls->addLayout(ports, 0, 0, 1, 3);
    lblComSetting = label(serial, QStringLiteral("lblComSetting"), QStringLiteral("端口的设置: "));
    cboSettings = combo(serial, QStringLiteral("cboSettings"), true, QStringLiteral("9600,N,8,1"));
    lblComOutput = label(serial, QStringLiteral("lblComOutput"), QStringLiteral("打开钱箱的指令: "));
    cboOutput = combo(serial, QStringLiteral("cboOutput"), true, QStringLiteral("/n"));
    lblComSetting->setBuddy(cboSettings);
    lblComOutput->setBuddy(cboOutput);
    cmdOpenByComm = button(serial, QStringLiteral("cmdOpenByComm"), QStringLiteral("测试"));
    ls->addWidget(lblComSetting, 1, 0);
    ls->addWidget(cboSettings, 1, 1);
    ls->addWidget(lblComOutput, 2, 0);
    ls->addWidget(cboOutput, 2, 1);
    ls->addWidget(cmdOpenByComm, 2, 2);
    ls->setColumnStretch(1, 1);
    lf->addWidget(serial, 3, 0, 1, 4);
    lf->addWidget(optOpenCashDrawerLPT, 4, 0, 1, 4);
    auto* lpt = new QHBoxLayout;
    lpt->setContentsMargins(24, 0, 0, 0);
    m_lptGroup = new QButtonGroup(this);
    optLpt[0] = nullptr;
    for (int i = 1; i <= 3; ++i) {
        optLpt[i] = option(frame, QStringLiteral("optLpt_%1").arg(i), QStringLiteral("LPT%1").arg(i));
        m_lptGroup->addButton(optLpt[i], i);
        lpt->addWidget(optLpt[i]);
    }
    optLpt[1]->setChecked(true);
    lpt->addStretch();
    cmdOpenByLPT = button(frame, QStringLiteral("cmdOpenByLPT"), QStringLiteral("测试"));
    lpt->addWidget(cmdOpenByLPT);
    lf->addLayout(lpt, 5, 0, 1, 4);
    lf->addWidget(optOpenCashDrawerEXE, 6, 0, 1, 4);
    auto* exe = new QHBoxLayout;
    exe->setContentsMargins(24, 0, 0, 0);
    cboCashDrawerExe = combo(frame, QStringLiteral("cboCashDrawerExe"), true, QStringLiteral("OpenCashDrawer.exe"));
    cmdOpenByEXE = button(frame, QStringLiteral("cmdOpenByEXE"), QStringLiteral("测试"));
    exe->addWidget(cboCashDrawerExe, 1);
    exe->addWidget(cmdOpenByEXE);
    lf->addLayout(exe, 7, 0, 1, 4);
    l4->addWidget(frame, 2, 0, 1, 2);
    l4->setColumnStretch(1, 1);
    l4->setRowStretch(3, 1);
    tabMain->addTab(page4, QStringLiteral(" 顾显和钱箱设置 "));
    connect(cmdOpenByComm, &QPushButton::clicked, this, &frm_sm_Setting::TestSerial);
    connect(cmdOpenByLPT, &QPushButton::clicked, this, &frm_sm_Setting::TestLpt);
    connect(cmdOpenByEXE, &QPushButton::clicked, this, &frm_sm_Setting::TestProgram);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK = button(this, QStringLiteral("cmdOK"), QStringLiteral("确定"));
    cmdCancel = button(this, QStringLiteral("cmdCancel"), QStringLiteral("取消"));
    cmdApply = button(this, QStringLiteral("cmdApply"), QStringLiteral("应用(&A)"));
    for (QPushButton* b : {cmdOK, cmdCancel, cmdApply}) {
        b->setMinimumWidth(96);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    cmdOK->setDefault(true);
    root->addLayout(buttons);
    // Apply returns false only for an unusable rounding threshold; saved-over settings and failed
    // writes still let OK close.
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (Apply()) accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdApply, &QPushButton::clicked, this, [this] { Apply(); });

    Load();
}

frm_sm_Setting::~frm_sm_Setting() = default;

// A mouse release on label k selects option 0 for k 0, option 1 for k 1 or 2, and option 2 for k
// 3; the event still goes on to the dialog.
bool frm_sm_Setting::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        for (int k = 0; k < 4; ++k)
            if (watched == lblCarrySetting[k]) {
                optCarrySetting[k == 0 ? 0 : k == 3 ? 2 : 1]->setChecked(true);
                carryClicked();
            }
    return QDialog::eventFilter(watched, event);
}

void frm_sm_Setting::carryClicked()
{
    cboCarrySetting->setEnabled(optCarrySetting[1]->isChecked());
}

// Records the value under "S<number>" only when the read succeeded; a setting with no recorded
// value is later written without comparing it to the store.
QString frm_sm_Setting::setting(int number)
{
    bool ok = true;
    const QString v = m_setting->GetSetting(number, QString(), &ok);
    if (ok) m_stored.insert(QStringLiteral("S%1").arg(number), v);
    return v;
}

// The Msg texts must be read before Load fills the lists and boxes with them.
void frm_sm_Setting::LoadLanguage()
{
    EnsureLanguage();
    cLanguage& lang = *gLanguage;
    lang.AppExeName = gAppExeName;
    lang.Section = objectName();
    setWindowTitle(lang.getValue(objectName(), QStringLiteral("Caption"), windowTitle()));
    auto msg = [&](const char* key, const char* def) {
        return lang.getValue(QLatin1String(key), QString(), QString::fromUtf8(def));
    };
    Msg_Title = msg("Msg_Title", "提示");
    Msg_CheckUser[0] = msg("Msg_CheckUser_0", "0. 当前用户权限不足时才进行授权（建议）");
    Msg_CheckUser[1] = msg("Msg_CheckUser_1", "1. 只有授权后才能进行操作");
    Msg_CheckUser[2] = msg("Msg_CheckUser_2", "2. 不使用授权模式（只判断当前用户的权限）");
    Msg_LessThenOne = msg("Msg_LessThenOne", "请输入小于1的数字！");
    Msg_CommError = msg("Msg_CommError", "端口错误：");
    Msg_None = msg("Msg_None", "(无)");
    Msg_DefaultPrinter = msg("Msg_DefaultPrinter", "(系统默认打印机)");
    Msg_BadProgram = msg("Msg_BadProgram", "只能运行程序目录中的文件：");
    Msg_Conflict = msg("Msg_Conflict", "以下设置在您打开本窗口后已被其他用户修改，没有保存：");
    CaptionBarTitle->setText(lang.getValue(QStringLiteral("CaptionBar1"), QStringLiteral("Title"), CaptionBarTitle->text()));
    CaptionBarPrompt->setText(
        lang.getValue(QStringLiteral("CaptionBar1"), QStringLiteral("Prompt"), CaptionBarPrompt->text()));
    for (int i = 0; i < tabMain->count(); ++i)
        tabMain->setTabText(i, lang.getValue(QStringLiteral("tabMain_%1").arg(i), QStringLiteral("TabCaption"),
                                             tabMain->tabText(i)));
    // Every named label, box, option and button: its name (an element of an
    // array carries "_" and its index) is its key.
    for (QWidget* w : findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // Port buttons keep their port names, and the caption bar has already taken its own keys.
        if (name.startsWith(QLatin1String("optComm_")) || name.startsWith(QLatin1String("optLpt_")) ||
            name.startsWith(QLatin1String("CaptionBar1")))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(lang.getValue(name, QStringLiteral("Caption"), l->text()));
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
            b->setText(lang.getValue(name, QStringLiteral("Caption"), b->text()));
    }
}

// Load and collect both walk this list and kSwitches with one index; reordering one alone would
// store a box under another switch's number.
QList<QCheckBox*> frm_sm_Setting::switchBoxes() const
{
    // In the order of kSwitches.
    return {chkSentMenu_WithSumOfService,      chkOrderMenu_PrintSubBill,     chkOrderMenu_PrintTotalBillRemote,
            chkOrderMenu_PrintTotalBillLocal,  chkOrderMenu_PrintNothing,     chkOrderMenu_ExitAfterOrderMenu,
            chkUnShowCanceled,                 chkInputOriginalID,            chkUnPrintCheckBill,
            chkUnPrintPreCheckBill,            chkAllowInputMemberCardID,     chkBOM_AutoSaleOut};
}

// The store objects are made here, before anything is read; every read from here on also fills
// m_stored.
void frm_sm_Setting::Load()
{
    m_setting = std::make_unique<CSetting>(gConnection, AppPath(), gProductTitle);
    m_control = std::make_unique<CControl>(gConnection);
    LoadLanguage();
    LoadCarry();
    const QList<QCheckBox*> boxes = switchBoxes();
    for (int i = 0; i < 12; ++i) {
        bool ok = true;
        const bool on = m_control->CheckControl(kSwitches[i], &ok);
        boxes[i]->setChecked(on);
        // A switch is recorded as "1" or "0", the same form collect produces, so an unchanged box
        // compares equal.
        if (ok) m_stored.insert(QStringLiteral("C%1").arg(kSwitches[i]), on ? "1" : "0");
    }
    LoadDrawer();
    LoadPrintSetting();
    for (int i = 0; i < 10; ++i) {
        cboCheckUser[i]->clear();
        cboCheckUser[i]->addItems({Msg_CheckUser[0], Msg_CheckUser[1], Msg_CheckUser[2]});
        const QString v = setting(301 + i);
        // Only "1" and "2" choose those rows; "", "0" or any other text shows row 0.
        cboCheckUser[i]->setCurrentIndex(v == QLatin1String("1") ? 1 : v == QLatin1String("2") ? 2 : 0);
    }
    LoadDisplaySetting();
    tabMain->setCurrentIndex(0);
    // What the controls show now is the starting point: only what the user
    // changes from here is written.
    m_shown.clear();
    // Values equal to this snapshot are skipped by Apply, so a setting the user did not touch is
    // never rewritten, even where the control could not show its stored text (a printer no longer
    // installed, say). For example, stored flags S201 "true" and S205 "True" show the serial way;
    // collect then gives "True" and "False", both differ from the stored texts kept for those
    // keys, and Apply writes both.
    for (const auto& [key, value] : collect()) m_shown.insert(key, value);
    // The drawer's way is one choice spread over four flags: each starts from
    // its stored text, so Apply leaves exactly the chosen way "True" even
    // where hand-edited flags had more than one on.
    for (const char* key : {"S201", "S205", "S208", "S212"})
        if (m_stored.contains(QLatin1String(key))) m_shown.insert(QLatin1String(key), m_stored.value(QLatin1String(key)));
}

// Empty means no rounding; a value of 1 or more means whole numbers, which Apply stores as "1";
// anything else is shown as the threshold as stored, for example "0.5".
void frm_sm_Setting::LoadCarry()
{
    const QString s = setting(200).trimmed();
    if (s.isEmpty()) {
        optCarrySetting[0]->setChecked(true);
        cboCarrySetting->setEditText(QStringLiteral("0.5"));
    } else if (VbNumber::Val(s) >= 1) {
        optCarrySetting[2]->setChecked(true);
        cboCarrySetting->setEditText(QStringLiteral("0.5"));
    } else {
        optCarrySetting[1]->setChecked(true);
        cboCarrySetting->setEditText(s);
    }
    // Enables the threshold box only when the threshold option is selected.
    carryClicked();
}

// An exclusive group will not let its checked button be unchecked, so exclusivity is lifted while
// all are cleared; a port with no usable stored value then shows none checked.
static void clearGroup(QButtonGroup* g)
{
    g->setExclusive(false);
    for (QAbstractButton* b : g->buttons()) b->setChecked(false);
    g->setExclusive(true);
}

void frm_sm_Setting::LoadDrawer()
{
    // Flags and ports are shown as the till reads them (a hand-edited "true"
    // or "com2" works there), so applying never switches a working drawer off.
    const bool serial = tillFlag(setting(201));
    const int com = PortNumber(setting(202), QStringLiteral("COM"), 4);
    clearGroup(m_commGroup);
    // Otherwise no port is checked, and collect then leaves the stored port out.
    if (com > 0) optComm[com]->setChecked(true);
    cboSettings->setEditText(setting(203));
    cboOutput->setEditText(setting(204));
    const bool lpt = tillFlag(setting(205));
    const int lptNo = PortNumber(setting(206), QStringLiteral("LPT"), 3);
    clearGroup(m_lptGroup);
    if (lptNo > 0) optLpt[lptNo]->setChecked(true);
    const bool exe = tillFlag(setting(208));
    cboCashDrawerExe->setEditText(setting(209));
    const bool display = tillFlag(setting(212));
    // The till uses the first way on in this order.
    QRadioButton* shown = serial    ? optOpenCashDrawer
                          : display ? optDisplayOpenCashDrawer
                          : lpt     ? optOpenCashDrawerLPT
                          : exe     ? optOpenCashDrawerEXE
                                    : optNoCashDrawer;
    shown->setChecked(true);
}

void frm_sm_Setting::LoadPrintSetting()
{
    // Row 0 is the system default printer; a stored name not among the printers now installed
    // shows row 0.
    const QString p = setting(1101);
    cboPrinterName->clear();
    cboPrinterName->addItem(Msg_DefaultPrinter);
    int selected = 0;
    for (const QString& name : printerSource()()) {
        cboPrinterName->addItem(name);
        if (name == p) selected = cboPrinterName->count() - 1;
    }
    cboPrinterName->setCurrentIndex(selected);
    // Width, top and left margin are settings 1102, 1104 and 1103, in that pairing.
    txtWidth->setText(setting(1102));
    txtMarginTop->setText(setting(1104));
    txtMarginLeft->setText(setting(1103));

    QSqlQuery q(gConnection);
    q.setForwardOnly(true);
    // If the table cannot be read, the texts keep their built-in defaults and no "P" value is
    // recorded, so Apply writes changed texts without comparing them.
    if (!q.exec(QStringLiteral("SELECT SettingName, SettingValue FROM prn_Setting"))) return;
    QComboBox* texts[] = {cboCompanyName, cboPhoneNumber, cboWelcome, cboAboutUs};
    const char* textNames[] = {"CompanyName", "PhoneNumber", "Welcome", "AboutUs"};
    QCheckBox* flags[] = {chkPhoneNumber, chkWelcome, chkAboutUs, chkPrintRemark};
    const char* flagNames[] = {"ToPrintPhoneNumber", "ToPrintWelcome", "ToPrintAboutUs", "ToPrintRemark"};
    while (q.next()) {
        // Names are matched without regard to case; with two rows for one name, the later row
        // wins.
        const QString name = q.value(0).toString().toUpper();
        const QString value = q.value(1).toString();
        for (int i = 0; i < 4; ++i) {
            if (name == QString::fromLatin1(textNames[i]).toUpper()) {
                texts[i]->setEditText(value);
                m_stored.insert(QStringLiteral("P") + QLatin1String(textNames[i]), value);
            }
            if (name == QString::fromLatin1(flagNames[i]).toUpper()) {
                flags[i]->setChecked(value == QLatin1String("True"));
                m_stored.insert(QStringLiteral("P") + QLatin1String(flagNames[i]), value);
            }
        }
    }
}

// Lists the display types from the "display" folder's ".dsp" files; a stored type matches a file
// without regard to case, so "Epson" selects "epson.dsp".
void frm_sm_Setting::LoadDisplaySetting()
{
    cboDisplayType->clear();
    cboDisplayType->addItem(Msg_None);
    cboDisplayType->setCurrentIndex(0);
    const QString t = setting(210);
    const QDir folder(AppFile(QStringLiteral("display")));
    for (const QString& f : folder.entryList(QDir::Files, QDir::Name)) {
        if (!f.endsWith(QLatin1String(".dsp"))) continue;
        cboDisplayType->addItem(QString(f).remove(QStringLiteral(".dsp")));
        if ((t + QStringLiteral(".dsp")).toUpper() == f.toUpper())
            cboDisplayType->setCurrentIndex(cboDisplayType->count() - 1);
    }
    cboDisplayComm->clear();
    cboDisplayComm->addItems({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")});
    const int com = PortNumber(setting(211), QStringLiteral("COM"), 4);
    // An unknown port shows COM1; since m_shown takes that as its start, COM1 is written only if
    // the user picks a port.
    cboDisplayComm->setCurrentIndex(com > 0 ? com - 1 : 0);
    // Its flag was read with the drawer's (the till's order decides).
}

// For example, " .25 " gives ".25", while "0", "1" and "0,5" are refused; on refusal the box takes
// the focus, an error is shown, and Apply writes nothing.
bool frm_sm_Setting::CarryValue(QString* value)
{
    if (optCarrySetting[0]->isChecked()) {
        value->clear();
        return true;
    }
    if (!optCarrySetting[1]->isChecked()) {
        *value = QStringLiteral("1");
        return true;
    }
    // A threshold strictly between 0 and 1: 0 or less would round every bill up.
    double v = 0;
    const QString t = cboCarrySetting->currentText();
    if (isNumeric(t, &v) && v > 0 && v < 1) {
        *value = t.trimmed();
        return true;
    }
    cboCarrySetting->setFocus();
    showError(Msg_LessThenOne);
    return false;
}

// The threshold here is the raw text, which Apply replaces with the checked value; the order of
// the pairs is the order in which Apply writes them.
frm_sm_Setting::Values frm_sm_Setting::collect()
{
    Values out;
    auto add = [&](const QString& key, const QString& value) { out.append({key, value}); };
    QString carry;
    if (optCarrySetting[0]->isChecked())
        carry.clear();
    else if (!optCarrySetting[1]->isChecked())
        carry = QStringLiteral("1");
    else
        carry = cboCarrySetting->currentText().trimmed();
    add(QStringLiteral("S200"), carry);
    const QList<QCheckBox*> boxes = switchBoxes();
    for (int i = 0; i < 12; ++i)
        add(QStringLiteral("C%1").arg(kSwitches[i]), boxes[i]->checkState() == Qt::Checked ? "1" : "0");
    // The drawer.
    add(QStringLiteral("S201"), flag(optOpenCashDrawer->isChecked()));
    add(QStringLiteral("S203"), cboSettings->currentText());
    add(QStringLiteral("S204"), cboOutput->currentText());
    // The port keys appear only when a port is checked, so with none checked the stored port is
    // left alone.
    if (m_commGroup->checkedId() > 0) add(QStringLiteral("S202"), QStringLiteral("COM%1").arg(m_commGroup->checkedId()));
    add(QStringLiteral("S205"), flag(optOpenCashDrawerLPT->isChecked()));
    if (m_lptGroup->checkedId() > 0) add(QStringLiteral("S206"), QStringLiteral("LPT%1").arg(m_lptGroup->checkedId()));
    add(QStringLiteral("S208"), flag(optOpenCashDrawerEXE->isChecked()));
    add(QStringLiteral("S209"), cboCashDrawerExe->currentText().trimmed());
    // The receipt printer.
    add(QStringLiteral("S1101"), cboPrinterName->currentIndex() > 0 ? cboPrinterName->currentText() : QString());
    add(QStringLiteral("S1102"), leadingNumber(txtWidth->text()));
    add(QStringLiteral("S1104"), leadingNumber(txtMarginTop->text()));
    add(QStringLiteral("S1103"), leadingNumber(txtMarginLeft->text()));
    const QString prn[] = {cboCompanyName->currentText(),
                           cboPhoneNumber->currentText(),
                           flag(chkPhoneNumber->checkState() == Qt::Checked),
                           cboWelcome->currentText(),
                           flag(chkWelcome->checkState() == Qt::Checked),
                           cboAboutUs->currentText(),
                           flag(chkAboutUs->checkState() == Qt::Checked),
                           flag(chkPrintRemark->checkState() == Qt::Checked)};
    // The four texts and four flags pair with kPrnNames by index.
    for (int i = 0; i < 8; ++i) add(QStringLiteral("P") + QLatin1String(kPrnNames[i]), prn[i]);
    for (int i = 0; i < 10; ++i) {
        const int pos = cboCheckUser[i]->currentIndex();
        // A mode box with no row (-1) stores "0".
        add(QStringLiteral("S%1").arg(301 + i), QString::number(pos == 1 || pos == 2 ? pos : 0));
    }
    // The customer display.
    add(QStringLiteral("S210"), cboDisplayType->currentIndex() > 0 ? cboDisplayType->currentText() : QString());
    add(QStringLiteral("S211"), cboDisplayComm->currentText());
    add(QStringLiteral("S212"), flag(optDisplayOpenCashDrawer->isChecked()));
    return out;
}

// Reads what the store holds now, for the conflict check in Apply.
QString frm_sm_Setting::readStored(const QString& key, bool* ok)
{
    *ok = true;
    const QString id = key.mid(1);
    if (key.startsWith(QLatin1Char('S'))) return m_setting->GetSetting(id.toInt(), QString(), ok);
    if (key.startsWith(QLatin1Char('C'))) return m_control->CheckControl(id.toInt(), ok) ? "1" : "0";
    QSqlQuery q(gConnection);
    q.prepare(QStringLiteral("SELECT SettingValue FROM prn_Setting WHERE SettingName = ?"));
    q.addBindValue(id);
    if (!q.exec()) {
        *ok = false;
        return QString();
    }
    QString v;
    bool found = false;
    while (q.next()) {
        v = q.value(0).toString();
        found = true;
    }
    // No row yet: nothing stored, nothing to overwrite.
    return found ? v : m_stored.value(key);
}

// "P" keys are not handled here; they go through savePrnSettings, so this returns false for them.
bool frm_sm_Setting::writeStored(const QString& key, const QString& value)
{
    const QString id = key.mid(1);
    if (key.startsWith(QLatin1Char('S'))) return m_setting->SetSetting(id.toInt(), value);
    if (key.startsWith(QLatin1Char('C'))) return m_control->SaveControl(id.toInt(), value == QLatin1String("1"));
    return false;
}

// Each row is a name without its "P" and a value; its old rows are deleted and one new row is
// inserted, all in one transaction. If the transaction cannot start, nothing is written.
bool frm_sm_Setting::savePrnSettings(const Values& rows)
{
    // All receipt texts or none: a failed write keeps the old texts.
    if (rows.isEmpty()) return true;
    QSqlDatabase db = gConnection;
    if (!SqlDialect::beginTransaction(db)) return false;
    QSqlQuery del(db);
    QSqlQuery ins(db);
    del.prepare(QStringLiteral("DELETE FROM prn_Setting WHERE SettingName = ?"));
    ins.prepare(QStringLiteral("INSERT INTO prn_Setting (SettingName, SettingValue) VALUES (?, ?)"));
    for (const auto& [name, value] : rows) {
        del.addBindValue(name);
        ins.addBindValue(name);
        ins.addBindValue(value);
        if (!del.exec() || !ins.exec()) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

// Returns false only when the threshold is refused; conflicts and failed writes are reported or
// left for the next Apply, and still give true.
bool frm_sm_Setting::Apply()
{
    QString carry;
    if (!CarryValue(&carry)) return false;
    m_conflicts.clear();
    Values prnRows;
    QStringList prnKeys;
    for (auto [key, value] : collect()) {
        // The checked threshold replaces the raw text from collect.
        if (key == QLatin1String("S200")) value = carry;
        // Unchanged since loading or since the last successful write: nothing to do.
        if (m_shown.contains(key) && m_shown.value(key) == value) continue;
        bool ok = true;
        const QString now = readStored(key, &ok);
        // A key whose current value cannot be read is neither written nor listed.
        if (!ok) continue;
        // For example, the dialog opened with S203 "9600,N,8,1", another station has since stored
        // "4800,N,8,1", and the user edits the box here: S203 is listed and not written.
        if (m_stored.contains(key) && now != m_stored.value(key)) {
            m_conflicts << key;
            continue;
        }
        if (key.startsWith(QLatin1Char('P'))) {
            prnRows.append({key.mid(1), value});
            prnKeys << key;
            continue;
        }
        // Only a successful write moves the snapshots on, so a failed key is tried again on the
        // next Apply.
        if (writeStored(key, value)) {
            m_stored.insert(key, value);
            m_shown.insert(key, value);
        }
    }
    // The receipt rows update both snapshots only when the whole transaction has been committed.
    if (savePrnSettings(prnRows))
        for (int i = 0; i < prnRows.size(); ++i) {
            m_stored.insert(prnKeys[i], prnRows[i].second);
            m_shown.insert(prnKeys[i], prnRows[i].second);
        }
    if (!m_conflicts.isEmpty()) {
        QStringList names;
        for (const QString& key : m_conflicts) {
            const QString id = key.mid(1);
            // Settings are named by their caption and switches by their remark, each followed by
            // its number; receipt rows are shown by name.
            if (key.startsWith(QLatin1Char('S')))
                names << QStringLiteral("%1 (%2)").arg(m_setting->entry(id.toInt()).caption, id);
            else if (key.startsWith(QLatin1Char('C')))
                names << QStringLiteral("%1 (%2)").arg(CControl::entry(id.toInt()).remark, id);
            else
                names << id;
        }
        MsgBox(this, Msg_Conflict + QLatin1Char('\n') + names.join(QLatin1Char('\n')), QMessageBox::Ok,
               QMessageBox::Warning, Msg_Title);
    }
    return true;
}

void frm_sm_Setting::showError(const QString& text)
{
    MsgBox(this, text, QMessageBox::Ok, QMessageBox::Critical, Msg_Title);
}

void frm_sm_Setting::TestSerial()
{
    CCashDrawer drawer(AppPath());
    // Tests with the boxes' current texts, nothing saved; with no port checked it uses COM1.
    const int n = m_commGroup->checkedId() > 0 ? m_commGroup->checkedId() : 1;
    if (!drawer.OpenBySerial(QStringLiteral("COM%1").arg(n), cboSettings->currentText(), cboOutput->currentText()))
        showError(Msg_CommError + drawer.lastError());
}

void frm_sm_Setting::TestLpt()
{
    CCashDrawer drawer(AppPath());
    const int n = m_lptGroup->checkedId();
    // With no port checked, an empty port name is passed.
    if (!drawer.OpenByLpt(n > 0 ? QStringLiteral("LPT%1").arg(n) : QString()))
        showError(Msg_CommError + drawer.lastError());
}

void frm_sm_Setting::TestProgram()
{
    const QString name = cboCashDrawerExe->currentText().trimmed();
    if (name.isEmpty()) return;
    // Only a file of the program folder runs: no path, no way out of it.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))) {
        showError(Msg_BadProgram + name);
        return;
    }
    // A program that is not there is passed over silently, as at the till.
    bool present = false;
    // Compared without regard to case, so "opencashdrawer.exe" finds "OpenCashDrawer.exe".
    for (const QString& f : QDir(AppPath()).entryList(QDir::Files))
        present = present || f.compare(name, Qt::CaseInsensitive) == 0;
    if (!present) return;
    CCashDrawer drawer(AppPath());
    if (!drawer.OpenByProgram(name)) showError(drawer.lastError());
}
