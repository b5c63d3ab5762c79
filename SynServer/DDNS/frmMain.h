#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

// The updater's one window, normally hidden behind its tray icon: account,
// password and options, the connection and service status, and the tray
// menu. Building it is the window load: texts, tray icon, refresh timer.
class frmMain : public QWidget
{
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Fills the fields from the program state, clears the edit mark, shows.
    void ShowMe();
    void HideMe();
    // One look-up-and-register cycle; true only when the service said "true".
    bool UpdateIP();
    // The exit question; on Yes the settings are saved and programEnded sent.
    void UnloadMe();

    // Without a system tray the window is the only way in: it is shown at
    // start and minimising does not hide it.
    bool hasTray() const { return m_hasTray; }
    void setHasTray(bool on) { m_hasTray = on; }

    QTimer* refreshTimer() const { return Timer1; }
    QMenu* trayMenu() const { return mnuPopupMenu; }

Q_SIGNALS:
    void programEnded();

public Q_SLOTS:
    void Timer1_Timer();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void mniShowForm_Click();
    void mniUpdateIP_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void LoadLanguage();
    void markEdited();
    void setStatus(QLabel* label, const QString& text);
    void prepareTrayMenu();

    QLabel* lblCaption;
    QLabel* lblVersion;
    QLabel* lblNotice;
    QLabel* lblID;
    QLineEdit* txtID;
    QLabel* lblPSW;
    QLineEdit* txtPSW;
    QLabel* lblOption;
    QCheckBox* chkShowForm;
    QCheckBox* chkAutoRun;
    QLabel* lblClient;
    QLabel* lblClientIP;
    QLabel* lblServer;
    QLabel* lblServerID;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdApply;
    QLabel* lblOemCompany;
    QLabel* lblOemWebSite;
    QTimer* Timer1;
    QMenu* mnuPopupMenu;
    QAction* mniShowForm;
    QAction* mniUpdateIP;
    QAction* mniBar;
    QAction* mniEnd;
    QSystemTrayIcon* sysTray = nullptr;

    bool mbCanUnload = false;
    bool m_hasTray = false;
    bool m_unsaved = false;  // edits not yet stored
    bool m_updating = false; // an update is waiting for the service

    struct Texts
    {
        QString Msg_Version, Msg_Connecting, Msg_Updating, Msg_UpdateIP_Connecting, Msg_UpdateIP_Updating,
            Msg_UpdateIP_Connect_Fault, Msg_UpdateIP_Update_Fault, Msg_UserID_NotNullable,
            Msg_UserID_NotExist, Msg_Password_Wrong, Msg_UpdateIP_Update_Succes, Msg_HideMainForm,
            Msg_ShowMainForm, Msg_Exit_Confirm_Left, Msg_Exit_Confirm_Right;
    } m_txt;
};
