/*
 * Runs the terminal's full-screen desktop. The constructor builds the labels, two timers, the
 * mouse hook and the card reader, then loads the texts, geometry and background. Timer1 ticks each
 * second: it checks idle time against gTimesUp, carries out a return to the table view once
 * IsClose is set, and either refreshes the clock or advances the screensaver. Touches, Enter and
 * card reads all reach a login through CheckConnection, and mBusy stops a second press from
 * opening another login or exit menu while one is open.
 */
#include "frmBackGround.h"

#include "cCardReader.h"
#include "CMdiBackground.h"
#include "frmAlert.h"
#include "frmLogin.h"
#include "frmMsgForm.h"
#include "frmTableStates.h"
#include "HelpTopics.h"
#include "mod_API_Keyboard.h"
#include "modBackground.h"
#include "modColor.h"
#include "modControls.h"
#include "modDisplay.h"
#include "modLanguage.h"
#include "modMain.h"
#include "modManagement.h"
#include "modOnLine.h"
#include "modPublic.h"
#include "TouchTimer.h"
#include "VbFormat.h"
#include "VirtualKeys.h"

#include "CBusiness.h"
#include "CUserRights.h"

#include "AppPath.h"
#include "Clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QVersionNumber>

namespace {
// The one desktop, set by the constructor. As a QPointer it makes instance() read nullptr once the
// widget is gone, and the widget deletes itself on close.
QPointer<frmBackGround> g_desktop;
const QString kClockFormat = QStringLiteral("hh:mm:ss");

QString now()
{
    return Format(Clock::current().now(), kClockFormat);
}

// A Flash movie, known by its header: nothing here plays it.
bool isSwf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(3);
    // Only the first three bytes are compared, against the three Flash signatures; a file that
    // cannot be opened counts as no movie.
    return head == "FWS" || head == "CWS" || head == "ZWS";
}
} // namespace

frmBackGround* frmBackGround::instance()
{
    return g_desktop;
}

