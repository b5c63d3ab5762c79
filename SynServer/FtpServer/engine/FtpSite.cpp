#include "FtpSite.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

FtpSite::FtpSite(const QString& root, QStringList servedFolders)
    : m_root(QDir::cleanPath(QDir(root).absolutePath())), m_served(std::move(servedFolders))
{
    m_canonRoot = QFileInfo(m_root).canonicalFilePath();
    if (m_canonRoot.isEmpty()) m_canonRoot = m_root;
}

bool FtpSite::isServedTopLevel(const QString& name) const
{
    return m_served.isEmpty() || m_served.contains(name);
}

FtpSite::Path FtpSite::resolve(const QString& cwd, const QString& arg) const
{
    Path p;
    QString a = arg;
    a.replace(QLatin1Char('\\'), QLatin1Char('/')); // Windows clients
    const QString joined = a.startsWith(QLatin1Char('/')) ? a : cwd + QLatin1Char('/') + a;
    QStringList parts;
    for (const QString& part : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty()) return p; // climbs above the root
            parts.removeLast();
            continue;
        }
        if (part.contains(QChar(0))) return p;
        // Refused before any data moves: the file system would refuse it
        // only when the upload is renamed into place.
        if (QFile::encodeName(part).size() > NAME_MAX) return p;
        parts << part;
    }
    p.virt = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    p.real = parts.isEmpty() ? m_root : m_root + QLatin1Char('/') + parts.join(QLatin1Char('/'));
    if (QFile::encodeName(p.real).size() >= PATH_MAX) return p;
    if (!parts.isEmpty() && !isServedTopLevel(parts.first())) return p;
    // Half-written uploads are nobody's to touch.
    for (const QString& part : parts)
        if (part.startsWith(uploadPrefix())) return p;
    p.ok = realStaysInside(p.real);
    return p;
}

// The deepest existing level of the path, with its links resolved, must still
// lie inside the root: a link leading out is refused.
bool FtpSite::realStaysInside(const QString& real) const
{
    QString probe = real;
    QFileInfo fi(probe);
    while (!fi.exists() && !fi.isSymLink()) {
        const int cut = probe.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0) return false;
        probe.truncate(cut);
        fi.setFile(probe);
    }
    const QString canon = fi.canonicalFilePath();
    if (canon.isEmpty()) return false; // a dangling link
    // The root itself only as itself: a link to it inside a served folder
    // would show everything the served folders hide.
    if (canon == m_canonRoot) return probe == m_root;
    if (!canon.startsWith(m_canonRoot + QLatin1Char('/'))) return false;
    // A link inside a served folder may not lead to the rest of the root.
    return isServedTopLevel(canon.mid(m_canonRoot.size() + 1).section(QLatin1Char('/'), 0, 0));
}
