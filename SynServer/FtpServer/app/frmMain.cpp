/*
 * Main window of the server, reached from the tray. It builds the settings form and the server
 * panel, owns the FtpServer engine and the FtpAccessRules bound to it, and drives both from
 * buttons and tray actions. Settings live in the g* globals: ShowMe copies them into the form, and
 * ApplySettings checks the form, writes them back, saves them and passes them on through
 * handOverSettings. StartServer passes them again before Listen. SetState decides what is usable
 * in Stopped, Running and Paused. A half-second timer rebuilds the session list, and completed
 * transfers arrive as rows from the rules object.
 */
#include "frmMain.h"

#include "FtpAccessRules.h"
#include "FtpServer.h"
#include "FtpSession.h"
#include "modFileSystem.h"
#include "modMessage.h"
#include "modPublic.h"
#include "VbNumber.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The transfer list lives from one stop to the next; on a server that runs
// for months the oldest rows make room.
constexpr int kMaxTransferRows = 5000;
} // namespace

frmMain::frmMain(QWidget* parent) : TrayWindow(QStringLiteral("msgExit"), parent)
{
    setObjectName(QStringLiteral("frmMain"));

    lblAddresses = named<QLabel>("lblAddresses", this, QStringLiteral("地址:"));
    cboAddresses = named<QComboBox>("cboAddresses", this);
    lblPort = named<QLabel>("lblPort", this, QStringLiteral("端口:"));
    txtPort = named<QLineEdit>("txtPort", this);
    lblLocalAddr = named<QLabel>("lblLocalAddr", this);
    lblLocalPort = named<QLabel>("lblLocalPort", this);
    lblIDnPSW = named<QLabel>("lblIDnPSW", this, QStringLiteral("超级管理员的帐号和密码"));
    lblUserName = named<QLabel>("lblUserName", this, QStringLiteral("帐号:"));
    txtUserName = named<QLineEdit>("txtUserName", this);
    lblPassword = named<QLabel>("lblPassword", this, QStringLiteral("密码:"));
    txtPassword = named<QLineEdit>("txtPassword", this);
    txtPassword->setEchoMode(QLineEdit::Password);
    lblRootDir = named<QLabel>("lblRootDir", this, QStringLiteral("FTP 站点目录:"));
    txtRootDir = named<QLineEdit>("txtRootDir", this);
    lblLogDir = named<QLabel>("lblLogDir", this, QStringLiteral("FTP 日志目录:"));
    txtLogDir = named<QLineEdit>("txtLogDir", this);
    chkAllowAnonymous = named<QCheckBox>("chkAllowAnonymous", this, QStringLiteral("允许匿名登录"));
    chkAllowRestart = named<QCheckBox>("chkAllowRestart", this, QStringLiteral("允许重新启动"));
    chkShowForm = named<QCheckBox>("chkShowForm", this, QStringLiteral("启动程序时，显示主窗口"));
    chkAutoRun = named<QCheckBox>("chkAutoRun", this, QStringLiteral("随系统自动启动程序"));
    cmdStart = named<QPushButton>("cmdStart", this, QStringLiteral(">>"));
    cmdStart->setToolTip(QStringLiteral("Start Server"));
    cmdPause = named<QPushButton>("cmdPause", this, QStringLiteral("II"));
    cmdPause->setToolTip(QStringLiteral("Pause Server"));
    cmdStop = named<QPushButton>("cmdStop", this, QStringLiteral("X"));
    cmdStop->setToolTip(QStringLiteral("Stop Server"));
    lblStatus = named<QLabel>("lblStatus", this);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setAutoFillBackground(true);
    lblSessions = named<QLabel>("lblSessions", this, QStringLiteral("Active Sessions:"));
    lbxSessions = named<QListWidget>("lbxSessions", this);
    lblComplete = named<QLabel>("lblComplete", this, QStringLiteral("Completed Transfers:"));
    lvwComplete = named<QTreeWidget>("lvwComplete", this);
    cmdOK = named<QPushButton>("cmdOK", this, QStringLiteral("确定"));
    cmdCancel = named<QPushButton>("cmdCancel", this, QStringLiteral("取消"));
    cmdApply = named<QPushButton>("cmdApply", this, QStringLiteral("应用(&A)"));

    auto* fields = new QGridLayout;
    fields->addWidget(lblAddresses, 0, 0);
    fields->addWidget(cboAddresses, 0, 1);
    // The address box and this label share cell (0,1); SetState shows the box when stopped and the
    // label with the listening address otherwise.
    fields->addWidget(lblLocalAddr, 0, 1);
    fields->addWidget(lblPort, 1, 0);
    fields->addWidget(txtPort, 1, 1);
    // The port uses the same sharing: the edit box when stopped, the listening port otherwise.
    fields->addWidget(lblLocalPort, 1, 1);
    fields->addWidget(lblIDnPSW, 2, 0, 1, 2);
    fields->addWidget(lblUserName, 3, 0);
    fields->addWidget(txtUserName, 3, 1);
    fields->addWidget(lblPassword, 4, 0);
    fields->addWidget(txtPassword, 4, 1);
    fields->addWidget(lblRootDir, 5, 0);
    fields->addWidget(txtRootDir, 5, 1);
    fields->addWidget(lblLogDir, 6, 0);
    fields->addWidget(txtLogDir, 6, 1);
    auto* checks = new QVBoxLayout;
    for (QCheckBox* c : {chkAllowAnonymous, chkAllowRestart, chkShowForm, chkAutoRun})
        checks->addWidget(c);
    fields->addLayout(checks, 7, 1);
    auto* serverButtons = new QHBoxLayout;
    for (QPushButton* b : {cmdStart, cmdPause, cmdStop})
        serverButtons->addWidget(b);
    serverButtons->addWidget(lblStatus, 1);
    auto* lists = new QVBoxLayout;
    lists->addLayout(serverButtons);
    lists->addWidget(lblSessions);
    lists->addWidget(lbxSessions, 1);
    lists->addWidget(lblComplete);
    lists->addWidget(lvwComplete, 2);
    auto* middle = new QHBoxLayout;
    middle->addLayout(fields);
    middle->addLayout(lists, 1);
    auto* buttons = new QHBoxLayout;
    auto* oem = new QVBoxLayout;
    oem->addWidget(lblOemCompany);
    oem->addWidget(lblOemWebSite);
    buttons->addLayout(oem);
    buttons->addStretch();
    for (QPushButton* b : {cmdOK, cmdCancel, cmdApply})
        buttons->addWidget(b);
    auto* top = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    title->addWidget(lblCaption);
    title->addStretch();
    title->addWidget(lblVersion);
    top->addLayout(title);
    top->addLayout(middle, 1);
    top->addLayout(buttons);
    resize(780, 460);

    // Server controls in the tray menu, matching the three server buttons and sharing their
    // handlers.
    addTraySeparator("mniBar1");
    mniStart = addTrayAction("mniStart", QStringLiteral("启动服务(&S)"));
    mniPause = addTrayAction("mniPause", QStringLiteral("暂停服务(&P)"));
    mniStop = addTrayAction("mniStop", QStringLiteral("停止服务(&T)"));
    addTraySeparator("mniBar2");
    mniEnd = addTrayAction("mniEnd", QStringLiteral("退出服务器(&X)"));

    FtpServer1 = new FtpServer(this);
    FtpServer1->setObjectName(QStringLiteral("FtpServer1"));
    FtpServer1->ServedFolders = {QStringLiteral("ForUpload"), QStringLiteral("ForDownload")};
    m_rules = new FtpAccessRules(this);
    m_rules->bind(FtpServer1);
    // Read at each login, so ticking it while paused admits the next login.
    m_rules->AllowAnonymous = [this] { return chkAllowAnonymous->isChecked(); };
    // Default connection: if transferCompleted is raised on a thread other than the window's, Qt
    // queues the call, so AddTransferRow runs on the window's thread.
    connect(m_rules, &FtpAccessRules::transferCompleted, this, &frmMain::AddTransferRow);

    connect(cmdStart, &QPushButton::clicked, this, &frmMain::cmdStart_Click);
    connect(cmdPause, &QPushButton::clicked, this, &frmMain::cmdPause_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmMain::cmdStop_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmMain::cmdApply_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmMain::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMain::cmdCancel_Click);
    connect(mniStart, &QAction::triggered, this, &frmMain::cmdStart_Click);
    connect(mniPause, &QAction::triggered, this, &frmMain::cmdPause_Click);
    connect(mniStop, &QAction::triggered, this, &frmMain::cmdStop_Click);
    connect(mniEnd, &QAction::triggered, this, &frmMain::UnloadMe);
    // textEdited fires only for typing, not for setText, so ShowMe filling the boxes does not
    // enable Apply.
    for (QLineEdit* e : {txtPort, txtRootDir, txtLogDir, txtUserName, txtPassword}) {
        connect(e, &QLineEdit::textEdited, this, &frmMain::markEdited);
        selectAllOnFocus(e);
    }
    connect(cboAddresses, &QComboBox::activated, this, &frmMain::markEdited);
    // clicked, unlike toggled, is not sent by setChecked, for the same reason.
    for (QCheckBox* c : {chkAllowAnonymous, chkAllowRestart, chkAutoRun, chkShowForm})
        connect(c, &QCheckBox::clicked, this, &frmMain::markEdited);

    // Window load.
    LoadLanguage();
    ShowTitles();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    Timer1->start();
    InitTransferList();
    // Starts stopped: this enables the form, fills the address list and sets the buttons.
    SetState(Stopped);
    StartTray();
    cmdApply->setEnabled(false);
}

