/*
 * Holds the FTP program's settings as globals and moves them between memory and the numbered
 * entries 1001-1019 of the service setting store. LoadSettings installs this program's table, then
 * reads every entry: it repairs bad limits with their defaults, turns a clear-text password into
 * its hash and writes that back, and reads autostart from the log-on entry rather than the table.
 * SaveSettings installs the same table and writes every global back, then creates or removes the
 * autostart entry. Both call SetSettingTable first, because the numbers passed to the Get/Set
 * calls are looked up through it.
 */
#include "modPublic.h"

#include "AutostartEntry.h"
#include "FtpPassword.h"
#include "modSetting.h"
#include "VbNumber.h"

#include <QDir>

#include <algorithm>
#include <limits>

// Starting values until LoadSettings overwrites each one; gAutoRun has no table entry and comes
// from the autostart entry instead.
QString gLocalAddr;
int gPort = 21;
QString gRootDir;
QString gLogDir;
QString gUserName;
QString gPassword;
bool gAllowAnonymous = false;
bool gAllowRestart = true;
bool gShowForm = true;
bool gAutoRun = false;
int gPasvPortFrom = 0;
int gPasvPortTo = 0;
QString gPasvAddress;
int gIdleTimeout = 300;
int gLoginTimeout = 60;
int gMaxConnections = 100;
int gMaxConnectionsPerAddress = 10;
int gStallTimeout = 300;
int gMaxLoginFailures = 10;
int gLoginLockTime = 300;

