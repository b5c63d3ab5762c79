#pragma once

// Real small programs for the watchdog's tests: copies of system tools under
// names no other test uses, and a look at /proc that does not go through
// the code under test.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace WardexTestKit {

// A short temp folder: a watched command line holds at most 63 characters.
inline QString makeTempTemplate()
{
    return QStringLiteral("/tmp/wx-XXXXXX");
}

// Copies a system tool (or the program at an absolute path) into dir under
// a fresh name "wx<6 hex><tag>".
inline QString copyTool(const QString& dir, const QString& tool, const QString& tag = QString())
{
    const QString src = tool.startsWith('/') ? tool : QStandardPaths::findExecutable(tool);
    if (src.isEmpty()) return {};
    const QString name = QStringLiteral("wx%1%2")
                             .arg(QRandomGenerator::global()->bounded(0x1000000), 6, 16, QLatin1Char('0'))
                             .arg(tag);
    const QString dst = QDir(dir).filePath(name);
    if (!QFile::copy(QFileInfo(src).canonicalFilePath(), dst)) return {};
    QFile::setPermissions(dst, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadOther | QFileDevice::ExeOther);
    return name;
}

// Runs until ended, whatever its arguments; built beside the tests.
inline QString idleProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/wardexTestIdle");
}

inline char procState(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray s = f.readAll();
    const int close = int(s.lastIndexOf(')'));
    return close > 0 && close + 2 < s.size() ? s.at(close + 2) : 0;
}

inline bool isAlive(pid_t pid)
{
    const char st = procState(pid);
    return st != 0 && st != 'Z' && st != 'X';
}

// Live processes whose executable is exactly this file.
inline QList<pid_t> pidsOf(const QString& exePath)
{
    QList<pid_t> out;
    const QString want = QFileInfo(exePath).absoluteFilePath();
    for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = pid_t(e.toInt(&ok));
        if (!ok) continue;
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == want && isAlive(pid)) out << pid;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Ends every copy, including one a watchdog was starting at that moment:
// done only after two scans in a row find none.
inline void killAllOf(const QString& exePath)
{
    int quiet = 0;
    for (int round = 0; round < 50 && quiet < 2; ++round) {
        const QList<pid_t> pids = pidsOf(exePath);
        quiet = pids.isEmpty() ? quiet + 1 : 0;
        for (pid_t pid : pids)
            ::kill(pid, SIGKILL);
        QThread::msleep(10);
    }
}

inline int countLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(f.readAll().count('\n'));
}

inline QString readAllText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline bool writeText(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(text.toUtf8());
    return true;
}

} // namespace WardexTestKit
