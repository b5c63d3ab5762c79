/*
 * Keeps the updater's program state in globals and moves it between the DDNS settings section and
 * the autostart entry. LoadSettings reads the values and bounds them, and SaveSettings writes them
 * back. Both install the setting table first so that the numbered ids resolve.
 */
#include "modPublic.h"

#include "clsRegHandler.h"
#include "modSetting.h"
#include "VbNumber.h"

#include <QFileInfo>

QString gID;
QString gPSW;
QString gIP;
double gTime = 60;
bool gShowForm = true;
bool gAutoRun = false;
QString gExePath;
QString gServer;
int gTimeOutMs = 15000;

SettingTable DDNSSettingTable()
{
    const QString s = QStringLiteral("DDNS");
    return {
        {1001, {s, QStringLiteral("ID"), QStringLiteral("帐号"), 0, QString()}},
        {1002, {s, QStringLiteral("PSW"), QStringLiteral("密码"), 0, QString()}},
        {1003, {s, QStringLiteral("IP"), QStringLiteral("IP地址"), 0, QString()}},
        {1004, {s, QStringLiteral("Time"), QStringLiteral("刷新时间"), 0, QString()}},
        {1005, {s, QStringLiteral("ShowForm"), QStringLiteral("显示主窗口"), 0, QString()}},
        // Where the service is and how long to wait for it.
        {1006, {s, QStringLiteral("Server"), QStringLiteral("服务器"), 0, QString()}},
        {1007, {s, QStringLiteral("TimeOut"), QStringLiteral("超时(秒)"), 0, QStringLiteral("15")}},
    };
}

const Edition& DDNSEdition()
{
    static const Edition e = SuiteEdition(QStringLiteral("动态域名更新"), QStringLiteral("動態域名更新"),
                                          QStringLiteral("Dynamic Address Updater"));
    return e;
}

static clsRegHandler runEntry()
{
    clsRegHandler reg;
    reg.setMainKey(clsRegHandler::HKEY_LOCAL_MACHINE);
    reg.setSubKey(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    // The entry is named by the executable's base name, e.g. qovDDNS for a path ending in
    // /qovDDNS.
    reg.setEntry(QFileInfo(ProgramExecutable()).completeBaseName());
    reg.setKeyType(clsRegHandler::REG_SZ);
    return reg;
}

void LoadSettings()
{
    SetSettingTable(DDNSSettingTable());
    gID = GetServiceSetting(1001);
    gPSW = GetServiceSetting(1002);
    gIP = GetServiceSetting(1003);
    gTime = VbNumber::Val(GetServiceSetting(1004, QStringLiteral("60")));
    gShowForm = GetServiceFlag(1005, QStringLiteral("1"));
    // The negated comparison also catches NaN. E.g. "30" becomes 60, "4000" becomes 3600, and
    // "90.5" stays as it is.
    if (!(gTime >= 60)) gTime = 60;
    if (gTime > 3600) gTime = 3600;
    gServer = GetServiceSetting(1006).trimmed();
    const double timeOut = VbNumber::Val(GetServiceSetting(1007));
    // Zero, a negative number or unreadable text gives 15 seconds, and the result is held to
    // 1..300 s. E.g. "5" gives 5000 ms and "1000" gives 300000 ms.
    gTimeOutMs = int(qBound(1.0, timeOut > 0 ? timeOut : 15.0, 300.0) * 1000);

    gExePath = ProgramExecutable();
    clsRegHandler reg = runEntry();
    // Autostart counts as on when the stored command contains this executable's path; letter case
    // matters.
    gAutoRun = reg.Value().contains(gExePath, Qt::CaseSensitive);
}

void SaveSettings()
{
    SetSettingTable(DDNSSettingTable());
    SetServiceSetting(1001, gID);
    SetServiceSetting(1002, gPSW);
    SetServiceSetting(1003, gIP);
    SetServiceSetting(1004, VbNumber::ToText(gTime));
    SetServiceFlag(1005, gShowForm);
    clsRegHandler reg = runEntry();
    // With autostart off, the value is deleted.
    if (gAutoRun)
        reg.setValue(gExePath);
    else
        reg.DeleteKeyValue();
}
