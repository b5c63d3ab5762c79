/*
 * Folder and file helpers: MakeDirs builds an absolute path level by level from the root,
 * SafeFolderName filters a name, and CopyReplacing replaces a file through a side copy.
 */
#include "modFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

bool MakeDirs(const QString& path)
{
    const QString p = path.trimmed();
    if (p.isEmpty() || !p.startsWith('/')) return false;
    // For example "/a//b\c" splits into a, b and c, since SkipEmptyParts drops the empty piece
    // between doubled separators.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList parts = p.split(separators, Qt::SkipEmptyParts);
    QString built = QStringLiteral("/");
    for (const QString& part : parts) {
        built += part + '/';
        const QFileInfo fi(built);
        if (fi.isDir()) continue;
        if (fi.exists() || !QDir().mkdir(built)) return false;
    }
    return true;
}

QString SafeFolderName(const QString& name)
{
    QString out;
    for (const QChar c : name)
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) out += c;
    return out;
}

bool CopyReplacing(const QString& from, const QString& to)
{
    // The copy goes to a ".copying" side file first, so the old target is removed only once a full
    // copy exists.
    const QString part = to + QStringLiteral(".copying");
    QFile::remove(part);
    if (!QFile::copy(from, part)) return false;
    QFile::remove(to);
    if (QFile::rename(part, to)) return true;
    QFile::remove(part);
    return false;
}
