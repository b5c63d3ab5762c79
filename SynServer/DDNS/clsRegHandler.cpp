/*
 * Emulates registry keys and values on a user-scope QSettings store, where each key is a group
 * marked by ".exists" and each value is saved as "type:hex" under ".values"; the Run key maps to
 * the user's autostart entries instead. clsRegHandler splits a path such as "HKEY_USERS\A\B" into
 * a root and a subkey, then reads or writes the entry named by m_entry according to m_type. REG_SZ
 * is NUL-terminated UTF-8, REG_DWORD is four little-endian bytes and REG_BINARY is decimal text.
 * Each call opens a fresh RegistryStore and syncs at once, so calls share nothing but the stored
 * settings. Errors go to messageSink or m_lastError, depending on the call.
 */
#include "clsRegHandler.h"

#include "AutostartEntry.h"
#include "modOEM.h"
#include "VbNumber.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QtEndian>

#include <limits>

static void showMessage(const QString& title, const QString& text)
{
    // A message box needs a widget application, so without one the text goes to the warning log.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::information(nullptr, title, text);
    else
        qWarning("%s", qPrintable(text));
}

// Every message box in this file goes through this hook, so reassigning it redirects all of them.
std::function<void(const QString&, const QString&)> clsRegHandler::messageSink = showMessage;

namespace {

// The order matters, because GetRootName maps 1 to 7 onto this list by index root - 1; 5 gives
// HKEY_LOCAL_MACHINE.
const char* const RootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                                 "HKEY_DYN_DATA",     "HKEY_LOCAL_MACHINE",  "HKEY_PERFORMANCE_DATA",
                                 "HKEY_USERS"};

// The keys and values of every root, one group per key (lower case, since
// names compare without case); the run-at-log-on key is the user's autostart
// entries instead.
class RegistryStore
{
public:
    RegistryStore()
        : m_s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrine"),
              QStringLiteral("Registry"))
    {
    }

    bool keyExists(const QString& root, const QString& key)
    {
        // The Run key always counts as present; any other key exists only once createKey has
        // written its marker.
        return clsRegHandler::isRunKey(key) || m_s.contains(group(root, key) + QStringLiteral("/.exists"));
    }

    long createKey(const QString& root, const QString& key)
    {
        QString path;
        for (const QString& part : key.split('\\', Qt::SkipEmptyParts)) {
            path += (path.isEmpty() ? QString() : QStringLiteral("\\")) + part;
            // Each ancestor gets a marker, so "A\B\C" marks A, A\B and A\B\C, and keyExists holds
            // for each prefix.
            m_s.setValue(group(root, path) + QStringLiteral("/.exists"), true);
        }
        return sync();
    }

    long deleteKey(const QString& root, const QString& key)
    {
        if (clsRegHandler::isRunKey(key) || !keyExists(root, key)) return clsRegHandler::BadKey;
        m_s.beginGroup(group(root, key));
        const QStringList children = m_s.childGroups();
        m_s.endGroup();
        // A key may hold values but no subkeys; deleting it removes its values along with it.
        if (!children.isEmpty() && children != QStringList{QStringLiteral(".values")})
            return clsRegHandler::AccessDenied; // a key with subkeys stays
        m_s.remove(group(root, key));
        return sync();
    }

    long read(const QString& root, const QString& key, const QString& name, QByteArray& data, int& type)
    {
        if (clsRegHandler::isRunKey(key)) {
            AutostartEntry e(name);
            if (!e.exists()) return clsRegHandler::BadKey;
            type = clsRegHandler::REG_SZ;
            // The command comes back NUL-terminated, matching how setValue writes REG_SZ.
            data = e.command().toUtf8() + '\0';
            return clsRegHandler::Ok;
        }
        // An absent value reads as an empty string, which has no colon and so gives BadKey; type 4
        // with bytes 01 00 00 00 would be stored as "4:01000000".
        const QString v = m_s.value(valueKey(root, key, name)).toString();
        const int colon = v.indexOf(':');
        if (colon <= 0) return clsRegHandler::BadKey;
        type = v.left(colon).toInt();
        data = QByteArray::fromHex(v.mid(colon + 1).toLatin1());
        return clsRegHandler::Ok;
    }

    long write(const QString& root, const QString& key, const QString& name, int type, const QByteArray& data)
    {
        if (clsRegHandler::isRunKey(key)) {
            if (type != clsRegHandler::REG_SZ) return clsRegHandler::InvalidParameter;
            const QString command = QString::fromUtf8(data.left(data.indexOf('\0')));
            return AutostartEntry(name).write(command, AppTitle()) ? clsRegHandler::Ok
                                                                   : clsRegHandler::AccessDenied;
        }
        m_s.setValue(valueKey(root, key, name),
                     QString::number(type) + ':' + QString::fromLatin1(data.toHex()));
        return sync();
    }

    long remove(const QString& root, const QString& key, const QString& name)
    {
        if (clsRegHandler::isRunKey(key)) {
            AutostartEntry e(name);
            if (!e.exists()) return clsRegHandler::BadKey;
            return e.remove() ? clsRegHandler::Ok : clsRegHandler::AccessDenied;
        }
        // A missing value is reported as BadKey, not ignored.
        if (!m_s.contains(valueKey(root, key, name))) return clsRegHandler::BadKey;
        m_s.remove(valueKey(root, key, name));
        return sync();
    }

