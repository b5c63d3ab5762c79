#include "modDAO.h"

#include "ConnectionString.h"
#include "SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

QStringList ClearBusinessDataStatements()
{
    QStringList s;
    for (const char* table : {"SM_NUMBER", "sys_Serial", "st_Serial", "prn_PrintJob", "prn_PrintJobItem",
                              "prn_JobParamer", "bi_Order", "bi_OrderItem", "bi_Bill", "bi_BillItem",
                              "bi_BillPayment", "bi_SubBill", "bi_SubItem", "bi_TempBill", "bi_TempBillItem",
                              "bi_TempBillPayment", "bi_TempSubBill", "bi_TempSubItem", "tb_Book"})
        s << QStringLiteral("DELETE FROM ") + QLatin1String(table);
    s << QStringLiteral("UPDATE tb_Table SET TableState=0,BookState=0");
    for (const char* table : {"mb_Member", "mb_MemberCard", "mb_Summary", "mb_Consume", "mb_GiftSend",
                              "bi_AutoSaleOut", "st_AutoSaleOut", "st_Bill", "st_BillItem", "st_Calendar",
                              "st_Distribution", "st_Inventory", "st_Inventory_Month"})
        s << QStringLiteral("DELETE FROM ") + QLatin1String(table);
    return s;
}

bool ClearBusinessData(QSqlDatabase& db, QString* error)
{
    if (!SqlDialect::beginTransaction(db, error)) return false;
    QSqlQuery q(db);
    for (const QString& statement : ClearBusinessDataStatements()) {
        if (!q.exec(statement)) {
            if (error) *error = q.lastError().text();
            q.finish();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        if (error) *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

std::function<bool(const QString&)>& CompactAfterBackupHook()
{
    static std::function<bool(const QString&)> hook;
    return hook;
}

QString BackupFileOf(const QString& sFile)
{
    return sFile + QStringLiteral(".bak");
}

namespace {

// Runs work on a private connection to file, which must exist (opening
// never creates it); "" on success.
QString onFile(const QString& file, const std::function<QString(QSqlDatabase&)>& work)
{
    const QString name = QStringLiteral("qovCompact_") + QUuid::createUuid().toString(QUuid::Id128);
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(ConnectionString::sqliteOpenName(file));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            result = db.lastError().text();
        else
            result = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString exec(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec() ? QString() : q.lastError().text();
}

} // namespace

QString CompactDatabaseFile(const QString& sFile, bool bBackup)
{
    const QFileInfo info(sFile);
    if (!info.isFile()) return QStringLiteral("数据库文件不存在。");
    return onFile(sFile, [&](QSqlDatabase& db) {
        if (bBackup) {
            // A consistent copy taken under SQLite's read lock, while other
            // programs may have the database open; it becomes the backup
            // only once it is whole.
            const QString copy = info.absoluteDir().filePath(info.fileName() + QStringLiteral(".backup-") +
                                                             QUuid::createUuid().toString(QUuid::Id128));
            // Made empty first, for its owner only: the copy holds the
            // members' data too.
            QFile empty(copy);
            QString error = empty.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                                ? QString()
                                : empty.errorString();
            empty.close();
            if (error.isEmpty()) error = exec(db, QStringLiteral("VACUUM INTO ?"), {copy});
            if (error.isEmpty()) {
                if (std::rename(QFile::encodeName(copy).constData(),
                                QFile::encodeName(BackupFileOf(sFile)).constData()) != 0)
                    error = QString::fromLocal8Bit(std::strerror(errno));
            }
            if (!error.isEmpty()) {
                QFile::remove(copy);
                return error;
            }
        }
        if (CompactAfterBackupHook() && !CompactAfterBackupHook()(sFile))
            return QStringLiteral("the compaction was stopped before it began");
        // In place, under SQLite's own locks: the file is never replaced, so
        // a program that has it open goes on working on the same database.
        QString error = exec(db, QStringLiteral("VACUUM"));
        if (!error.isEmpty()) return error;
        // Fold the log into the (now smaller) file; a reader still at work
        // only delays that, so its answer does not matter.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) return q.lastError().text();
        const QString verdict = q.value(0).toString();
        return verdict == QLatin1String("ok") ? QString() : verdict;
    });
}

QString VacuumServerDatabase(QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("VACUUM")) ? QString() : q.lastError().text();
}
