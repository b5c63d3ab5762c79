#pragma once

#include "cCardWedge.h"
#include "CHookManager.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class CMdiBackground;
class QLabel;
class QMovie;
class TouchTimer;

// The desktop of the terminal: full screen from start-up to exit, behind
// every other screen. It shows the clock, the title and version and the
// site's background; a touch or Enter opens the login, a staff card logs
// in at once, the top-left corner opens the exit menu. It returns the
// terminal to itself after gTimesUp idle seconds (or when a screen sets
// IsClose) and plays the screensaver from the folder Flash/.
class frmBackGround : public QWidget, public IWindowsHook
{
    Q_OBJECT
public:
    // Seconds one picture of the screensaver stays before the next.
    static constexpr int kFlashSeconds = 10;

    frmBackGround();
    ~frmBackGround() override;
    // The loaded desktop, nullptr before Main made it.
    static frmBackGround* instance();

    void ShowMe();

    // Set by another screen: the next tick returns to the desktop. While a
    // message box holds the return it stays set, until a tick has done it.
    bool IsClose = false;
    // The card of the last completed wedge read at the desktop.
    QString msReaded() const { return mWedge.msReaded; }

    void gCardReader_OnReaded(const QString& sCardID);
    void IWindowsHook_HookProc() override;

    QLabel* lblTime = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblExit = nullptr;
    QLabel* picBackGround = nullptr;
    QLabel* picFlash = nullptr;
    QLabel* lblFlash = nullptr;
    TouchTimer* Timer1 = nullptr;
    TouchTimer* timOnLine = nullptr;

    void Timer1_Timer();
    void timOnLine_Timer();
    void StartFlash();
    void StopFlash();
    bool FlashShowing() const;
    // The file the screensaver shows now ("" when none).
    QString CurrentFlash() const { return msCurrentFlash; }
    QDateTime LastActivity() const { return mdLastActivity; }
    CMdiBackground* Background() const { return mBackground.get(); }

    // A touch on the desktop: left opens the login (after the connection
    // check), right the exit menu.
    void DesktopPress(Qt::MouseButton button);
    void CardLogin(const QString& sCardID);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadLanguage();
    void ShowBackground();
    void layOut();
    // The connection test before a login; false when the operator declined
    // to reconnect or reconnecting failed.
    bool CheckConnection();
    void ConfirmExit();
    void ExitLabelClick();
    QStringList flashFiles();

    QDateTime mdLastActivity;
    std::unique_ptr<CMdiBackground> mBackground;
    std::optional<QStringList> mFlashList;
    QString msCurrentFlash;
    QMovie* mMovie = nullptr;
    int mFlashTicks = 0;
    cCardWedge mWedge;
    bool mBusy = false;
    bool mHooked = false;
    QString msUserNotExist, msUserIsStop, msLoginPrivilege, msReConnection, msConnectionFault, msExit;
};
