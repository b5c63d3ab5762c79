#pragma once

#include "CSystemSettings.h"
#include "CVersion.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>

class QWidget;

// What the back office hands every plug-in module: its connection, its main
// window, its folder and files, and the logged-in user. Members in the
// order of the original interface; each property takes its new value in vData.
class IMainSystem
{
public:
    virtual ~IMainSystem() = default;

    virtual void setSettings(const std::shared_ptr<CSystemSettings>& vData) = 0;
    virtual std::shared_ptr<CSystemSettings> Settings() = 0;
    virtual void setConnection(const QSqlDatabase& vData) = 0;
    virtual QSqlDatabase Connection() = 0;
    virtual void setMainINI(const QString& vData) = 0;
    virtual QString MainINI() const = 0;
    // The back office's MDI main window; plug-ins open their windows in its
    // QMdiArea.
    virtual void setMainForm(QWidget* vData) = 0;
    virtual QWidget* MainForm() const = 0;
    virtual void setAppPath(const QString& vData) = 0;
    virtual QString AppPath() const = 0;
    virtual bool AddMenu(const QVariant& MenuName, const QVariant& MenuCaption, const QVariant& ParentMenu) = 0;
    virtual std::shared_ptr<CVersion> Version() = 0;
    virtual void setUserID(const QString& vData) = 0;
    virtual QString UserID() const = 0;
    virtual void setUserName(const QString& vData) = 0;
    virtual QString UserName() const = 0;
    virtual void setPassword(const QString& vData) = 0;
    virtual QString Password() const = 0;
    virtual void setWorkstation(const QString& vData) = 0;
    virtual QString Workstation() const = 0;
    virtual void setUseTrueData(bool vData) = 0;
    virtual bool UseTrueData() const = 0;
};