SettingTable FtpSettingTable()
{
    const QString s = QStringLiteral("FtpServer");
    const QString dir = QDir::toNativeSeparators(ServiceProgramDir());
    // Appends "/Log" unless the folder already ends with '/': "/opt/app" and "/opt/app/" both give
    // "/opt/app/Log".
    const QString logDir = dir + (dir.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + "Log";
    // Each entry maps a setting number to its section, key, label and default text; limitValue
    // reads the default back when a stored limit is unusable.
    return {
        {1001, {s, QStringLiteral("LocalAddr"), QStringLiteral("地址"), 0, QString()}},
        {1002, {s, QStringLiteral("Port"), QStringLiteral("端口"), 0, QStringLiteral("21")}},
        {1003, {s, QStringLiteral("RootDir"), QStringLiteral("站点目录"), 0, dir}},
        {1004, {s, QStringLiteral("LogDir"), QStringLiteral("日志目录"), 0, logDir}},
        {1005, {s, QStringLiteral("UserName"), QStringLiteral("用户名"), 0, QStringLiteral("branch")}},
        // The built-in password is only the default; it is stored as a hash.
        {1006, {s, QStringLiteral("Password"), QStringLiteral("密码"), 0, QStringLiteral("pelor")}},
        // Off unless the office turns it on: anonymous users could read
        // every branch's member data.
        {1007, {s, QStringLiteral("AllowAnonymous"), QStringLiteral("允许匿名登录"), 0, QStringLiteral("0")}},
        {1008,
         {s, QStringLiteral("AllowRestart"), QStringLiteral("允许重新启动服务"), 0, QStringLiteral("1")}},
        {1009, {s, QStringLiteral("ShowForm"), QStringLiteral("显示主窗口"), 0, QStringLiteral("1")}},
        // Behind a router: the data ports it forwards and the outside address.
        {1010,
         {s, QStringLiteral("PasvPortFrom"), QStringLiteral("被动模式起始端口"), 0, QStringLiteral("0")}},
        {1011, {s, QStringLiteral("PasvPortTo"), QStringLiteral("被动模式结束端口"), 0, QStringLiteral("0")}},
        {1012, {s, QStringLiteral("PasvAddress"), QStringLiteral("被动模式公布地址"), 0, QString()}},
        // Limits that keep one client, or a crowd, from taking the server.
        {1013, {s, QStringLiteral("IdleTimeout"), QStringLiteral("空闲超时(秒)"), 0, QStringLiteral("300")}},
        {1014, {s, QStringLiteral("LoginTimeout"), QStringLiteral("登录超时(秒)"), 0, QStringLiteral("60")}},
        {1015, {s, QStringLiteral("MaxConnections"), QStringLiteral("最大连接数"), 0, QStringLiteral("100")}},
        {1016,
         {s, QStringLiteral("MaxConnectionsPerAddress"), QStringLiteral("每个地址最大连接数"), 0,
          QStringLiteral("10")}},
        {1017, {s, QStringLiteral("StallTimeout"), QStringLiteral("传输停滞超时(秒)"), 0, QStringLiteral("300")}},
        {1018,
         {s, QStringLiteral("MaxLoginFailures"), QStringLiteral("登录失败次数上限"), 0, QStringLiteral("10")}},
        {1019, {s, QStringLiteral("LoginLockTime"), QStringLiteral("登录锁定时间(秒)"), 0, QStringLiteral("300")}},
    };
}

const Edition& FtpEdition()
{
    // Built once, on the first call; every later call returns the same object.
    static const Edition e =
        SuiteEdition(QStringLiteral("数据同步FTP服务器"), QStringLiteral("數據同步FTP伺服器"),
                     QStringLiteral("Data Sync FTP Server"));
    return e;
}

QString StoredPassword(const QString& typed)
{
    // Text already in hash form is passed through, so storing a stored value again never hashes a
    // hash; any other text is hashed.
    return FtpPassword::isHash(typed) ? typed : FtpPassword::hash(typed);
}

// The stored number as a 32-bit integer, halves to even. A port outside
// 0-65535 is kept as stored, so the start refuses it rather than serving on
// a port nobody chose; beyond 32 bits it stays beyond the range.
static int portValue(const QString& text)
{
    // Example: "21.5" rounds to 22 and "20.5" to 20. The clamp comes before the int conversion, so
    // "1e12" becomes INT_MAX, which Listen then refuses as out of range.
    const double v = VbNumber::RoundHalfEven(VbNumber::Val(text));
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// A limit or time-out: a whole number from 0 up; anything else takes the
// setting's default.
static int limitValue(int setting)
{
    bool ok = false;
    // The trimmed text must parse as an int that is at least 0. "abc", "" or "-5" for 1013 writes
    // "300" back to the store and returns 300.
    const int v = GetServiceSetting(setting).trimmed().toInt(&ok);
    if (ok && v >= 0) return v;
    const QString def = FtpSettingTable().value(setting).Default;
    SetServiceSetting(setting, def);
    return def.toInt();
}

void LoadSettings()
{
    // The table has to be in place before the first GetServiceSetting, since the numbers resolve
    // through it.
    SetSettingTable(FtpSettingTable());
    gLocalAddr = GetServiceSetting(1001);
    // The address list's "all" item is held as empty, which Listen takes to mean every local
    // address.
    if (gLocalAddr == AllAddresses()) gLocalAddr.clear();
    gPort = portValue(GetServiceSetting(1002));
    gRootDir = GetServiceSetting(1003);
    gLogDir = GetServiceSetting(1004);
    gUserName = GetServiceSetting(1005);
    // A password still in clear (the default, an older file) is replaced by
    // its hash at once.
    const QString stored = GetServiceSetting(1006);
    gPassword = StoredPassword(stored);
    // The hash is written back only when it differs from the stored text and is not empty, so an
    // already hashed value is not rewritten on every load.
    if (gPassword != stored && !gPassword.isEmpty()) SetServiceSetting(1006, gPassword);
    gAllowAnonymous = GetServiceFlag(1007);
    gAllowRestart = GetServiceFlag(1008);
    gShowForm = GetServiceFlag(1009);
    // Unlike gPort, passive ports are forced into range: a stored 70000 becomes 65535, and -1
    // becomes 0.
    gPasvPortFrom = std::clamp(portValue(GetServiceSetting(1010)), 0, 65535);
    gPasvPortTo = std::clamp(portValue(GetServiceSetting(1011)), 0, 65535);
    gPasvAddress = GetServiceSetting(1012).trimmed();
    gIdleTimeout = limitValue(1013);
    gLoginTimeout = limitValue(1014);
    gMaxConnections = limitValue(1015);
    gMaxConnectionsPerAddress = limitValue(1016);
    gStallTimeout = limitValue(1017);
    gMaxLoginFailures = limitValue(1018);
    gLoginLockTime = limitValue(1019);
    const AutostartEntry entry(ProgramName());
    // On only when the entry exists and its command names this executable, so an entry that names
    // some other program path reads as off.
    gAutoRun = entry.exists() && entry.command().contains(ProgramExecutable());
}

void SaveSettings()
{
    SetSettingTable(FtpSettingTable());
    // The same mapping as on load; it also clears the global itself, not just the stored value.
    if (gLocalAddr == AllAddresses()) gLocalAddr.clear();
    SetServiceSetting(1001, gLocalAddr);
    // gPort is written as held, so an out-of-range port kept by portValue stays in the file
    // unchanged.
    SetServiceSetting(1002, QString::number(gPort));
    SetServiceSetting(1003, gRootDir);
    SetServiceSetting(1004, gLogDir);
    SetServiceSetting(1005, gUserName);
    SetServiceSetting(1006, gPassword);
    SetServiceFlag(1007, gAllowAnonymous);
    SetServiceFlag(1008, gAllowRestart);
    SetServiceFlag(1009, gShowForm);
    SetServiceSetting(1010, QString::number(gPasvPortFrom));
    SetServiceSetting(1011, QString::number(gPasvPortTo));
    SetServiceSetting(1012, gPasvAddress);
    SetServiceSetting(1013, QString::number(gIdleTimeout));
    SetServiceSetting(1014, QString::number(gLoginTimeout));
    SetServiceSetting(1015, QString::number(gMaxConnections));
    SetServiceSetting(1016, QString::number(gMaxConnectionsPerAddress));
    SetServiceSetting(1017, QString::number(gStallTimeout));
    SetServiceSetting(1018, QString::number(gMaxLoginFailures));
    SetServiceSetting(1019, QString::number(gLoginLockTime));
    AutostartEntry entry(ProgramName());
    // The autostart entry follows the flag: it is written with this executable and the title, or
    // removed.
    if (gAutoRun)
        entry.write(AutostartEntry::execValue(ProgramExecutable()), AppTitle());
    else
        entry.remove();
}
