/*
 * Maps setting numbers to stored values through the table given to SetSettingTable: Kind 0 rows
 * live in MAIN.INI in the program folder, and Kind 1 rows live in the per-user store named after
 * AppTitle(). GetServiceSetting reads a value and then writes it back through SetServiceSetting,
 * and the flag helpers build on those two. The program folder and executable path fall back to
 * Qt's application paths while unset.
 */
#include "modSetting.h"

#include "IniFile.h"
#include "modOEM.h"
#include "PerUserStore.h"
#include "VbNumber.h"

#include <QCoreApplication>
#include <QDir>

static QString s_programDir;
static SettingTable s_table;
static QString s_executable;

QString ServiceProgramDir()
{
    return s_programDir.isEmpty() ? QCoreApplication::applicationDirPath() : s_programDir;
}

void SetServiceProgramDir(const QString& dir)
{
    s_programDir = dir;
}

QString MainIniPath()
{
    return QDir(ServiceProgramDir()).filePath(QStringLiteral("MAIN.INI"));
}

QString ProgramExecutable()
{
    return s_executable.isEmpty() ? QCoreApplication::applicationFilePath() : s_executable;
}

void SetProgramExecutable(const QString& path)
{
    s_executable = path;
}

void SetSettingTable(const SettingTable& table)
{
    s_table = table;
}

SettingInfo GetSettingInfo(int Setting)
{
    return s_table.value(Setting);
}

QString GetServiceSetting(int Setting, const QString& Default)
{
    SettingInfo info = GetSettingInfo(Setting);
    // A caller default of only blanks keeps the row's default, so "   " leaves "21" for a row that
    // defaults to "21".
    if (!Default.trimmed().isEmpty()) info.Default = Default;
    QString value;
    // A number without a row returns the default without touching any store.
    if (info.Key.isEmpty()) return info.Default;
    switch (info.Kind) {
    case 0:
        value = IniFile(MainIniPath()).read(info.Section, info.Key, info.Default);
        break;
    case 1:
        value = PerUserStore::GetSetting(AppTitle(), info.Section, info.Key, info.Default);
        break;
    default:
        break;
    }
    // The write-back result is ignored, so a read still returns its value when the store cannot be
    // written.
    SetServiceSetting(Setting, value);
    return value;
}

bool SetServiceSetting(int Setting, const QString& Value)
{
    const SettingInfo info = GetSettingInfo(Setting);
    if (info.Key.isEmpty()) return false; // no row: nothing to store
    switch (info.Kind) {
    case 0: {
        // MAIN.INI of the services holds the FTP and DDNS passwords.
        IniFile ini(MainIniPath());
        // Keeps group and others from reading the file, as the tests check.
        ini.setOwnerOnly(true);
        return ini.write(info.Section, info.Key, Value);
    }
    case 1:
        return PerUserStore::SaveSetting(AppTitle(), info.Section, info.Key, Value);
    default:
        return false;
    }
}

bool GetServiceFlag(int Setting, const QString& Default)
{
    return VbNumber::Val(GetServiceSetting(Setting, Default)) != 0;
}

bool SetServiceFlag(int Setting, bool on)
{
    return SetServiceSetting(Setting, on ? QStringLiteral("1") : QStringLiteral("0"));
}
