#pragma once

#include <QDateTime>
#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The back office's login: user code and password checked by the rights
// object; on success the main window is shown (or rebuilt for the new user)
// and the tip of the day follows. Cancelling, or closing the window, ends
// the program.
class frm_sm_Login : public QDialog
{
    Q_OBJECT
public:
    explicit frm_sm_Login(QWidget* parent = nullptr);

    // Start-up's modal showing; the main window is up afterwards unless the
    // login was cancelled.
    static void ShowStartup();
    // The main window's re-login: true when a user logged in; a cancel ends
    // the program.
    static bool ShowRelogin(QWidget* parent);

    // Sets the PC clock; false when the process may not. Tests put in
    // their own.
    static std::function<bool(const QDateTime&)>& SetSystemClockHook();

    bool TryLogin();
    void LoadTexts(bool reload);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void Resize();
    void insertText(QLineEdit* box, const QString& text);
    bool uidKey(int vk, Qt::KeyboardModifiers mods);
    void synchroniseClock();
    void chooseLanguage(int i);
    void refreshDates();

    QLineEdit* txtUID;
    QLineEdit* txtPSW;
    QLineEdit* mTarget = nullptr;
    QPushButton* cmdLogin;
    QPushButton* cmdCancel;
    QCheckBox* chkShowPSW;
    QLabel* lblShowPSW;
    QCheckBox* chkShowNum;
    QGroupBox* fraNum;
    QPushButton* btnCls;
    QLineEdit* txtDate;
    QLineEdit* txtServerDate;
    QCheckBox* chkSynDate;
    QGroupBox* fraLanguage;
    QRadioButton* optLanguage[4];
    QLabel* lblLanguage[4];
    QGroupBox* fraNotice;
    QLabel* lblDefaultUID;
    QLabel* lblDefaultPSW;
    QLabel* lblCaption;
    QLabel* lblVersion;
    QLabel* imgLogo;
    QLabel* lblUID;
    QLabel* lblPSW;
    QLabel* lblDate;
    QLabel* lblServerDate;

    QString mDateFormat;
    QString Msg_Title, Msg_UserNotExist, Msg_UserIsStop, Msg_PasswordWrong, Msg_PasswordCase, Msg_CapLock;
    QString mDefaultUserID, mDefaultPassword;
    bool mCardStarted = false;
    bool mCardComplete = false;
    bool mLoading = false;
};