frmMain::~frmMain()
{
    // Stops the engine while it and the rules object, both children of the window, still exist.
    FtpServer1->Stop();
}

void frmMain::LoadLanguage()
{
    // Without a language object the m_txt texts and the captions stay as they are.
    if (!gLanguage) return;
    cLanguage& l = *gLanguage;
    l.Section = QStringLiteral("frmMain");
    // Passes the key and the built-in text, decoded from UTF-8, to getValue in the frmMain
    // section.
    auto t = [&l](const char* key, const char* def) {
        return l.getValue(QLatin1String(key), QString(), QString::fromUtf8(def));
    };
    m_txt.Msg_WelcomeMessage = t("Msg_WelcomeMessage", "欢迎使用");
    m_txt.Msg_QuitMessage = t("Msg_QuitMessage", "欢迎下次光临");
    m_txt.Msg_CheckRootDir_Fault =
        t("Msg_CheckRootDir_Fault", "FTP 站点目录不存在. 请选择已经创建的目录作为 FTP 站点目录.");
    m_txt.Msg_CheckLogDir_Fault =
        t("Msg_CheckLogDir_Fault", "FTP 日志目录不存在. 请选择已经创建的目录作为 FTP 日志目录.");
    m_txt.Msg_CheckPort_Fault = t("Msg_CheckPort_Fault", "端口必须是从 1 到 65535 之间的整数.");
    m_txt.Msg_CheckPort_Port21_Left = t("Msg_CheckPort_Port21_Left", "(通常FTP的默认端口是: ");
    m_txt.Msg_CheckPort_Port21_Right = t("Msg_CheckPort_Port21_Right", ")");
    m_txt.Msg_CheckPort_Port0 = t("Msg_CheckPort_Port0", "选择 0 则可以使用任意可用的端口.");
    m_txt.Msg_STATUS_ON = t("Msg_STATUS_ON", "运行中...");
    m_txt.Msg_STATUS_OFF = t("Msg_STATUS_OFF", "已经停止");
    m_txt.Msg_STATUS_PAUSED = t("Msg_STATUS_PAUSED", "... 暂停 ...");
    // Only the hash is stored, so the box stays empty until a new one is typed.
    m_txt.Msg_Password_Unchanged = t("Msg_Password_Unchanged", "(不变)");
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblAddresses, lblPort, lblIDnPSW, lblUserName, lblPassword, chkAllowAnonymous, lblRootDir,
             lblLogDir, chkShowForm, chkAutoRun, chkAllowRestart, cmdOK, cmdCancel, cmdApply})
        SetCaption(l, w);
    LoadTrayTexts(l);
    // Shown only while the box is empty, which is how ShowMe and ApplySettings leave it.
    txtPassword->setPlaceholderText(m_txt.Msg_Password_Unchanged);
}

