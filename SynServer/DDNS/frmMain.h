#pragma once

#include "TrayWindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The updater's one window, normally hidden behind its tray icon: account,
// password and options, the connection and service status, and the tray
// menu. Building it is the window load: texts, tray icon, refresh timer.
class frmMain : public TrayWindow
{
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Fills the fields from the program state, clears the edit mark, shows.
    void ShowMe() override;
    void HideMe() override;
    // One look-up-and-register cycle; true only when the service said "true".
    bool UpdateIP();

    QTimer* refreshTimer() const { return Timer1; }

public Q_SLOTS:
    void Timer1_Timer();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void mniUpdateIP_Click();

protected:
    // On exit the settings are saved and the refresh stops.
    void shutDown() override;

private:
    void LoadLanguage();
    void markEdited();
    void setStatus(QLabel* label, const QString& text);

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
    QTimer* Timer1;
    QAction* mniUpdateIP;
    QAction* mniBar;
    QAction* mniEnd;

    bool m_unsaved = false;  // edits not yet stored
    bool m_updating = false; // an update is waiting for the service

    struct Texts
    {
        QString Msg_Connecting, Msg_Updating, Msg_UpdateIP_Connecting, Msg_UpdateIP_Updating,
            Msg_UpdateIP_Connect_Fault, Msg_UpdateIP_Update_Fault, Msg_UserID_NotNullable,
            Msg_UserID_NotExist, Msg_Password_Wrong, Msg_UpdateIP_Update_Succes;
    } m_txt;
};
