/*
 * Resolves each numbered setting through a fixed catalogue to a store (MAIN.INI, per-user
 * QSettings or the sys_Setting table), a section and key, and a default, then reads or writes it
 * there. Both GetSetting overloads go through read(), which picks the default to use, fetches the
 * value, and stores the default when the key is missing. File-valued settings pass through
 * storedFile on the way in and fullFile on the way out, so the stores hold paths relative to m_dir
 * while callers see full paths. read and SetSetting clear m_error first and leave a message in it
 * on failure.
 */
#include "CSetting.h"

#include "AppPath.h"
#include "IniFile.h"

#include <QDir>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// One catalogue line. store holds a Store value, and section and key name the place within that
// store.
struct Row
{
    int number;
    const char* section;
    const char* key;
    int store;
    const char* def; // "@" + name: a file in the program folder
    const char* caption;
};

// clang-format off
const Row kCatalogue[] = {
    {200, "Business", "CarrySetting", 2, "0.5", "收银进位设置"},
    {201, "Business", "OpenCashDrawer", 0, "False", "结帐时通过COM（串口）打开钱箱"},
    {202, "Business", "CashDrawerComm", 0, "COM1", "连接钱箱的COM端口"},
    {203, "Business", "CashDrawerSettings", 0, "9600,N,8,1", "连接钱箱的COM端口设置"},
    {204, "Business", "CashDrawerOutput", 0, "/n", "打开钱箱的指令"},
    {205, "Business", "OpenCashDrawerLpt", 0, "False", "结帐时通过LPT打开钱箱"},
    {206, "Business", "CashDrawerLpt", 0, "LPT1", "连接钱箱的LPT端口"},
    {208, "Business", "OpenCashDrawerExe", 0, "False", "通过外部程序打开钱箱"},
    {209, "Business", "CashDrawerExe", 0, "OpenCashDrawer.exe", "打开钱箱的外包程序"},
    {210, "Display", "Type", 0, "", "顾客显示屏的类型"},
    {211, "Display", "Comm", 0, "COM1", "连接钱箱的COM端口"},
    {212, "Display", "OpenCashDrawer", 0, "False", "结帐时打开钱箱"},
    {301, "CheckUser", "SentMenu", 2, "0", "赠送菜"},
    {302, "CheckUser", "CancelMenu", 2, "0", "退菜"},
    {303, "CheckUser", "ChangeMenuPrice", 2, "0", "修改菜价格"},
    {304, "CheckUser", "ChangeServiceRate", 2, "0", "修改服务费率"},
    {305, "CheckUser", "DoDiscount", 2, "0", "打折"},
    {306, "CheckUser", "TransferTable", 2, "0", "转台"},
    {307, "CheckUser", "MergeTable", 2, "0", "合并台"},
    {308, "CheckUser", "UnCheckOut", 2, "0", "撤销埋单"},
    {309, "CheckUser", "CheckOutNull", 2, "0", "零结帐"},
    {310, "CheckUser", "JustCheckOut", 2, "0", "实收结帐"},
    {801, "Branch", "ID", 2, "ZD", "分店编码"},
    {802, "Branch", "Name", 2, "总店", "分店名称"},
    {901, "Local", "StationID", 0, "", "客户端编号"},
    {902, "Local", "StationName", 0, "", "客户端名称"},
    {903, "Local", "TimesUp", 0, "60", "触摸屏延时退出秒数"},
    {910, "MDIBackgroud", "FileName", 0, "@mdi.bmp", "背景图片"},
    {911, "MDIBackgroud", "Position", 0, "mdiStretched", "显示方式"},
    {912, "TouchBackgroud", "FileName", 0, "@touch.bmp", "背景图片"},
    {913, "TouchBackgroud", "Position", 0, "mdiStretched", "显示方式"},
    {1101, "LocalPrint", "PrinterName", 0, "", "打印机名称"},
    {1102, "LocalPrint", "Width", 0, "0", "打印宽度"},
    {1103, "LocalPrint", "MarginLeft", 0, "0", "左边距"},
    {1104, "LocalPrint", "MarginTop", 0, "0", "上边距"},
};
// clang-format on

const QString kOrganisation = QStringLiteral("Tavrine");

} // namespace