void frmMain::InitTransferList()
{
    lvwComplete->setRootIsDecorated(false);
    lvwComplete->setHeaderLabels(
        {QStringLiteral("操作"), QStringLiteral("文件"), QStringLiteral("帐号"), QStringLiteral("时间")});
}

void frmMain::AddTransferRow(const QString& operation, const QString& file, const QString& account)
{
    // Keeps at most kMaxTransferRows: with 5000 rows present the oldest is removed first, so after
    // the add there are still 5000.
    while (lvwComplete->topLevelItemCount() >= kMaxTransferRows)
        delete lvwComplete->takeTopLevelItem(0);
    // The time is taken when the window adds the row, in the system locale's short format.
    auto* row = new QTreeWidgetItem(
        lvwComplete, {operation, file, account,
                      QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat)});
    lvwComplete->setCurrentItem(row);
}

void frmMain::Timer1_Timer()
{
    // Rebuilt from scratch on every 500 ms tick, so a selection in the list does not last.
    lbxSessions->clear();
    // The list is read once; a session closing meanwhile is simply not in it.
    for (FtpSession* s : FtpServer1->Sessions())
        lbxSessions->addItem(s->Text() + QStringLiteral("    Idle time: ") + QString::number(s->IdleTime()));
}

void frmMain::ShowMe()
{
    // Refilled from the stored settings each time, which drops any edits not applied before the
    // window was hidden.
    txtPort->setText(QString::number(gPort));
    txtRootDir->setText(gRootDir);
    txtLogDir->setText(gLogDir);
    txtUserName->setText(gUserName);
    // The password box always starts empty; its placeholder says the stored one stays.
    txtPassword->clear();
    chkAllowAnonymous->setChecked(gAllowAnonymous);
    chkAllowRestart->setChecked(gAllowRestart);
    chkShowForm->setChecked(gShowForm);
    chkAutoRun->setChecked(gAutoRun);
    // The setters above do not mark edits, but Apply is reset anyway, so the window opens with
    // nothing pending.
    cmdApply->setEnabled(false);
    showNormal();
    raise();
    activateWindow();
}

