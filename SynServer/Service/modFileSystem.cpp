#include "modFileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

bool MakeDirs(const QString& path)
{
    const QString p = path.trimmed();
    if (p.isEmpty() || !p.startsWith('/')) return false;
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