private:
    static QString group(const QString& root, const QString& key)
    {
        QString g = root;
        for (const QString& part : key.split('\\', Qt::SkipEmptyParts))
            g += '/' + escaped(part);
        // The whole path is lowercased, so "Software\Foo" and "SOFTWARE\foo" share one group;
        // empty parts are skipped, so doubled backslashes collapse.
        return g.toLower();
    }
    static QString valueKey(const QString& root, const QString& key, const QString& name)
    {
        // Values sit in their own ".values" subgroup, so a value name cannot clash with a subkey
        // or the ".exists" marker.
        return group(root, key) + QStringLiteral("/.values/") + escaped(name).toLower();
    }
    // A name may hold "/", which the settings store takes as a separator.
    static QString escaped(QString s)
    {
        // "%" is replaced first, so a name holding "%2F" becomes "%252F" and cannot be mistaken
        // for an escaped slash.
        return s.replace('%', QStringLiteral("%25")).replace('/', QStringLiteral("%2F"));
    }
    long sync()
    {
        m_s.sync();
        // Any store failure after a sync is reported as AccessDenied.
        return m_s.status() == QSettings::NoError ? clsRegHandler::Ok : clsRegHandler::AccessDenied;
    }

    QSettings m_s;
};

} // namespace

bool clsRegHandler::isRunKey(const QString& keyPath)
{
    // Parts are trimmed, empty parts dropped and case ignored, so "
    // software\\Microsoft\Windows\CurrentVersion\Run " still matches.
    QStringList parts = keyPath.split('\\', Qt::SkipEmptyParts);
    for (QString& p : parts)
        p = p.trimmed();
    return parts.join('\\').compare(QLatin1String("Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                                    Qt::CaseInsensitive) == 0;
}

QString clsRegHandler::GetRootName(int root)
{
    // A root outside 1 to 7 gives an empty name.
    return root >= 1 && root <= 7 ? QString::fromLatin1(RootNames[root - 1]) : QString();
}

static bool isRoot(const QString& name)
{
    for (const char* r : RootNames)
        if (name == QLatin1String(r)) return true;
    return false;
}

QString clsRegHandler::GetErrorText(long code)
{
    switch (code) {
    case 2:
    case 1010:
        return QStringLiteral("Bad Key Name");
    case 4:
    case 1012:
        return QStringLiteral("Can't Read Key");
    case 5:
        return QStringLiteral("Access to this key is denied");
    case 8:
    case 14:
        return QStringLiteral("Out of memory");
    case 87:
        return QStringLiteral("Invalid Parameter");
    case 234:
        return QStringLiteral("Buffer Overload");
    case 1009:
    case 1015:
        return QStringLiteral("The Registry Database is corrupt!");
    case 1011:
        return QStringLiteral("Can't Open Key");
    case 1013:
        return QStringLiteral("Can't Write Key");
    default:
        // The sign goes before the magnitude, so -7 gives "Unknown Error Code:  -7" and 7 gives
        // "Unknown Error Code:   7".
        return QStringLiteral("Unknown Error Code:  ") +
               (code < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(qAbs(code));
    }
}

std::optional<clsRegHandler::Parsed> clsRegHandler::ParseKeyPath(const QString& path) const
{
    // Only a malformed prefix or a trailing backslash shows the format message; an unknown root
    // fails without one.
    if (!path.startsWith(QLatin1String("HKEY_")) || path.endsWith('\\')) {
        messageSink(AppTitle(), QStringLiteral("Incorrect Format:\n\n") + path);
        return std::nullopt;
    }
    const int slash = path.indexOf('\\');
    // The path splits at the first backslash, so "HKEY_USERS\A\B" gives root HKEY_USERS and key
    // "A\B"; with no backslash the key is empty.
    Parsed p{slash < 0 ? path : path.left(slash), slash < 0 ? QString() : path.mid(slash + 1)};
    if (!isRoot(p.root)) return std::nullopt;
    return p;
}

QString clsRegHandler::fail(long code)
{
    // Read methods return this text as their result, so a failed read yields "Error: ..." in place
    // of a value.
    m_lastError = QStringLiteral("Error: ") + GetErrorText(code);
    return m_lastError;
}

void clsRegHandler::WriteRaw(int type, const QByteArray& data)
{
    const auto p = ParseKeyPath(path());
    if (!p) return;
    RegistryStore store;
    // Writing never creates the key, so a missing key gives BadKey; errors go to messageSink and
    // leave m_lastError unchanged.
    long code = store.keyExists(p->root, p->key) ? Ok : BadKey;
    if (code == Ok) code = store.write(p->root, p->key, m_entry, type, data);
    if (code != Ok) messageSink(AppTitle(), GetErrorText(code));
}

bool clsRegHandler::setValue(const QString& text)
{
    switch (m_type) {
    case REG_SZ:
        WriteRaw(REG_SZ, text.toUtf8() + '\0');
        return true;
    case REG_DWORD: {
        const double n = VbNumber::RoundHalfEven(VbNumber::Val(text));
        // The range is checked before the cast, because converting an out-of-range double to
        // qint32 is undefined; rounding is half-even, so "2.5" gives 2 and "3.5" gives 4.
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            return false; // overflow: reaches the caller, nothing is written
        QByteArray data(4, '\0');
        // 258 is stored as 02 01 00 00.
        qToLittleEndian<qint32>(qint32(n), data.data());
        WriteRaw(REG_DWORD, data);
        return true;
    }
    case REG_BINARY:
        // The number's decimal text, one byte per character.
        WriteRaw(REG_BINARY, VbNumber::ToText(VbNumber::Val(text)).toLatin1());
        return true;
    default:
        // Any other type writes nothing and still reports success.
        return true;
    }
}

long clsRegHandler::readRaw(QByteArray& data, int& type)
{
    const auto p = ParseKeyPath(path());
    // -1 marks a path that did not parse, apart from the store codes, and callers turn it into an
    // empty string.
    if (!p) return -1;
    RegistryStore store;
    if (!store.keyExists(p->root, p->key)) return BadKey;
    return store.read(p->root, p->key, m_entry, data, type);
}

QString clsRegHandler::ReadString()
{
    QByteArray data;
    int type = 0;
    const long code = readRaw(data, type);
    if (code < 0) return QString();
    if (code != Ok) return fail(code);
    // More than 255 stored bytes, terminator included, fail as MoreData.
    if (data.size() > 255) return fail(MoreData);
    const int nul = data.indexOf('\0');
    // Text stops at the first NUL; only leading spaces are stripped, so tabs and trailing spaces
    // stay.
    QString text = QString::fromUtf8(nul < 0 ? data : data.left(nul));
    int lead = 0;
    while (lead < text.size() && text[lead] == ' ')
        ++lead;
    return text.mid(lead);
}

QString clsRegHandler::ReadDWord()
{
    QByteArray data;
    int type = 0;
    const long code = readRaw(data, type);
    if (code < 0) return QString();
    if (code != Ok) return fail(code);
    if (data.size() > 4) return fail(MoreData);
    // Short data is zero-padded at the high end, so the single byte 05 reads as 5.
    data.append(QByteArray(4 - data.size(), '\0'));
    return QString::number(qFromLittleEndian<qint32>(data.constData()));
}

QString clsRegHandler::ReadBinary()
{
    QByteArray data;
    int type = 0;
    const long code = readRaw(data, type);
    if (code < 0) return QString();
    if (code != Ok) return fail(code);
    // Each byte becomes one Latin-1 character, which turns the decimal text written by setValue
    // back into itself.
    return QString::fromLatin1(data);
}

QString clsRegHandler::Value()
{
    switch (m_type) {
    case REG_SZ:
        return ReadString();
    case REG_DWORD:
        return ReadDWord();
    case REG_BINARY:
        return ReadBinary();
    default:
        return QString();
    }
}

void clsRegHandler::CreateKey()
{
    // An empty root means the path did not name one; this call uses the parsed parts and discards
    // createKey's result code.
    if (m_root.isEmpty()) {
        messageSink(AppTitle(), QStringLiteral("Incorrect Format:\n\n") + path());
        return;
    }
    RegistryStore().createKey(m_root, m_subKey);
}

void clsRegHandler::DeleteKey()
{
    if (m_root.isEmpty()) {
        messageSink(AppTitle(), QStringLiteral("Incorrect Format:\n\n") + path());
        return;
    }
    RegistryStore().deleteKey(m_root, m_subKey);
}

void clsRegHandler::DeleteKeyValue()
{
    if (m_root.isEmpty()) {
        messageSink(AppTitle(), QStringLiteral("Incorrect Format:\n\n") + path());
        return;
    }
    RegistryStore store;
    // A missing key is skipped silently, and the result of remove is discarded.
    if (store.keyExists(m_root, m_subKey)) store.remove(m_root, m_subKey, m_entry);
}