frmBackGround::frmBackGround()
{
    // Registered first, so instance() already answers while the rest of the construction runs.
    g_desktop = this;
    setObjectName(QStringLiteral("frmBackGround"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x3a, 0x5f));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    picBackGround = new QLabel(this);
    picBackGround->setObjectName(QStringLiteral("picBackGround"));
    picBackGround->hide();
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    QFont tf = font();
    tf.setPointSize(28);
    tf.setBold(true);
    lblTime->setFont(tf);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    QFont vf = font();
    vf.setPointSize(14);
    lblVersion->setFont(vf);
    lblExit = new QLabel(this);
    lblExit->setObjectName(QStringLiteral("lblExit"));
    lblExit->setGeometry(0, 0, 136, 91); // 2040 x 1365 twips
    lblExit->setAttribute(Qt::WA_TranslucentBackground);
    picFlash = new QLabel(this);
    picFlash->setObjectName(QStringLiteral("picFlash"));
    picFlash->setAlignment(Qt::AlignCenter);
    picFlash->setStyleSheet(QStringLiteral("background:black;"));
    picFlash->hide();
    lblFlash = new QLabel(picFlash);
    lblFlash->setObjectName(QStringLiteral("lblFlash"));
    // These labels lie over the desktop, so their presses come through eventFilter rather than
    // mousePressEvent.
    for (QLabel* l : {lblTime, lblVersion, lblExit, lblFlash})
        l->installEventFilter(this);

    Timer1 = new TouchTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &TouchTimer::Timer, this, &frmBackGround::Timer1_Timer);
    timOnLine = new TouchTimer(this);
    timOnLine->setInterval(10000);
    connect(timOnLine, &TouchTimer::Timer, this, &frmBackGround::timOnLine_Timer);
    SetOnLineTimer(timOnLine);

    // The load.
    LoadLanguage();
    SetHelpContext(this, QString::fromLatin1(HelpTopics::Desktop));
    setGeometry(QRect(QPoint(0, 0), TouchScreenSize(this)));
    lblTime->setText(now());
    SetStateColors(lblTime, 0);
    const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    // Missing version parts read as 0, so an application version of 3.2 is shown as V3.2.0.
    lblVersion->setText(QGuiApplication::applicationDisplayName() +
                        QStringLiteral(" V%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion()));
    SetStateColors(lblVersion, 0);
    layOut();
    ShowBackground();
    mdLastActivity = Clock::current().now();
    // A positive gTimesUp turns on the idle time-out with a floor of 10 seconds (5 becomes 10).
    // The mouse hook then refreshes mdLastActivity through IWindowsHook_HookProc.
    if (gTimesUp > 0) {
        if (gTimesUp <= 10) gTimesUp = 10;
        if (!gHookManager) gHookManager = new CHookManager;
        gHookManager->SetHook(this, CHookManager::kMouseHook);
        mHooked = true;
    }
    // Any reader made earlier is deleted and replaced, so its reads no longer arrive.
    delete gCardReader;
    gCardReader = new cCardReader;
    connect(gCardReader, &cCardReader::OnReaded, this, &frmBackGround::gCardReader_OnReaded);
    gCardReader->InitComm();
    Timer1->setEnabled(true);
    timOnLine->setEnabled(true);
}

frmBackGround::~frmBackGround()
{
    if (mHooked && gHookManager) gHookManager->UnHook(this, CHookManager::kMouseHook);
    // The reader is global; setting it back to nullptr lets frmCheckUser see that there is none to
    // connect to.
    delete gCardReader;
    gCardReader = nullptr;
}

void frmBackGround::closeEvent(QCloseEvent* e)
{
    // Both timers stop before the window closes, so no tick runs on a closing desktop.
    Timer1->setEnabled(false);
    timOnLine->setEnabled(false);
    QWidget::closeEvent(e);
}

void frmBackGround::LoadLanguage()
{
    const QString section = objectName();
    auto text = [&](const char* key, const QString& def) { return FormText(section, QLatin1String(key), def); };
    msUserNotExist = text("Msg_UserNotExist", QStringLiteral("不允许登录系统：用户账号不存在！"));
    msUserIsStop = text("Msg_UserIsStop", QStringLiteral("不允许登录系统：用户账号已经停止使用！"));
    msLoginPrivilege = text("Msg_LoginPrivilege", QStringLiteral("不允许登录系统：您的权限不足！"));
    msReConnection = text("Msg_ReConnection", QStringLiteral("与服务器的连接已经断开，要尝试重新连接吗？"));
    msConnectionFault =
        text("Msg_Connection_Fault", QStringLiteral("与服务器的连接失败，请检查服务器是否已经启动！"));
    msExit = text("Msg_Exit", QStringLiteral("确定要退出本系统吗？"));
}

void frmBackGround::layOut()
{
    const int W = width();
    lblTime->adjustSize();
    const int top = 10;
    // Clock and version are right-aligned 20 pixels from the right edge; the clock sits 10 pixels
    // from the top and the version 4 pixels below it.
    lblTime->move(W - lblTime->width() - 2 * top, top);
    lblVersion->adjustSize();
    lblVersion->move(W - lblVersion->width() - 2 * top, top + lblTime->height() + 4);
    picFlash->setGeometry(rect());
    lblFlash->setGeometry(picFlash->rect());
    lblFlash->raise();
    // The picture label is resized only when LoadBackground has shown it; with a CMdiBackground it
    // stays hidden.
    if (picBackGround->isVisible()) picBackGround->setGeometry(rect());
}

void frmBackGround::ShowBackground()
{
    // Setting 912 gives the file, and a relative path is taken from the application folder.
    // Without gBusiness, or when the file is missing or will not load, the site picture is used
    // instead.
    QString file = gBusiness ? gBusiness->Setting().GetSetting(912, QString()).trimmed() : QString();
    if (!file.isEmpty() && QDir::isRelativePath(file)) file = AppFile(file);
    QPixmap picture;
    if (!file.isEmpty() && QFileInfo(file).isFile() && picture.load(file)) {
        const QString position = gBusiness->Setting().GetSetting(913, QString());
        // Any placement text other than the three names leaves pos at 0.
        int pos = 0;
        if (position == QLatin1String("mdiCentered"))
            pos = CMdiBackground::Centered;
        else if (position == QLatin1String("mdiTiled"))
            pos = CMdiBackground::Tiled;
        else if (position == QLatin1String("mdiStretched"))
            pos = CMdiBackground::Stretched;
        mBackground = std::make_unique<CMdiBackground>();
        mBackground->setClient(this);
        // Both colour slots get the desktop's window colour.
        const int colour = ColorToOle(palette().color(QPalette::Window));
        mBackground->setColor(0, colour);
        mBackground->setColor(1, colour);
        mBackground->setBackStyle(0);
        mBackground->setGraphicPosition(pos);
        mBackground->setGraphic(picture);
        mBackground->setAutoRefresh(true);
        picBackGround->hide();
        return;
    }
    // The designed picture of the site (Background/BackGround.bmp, else Background.bmp).
    LoadBackground(picBackGround, this);
}

void frmBackGround::ShowMe()
{
    setWindowTitle(QString());
    lblTime->setText(now());
    layOut();
    show();
    raise();
    activateWindow();
}

void frmBackGround::IWindowsHook_HookProc()
{
    mdLastActivity = Clock::current().now();
}

void frmBackGround::Timer1_Timer()
{
    const QDateTime t = Clock::current().now();
    // With gTimesUp 60, a tick 61000 ms after the last activity gives 61.0 > 60 and sets IsClose.
    // Resetting mdLastActivity starts a new period, so the time-out does not fire again on every
    // tick.
    if (gTimesUp > 0 && mdLastActivity.msecsTo(t) / 1000.0 > gTimesUp) {
        // The time-out asks for the desktop as a screen would.
        IsClose = true;
        mdLastActivity = t;
    }
    // A message box still up holds the walk: the request waits for a later
    // tick, so a session is never left open behind an answered box.
    if (IsClose && ReturnToTableView()) {
        IsClose = false;
        mdLastActivity = t;
        // Once the return has been carried out, the screensaver starts at once.
        StartFlash();
    }
    // While a picture shows, the clock is left alone and mFlashTicks counts seconds. StartFlash
    // moves to the next picture only when the count reaches kFlashSeconds.
    if (FlashShowing()) {
        ++mFlashTicks;
        StartFlash();
    } else {
        lblTime->setText(now());
    }
}

void frmBackGround::timOnLine_Timer()
{
    // The timer is held off while UpdateOnLine runs, so no tick lands in the middle of it.
    timOnLine->setEnabled(false);
    UpdateOnLine();
    timOnLine->setEnabled(true);
}

bool frmBackGround::FlashShowing() const
{
    return picFlash->isVisible();
}

QStringList frmBackGround::flashFiles()
{
    // The list is built on the first call and afterwards only rotated by StartFlash; it is never
    // rebuilt, so files added to Flash/ later are not shown.
    if (!mFlashList) {
        QStringList list;
        const QDir dir(AppFile(QStringLiteral("Flash")));
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
            const QString path = fi.absoluteFilePath();
            // Pictures and animations Qt can read; a Flash movie is skipped.
            if (isSwf(path) || QImageReader(path).format().isEmpty()) continue;
            list << path;
        }
        mFlashList = list;
    }
    return *mFlashList;
}

