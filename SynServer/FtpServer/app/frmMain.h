#pragma once

#include "TrayWindow.h"

class FtpAccessRules;
class FtpServer;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;

// The FTP server's one window, normally hidden behind its tray icon: the
// settings with their checks, the three server states, the open sessions and
// the completed transfers, and the tray menu. Building it is the window load.
class frmMain : public TrayWindow
{
    Q_OBJECT
public:
    enum ServerState
    {
        Running = 0,
        Stopped = 1,
        Paused = 2
    };

    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    void ShowMe() override;
    void HideMe() override;
    // Starts the engine with the program's settings; false (after the error
    // box) when it cannot listen.
    bool StartServer();
    bool ApplySettings();
    void SetState(ServerState state);
    ServerState state() const { return m_state; }

    FtpServer* server() const { return FtpServer1; }
    FtpAccessRules* rules() const { return m_rules; }

public Q_SLOTS:
    void Timer1_Timer();
    void cmdStart_Click();
    void cmdPause_Click();
    void cmdStop_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    // On exit the server stops and the settings are saved.
    void shutDown() override;

private:
    void LoadLanguage();
    void InitTransferList();
    void AddTransferRow(const QString& operation, const QString& file, const QString& account);
    void RefreshAddresses();
    bool CheckPort();
    bool CheckRootDir();
    bool CheckLogDir();
    bool checkFolder(QLineEdit* box, bool emptyAllowed, const QString& message);
    void markEdited();
    void handOverSettings();

    QLabel* lblAddresses;
    QComboBox* cboAddresses;
    QLabel* lblPort;
    QLineEdit* txtPort;
    QLabel* lblLocalAddr;
    QLabel* lblLocalPort;
    QLabel* lblIDnPSW;
    QLabel* lblUserName;
    QLineEdit* txtUserName;
    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QLabel* lblRootDir;
    QLineEdit* txtRootDir;
    QLabel* lblLogDir;
    QLineEdit* txtLogDir;
    QCheckBox* chkAllowAnonymous;
    QCheckBox* chkAllowRestart;
    QCheckBox* chkShowForm;
    QCheckBox* chkAutoRun;
    QPushButton* cmdStart;
    QPushButton* cmdPause;
    QPushButton* cmdStop;
    QLabel* lblStatus;
    QLabel* lblSessions;
    QListWidget* lbxSessions;
    QLabel* lblComplete;
    QTreeWidget* lvwComplete;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdApply;
    QTimer* Timer1;
    QAction* mniStart;
    QAction* mniPause;
    QAction* mniStop;
    QAction* mniEnd;
    FtpServer* FtpServer1;
    FtpAccessRules* m_rules;

    ServerState m_state = Stopped;

    struct Texts
    {
        QString Msg_WelcomeMessage, Msg_QuitMessage, Msg_CheckRootDir_Fault, Msg_CheckLogDir_Fault,
            Msg_CheckPort_Fault, Msg_CheckPort_Port21_Left, Msg_CheckPort_Port21_Right, Msg_CheckPort_Port0,
            Msg_STATUS_ON, Msg_STATUS_OFF, Msg_STATUS_PAUSED, Msg_Password_Unchanged;
    } m_txt;
};