// Empty arguments fall back to the program folder and the title qov; the title also names the
// per-user store.
CSetting::CSetting(const QSqlDatabase& db, const QString& programDir, const QString& programTitle)
    : m_db(db), m_dir(programDir.isEmpty() ? AppPath() : programDir),
      m_title(programTitle.isEmpty() ? QStringLiteral("qov") : programTitle)
{
}

QList<int> CSetting::numbers()
{
    QList<int> n;
    for (const Row& r : kCatalogue)
        n << r.number;
    return n;
}

CSetting::Entry CSetting::entry(int number) const
{
    for (const Row& r : kCatalogue) {
        if (r.number != number) continue;
        Entry e{
            r.number, QString::fromUtf8(r.section), QString::fromUtf8(r.key), QString::fromUtf8(r.caption),
            r.store,  QString::fromUtf8(r.def)};
        // A leading @ is replaced by the folder and the entry is marked as a program file. For
        // example, @mdi.bmp with m_dir /app becomes /app/mdi.bmp.
        if (e.defaultValue.startsWith('@')) {
            e.defaultValue = QDir(m_dir).filePath(e.defaultValue.mid(1));
            e.programFile = true;
        }
        return e;
    }
    // All unknown numbers share one sys_Setting row, NOTHING/NOTHING, with NOTHING as its default.
    const QString nothing = QStringLiteral("NOTHING");
    return Entry{number, nothing, nothing, nothing, Database, nothing};
}

QString CSetting::storedFile(const QString& file) const
{
    // Blank and already relative paths pass through unchanged. An absolute path becomes relative
    // only when it lies under m_dir: /app/pics/a.bmp with m_dir /app becomes pics/a.bmp.
    if (file.trimmed().isEmpty() || QDir::isRelativePath(file)) return file;
    const QString relative = QDir(m_dir).relativeFilePath(file);
    // A result starting with ../ lies outside the folder. An absolute result means no relative
    // path exists, such as a file on another drive. Both keep the original text.
    if (relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative)) return file;
    return relative;
}

QString CSetting::fullFile(const QString& stored) const
{
    // Only non-blank relative paths are joined to m_dir. cleanPath folds away ./ and ../ parts, so
    // pics/../a.bmp becomes /app/a.bmp.
    if (stored.trimmed().isEmpty() || !QDir::isRelativePath(stored)) return stored;
    return QDir::cleanPath(QDir(m_dir).filePath(stored));
}

QString CSetting::mainIniPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("MAIN.INI"));
}

// False only when the query fails. found tells whether a row exists, and value is empty when none
// does.
bool CSetting::readDb(const Entry& e, QString* value, bool* found)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT Content FROM sys_Setting WHERE Type = ? AND Attribute = ?"));
    q.addBindValue(e.section);
    q.addBindValue(e.key);
    if (!q.exec()) {
        m_error = QStringLiteral("cannot read setting %1 (%2/%3): %4")
                      .arg(e.number)
                      .arg(e.section, e.key, q.lastError().text());
        return false;
    }
    *found = q.next();
    *value = *found ? q.value(0).toString() : QString(); // Null reads as ""
    return true;
}

bool CSetting::insertDbIfMissing(const Entry& e, const QString& value)
{
    // Another terminal may insert the same row at this moment: its row wins.
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO sys_Setting (Type, Attribute, Content) VALUES (?, ?, ?) "
                             "ON CONFLICT (Type, Attribute) DO NOTHING"));
    q.addBindValue(e.section);
    q.addBindValue(e.key);
    q.addBindValue(value);
    if (!q.exec()) {
        m_error = QStringLiteral("cannot store setting %1 (%2/%3): %4")
                      .arg(e.number)
                      .arg(e.section, e.key, q.lastError().text());
        return false;
    }
    return true;
}

QString CSetting::GetSetting(int Setting, const QString& Default, bool* ok)
{
    return read(entry(Setting), Default, ok);
}

QString CSetting::GetSetting(const QString& section, const QString& key, const QString& Default, bool* ok)
{
    // An unnumbered setting always lives in sys_Setting, takes Default as its only default, and
    // gets no file handling.
    return read(Entry{0, section, key, QString(), Database, Default}, Default, ok);
}