void frmBackGround::StartFlash()
{
    // A picture already showing stays until it has had kFlashSeconds ticks; when nothing shows,
    // the call starts at once.
    if (FlashShowing() && mFlashTicks < kFlashSeconds) return;
    const QDir dir(AppFile(QStringLiteral("Flash")));
    // A missing or empty folder starts nothing and leaves the list unbuilt.
    if (!dir.exists() || dir.entryList(QDir::Files).isEmpty()) return;
    flashFiles();
    if (mFlashList->isEmpty()) return;
    // Rotation: the first path moves to the end, so with files a, b and c the calls show a, b, c,
    // a and so on.
    const QString path = mFlashList->takeFirst();
    mFlashList->append(path);
    // A file deleted since the list was built is skipped for this call but stays in the rotation.
    if (!QFileInfo::exists(path)) return;

    // The label drops the old movie before the movie is deleted, so the label never points at a
    // deleted movie.
    if (mMovie) {
        picFlash->setMovie(nullptr);
        delete mMovie;
        mMovie = nullptr;
    }
    picFlash->setGeometry(rect());
    QImageReader reader(path);
    // An animated format with any frame count other than exactly one plays as a movie. It is
    // scaled from its first frame to fit the screen with the same proportions: a 400x300 GIF on a
    // 1024x768 screen plays at 1024x768.
    if (reader.supportsAnimation() && reader.imageCount() != 1) {
        mMovie = new QMovie(path, QByteArray(), this);
        mMovie->jumpToFrame(0);
        const QSize natural = mMovie->currentImage().size();
        if (!natural.isEmpty()) mMovie->setScaledSize(natural.scaled(size(), Qt::KeepAspectRatio));
        picFlash->setMovie(mMovie);
        mMovie->start();
    } else {
        // A still picture is scaled once to fit the screen, keeping its proportions.
        const QImage img = reader.read();
        picFlash->setPixmap(QPixmap::fromImage(img.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    msCurrentFlash = path;
    mFlashTicks = 0;
    picFlash->show();
    picFlash->raise();
    lblFlash->raise();
}

void frmBackGround::StopFlash()
{
    // The clock is refreshed at once, because ticks skip it while the screensaver shows.
    lblTime->setText(now());
    picFlash->hide();
    if (mMovie) mMovie->stop();
    msCurrentFlash.clear();
}

void frmBackGround::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // Each time the desktop becomes active again, a half-finished wedge read is dropped, the
    // keyboard is reselected, the welcome is shown and the online state is refreshed.
    mWedge.reset();
    SelectKeyboardWithoutIME();
    DisplayWelcome();
    UpdateOnLine();
}

void frmBackGround::gCardReader_OnReaded(const QString& sCardID)
{
    // Reads that arrive while another window is active, and blank reads, are ignored.
    if (QApplication::activeWindow() != this || sCardID.trimmed().isEmpty()) return;
    CardLogin(sCardID);
}

bool frmBackGround::CheckConnection()
{
    if (IsConnectionAlive()) return true;
    // Declining the reconnect prompt ends the login before the card or the login screen is used.
    if (!frmMsgForm::ShowMe(msReConnection, 6000)) return false;
    if (!Reconnect()) {
        frmAlert::ShowMe(msConnectionFault, 4000);
        return false;
    }
    // After a reconnect the business objects are made again, before any login uses them.
    CreateBusinessObjects();
    return true;
}

void frmBackGround::CardLogin(const QString& sCardID)
{
    if (!CheckConnection() || !gUserRights) return;
    // A card is an identity of its own: it is looked up as a card number.
    switch (gUserRights->LoginByCard(sCardID.trimmed())) {
    case 0:
        break;
    case 2:
        frmAlert::ShowMe(msUserIsStop, 4000);
        return;
    default:
        frmAlert::ShowMe(msUserNotExist, 4000);
        return;
    }
    const QString id = gUserRights->UserID();
    // Every check first: a refused user leaves the operator as he was.
    if (!gUserRights->HasRight(id, frmLogin::kTouchLoginRight)) {
        frmAlert::ShowMe(msLoginPrivilege, 4000);
        return;
    }
    // The global user is set only here, after every check has passed.
    gUserID = id;
    gUserName = gUserRights->UserName();
    if (gBusiness) gBusiness->setUserID(gUserID);
    frmTableStates::Instance()->ShowMe();
}

void frmBackGround::DesktopPress(Qt::MouseButton button)
{
    // mBusy blocks re-entry: while the login or exit menu is open, another press or Enter is
    // dropped. The flag is cleared when the call returns.
    if (mBusy) return;
    mBusy = true;
    if (button == Qt::LeftButton) {
        // The login is handed the last wedge read, and the table view opens only when the login
        // succeeds.
        if (CheckConnection() && frmLogin::ShowMe(mWedge.msReaded)) frmTableStates::Instance()->ShowMe();
    } else if (button == Qt::RightButton) {
        ManageSession();
    }
    mBusy = false;
}

void frmBackGround::ExitLabelClick()
{
    if (mBusy) return;
    mBusy = true;
    ManageSession();
    mBusy = false;
}

void frmBackGround::ConfirmExit()
{
    // The same authorisation as the exit menu's "leave the program".
    RunSessionChoice(1);
}

void frmBackGround::mousePressEvent(QMouseEvent* e)
{
    DesktopPress(e->button());
}

bool frmBackGround::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == lblTime || watched == lblVersion) {
            StartFlash();
            return true;
        }
        if (watched == lblFlash) {
            StopFlash();
            return true;
        }
    }
    if (watched == lblExit) {
        // The corner is the exit menu's alone: its press is no desktop touch.
        if (event->type() == QEvent::MouseButtonPress) return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            // The exit menu opens on release, not on press.
            ExitLabelClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmBackGround::keyPressEvent(QKeyEvent* e)
{
    const int vk = VirtualKeyOf(e);
    // The wedge sees every key first, and any key it takes as part of a card read goes no further.
    if (mWedge.keyDown(vk, e->modifiers(), cCardWedge::Desktop) != cCardWedge::NotMine) return;
    if (vk == VK::Escape) {
        StopFlash();
        ConfirmExit();
    } else if (vk == VK::Return) {
        StopFlash();
        // Enter after a completed wedge read logs in with that card. The read is cleared first, so
        // each card is used only once; otherwise Enter acts as a left touch.
        if (!mWedge.msReaded.isEmpty() && !mWedge.mbReading) {
            const QString card = mWedge.msReaded;
            mWedge.msReaded.clear();
            CardLogin(card);
        } else {
            DesktopPress(Qt::LeftButton);
        }
    } else if (!(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        StopFlash();
    }
}
