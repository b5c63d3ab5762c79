/*
 * Shows the login window. On the left are the account and password fields, a default-account
 * notice, local and server clocks and their synchronise option; on the right is a number pad;
 * along the bottom is a row of languages. The constructor builds the widgets, decides whether the
 * notice appears, restores the pad option and the language, then fills texts through LoadTexts.
 * Key presses in the account field go through eventFilter to uidKey, which also handles text
 * framed by start and end keys. The login button, Return in the password field and Return after
 * such framed text all lead to TryLogin. On success TryLogin opens or refreshes the main window.
 * ShowStartup and ShowRelogin run the window modally and deal with a cancel.
 */
#include "frm_sm_Login.h"

#include "CUserRights.h"
#include "QtTranslations.h"
#include "VbFormat.h"
#include "VbNumber.h"
#include "VirtualKeys.h"
#include "cLanguage.h"
#include "frm_Help_Tip.h"
#include "frmMain.h"
#include "modMain.h"
#include "modMsgBox.h"
#include "modPublic.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <ctime>

namespace {

// Geometry of the window (pixels): the left part, the number pad on the
// right, the language row along the bottom.
constexpr int kMargin = 6;
// The number pad starts at this x, so it also gives the window width when the pad is hidden.
constexpr int kLeftWidth = 420;

// The key under which the pad option is stored. It is the product title, not gAppExeName.
QString storeApp()
{
    return gProductTitle;
}

} // namespace

// Returns a reference to a static function, so the clock setter can be replaced. synchroniseClock
// also treats an empty function as not permitted.
std::function<bool(const QDateTime&)>& frm_sm_Login::SetSystemClockHook()
{
    static std::function<bool(const QDateTime&)> hook = [](const QDateTime& t) {
        // Only a process with the right (root or CAP_SYS_TIME) may.
        timespec ts{};
        const qint64 ms = t.toMSecsSinceEpoch();
        ts.tv_sec = time_t(ms / 1000);
        // Milliseconds are split into seconds and nanoseconds. For example, 1500 ms gives tv_sec 1
        // and tv_nsec 500000000.
        ts.tv_nsec = long(ms % 1000) * 1000000L;
        return ::clock_settime(CLOCK_REALTIME, &ts) == 0;
    };
    return hook;
}

frm_sm_Login::frm_sm_Login(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_sm_Login"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    build();
    // Set after build. Restoring the language radio below must not reach chooseLanguage.
    mLoading = true;
    fraLanguage->setVisible(gShowLanguage);
    // The notice shows the default account only while its password still
    // logs in. The rights object then holds it until the real login.
    mDefaultUserID = gUserRights ? gUserRights->DefaultUserID() : QString();
    mDefaultPassword = gUserRights ? gUserRights->DefaultPassword() : QString();
    // This test login runs once, at construction, with the default account's stored password. The
    // notice stays hidden when there are no rights object, no default account or no successful
    // login.
    fraNotice->setVisible(gUserRights && !mDefaultUserID.isEmpty() &&
                          gUserRights->Login(mDefaultUserID, mDefaultPassword) == CUserRights::LoginOk);
    const QPixmap logo = LoadLogo();
    if (!logo.isNull()) imgLogo->setPixmap(logo.scaledToHeight(45, Qt::SmoothTransformation));
    chkShowNum->setChecked(GetSetting(storeApp(), objectName(), QStringLiteral("chkShowNum"), QStringLiteral("1")) ==
                           QLatin1String("1"));
    // Only IDs 0..3 have a radio button. Any other value leaves all four unchecked.
    if (gLanguageID >= 0 && gLanguageID <= 3) optLanguage[gLanguageID]->setChecked(true);
    LoadTexts(false);
    mLoading = false;
    // Runs last, once the pad option is restored, so the window size matches whether the pad is
    // shown.
    Resize();
}

