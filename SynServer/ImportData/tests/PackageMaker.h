#pragma once

// Makes an uploaded package the way a branch does: rows of a database as one
// package file, optionally tampered with before it is compressed.
#include "../../ExportData/tests/SyncSite.h"

#include "cPackage.h"
#include "FSComprFile.h"

#include <QProcess>

#include <memory>

// What a branch's package carries.
struct BranchPackage
{
    bool members = false;
    bool cards = true;
    bool cardLog = false;
    bool consume = false;
    QString source = QStringLiteral("BR01"); // the sender's name
    QStringList tamper;                      // statements run on the file before it is compressed
};

inline bool makePackage(const SyncSite& from, const QString& target, const BranchPackage& what)
{
    const QString mdb = target + QStringLiteral(".mdb");
    QFile::remove(mdb);
    bool ok = false;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make_pkg"));
        file.setDatabaseName(mdb);
        if (!file.open()) return false;
        cPackage p;
        p.Title = QStringLiteral("分店数据");
        p.SourceName = what.source;
        const auto table = [&](const char* caption, const char* name, const char* sameColumn) {
            auto t = p.Tables().Add(QLatin1String(caption), QStringLiteral("SELECT * FROM %1").arg(QLatin1String(name)),
                                    QLatin1String(name));
            t->Steps().Add(QLatin1String(caption), pskDeleteSame, QLatin1String(name), QLatin1String(sameColumn));
        };
        if (what.members) table("21", "mb_Member", "MemberID");
        if (what.cards) {
            table("31", "mb_MemberCard", "CardNo");
            p.Steps().Add(QStringLiteral("12"), pskMarkReceived, QStringLiteral("mb_MemberCard"),
                          QStringLiteral("IsUploaded"));
        }
        if (what.cardLog) table("51", "mb_CardLog", "LogID");
        if (what.consume) table("61", "mb_Consume", "ConsumeID");
        p.Source = from.db;
        p.Target = file;
        p.Export(true, 0, 1, &ok);
        QSqlQuery q(file);
        for (const QString& sql : what.tamper)
            ok = ok && q.exec(sql);
        p.Target = QSqlDatabase();
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make_pkg"));
    FSComprFile c;
    c.SourceFile = mdb;
    c.TargetFile = target;
    c.Compress();
    QFile::remove(mdb);
    return ok && c.Result() == 0;
}

// The cards (and members) of a database.
inline bool makePackage(const SyncSite& from, const QString& target, const QStringList& tamper = {},
                        bool members = false)
{
    BranchPackage what;
    what.tamper = tamper;
    what.members = members;
    return makePackage(from, target, what);
}

// The real programs (qovExportData, qovImportData, ...) of the build.
inline QString program(const QString& name)
{
    return QDir(qEnvironmentVariable("QOV_PROGRAM_DIR")).filePath(name);
}

// Starts a tool in a program folder of its own, with the environment's
// extra variables; the caller waits for it (finished()).
inline std::unique_ptr<QProcess> startTool(const QString& name, const QString& folder,
                                           const QStringList& environment = {})
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QOV_APP_DIR"), folder);
    for (const QString& pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    p->setProcessEnvironment(env);
    p->start(program(name), {});
    return p;
}

// Its exit code once it ended; -1 when it crashed or did not end.
inline int finished(QProcess& p)
{
    if (!p.waitForFinished(120000)) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Runs a tool to its end; its exit code.
inline int runTool(const QString& name, const QString& folder, const QStringList& environment = {})
{
    return finished(*startTool(name, folder, environment));
}

// True once the site's run log holds the record.
inline bool logShows(const SyncSite& site, const QString& record)
{
    return QTest::qWaitFor(
        [&] {
            site.use();
            return site.log().contains(record);
        },
        60000);
}