QString CSetting::read(const Entry& e, const QString& Default, bool* ok)
{
    m_error.clear();
    // A Default made only of spaces counts as blank and falls back to the entry's default; for the
    // unnumbered overload the two are the same text.
    QString def = Default.trimmed().isEmpty() ? e.defaultValue : Default;
    // A file default is made folder-relative first, so a missing key is stored as, say, mdi.bmp
    // rather than a full path.
    if (e.programFile) def = storedFile(def);
    bool good = true;
    QString value;
    switch (e.store) {
    case MainIni: {
        IniFile ini(mainIniPath());
        // A present key is read as it stands. Only a missing key gets def, which is also written
        // so the next read finds it.
        if (ini.contains(e.section, e.key)) {
            value = ini.read(e.section, e.key, def);
            // As an older program stored it: the same file, kept relative.
            if (e.programFile && storedFile(value) != value) {
                value = storedFile(value);
                good = ini.write(e.section, e.key, value);
                if (!good) m_error = QStringLiteral("cannot write %1").arg(ini.path());
            }
        } else {
            value = def;
            // A failed write still answers def, with ok false.
            if (!ini.write(e.section, e.key, def)) {
                m_error = QStringLiteral("cannot write %1").arg(ini.path());
                good = false;
            }
        }
        break;
    }
    case UserStore: {
        // Opened on each call with the same organisation and title as SetSetting, so both reach
        // the same store. sync and status reveal a failed write.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, m_title);
        // Section and key form one slash-separated QSettings path, such as Local/StationID.
        const QString path = e.section + '/' + e.key;
        if (s.contains(path)) {
            value = s.value(path).toString();
        } else {
            value = def;
            s.setValue(path, def);
            s.sync();
            good = s.status() == QSettings::NoError;
        }
        break;
    }
    case Database:
    case Database3: {
        bool found = false;
        good = readDb(e, &value, &found);
        if (good && !found) {
            good = insertDbIfMissing(e, def);
            // Read again: a row stored meanwhile by another terminal wins.
            if (good) good = readDb(e, &value, &found) && found;
        }
        // Any failed step answers def: the first read, the insert, or a re-read that fails or
        // still finds no row.
        if (!good) value = def;
        break;
    }
    // An unknown store answers an empty value with ok true.
    default:
        break;
    }
    if (ok) *ok = good;
    // File settings come back as full paths: a stored pics/a.bmp reads as /app/pics/a.bmp.
    return e.programFile ? fullFile(value) : value;
}

bool CSetting::SetSetting(int Setting, const QString& Value)
{
    m_error.clear();
    const Entry e = entry(Setting);
    // The value is made folder-relative before it goes into any store, the same conversion read
    // applies to its defaults.
    const QString value = e.programFile ? storedFile(Value) : Value;
    switch (e.store) {
    case MainIni: {
        IniFile ini(mainIniPath());
        if (!ini.write(e.section, e.key, value)) {
            m_error = QStringLiteral("cannot write %1").arg(ini.path());
            return false;
        }
        return true;
    }
    case UserStore: {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, m_title);
        s.setValue(e.section + '/' + e.key, value);
        s.sync();
        return s.status() == QSettings::NoError;
    }
    case Database:
    case Database3: {
        QSqlQuery q(m_db);
        // Unlike insertDbIfMissing, this upsert overwrites Content, so SetSetting replaces
        // whatever another terminal stored.
        q.prepare(QStringLiteral("INSERT INTO sys_Setting (Type, Attribute, Content) VALUES (?, ?, ?) "
                                 "ON CONFLICT (Type, Attribute) DO UPDATE SET Content = excluded.Content"));
        q.addBindValue(e.section);
        q.addBindValue(e.key);
        q.addBindValue(value);
        if (!q.exec()) {
            m_error = QStringLiteral("cannot store setting %1 (%2/%3): %4")
                          .arg(Setting)
                          .arg(e.section, e.key, q.lastError().text());
            return false;
        }
        return true;
    }
    // An unknown store stores nothing and still reports success.
    default:
        return true;
    }
}

int CSetting::GetCheckUserMode(int lCheckUser)
{
    // With no stored value this answers the catalogue default, "0" for 301-310, and stores that
    // default as read does.
    const QString v = GetSetting(lCheckUser);
    if (v == QLatin1String("1")) return 1;
    if (v == QLatin1String("2")) return 2;
    return 0;
}
