#pragma once

#include "IMainSystem.h"

#include <QPointer>
#include <QWidget>

// The host object the back office hands its plug-in modules: copies of the
// connection, main window, folder and user at the time it was made.
class CMainSystem : public IMainSystem
{
public:
    CMainSystem() = default;
    ~CMainSystem() override;

    // Accepted and not kept: every Settings get makes a new one.
    void setSettings(const std::shared_ptr<CSystemSettings>& vData) override;
    std::shared_ptr<CSystemSettings> Settings() override;
    void setConnection(const QSqlDatabase& vData) override;
    // The stored connection; a new, unopened one when none was stored.
    QSqlDatabase Connection() override;
    void setMainINI(const QString& vData) override { m_mainIni = vData; }
    QString MainINI() const override { return m_mainIni; }
    void setMainForm(QWidget* vData) override { m_mainForm = vData; }
    QWidget* MainForm() const override { return m_mainForm; }
    void setAppPath(const QString& vData) override { m_appPath = vData; }
    QString AppPath() const override { return m_appPath; }
    // Plug-ins cannot add menus: nothing changes, success is reported.
    bool AddMenu(const QVariant& MenuName, const QVariant& MenuCaption, const QVariant& ParentMenu) override;
    // Made once from the program's version, then the same object.
    std::shared_ptr<CVersion> Version() override;
    void setUserID(const QString& vData) override { m_userID = vData; }
    QString UserID() const override { return m_userID; }
    void setUserName(const QString& vData) override { m_userName = vData; }
    QString UserName() const override { return m_userName; }
    // The login password never reaches a plug-in: set is ignored and get
    // answers an empty text.
    void setPassword(const QString& vData) override;
    QString Password() const override { return QString(); }
    void setWorkstation(const QString& vData) override { m_workstation = vData; }
    QString Workstation() const override { return m_workstation; }
    void setUseTrueData(bool vData) override { m_useTrueData = vData; }
    bool UseTrueData() const override { return m_useTrueData; }

private:
    QString m_appPath;
    QPointer<QWidget> m_mainForm;
    QString m_mainIni;
    QSqlDatabase m_connection;
    QString m_ownConnection; // name of the connection made by a get
    std::shared_ptr<CVersion> m_version;
    QString m_userID;
    QString m_userName;
    QString m_workstation;
    bool m_useTrueData = false;
};
