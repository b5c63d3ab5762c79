/*
 * Builds the updater's window and runs its refresh cycle. The constructor lays out the controls,
 * loads the texts, starts the tray icon and starts a timer whose period comes from gTime. Each
 * tick, menu click or Apply runs UpdateIP. UpdateIP looks up the public address, registers the
 * stored account through the modInternet calls and writes progress into the two status labels. The
 * globals of modPublic are the shared state: ShowMe reads them and Apply writes them. m_unsaved,
 * set by any edit, stops the timer from registering until Apply stores the edits, and m_updating
 * stops event processing inside a cycle from starting a second cycle.
 */
#include "frmMain.h"

#include "modInternet.h"
#include "modMessage.h"
#include "modPublic.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmMain::frmMain(QWidget* parent) : TrayWindow(QStringLiteral("frmExitQuestion"), parent)
{
    setObjectName(QStringLiteral("frmMain"));

    // Each control gets an object name, and the tests look the controls up by these names.
    lblNotice =
        named<QLabel>("lblNotice", this,
                      QStringLiteral("请输入您的用户名和密码，并点击“应用”生效。如果尚未注册，请立即申请。"));
    lblNotice->setWordWrap(true);
    lblID = named<QLabel>("lblID", this, QStringLiteral("用户名:"));
    txtID = named<QLineEdit>("txtID", this);
    lblPSW = named<QLabel>("lblPSW", this, QStringLiteral("密码:"));
    txtPSW = named<QLineEdit>("txtPSW", this);
    txtPSW->setEchoMode(QLineEdit::Password);
    lblOption = named<QLabel>("lblOption", this, QStringLiteral("选项:"));
    chkShowForm = named<QCheckBox>("chkShowForm", this, QStringLiteral("启动程序时，显示主窗口"));
    chkAutoRun = named<QCheckBox>("chkAutoRun", this, QStringLiteral("随系统自动启动程序"));
    lblClient = named<QLabel>("lblClient", this, QStringLiteral("连接状态"));
    lblClientIP = named<QLabel>("lblClientIP", this);
    lblServer = named<QLabel>("lblServer", this, QStringLiteral("服务状态"));
    lblServerID = named<QLabel>("lblServerID", this);
    cmdOK = named<QPushButton>("cmdOK", this, QStringLiteral("确定"));
    cmdCancel = named<QPushButton>("cmdCancel", this, QStringLiteral("取消"));
    cmdApply = named<QPushButton>("cmdApply", this, QStringLiteral("应用(&A)"));

    auto* form = new QGridLayout;
    form->addWidget(lblID, 0, 0);
    form->addWidget(txtID, 0, 1);
    form->addWidget(lblPSW, 1, 0);
    form->addWidget(txtPSW, 1, 1);
    form->addWidget(lblOption, 2, 0, Qt::AlignTop);
    auto* options = new QVBoxLayout;
    options->addWidget(chkShowForm);
    options->addWidget(chkAutoRun);
    form->addLayout(options, 2, 1);
    form->addWidget(lblClient, 3, 0);
    form->addWidget(lblClientIP, 3, 1);
    form->addWidget(lblServer, 4, 0, Qt::AlignTop);
    form->addWidget(lblServerID, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdApply);
    auto* oem = new QHBoxLayout;
    oem->addWidget(lblOemCompany);
    oem->addStretch();
    oem->addWidget(lblOemWebSite);
    auto* top = new QVBoxLayout(this);
    top->addWidget(lblCaption);
    top->addWidget(lblVersion);
    top->addWidget(lblNotice);
    top->addLayout(form);
    top->addLayout(buttons);
    top->addLayout(oem);

    mnuPopupMenu->setTitle(QStringLiteral("快捷菜单"));
    mniUpdateIP = addTrayAction("mniUpdateIP", QStringLiteral("更新IP地址(&U)"));
    mniBar = addTraySeparator("mniBar");
    mniEnd = addTrayAction("mniEnd", QStringLiteral("退出动态域名更新(&X)"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // textChanged also fires when code calls setText, so the end of the constructor and ShowMe
    // clear the mark and disable Apply again after filling the fields.
    connect(txtID, &QLineEdit::textChanged, this, &frmMain::markEdited);
    connect(txtPSW, &QLineEdit::textChanged, this, &frmMain::markEdited);
    // clicked fires for a user click or click(), not for setChecked, so ShowMe filling the boxes
    // marks nothing as edited.
    connect(chkShowForm, &QCheckBox::clicked, this, &frmMain::markEdited);
    connect(chkAutoRun, &QCheckBox::clicked, this, &frmMain::markEdited);
    selectAllOnFocus(txtID);
    selectAllOnFocus(txtPSW);
    connect(cmdApply, &QPushButton::clicked, this, &frmMain::cmdApply_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmMain::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMain::cmdCancel_Click);
    connect(mniUpdateIP, &QAction::triggered, this, &frmMain::mniUpdateIP_Click);
    connect(mniEnd, &QAction::triggered, this, &frmMain::UnloadMe);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);

    // Window load.
    LoadLanguage();
    ShowTitles();
    StartTray();

    // These texts come from m_txt, so LoadLanguage must have run before this point.
    lblClientIP->setText(m_txt.Msg_Connecting);
    lblServerID->setText(m_txt.Msg_Updating);
    txtID->setText(gID);
    txtPSW->setText(gPSW);
    // LoadSettings holds gTime to 60..3600 seconds, so the interval is 60000 to 3600000 ms and
    // fits an int; the default of 60 gives 60000.
    Timer1->setInterval(int(gTime * 1000));
    Timer1->start();
    cmdApply->setEnabled(false);
    m_unsaved = false;
}

frmMain::~frmMain() = default;

void frmMain::LoadLanguage()
{
    cLanguage& l = *gLanguage;
    // Keys are read from the language section named after this window, and each text falls back to
    // its built-in default when the key is absent.
    l.Section = objectName();
    auto text = [&l](const char* key, const char* def) {
        return l.getValue(QLatin1String(key), QString(), QString::fromUtf8(def));
    };
    m_txt.Msg_Connecting = text("Msg_Connecting", "正在连接服务器");
    m_txt.Msg_Updating = text("Msg_Updating", "正在更新IP地址");
    m_txt.Msg_UpdateIP_Connecting = text("Msg_UpdateIP_Connecting", "连接中...");
    m_txt.Msg_UpdateIP_Updating = text("Msg_UpdateIP_Updating", "更新IP地址中...");
    m_txt.Msg_UpdateIP_Connect_Fault = text("Msg_UpdateIP_Connect_Fault", "服务器连接失败");
    m_txt.Msg_UpdateIP_Update_Fault = text("Msg_UpdateIP_Update_Fault", "IP地址未更新");
    m_txt.Msg_UserID_NotNullable = text("Msg_UserID_NotNullable", "用户名不能为空");
    m_txt.Msg_UserID_NotExist = text("Msg_UserID_NotExist", "用户尚未注册");
    m_txt.Msg_Password_Wrong = text("Msg_Password_Wrong", "或者密码错误");
    m_txt.Msg_UpdateIP_Update_Succes = text("Msg_UpdateIP_Update_Succes", "已经成功更新IP地址");
    for (QWidget* w :
         {static_cast<QWidget*>(lblNotice), static_cast<QWidget*>(lblID), static_cast<QWidget*>(lblPSW),
          static_cast<QWidget*>(lblOption), static_cast<QWidget*>(chkShowForm),
          static_cast<QWidget*>(chkAutoRun), static_cast<QWidget*>(lblClient),
          static_cast<QWidget*>(lblServer), static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(cmdCancel),
          static_cast<QWidget*>(cmdApply)})
        SetCaption(l, w);
    // The tray menu texts come from the same section.
    LoadTrayTexts(l);
}

void frmMain::markEdited()
{
    m_unsaved = true;
    cmdApply->setEnabled(true);
}

void frmMain::ShowMe()
{
    txtID->setText(gID);
    txtPSW->setText(gPSW);
    chkShowForm->setChecked(gShowForm);
    chkAutoRun->setChecked(gAutoRun);
    cmdApply->setEnabled(false);
    m_unsaved = false;
    // A minimised window is restored before it is shown and raised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    QCoreApplication::processEvents();
    show();
    raise();
    activateWindow();
    QCoreApplication::processEvents();
}

void frmMain::HideMe()
{
    // Edits that were not applied are dropped. The mark is cleared so the timer registers the
    // stored values again, and the next ShowMe refills the fields from the globals.
    hide();
    cmdApply->setEnabled(false);
    m_unsaved = false;
    QCoreApplication::processEvents();
}

void frmMain::setStatus(QLabel* label, const QString& text)
{
    label->setText(text);
    // User input is held back, but paint and timer events run, so the label repaints before the
    // blocking request. A timer tick can therefore arrive here, which is why UpdateIP has its
    // guard.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool frmMain::UpdateIP()
{
    // A tick or a click while the service is still answering starts no second cycle.
    if (m_updating) return false;
    m_updating = true;
    setStatus(lblClientIP, m_txt.Msg_UpdateIP_Connecting);
    setStatus(lblServerID, m_txt.Msg_UpdateIP_Updating);
    const QString address = GetClientIP();
    bool result = false;
    if (address.isEmpty()) {
        setStatus(lblClientIP, m_txt.Msg_UpdateIP_Connect_Fault);
        setStatus(lblServerID, m_txt.Msg_UpdateIP_Update_Fault);
    } else {
        setStatus(lblClientIP, address);
        // The looked-up address stays in gIP even when the account is blank or the registration is
        // refused; only the next SaveSettings stores it.
        gIP = address;
        // A blank account, e.g. "   ", sends no registration request at all.
        if (gID.trimmed().isEmpty()) {
            setStatus(lblServerID, m_txt.Msg_UserID_NotNullable);
        } else if (SetServerIP(gID, gPSW)) {
            setStatus(lblServerID, m_txt.Msg_UpdateIP_Update_Succes);
            result = true;
        } else {
            setStatus(lblServerID, m_txt.Msg_UserID_NotExist + '\n' + m_txt.Msg_Password_Wrong);
        }
    }
    m_updating = false;
    return result;
}

void frmMain::cmdApply_Click()
{
    // Account and password are stored trimmed, e.g. "  shop1 " becomes "shop1".
    gID = txtID->text().trimmed();
    gPSW = txtPSW->text().trimmed();
    gShowForm = chkShowForm->isChecked();
    gAutoRun = chkAutoRun->isChecked();
    SaveSettings();
    // SaveSettings runs before the look-up, so the address found by this cycle is stored only by a
    // later save.
    m_unsaved = false; // stored: the timer may register with these values again
    // Apply stays enabled when the cycle fails (no address, blank account, refusal), and
    // cmdOK_Click uses this to keep the window open.
    if (UpdateIP()) cmdApply->setEnabled(false);
}

void frmMain::cmdOK_Click()
{
    // With nothing edited, OK only hides. Otherwise it applies and hides only if Apply became
    // disabled, that is, only if the registration succeeded.
    if (!cmdApply->isEnabled()) {
        HideMe();
        return;
    }
    cmdApply_Click();
    if (!cmdApply->isEnabled()) HideMe();
}

void frmMain::cmdCancel_Click()
{
    HideMe();
}

void frmMain::mniUpdateIP_Click()
{
    UpdateIP();
}

void frmMain::Timer1_Timer()
{
    // Edits that were not stored yet are never sent by the timer.
    if (!m_unsaved) UpdateIP();
}

void frmMain::shutDown()
{
    // The current globals, including the autostart entry, are stored, and after that no more ticks
    // run.
    SaveSettings();
    Timer1->stop();
}