void frm_sm_Login::build()
{
    auto label = [this](const char* name, const QRect& r, const QString& text = QString()) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(r);
        return l;
    };
    auto edit = [this](const char* name, const QRect& r) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(r);
        return e;
    };
    lblCaption = label("lblCaption", QRect(16, 12, 240, 30));
    QFont big = lblCaption->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    lblCaption->setFont(big);
    lblCaption->setWordWrap(true);
    lblCaption->setGeometry(16, 10, 250, 44);
    lblVersion = label("lblVersion", QRect(16, 56, 250, 20));
    imgLogo = label("imgLogo", QRect(0, 14, 150, 45));
    imgLogo->setAlignment(Qt::AlignRight | Qt::AlignTop);

    fraNotice = new QGroupBox(this);
    fraNotice->setObjectName(QStringLiteral("fraNotice"));
    fraNotice->setGeometry(16, 80, 388, 58);
    lblDefaultUID = new QLabel(fraNotice);
    lblDefaultUID->setObjectName(QStringLiteral("lblDefaultUID"));
    lblDefaultUID->setGeometry(12, 22, 180, 24);
    lblDefaultPSW = new QLabel(fraNotice);
    lblDefaultPSW->setObjectName(QStringLiteral("lblDefaultPSW"));
    lblDefaultPSW->setGeometry(200, 22, 180, 24);

    lblUID = label("lblUID", QRect(16, 150, 100, 28));
    txtUID = edit("txtUID", QRect(120, 150, 284, 28));
    txtUID->setContextMenuPolicy(Qt::NoContextMenu);
    txtUID->setAttribute(Qt::WA_InputMethodEnabled, false);
    lblPSW = label("lblPSW", QRect(16, 186, 100, 28));
    txtPSW = edit("txtPSW", QRect(120, 186, 284, 28));
    txtPSW->setEchoMode(QLineEdit::Password);
    chkShowPSW = new QCheckBox(this);
    chkShowPSW->setObjectName(QStringLiteral("chkShowPSW"));
    chkShowPSW->setGeometry(120, 218, 284, 22);
    lblShowPSW = label("lblShowPSW", QRect(16, 240, 388, 40));
    lblShowPSW->setWordWrap(true);
    lblShowPSW->setStyleSheet(QStringLiteral("color:#a00000;"));
    lblDate = label("lblDate", QRect(16, 286, 120, 24));
    txtDate = edit("txtDate", QRect(140, 286, 264, 24));
    txtDate->setReadOnly(true);
    lblServerDate = label("lblServerDate", QRect(16, 314, 120, 24));
    txtServerDate = edit("txtServerDate", QRect(140, 314, 264, 24));
    txtServerDate->setReadOnly(true);
    chkSynDate = new QCheckBox(this);
    chkSynDate->setObjectName(QStringLiteral("chkSynDate"));
    chkSynDate->setGeometry(16, 342, 388, 22);
    chkShowNum = new QCheckBox(this);
    chkShowNum->setObjectName(QStringLiteral("chkShowNum"));
    chkShowNum->setGeometry(16, 368, 200, 22);
    cmdLogin = new QPushButton(this);
    cmdLogin->setObjectName(QStringLiteral("cmdLogin"));
    cmdLogin->setGeometry(150, 400, 124, 34);
    cmdLogin->setDefault(true);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(280, 400, 124, 34);

    fraNum = new QGroupBox(this);
    fraNum->setObjectName(QStringLiteral("fraNum"));
    fraNum->setGeometry(kLeftWidth, 80, 200, 354);
    for (int i = 0; i <= 9; ++i) {
        auto* b = new QPushButton(QString::number(i), fraNum);
        b->setObjectName(QStringLiteral("btnNum_%1").arg(i));
        // With no focus of their own, the pad buttons leave mTarget pointing at the last focused
        // field.
        b->setFocusPolicy(Qt::NoFocus);
        // Keys 1..9 fill cells 0..8, three per row, and 0 takes cell 9. Example: 5 → cell 4 →
        // column 1, row 1 → position (72, 98). 0 → column 0, row 3 → (10, 266). btnCls fills the
        // two cells to the right of 0.
        const int cell = i == 0 ? 9 : i - 1;
        b->setGeometry(10 + (cell % 3) * 62, 14 + (cell / 3) * 84, 56, 76);
        connect(b, &QPushButton::clicked, this, [this, i] {
            // Before either field has had focus, digits go to the account field.
            QLineEdit* target = mTarget ? mTarget : txtUID;
            target->setFocus();
            insertText(target, QString::number(i));
        });
    }
    btnCls = new QPushButton(fraNum);
    btnCls->setObjectName(QStringLiteral("btnCls"));
    btnCls->setFocusPolicy(Qt::NoFocus);
    btnCls->setGeometry(72, 266, 118, 76);
    connect(btnCls, &QPushButton::clicked, this, [this] {
        QLineEdit* target = mTarget ? mTarget : txtUID;
        target->setFocus();
        target->clear();
    });

    fraLanguage = new QGroupBox(this);
    fraLanguage->setObjectName(QStringLiteral("fraLanguage"));
    fraLanguage->setGeometry(16, 446, 604, 44);
    const char* names[4] = {"默认", "中文简体", "中文繁体", "英语"};
    for (int i = 0; i < 4; ++i) {
        optLanguage[i] = new QRadioButton(fraLanguage);
        optLanguage[i]->setObjectName(QStringLiteral("optLanguage_%1").arg(i));
        optLanguage[i]->setGeometry(12 + i * 148, 12, 22, 24);
        // Fixed captions: each names its language in that language's script.
        lblLanguage[i] = new QLabel(QString::fromUtf8(names[i]), fraLanguage);
        lblLanguage[i]->setObjectName(QStringLiteral("lblLanguage_%1").arg(i));
        lblLanguage[i]->setGeometry(36 + i * 148, 12, 110, 24);
        // Clicking a language name selects its radio button (see eventFilter).
        lblLanguage[i]->installEventFilter(this);
        connect(optLanguage[i], &QRadioButton::clicked, this, [this, i] { chooseLanguage(i); });
    }

    // The filter handles key presses in the account field, and it colours both fields and sets
    // mTarget on focus changes.
    for (QLineEdit* box : {txtUID, txtPSW}) box->installEventFilter(this);
    connect(txtPSW, &QLineEdit::returnPressed, cmdLogin, &QPushButton::click);
    connect(cmdLogin, &QPushButton::clicked, this, [this] { TryLogin(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkShowPSW, &QCheckBox::toggled, this,
            [this](bool on) { txtPSW->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    // Showing or hiding the pad resizes the window at once.
    connect(chkShowNum, &QCheckBox::toggled, this, [this] { Resize(); });
    // Only checking the box synchronises. Unchecking does nothing.
    connect(chkSynDate, &QCheckBox::clicked, this, [this](bool on) {
        if (on) synchroniseClock();
    });
}

void frm_sm_Login::LoadTexts(bool reload)
{
    EnsureLanguage();
    // Only a language switch reloads the language file and Qt's own translations. The first call
    // uses what is already loaded.
    if (reload) {
        gLanguage->setLanguage(gLanguageID);
        InstallQtTranslations(gLanguageID);
    }
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    auto msg = [](const char* key, const char* def) {
        return gLanguage->getValue(QLatin1String(key), QString(), QString::fromUtf8(def));
    };
    auto caption = [](QWidget* w, const char* key, const char* def) {
        const QString t = gLanguage->getValue(QLatin1String(key), QStringLiteral("Caption"), QString::fromUtf8(def));
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
        if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(t);
        return t;
    };
    // A localisable format passed to Format for both clock fields.
    mDateFormat = msg("Format_LongTime", "yyyy年mm月dd日 hh:mm:ss");
    Msg_Title = msg("Msg_Title", "提示");
    Msg_UserNotExist = msg("Msg_UserNotExist", "登录系统失败：用户编码不存在！");
    Msg_UserIsStop = msg("Msg_UserIsStop", "用户账号已经停止使用，请与您的系统管理员联系！");
    Msg_PasswordWrong = msg("Msg_PasswordWrong", "密码不正确,请重新输入！");
    Msg_PasswordCase = msg("Msg_PasswordCase", "注意: 密码是区分大小写的...");
    Msg_CapLock = msg("Msg_CapLock", "请检查您的键盘的CASP键是否锁上了?");
    const QString version = caption(lblVersion, "lblVersion", "版本: V");
    caption(lblUID, "lblUID", "用户帐号:");
    caption(lblPSW, "lblPSW", "用户密码:");
    caption(cmdLogin, "cmdLogin", "登录系统(&L)");
    caption(cmdCancel, "cmdCancel", "取消(&C)");
    caption(btnCls, "btnCls", "清空");
    caption(chkShowPSW, "chkShowPSW", "显示密码");
    caption(lblShowPSW, "lblShowPSW",
            "警告：请谨慎使用该选项，这将在密码框内显示你输入的密码，而不是用“********”代替显示");
    caption(lblServerDate, "lblServerDate", "服务器时间:");
    caption(lblDate, "lblDate", "本地系统时间:");
    caption(chkSynDate, "chkSynDate", "同步本地系统时间与服务器时间");
    caption(chkShowNum, "chkShowNum", "显示数字键盘");
    const QString notice = caption(fraNotice, "fraNotice", "默认帐号与密码");
    // The version is the localised prefix, then major.minor.patch, a space and the build number.
    lblVersion->setText(version + QStringLiteral("%1.%2.%3 ")
                                      .arg(QOV_VERSION_MAJOR)
                                      .arg(QOV_VERSION_MINOR)
                                      .arg(QOV_VERSION_PATCH) +
                        gBuildNo);
    fraNotice->setTitle(QLatin1Char(' ') + notice + QLatin1Char(' '));
    // Reuses the label captions set above, so these lines must follow them. The notice shows the
    // default account and password in plain text.
    lblDefaultUID->setText(lblUID->text() + QLatin1Char(' ') + mDefaultUserID);
    lblDefaultPSW->setText(lblPSW->text() + QLatin1Char(' ') + mDefaultPassword);
    lblCaption->setText(gProductTitle);
    setWindowTitle(gProductTitle);
    refreshDates();
}

void frm_sm_Login::refreshDates()
{
    txtServerDate->setText(Format(GetSystemDate(), mDateFormat));
    txtDate->setText(Format(QDateTime::currentDateTime(), mDateFormat));
}

void frm_sm_Login::Resize()
{
    int w = 0;
    if (chkShowNum->isChecked()) {
        // With the pad shown, width = 420 + 200 − 1 + 1 + 6 = 626. Hidden, it is 420 + 6 = 426.
        w = fraNum->geometry().right() + 1 + kMargin;
        fraNum->show();
    } else {
        w = fraNum->x() + kMargin;
        fraNum->hide();
    }
    // With the language row shown, height = 446 + 44 + 6 = 496. Hidden, the row's top + 6 = 452.
    const int h = gShowLanguage ? fraLanguage->geometry().bottom() + 1 + kMargin : fraLanguage->y() + kMargin;
    setFixedSize(w, h);
    // The window width changes, so the logo is moved to stay 8 px from the right edge.
    imgLogo->move(w - 8 - imgLogo->width(), imgLogo->y());
}

void frm_sm_Login::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    txtUID->setFocus();
}

void frm_sm_Login::insertText(QLineEdit* box, const QString& text)
{
    box->insert(text); // replaces the selection, at the cursor
}

bool frm_sm_Login::uidKey(int vk, Qt::KeyboardModifiers mods)
{
    // True when Shift is held without Ctrl or Alt, the combination needed for the closing key.
    const bool shiftOnly = (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier;
    // The semicolon key starts framed text and clears the field. Shift+slash then marks it
    // complete, but only if it was started.
    if (vk == VK::OemSemicolon) {
        mCardStarted = true;
        mCardComplete = false;
        txtUID->clear();
    } else if (vk == VK::OemSlash && shiftOnly) {
        if (mCardStarted) {
            mCardStarted = false;
            mCardComplete = true;
        }
    } else if (vk >= 48 && vk <= 57) {
        insertText(txtUID, QString(QChar('0' + vk - 48)));
    } else if (vk >= 96 && vk <= 105) {
        insertText(txtUID, QString(QChar('0' + vk - 96)));
    } else if (vk == VK::Delete) {
        txtUID->del();
    } else if (vk == VK::Back) {
        txtUID->backspace();
    } else if (vk == VK::Return) {
        // Without completed framed text, Return moves on to the password field.
        if (mCardComplete) {
            // A typed card text is no credential: the password is checked
            // like any login.
            mCardStarted = mCardComplete = false;
            TryLogin();
        } else {
            txtPSW->selectAll();
            txtPSW->setFocus();
        }
    } else if (vk >= 65 && vk <= 90 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        insertText(txtUID, QString(QChar(vk)));
    }
    // Always consumed. Any key not handled above never reaches the field, so the field accepts
    // only digits, capitals and these editing keys.
    return true;
}

bool frm_sm_Login::eventFilter(QObject* o, QEvent* e)
{
    if (o == txtUID && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab and Backtab pass through so focus can still move between fields.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) return false;
        return uidKey(VirtualKeyOf(k), k->modifiers());
    }
    if ((o == txtUID || o == txtPSW) && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        auto* box = static_cast<QLineEdit*>(o);
        const bool in = e->type() == QEvent::FocusIn;
        QPalette p = box->palette();
        p.setColor(QPalette::Base, in ? QColor(224, 224, 224) : QColor(255, 255, 255));
        box->setPalette(p);
        // mTarget remembers the last focused field, where the number pad types.
        if (in) mTarget = box;
    }
    // A mouse release on a language label clicks that language's radio button.
    if (e->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 4; ++i)
            if (o == lblLanguage[i]) optLanguage[i]->click();
    }
    return QDialog::eventFilter(o, e);
}

void frm_sm_Login::synchroniseClock()
{
    gLanguage->AppExeName = gAppExeName;
    gLanguage->Section = objectName();
    bool fromServer = false;
    // One reading of the server clock sets date and time together.
    const QDateTime server = GetSystemDate(&fromServer);
    QString problem;
    if (!fromServer)
        problem = gLanguage->getValue(QStringLiteral("Msg_ServerDateFault"), QString(),
                                      QStringLiteral("无法读取服务器时间。"));
    else if (!SetSystemClockHook() || !SetSystemClockHook()(server))
        problem = gLanguage->getValue(QStringLiteral("Msg_SynDateNotPermitted"), QString(),
                                      QStringLiteral("没有权限设置本地系统时间。"));
    refreshDates();
    // After any failure the box is unchecked again. The clocks are refreshed either way.
    if (!problem.isEmpty()) {
        chkSynDate->setChecked(false);
        MsgBox(this, problem, QMessageBox::Ok, QMessageBox::Information, Msg_Title);
    }
}

void frm_sm_Login::chooseLanguage(int i)
{
    // Ignored while the constructor restores the choice, and when the language is already in use.
    if (mLoading || i == gLanguageID) return;
    gLanguageID = i;
    // A failed save is reported, but the new language is still applied for this run.
    if (!SaveConnection())
        MsgBox(this,
               gLanguage->getValue(QStringLiteral("Msg_ConfigNotSaved"), QString(), QStringLiteral("配置文件无法保存：")) +
                   QLatin1Char('\n') + MainIniPath(),
               QMessageBox::Ok, QMessageBox::Warning, Msg_Title);
    ApplyEdition();
    LoadTexts(true);
}

bool frm_sm_Login::TryLogin()
{
    if (!gUserRights) return false;
    // Only the account is trimmed. The password goes to Login exactly as typed.
    const QString uid = txtUID->text().trimmed();
    const int result = gUserRights->Login(uid, txtPSW->text());
    // The account is unknown or stopped, so focus goes back to the account field.
    if (result == CUserRights::NoSuchUser || result == CUserRights::UserStopped) {
        MsgBox(this, result == CUserRights::NoSuchUser ? Msg_UserNotExist : Msg_UserIsStop, QMessageBox::Ok,
               QMessageBox::Information, Msg_Title);
        txtUID->selectAll();
        txtUID->setFocus();
        return false;
    }
    // Any other result that is not LoginOk counts as a wrong password, and focus returns to the
    // password field.
    if (result != CUserRights::LoginOk) {
        MsgBox(this, Msg_PasswordWrong + QLatin1Char('\r') + Msg_PasswordCase + QLatin1Char('\r') + Msg_CapLock,
               QMessageBox::Ok, QMessageBox::Information, Msg_Title);
        txtPSW->selectAll();
        txtPSW->setFocus();
        return false;
    }
    gUserID = gUserRights->UserID();
    gUserName = gUserRights->UserName();
    gPassword = gUserRights->Password();
    gUseTrueData = false;

    frmMain* main = frmMain::instance();
    // On a relogin the visible main window is reinitialised. Otherwise it is created, loaded and
    // centred on the primary screen.
    if (main && main->isVisible()) {
        main->IniObjects();
    } else {
        main = frmMain::create();
        main->Load();
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect screen = s->availableGeometry();
            main->move(screen.width() / 2 - main->width() / 2, screen.height() / 2 - main->height() / 2);
        }
    }
    main->lblCurUser()->setText(gUserName);
    // Hidden before the main window appears, since this dialog stays on top.
    hide();
    main->show();
    accept();
    const QString tip = GetSetting(gAppExeName, QStringLiteral("Options"), QStringLiteral("ShowAtStartup"),
                                   QStringLiteral("1"))
                            .trimmed();
    bool number = false;
    // The tip appears only when the setting parses as the number 1, for example "1" or "1.0". Text
    // that is not a number is ignored.
    if (tip.toDouble(&number) == 1.0 && number) frm_Help_Tip::ShowModeless(main);
    return true;
}

void frm_sm_Login::done(int r)
{
    // Runs on every close, so the pad option is kept whether the login succeeded or not.
    SaveSetting(storeApp(), objectName(), QStringLiteral("chkShowNum"), chkShowNum->isChecked() ? "1" : "0");
    QDialog::done(r);
}

void frm_sm_Login::ShowStartup()
{
    frm_sm_Login login;
    // A cancelled startup login still saves the connection configuration.
    if (login.exec() != QDialog::Accepted) SaveConnection();
}

bool frm_sm_Login::ShowRelogin(QWidget* parent)
{
    frm_sm_Login login(parent);
    if (login.exec() == QDialog::Accepted) return true;
    // Cancelled or closed: the previous user's session must not stay open.
    SaveConnection();
    EndProgram();
    return false;
}
