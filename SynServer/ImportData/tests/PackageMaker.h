#pragma once

// Makes an uploaded package the way a branch does: the cards (and members)
// of a database as one package file, optionally tampered with before it is
// compressed.
#include "../../ExportData/tests/SyncSite.h"

#include "cPackage.h"
#include "FSComprFile.h"

inline bool makePackage(const SyncSite& from, const QString& target, const QStringList& tamper = {},
                        bool members = false)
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
        p.SourceName = QStringLiteral("BR01");
        if (members) {
            auto m = p.Tables().Add(QStringLiteral("20. 会员资料"), QStringLiteral("SELECT * FROM mb_Member"),
                                    QStringLiteral("mb_Member"));
            m->Steps().Add(QStringLiteral("21"), pskDeleteSame, QStringLiteral("mb_Member"), QStringLiteral("MemberID"));
        }
        auto t = p.Tables().Add(QStringLiteral("30. 会员卡资料"), QStringLiteral("SELECT * FROM mb_MemberCard"),
                                QStringLiteral("mb_MemberCard"));
        t->Steps().Add(QStringLiteral("31"), pskDeleteSame, QStringLiteral("mb_MemberCard"), QStringLiteral("CardNo"));
        p.Steps().Add(QStringLiteral("12"), pskMarkReceived, QStringLiteral("mb_MemberCard"),
                      QStringLiteral("IsUploaded"));
        p.Source = from.db;
        p.Target = file;
        p.Export(true, 0, 1, &ok);
        QSqlQuery q(file);
        for (const QString& sql : tamper)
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
