#pragma once

#include <QString>
#include <QStringList>

// The served folder tree and the rule that keeps every client path inside it.
// Client paths are virtual ("/ForUpload/a.pkg"); they are normalised, and a
// path that climbs above the root, leaves the served folders or reaches
// outside through a symbolic link is refused.
class FtpSite
{
public:
    FtpSite() = default;
    // servedFolders: the only top-level folders a client may see; empty = all.
    FtpSite(const QString& root, QStringList servedFolders);

    struct Path
    {
        QString virt;    // normalised virtual path, "/" for the root
        QString real;    // path on disk
        bool ok = false; // inside the site and served
        bool isRoot() const { return virt == QLatin1String("/"); }
    };

    // Resolves arg (absolute, or relative to the virtual folder cwd).
    Path resolve(const QString& cwd, const QString& arg) const;

    // Top-level names a listing of the root may show.
    bool isServedTopLevel(const QString& name) const;
    QString root() const { return m_root; }
    const QStringList& servedFolders() const { return m_served; }

    // Prefix of the names under which uploads are written until complete.
    static QString uploadPrefix() { return QStringLiteral(".ftp-upload-"); }

private:
    bool realStaysInside(const QString& real) const;

    QString m_root;      // absolute, cleaned
    QString m_canonRoot; // symbolic links resolved
    QStringList m_served;
};
