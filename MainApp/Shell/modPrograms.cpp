/*
 * Starts a program of the program folder through a replaceable hook; by default it checks that the
 * file is executable, then starts it detached with its own folder as the working folder.
 */
#include "modPrograms.h"

#include "AppPath.h"

#include <QFileInfo>
#include <QProcess>

std::function<bool(const QString&)>& StartProgramHook()
{
    static std::function<bool(const QString&)> hook = [](const QString& path) {
        if (!QFileInfo(path).isExecutable()) return false;
        return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
    };
    return hook;
}

bool StartProgram(const QString& name)
{
    // An empty hook counts as a failure, which avoids calling an empty std::function.
    return StartProgramHook() && StartProgramHook()(AppFile(name));
}
