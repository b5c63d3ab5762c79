#pragma once

#include <QString>
#include <QStringList>

// Monitor.ini in the program folder, as the watchdog reads it. Values and
// keys are read whole, however long. Nothing is ever written to it.
struct MonitorConfig
{
    static constexpr char kDefaultPromptProcPath[] = "C:\\WARDEX\\Monitor\\Message.exe";
    static constexpr char kDefaultWarningProcPath[] = "c:\\wardex\\sysupdate\\WardexWarning.exe";

    QString Path;                // [Base] Path: folder every watched program starts in
    int showICon = 0;            // [Base] showICon: 1 puts the tray icon up when minimised
    bool ShowDebugWindow = true; // [Debug] ShowDebugWindow = 1; true until the first load
    QString PromptProcPath;      // [UPS] PromptProcPath: command line of the UPS prompt
    QStringList ProcessList;     // [Process] every value, in file order
    QString FullPath;            // [WatchDog] FullPath
    QString WarningProcPath;     // [WatchDog] WarningProcPath: the program of command 32797
    QString ShutdownCommand;     // [Base] ShutdownCommand: powers the machine off
    QStringList problems;        // what the file lacks, for the log

    static QString profilePath(const QString& programDir);
    static MonitorConfig load(const QString& programDir);

    // An integer as the profile functions read it: the leading digits of
    // the value (0 when there are none), def when the key is missing.
    static int profileInt(const QString& value, bool present, int def);

    // Same programs in the same order, regardless of case.
    static bool sameList(const QStringList& a, const QStringList& b);
};