void frmMain::HideMe()
{
    hide();
    // Unapplied edits are not kept: the next ShowMe overwrites them.
    cmdApply->setEnabled(false);
}

void frmMain::markEdited()
{
    cmdApply->setEnabled(true);
}

void frmMain::RefreshAddresses()
{
    cboAddresses->clear();
    // The all-addresses entry is always index 0, the fallback when the stored address is not
    // found; only IPv4 addresses are offered.
    cboAddresses->addItem(AllAddresses());
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) cboAddresses->addItem(a.toString());
    // An empty stored address means all addresses, which is how ApplySettings writes it.
    if (gLocalAddr.isEmpty()) gLocalAddr = AllAddresses();
    const int i = cboAddresses->findText(gLocalAddr);
    if (i < 0) gLocalAddr = AllAddresses(); // the machine no longer has that address
    cboAddresses->setCurrentIndex(std::max(i, 0));
}

void frmMain::SetState(ServerState state)
{
    m_state = state;
    // Everything is disabled first, and each state re-enables its own: all of it when stopped,
    // only the two checkboxes when paused, nothing while running.
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtRootDir, txtLogDir, txtUserName, txtPassword, chkAllowAnonymous,
                                         chkAllowRestart, chkAutoRun, chkShowForm, cboAddresses, txtPort})
        w->setEnabled(false);
    cboAddresses->hide();
    txtPort->hide();
    for (QLabel* l : {lblLocalAddr, lblLocalPort}) {
        l->clear();
        l->hide();
    }
    QString colours;
    switch (state) {
    case Running:
    case Paused:
        // While paused the labels keep showing where the server was listening.
        lblLocalAddr->setText(FtpServer1->LocalAddress());
        lblLocalPort->setText(QString::number(FtpServer1->LocalPort()));
        lblLocalAddr->show();
        lblLocalPort->show();
        if (state == Running) {
            lblStatus->setText(m_txt.Msg_STATUS_ON);
            colours = QStringLiteral("color: rgb(255,255,255); background-color: rgb(0,128,0);");
        } else {
            chkAllowAnonymous->setEnabled(true);
            chkAllowRestart->setEnabled(true);
            lblStatus->setText(m_txt.Msg_STATUS_PAUSED);
            colours = QStringLiteral("color: rgb(0,0,0); background-color: rgb(255,255,0);");
        }
        break;
    case Stopped:
        for (QWidget* w : std::initializer_list<QWidget*>{txtRootDir, txtLogDir, txtUserName, txtPassword,
                                                          chkAllowAnonymous, chkAllowRestart, chkAutoRun,
                                                          chkShowForm, cboAddresses, txtPort})
            w->setEnabled(true);
        cboAddresses->show();
        txtPort->show();
        lblStatus->setText(m_txt.Msg_STATUS_OFF);
        colours = QStringLiteral("color: rgb(255,255,255); background-color: rgb(192,0,0);");
        // The address list is rebuilt at every stop, so new or lost interfaces show up before the
        // next start.
        RefreshAddresses();
        lvwComplete->clear();
        break;
    }
    lblStatus->setStyleSheet(colours);
    // Running: Stop and Pause are usable. Paused: Start and Stop. Stopped: only Start. The tray
    // items copy these.
    cmdStart->setEnabled(state != Running);
    cmdStop->setEnabled(state != Stopped);
    cmdPause->setEnabled(state == Running);
    mniStart->setEnabled(cmdStart->isEnabled());
    mniStop->setEnabled(cmdStop->isEnabled());
    mniPause->setEnabled(cmdPause->isEnabled());
    // Whatever state is entered, no edit counts as pending.
    cmdApply->setEnabled(false);
}

