/*
 * Answers the program folder from three sources in order: a folder set in this process, then
 * QOV_APP_DIR made absolute, then the running program's own folder. AppFile joins a relative name
 * onto whichever one wins.
 */
#include "AppPath.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString g_override;
}

QString AppPath()
{
    if (!g_override.isEmpty()) return g_override;
    const QString env = qEnvironmentVariable("QOV_APP_DIR");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    return QCoreApplication::applicationDirPath();
}

void SetAppPath(const QString& dir)
{
    // Storing the folder as an absolute path keeps later answers fixed even if the current
    // directory changes.
    g_override = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

QString AppFile(const QString& relative)
{
    return QDir(AppPath()).filePath(relative);
}
