/*
 * Reads Monitor.ini from the program folder into a MonitorConfig and records in problems each gap
 * the log should report. load reads every key through IniFile with a default. It turns numeric
 * keys into ints with profileInt and resolves the base folder against the program folder. sameList
 * lets a caller tell whether a reload changed the watched list.
 */
#include "MonitorConfig.h"

#include "IniFile.h"
#include "Wardex.h"

#include <QDir>
#include <QFileInfo>

QString MonitorConfig::profilePath(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("Monitor.ini"));
}

int MonitorConfig::profileInt(const QString& value, bool present, int def)
{
    // A missing key gives def, and a present key with no leading digits gives 0. For example "abc"
    // gives 0, " -12abc" gives -12 and "+7 " gives 7.
    if (!present) return def;
    const QString t = value.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 v = 0;
    // Only ASCII digits count, so other Unicode digits end the number. The loop stops once v
    // passes INT_MAX, and the clamp below turns "99999999999" into 2147483647, or -2147483647 with
    // a leading minus.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        v = v * 10 + (t[i].unicode() - '0');
        if (v > std::numeric_limits<int>::max()) break;
    }
    v = qMin<qint64>(v, std::numeric_limits<int>::max());
    return int(negative ? -v : v);
}

bool MonitorConfig::sameList(const QStringList& a, const QStringList& b)
{
    // Order matters: [a, b] and [B, A] compare as different lists.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

MonitorConfig MonitorConfig::load(const QString& programDir)
{
    MonitorConfig c;
    const QString file = profilePath(programDir);
    const IniFile ini(file);
    const QDir dir(programDir);
    if (!QFileInfo::exists(file)) c.problems << QStringLiteral("%1 is missing: nothing to watch").arg(file);

    // A relative folder is taken from the program folder, never from
    // wherever the watchdog happened to be started.
    const QString path = ini.read(QStringLiteral("Base"), QStringLiteral("Path"), programDir);
    // A Path that is present but empty stays empty and skips the folder check. With programDir
    // /opt/w, Path "bin/../run" becomes /opt/w/run; an absolute Path is only cleaned.
    c.Path = path.isEmpty() ? path : QDir::cleanPath(dir.absoluteFilePath(path));
    if (!c.Path.isEmpty() && !QFileInfo(c.Path).isDir())
        c.problems << QStringLiteral(
                          "[Base] Path %1 is not a folder: programs start in the watchdog's folder")
                          .arg(c.Path);

    // Only the value 1 turns this on. A missing key reads as 0, so after any load the field is
    // false unless the file says 1.
    c.ShowDebugWindow =
        profileInt(ini.read(QStringLiteral("Debug"), QStringLiteral("ShowDebugWindow")),
                   ini.contains(QStringLiteral("Debug"), QStringLiteral("ShowDebugWindow")), 0) == 1;
    c.showICon = profileInt(ini.read(QStringLiteral("Base"), QStringLiteral("showICon")),
                            ini.contains(QStringLiteral("Base"), QStringLiteral("showICon")), 0);
    // Command lines keep their quotes: a quoted program path with blanks in
    // it is one word.
    c.PromptProcPath = ini.readRaw(QStringLiteral("UPS"), QStringLiteral("PromptProcPath"),
                                   QLatin1String(kDefaultPromptProcPath));

    const QStringList keys = ini.keys(QStringLiteral("Process"));
    for (const QString& key : keys) {
        const QString value = ini.readRaw(QStringLiteral("Process"), key);
        // An empty value is reported but still appended, so ProcessList keeps one entry per key in
        // file order; the window skips blank names when it starts monitors.
        if (value.isEmpty()) c.problems << QStringLiteral("[Process] %1 names no program").arg(key);
        c.ProcessList << value;
    }
    // This is checked only when the file exists, so a missing file is reported once, not twice.
    if (keys.isEmpty() && QFileInfo::exists(file))
        c.problems << QStringLiteral("%1 lists no program in [Process]: nothing to watch").arg(file);

    c.FullPath = ini.read(QStringLiteral("WatchDog"), QStringLiteral("FullPath"));
    c.WarningProcPath = ini.read(QStringLiteral("WatchDog"), QStringLiteral("WarningProcPath"),
                                 QLatin1String(kDefaultWarningProcPath));
    c.ShutdownCommand = ini.read(QStringLiteral("Base"), QStringLiteral("ShutdownCommand"));
    return c;
}
