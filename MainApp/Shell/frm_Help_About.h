#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// About the back office: the edition's logo, title, version, company,
// phones and web addresses, and the version of each installed module.
class frm_Help_About : public QDialog
{
    Q_OBJECT
public:
    explicit frm_Help_About(QWidget* parent = nullptr);

    // Starts the system's information tool; a message when there is none.
    void StartSysInfo();
    // The tool StartSysInfo would start: the per-user setting
    // "SysInfo/Path" of the program, else a known tool on PATH; "" if none.
    static QString SysInfoProgram();
    QListWidget* modules() const { return lstVersion; }

private:
    void Load();
    QLabel* imgLogo;
    QLabel* lblCaption;
    QLabel* lblVersion;
    QLabel* lblCompany;
    QLabel* lblPhoneA1;
    QLabel* lblPhoneA2;
    QLabel* lblPhoneB1;
    QLabel* lblPhoneB2;
    QLabel* lbllblWebsiteA1;
    QLabel* lbllblWebsiteB1;
    QLabel* lblWebsite[3];
    QLabel* lblModules;
    QListWidget* lstVersion;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
    QString Msg_Title, Msg_SysInfoErr;
};
