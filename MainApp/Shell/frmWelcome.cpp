/*
 * Shows and hides a single frameless, always-on-top splash window that holds the logo. The window
 * is kept in the file-level QPointer g_splash, which becomes null once the closed window deletes
 * itself. ShowMe sizes the window to the logo and centres it on the primary screen. HideMe closes
 * it only after start-up has set gSplashMayClose; Timer1 and a mouse click both call HideMe, so
 * the timer tries again on every tick until closing is allowed.
 */
#include "frmWelcome.h"

#include "modMain.h"
#include "modPublic.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {
QPointer<frmWelcome> g_splash;
} // namespace

int& frmWelcome::tickInterval()
{
    // Read only by the constructor, so a new value applies to the next window made.
    static int ms = 1500;
    return ms;
}

frmWelcome::frmWelcome()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmWelcome"));
    setAttribute(Qt::WA_DeleteOnClose);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, [] { HideMe(); });
    Timer1->start(tickInterval());
}

frmWelcome* frmWelcome::current()
{
    return g_splash;
}

void frmWelcome::ShowMe()
{
    gSplashClosed = false;
    if (!g_splash) g_splash = new frmWelcome;
    const QPixmap logo = LoadLogo();
    if (!logo.isNull()) {
        // The splash is the logo, twice the login's size.
        const QPixmap big = logo.scaled(logo.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        g_splash->imgLogo->setPixmap(big);
        g_splash->imgLogo->resize(big.size());
    } else {
        g_splash->imgLogo->resize(480, 144);
    }
    g_splash->imgLogo->move(0, 0);
    g_splash->resize(g_splash->imgLogo->size());
    if (QScreen* s = QGuiApplication::primaryScreen())
        g_splash->move(s->geometry().center() - g_splash->rect().center());
    g_splash->show();
    QCoreApplication::processEvents();
}

void frmWelcome::HideMe()
{
    if (!gSplashMayClose) return;
    gSplashClosed = true;
    if (g_splash) {
        g_splash->Timer1->stop();
        g_splash->close();
    }
    QCoreApplication::processEvents();
}

void frmWelcome::WaitForClose()
{
    if (!g_splash) {
        // Nothing left to close it: the window is gone already.
        gSplashClosed = true;
        return;
    }
    // Blocks until at least one event arrives, then processes the pending events.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void frmWelcome::mousePressEvent(QMouseEvent*)
{
    HideMe();
}
