/*
 * Writes, reads back and removes an XDG autostart desktop file for one named program. folder()
 * picks the directory from XDG_CONFIG_HOME or ~/.config, and filePath() adds the name plus
 * ".desktop". write() builds the whole file text, then replaces the file through QSaveFile. The
 * command is stored twice: once as a quoted, percent-doubled Exec value for the session, and once
 * verbatim under a private key. command() prefers the private key on reading, so the text that was
 * given comes back unchanged.
 */
#include "AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

// Private key holding the command exactly as given; command() returns it ahead of any Exec line.
static const char* const CommandKey = "X-Tavrine-Command";

AutostartEntry::AutostartEntry(QString name) : m_name(std::move(name)) {}

QString AutostartEntry::folder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated like an unset one, so ~/.config is used instead.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("autostart"));
}

QString AutostartEntry::filePath() const
{
    return QDir(folder()).filePath(m_name + QStringLiteral(".desktop"));
}

bool AutostartEntry::exists() const
{
    return QFile::exists(filePath());
}

// Desktop-entry string escapes: \s \n \t \r \\.
static QString escapeString(const QString& s)
{
    QString r;
    for (QChar c : s) {
        if (c == '\\')
            r += QStringLiteral("\\\\");
        else if (c == '\n')
            r += QStringLiteral("\\n");
        else if (c == '\t')
            r += QStringLiteral("\\t");
        else if (c == '\r')
            r += QStringLiteral("\\r");
        else
            r += c;
    }
    // Only a leading blank needs the \s escape, so " a" becomes "\sa" and a reader that trims
    // values keeps the blank.
    if (r.startsWith(' ')) r = QStringLiteral("\\s") + r.mid(1);
    return r;
}

static QString unescapeString(const QString& s)
{
    QString r;
    for (int i = 0; i < s.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is copied as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            r += s[i];
            continue;
        }
        // An unknown escape yields the character itself, so "\\\\" gives one backslash and "\;"
        // gives ";".
        const QChar n = s[++i];
        r += n == 's'   ? QChar(' ')
             : n == 'n' ? QChar('\n')
             : n == 't' ? QChar('\t')
             : n == 'r' ? QChar('\r')
                        : n;
    }
    return r;
}

QString AutostartEntry::execValue(const QString& command)
{
    QString c = command;
    // Percent starts a field code in Exec, so each literal % is doubled before any quoting;
    // command() halves "%%" again when it falls back to Exec.
    c.replace('%', QStringLiteral("%%"));
    if (c.startsWith('"')) return c; // already a command line with a quoted program
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar ch : c)
        needsQuotes = needsQuotes || reserved.contains(ch);
    if (!needsQuotes) return c;
    QString q;
    for (QChar ch : c) {
        // Inside double quotes these four characters need a backslash, so a program at /opt/my
        // app/run becomes "/opt/my app/run" as a single argument.
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') q += '\\';
        q += ch;
    }
    return '"' + q + '"';
}

QString AutostartEntry::command() const
{
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly)) return QString();
    QString exec;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        const int eq = line.indexOf('=');
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        // The private key wins wherever it appears in the file, even after an Exec line.
        if (key == QLatin1String(CommandKey)) return unescapeString(line.mid(eq + 1));
        // Only the first Exec line counts, and it is used only when the private key is absent.
        if (key == QLatin1String("Exec") && exec.isEmpty())
            exec = unescapeString(line.mid(eq + 1)).replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return exec; // an entry written by another tool
}

bool AutostartEntry::write(const QString& command, const QString& displayName)
{
    if (!QDir().mkpath(folder())) return false;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + escapeString(displayName.isEmpty() ? m_name : displayName) + '\n';
    text += QStringLiteral("Exec=") + escapeString(execValue(command)) + '\n';
    text += QLatin1String(CommandKey) + QStringLiteral("=") + escapeString(command) + '\n';
    text += QStringLiteral("Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    QSaveFile f(filePath());
    // Nothing reaches the target path until commit() succeeds, so a failed write leaves the
    // previous entry in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) return false;
    return f.commit();
}

bool AutostartEntry::remove()
{
    QFile f(filePath());
    // A missing file already counts as removed, so remove() also returns true for it.
    return !f.exists() || f.remove();
}
