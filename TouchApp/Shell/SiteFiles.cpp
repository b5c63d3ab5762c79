/*
 * Builds a path under AppPath one part at a time, swapping each part that does not exist as
 * spelled for the first directory entry equal to it without regard to case.
 */
#include "SiteFiles.h"

#include "AppPath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString SiteFile(const QString& rel)
{
    QString path = AppPath();
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        // A part with no match is kept as written, so the result may name a missing file; empty
        // parts from doubled or edge slashes were dropped by the split.
        if (!QFileInfo::exists(path + part)) {
            const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    part = e;
                    break;
                }
            }
        }
        path += part;
        if (i + 1 < parts.size()) path += QLatin1Char('/');
    }
    return path;
}
