#include "frmMain.h"

#include "modInternet.h"
#include "modMessage.h"
#include "modOEM.h"
#include "modPublic.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

template <typename T, typename... A> static T* named(const char* name, QWidget* parent, A&&... args)
{
    auto* w = new T(std::forward<A>(args)..., parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

frmMain::frmMain(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));

    lblCaption = named<QLabel>("lblCaption", this);
    QFont big = lblCaption->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblCaption->setFont(big);
    lblVersion = named<QLabel>("lblVersion", this);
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
    lblOemCompany = named<QLabel>("lblOemCompany", this);
    lblOemWebSite = named<QLabel>("lblOemWebSite", this);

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

    mnuPopupMenu = new QMenu(QStringLiteral("快捷菜单"), this);
    mnuPopupMenu->setObjectName(QStringLiteral("mnuPopupMenu"));
    auto action = [this](const char* name, const QString& text) {
        QAction* a = mnuPopupMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mniShowForm = action("mniShowForm", QStringLiteral("显示主窗口(&V)"));
    mniUpdateIP = action("mniUpdateIP", QStringLiteral("更新IP地址(&U)"));
    mniBar = mnuPopupMenu->addSeparator();
    mniBar->setObjectName(QStringLiteral("mniBar"));
    mniEnd = action("mniEnd", QStringLiteral("退出动态域名更新(&X)"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    connect(txtID, &QLineEdit::textChanged, this, &frmMain::markEdited);
    connect(txtPSW, &QLineEdit::textChanged, this, &frmMain::markEdited);
    connect(chkShowForm, &QCheckBox::clicked, this, &frmMain::markEdited);
    connect(chkAutoRun, &QCheckBox::clicked, this, &frmMain::markEdited);
    txtID->installEventFilter(this);
    txtPSW->installEventFilter(this);
    connect(cmdApply, &QPushButton::clicked, this, &frmMain::cmdApply_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmMain::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMain::cmdCancel_Click);
    connect(mniShowForm, &QAction::triggered, this, &frmMain::mniShowForm_Click);
    connect(mniUpdateIP, &QAction::triggered, this, &frmMain::mniUpdateIP_Click);
    connect(mniEnd, &QAction::triggered, this, &frmMain::UnloadMe);
    connect(mnuPopupMenu, &QMenu::aboutToShow, this, &frmMain::prepareTrayMenu);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);

    // Window load.
    LoadLanguage();
    setWindowTitle(AppTitle());
    lblCaption->setText(AppTitle());
    lblVersion->setText(m_txt.Msg_Version + QStringLiteral(" V") + QStringLiteral(QOV_VERSION));
    lblOemCompany->setText(gEditionCompany);
    lblOemWebSite->setText(gEditionWebSite);

    m_hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    sysTray = new QSystemTrayIcon(windowIcon(), this);
    sysTray->setToolTip(AppTitle());
    sysTray->setContextMenu(mnuPopupMenu);
    connect(sysTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick) mniShowForm_Click();
    });
    if (m_hasTray) sysTray->show();

    lblClientIP->setText(m_txt.Msg_Connecting);
    lblServerID->setText(m_txt.Msg_Updating);
    txtID->setText(gID);
    txtPSW->setText(gPSW);
    Timer1->setInterval(int(gTime * 1000));
    Timer1->start();
    cmdApply->setEnabled(false);
    m_unsaved = false;
}

frmMain::~frmMain() = default;

void frmMain::LoadLanguage()
{
    cLanguage& l = *gLanguage;
    l.Section = objectName();
    auto text = [&l](const char* key, const char* def) {
        return l.getValue(QLatin1String(key), QString(), QString::fromUtf8(def));
    };
    m_txt.Msg_Version = text("Msg_Version", "版本:");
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
    m_txt.Msg_HideMainForm = text("Msg_HideMainForm", "隐藏主窗口(&H)");
    m_txt.Msg_ShowMainForm = text("Msg_ShowMainForm", "显示主窗口(&S)");
    m_txt.Msg_Exit_Confirm_Left = text("Msg_Exit_Confirm_Left", "确定要退出");
    m_txt.Msg_Exit_Confirm_Right = text("Msg_Exit_Confirm_Right", "吗？");
    for (QWidget* w :
         {static_cast<QWidget*>(lblNotice), static_cast<QWidget*>(lblID), static_cast<QWidget*>(lblPSW),
          static_cast<QWidget*>(lblOption), static_cast<QWidget*>(chkShowForm),
          static_cast<QWidget*>(chkAutoRun), static_cast<QWidget*>(lblClient),
          static_cast<QWidget*>(lblServer), static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(cmdCancel),
          static_cast<QWidget*>(cmdApply)})
        SetCaption(l, w);
    for (QAction* a : {mniUpdateIP, mniEnd})
        a->setText(l.getValue(a->objectName(), QStringLiteral("Caption"), a->text()));
}

void frmMain::markEdited()
{
    m_unsaved = true;
    cmdApply->setEnabled(true);
}

bool frmMain::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll); // after the click has placed the cursor
    }
    return QWidget::eventFilter(watched, e);
}

void frmMain::ShowMe()
{
    txtID->setText(gID);
    txtPSW->setText(gPSW);
    chkShowForm->setChecked(gShowForm);
    chkAutoRun->setChecked(gAutoRun);
    cmdApply->setEnabled(false);
    m_unsaved = false;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    QCoreApplication::processEvents();
    show();
    raise();
    activateWindow();
    QCoreApplication::processEvents();
}

void frmMain::HideMe()
{
    hide();
    cmdApply->setEnabled(false);
    m_unsaved = false;
    QCoreApplication::processEvents();
}

void frmMain::setStatus(QLabel* label, const QString& text)
{
    label->setText(text);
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
        gIP = address;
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
    gID = txtID->text().trimmed();
    gPSW = txtPSW->text().trimmed();
    gShowForm = chkShowForm->isChecked();
    gAutoRun = chkAutoRun->isChecked();
    SaveSettings();
    m_unsaved = false; // stored: the timer may register with these values again
    if (UpdateIP()) cmdApply->setEnabled(false);
}

void frmMain::cmdOK_Click()
{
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

void frmMain::mniShowForm_Click()
{
    if (isVisible())
        HideMe();
    else
        ShowMe();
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

void frmMain::prepareTrayMenu()
{
    mniShowForm->setText(isVisible() ? m_txt.Msg_HideMainForm : m_txt.Msg_ShowMainForm);
}

void frmMain::UnloadMe()
{
    mbCanUnload = true;
    QMessageBox box(QMessageBox::Question, gMsgTitle,
                    m_txt.Msg_Exit_Confirm_Left + AppTitle() + m_txt.Msg_Exit_Confirm_Right,
                    QMessageBox::Yes | QMessageBox::No, isVisible() ? this : nullptr);
    box.setObjectName(QStringLiteral("frmExitQuestion"));
    box.button(QMessageBox::Yes)->setObjectName(QStringLiteral("cmdYes"));
    box.button(QMessageBox::No)->setObjectName(QStringLiteral("cmdNo"));
    if (box.exec() != QMessageBox::Yes) {
        mbCanUnload = false;
        return;
    }
    SaveSettings();
    Timer1->stop();
    sysTray->hide();
    close();
    Q_EMIT programEnded();
}

void frmMain::closeEvent(QCloseEvent* e)
{
    if (mbCanUnload) {
        e->accept();
        return;
    }
    e->ignore();
    QTimer::singleShot(0, this, &frmMain::UnloadMe);
}

void frmMain::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && m_hasTray)
        QTimer::singleShot(0, this, &frmMain::HideMe);
}