// What the engine takes from the settings. Handed over at every start too,
// so a start at log-on serves with the stored log folder and restart switch.
void frmMain::handOverSettings()
{
    FtpServer1->LogDirectory = gLogDir.trimmed();
    FtpServer1->RestartEnabled = gAllowRestart;
    FtpServer1->PassivePortMin = quint16(gPasvPortFrom);
    FtpServer1->PassivePortMax = quint16(gPasvPortTo);
    FtpServer1->PassiveAddress = gPasvAddress;
    FtpServer1->IdleTimeoutSeconds = gIdleTimeout;
    FtpServer1->LoginTimeoutSeconds = gLoginTimeout;
    FtpServer1->MaxConnections = gMaxConnections;
    FtpServer1->MaxConnectionsPerAddress = gMaxConnectionsPerAddress;
    FtpServer1->StallTimeoutSeconds = gStallTimeout;
    FtpServer1->MaxLoginFailures = gMaxLoginFailures;
    FtpServer1->LoginLockSeconds = gLoginLockTime;
    // The rules object reads these two at every login, so applied account changes count from the
    // next login.
    m_rules->UserName = gUserName;
    // gPassword may be an Argon2id hash or a plain value; the default VerifyPassword handles both.
    m_rules->PasswordHash = gPassword;
}

bool frmMain::StartServer()
{
    handOverSettings();
    // The welcome and goodbye texts are built at each start from the loaded texts and the title.
    FtpServer1->WelcomeText = m_txt.Msg_WelcomeMessage + AppTitle();
    FtpServer1->QuitText = m_txt.Msg_QuitMessage + AppTitle();
    // The all-addresses choice reaches Listen as an empty address.
    const QString address = gLocalAddr == AllAddresses() ? QString() : gLocalAddr;
    // A stored port outside 0-65535 (a start at log-on skips the window's
    // check) is refused by Listen with the box below.
    if (!FtpServer1->Listen(gRootDir, gPort, address)) {
        QMessageBox box(
            QMessageBox::NoIcon, AppTitle(),
            QStringLiteral("ERROR #%1: %2").arg(FtpServer1->errorNumber()).arg(FtpServer1->errorString()),
            QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("msgStartError"));
        box.exec();
        // On failure the window returns to Stopped, which re-enables the form so the settings can
        // be corrected.
        SetState(Stopped);
        return false;
    }
    SetState(Running);
    return true;
}

