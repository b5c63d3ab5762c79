#include "MonitorConfig.h"

#include "IniFile.h"
#include "Wardex.h"

#include <QDir>

QString MonitorConfig::profilePath(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("Monitor.ini"));
}

int MonitorConfig::profileInt(const QString& value, bool present, int def)
{
    if (!present) return def;
    const QString t = value.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 v = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        v = v * 10 + (t[i].unicode() - '0');
        if (v > std::numeric_limits<int>::max()) break;
    }
    v = qMin<qint64>(v, std::numeric_limits<int>::max());
    return int(negative ? -v : v);
}

bool MonitorConfig::sameList(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

MonitorConfig MonitorConfig::load(const QString& programDir)
{
    MonitorConfig c;
    const IniFile ini(profilePath(programDir));
    const QDir dir(programDir);

    // A relative folder is taken from the program folder, never from
    // wherever the watchdog happened to be started.
    const QString path = ini.read(QStringLiteral("Base"), QStringLiteral("Path"), programDir);
    c.Path = CutText(path.isEmpty() ? path : QDir::cleanPath(dir.absoluteFilePath(path)), kDirChars);

    c.ShowDebugWindow =
        profileInt(ini.read(QStringLiteral("Debug"), QStringLiteral("ShowDebugWindow")),
                   ini.contains(QStringLiteral("Debug"), QStringLiteral("ShowDebugWindow")), 0) == 1;
    c.showICon = profileInt(ini.read(QStringLiteral("Base"), QStringLiteral("showICon")),
                            ini.contains(QStringLiteral("Base"), QStringLiteral("showICon")), 0);
    c.PromptProcPath = CutText(ini.read(QStringLiteral("UPS"), QStringLiteral("PromptProcPath"),
                                        QLatin1String(kDefaultPromptProcPath)),
                               kDirChars);

    int used = 0;
    for (const QString& key : ini.keys(QStringLiteral("Process"))) {
        used += int(key.size()) + 1;
        if (used > kKeyNameBuffer - 1) // the list's own final terminator
            break;
        c.ProcessList << CutText(ini.read(QStringLiteral("Process"), key), kNameChars);
    }

    c.FullPath = CutText(ini.read(QStringLiteral("WatchDog"), QStringLiteral("FullPath")), kDirChars);
    c.WarningProcPath = ini.read(QStringLiteral("WatchDog"), QStringLiteral("WarningProcPath"),
                                 QLatin1String(kDefaultWarningProcPath));
    c.ShutdownCommand = ini.read(QStringLiteral("Base"), QStringLiteral("ShutdownCommand"));
    return c;
}