bool frmMain::CheckPort()
{
    const QString text = txtPort->text();
    const double v = VbNumber::Val(text);
    // Accepts the exact text 0 or any value Val reads as 1 to 65535, fractions included. For
    // example, 21.5 passes here and is rounded when applied, while other text that Val reads as 0
    // is refused.
    if (text == QLatin1String("0") || (v >= 1 && v <= 65535)) return true;
    QMessageBox box(QMessageBox::Warning, AppTitle(),
                    m_txt.Msg_CheckPort_Fault + QLatin1Char('\n') + m_txt.Msg_CheckPort_Port21_Left +
                        QStringLiteral("21") + m_txt.Msg_CheckPort_Port21_Right + QStringLiteral("\n\n") +
                        m_txt.Msg_CheckPort_Port0,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("msgCheckPort"));
    box.exec();
    // After the warning the box is reset to 21, then selected and focused for retyping.
    txtPort->setText(QStringLiteral("21"));
    txtPort->selectAll();
    txtPort->setFocus();
    return false;
}

bool frmMain::checkFolder(QLineEdit* edit, bool emptyAllowed, const QString& message)
{
    const QString folder = edit->text().trimmed();
    // The log folder may be left empty; the root folder may not.
    if (folder.isEmpty() && emptyAllowed) return true;
    MakeDirs(folder); // missing levels of an absolute path are created
    // Creation is tried before the test, so a folder that can be made passes; an empty root folder
    // always fails.
    if (!folder.isEmpty() && QFileInfo::exists(folder)) return true;
    QMessageBox box(QMessageBox::NoIcon, AppTitle(), message, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("msgCheckFolder"));
    box.exec();
    edit->selectAll();
    edit->setFocus();
    return false;
}

bool frmMain::CheckRootDir()
{
    return checkFolder(txtRootDir, false, m_txt.Msg_CheckRootDir_Fault);
}

bool frmMain::CheckLogDir()
{
    return checkFolder(txtLogDir, true, m_txt.Msg_CheckLogDir_Fault);
}

bool frmMain::ApplySettings()
{
    // Checks run in the order port, root, log; the first failure shows one box and stops, with
    // nothing stored.
    if (!CheckPort() || !CheckRootDir() || !CheckLogDir()) return false;
    gLocalAddr = cboAddresses->currentText();
    if (gLocalAddr == AllAddresses()) gLocalAddr.clear();
    // Rounded half to even: 21.5 becomes 22 and 22.5 becomes 22.
    gPort = int(VbNumber::RoundHalfEven(VbNumber::Val(txtPort->text().trimmed())));
    gRootDir = txtRootDir->text().trimmed();
    gLogDir = txtLogDir->text().trimmed();
    gUserName = txtUserName->text().trimmed();
    // A typed password (exactly as typed) replaces the stored hash; an empty
    // box keeps it.
    if (!txtPassword->text().isEmpty()) {
        // If hashing returns empty, the old value is kept; the box is cleared either way.
        const QString hashed = StoredPassword(txtPassword->text());
        if (!hashed.isEmpty()) gPassword = hashed;
        txtPassword->clear();
    }
    gAllowAnonymous = chkAllowAnonymous->isChecked();
    gShowForm = chkShowForm->isChecked();
    gAutoRun = chkAutoRun->isChecked();
    gAllowRestart = chkAllowRestart->isChecked();
    // The engine and the rules get the new values before they are saved; handOverSettings runs
    // again at start.
    handOverSettings();
    SaveSettings();
    cmdApply->setEnabled(false);
    return true;
}

void frmMain::cmdStart_Click()
{
    // A start always applies the form first, so a failed check means no start and nothing saved.
    if (ApplySettings()) StartServer();
}

void frmMain::cmdPause_Click()
{
    // The engine is told first; SetState then reads its local address and port for the labels.
    FtpServer1->Pause();
    SetState(Paused);
}

void frmMain::cmdStop_Click()
{
    FtpServer1->Stop();
    SetState(Stopped);
}

void frmMain::cmdApply_Click()
{
    ApplySettings();
}

void frmMain::cmdOK_Click()
{
    // OK saves only when Apply is lit, and a failed check keeps the window open for correction.
    if (cmdApply->isEnabled() && !ApplySettings()) return;
    HideMe();
}

void frmMain::cmdCancel_Click()
{
    // Cancel just hides; ShowMe later reloads the stored settings over any edits.
    HideMe();
}

void frmMain::shutDown()
{
    // Stopping goes through the button handler, so the window ends in the Stopped state before the
    // settings are saved.
    cmdStop_Click();
    SaveSettings();
}
