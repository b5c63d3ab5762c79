#include "modDAO.h"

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
    if (!db.transaction()) {
        if (error) *error = db.lastError().text();
        return false;
    }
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

std::function<bool(const QString&)>& CompactBeforeReplaceHook()
{
    static std::function<bool(const QString&)> hook;
    return hook;
}

QString BackupFileOf(const QString& sFile)
{
    return sFile + QStringLiteral(".bak");
}

namespace {

// Runs one statement on a private connection to file; "" on success.
QString onFile(const QString& file, const std::function<QString(QSqlDatabase&)>& work)
{
    const QString name = QStringLiteral("qovCompact_") + QUuid::createUuid().toString(QUuid::Id128);
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            result = db.lastError().text();
        else
            result = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

QString CompactDatabaseFile(const QString& sFile, bool bBackup)
{
    const QFileInfo info(sFile);
    if (!info.isFile()) return QStringLiteral("数据库文件不存在。");
    // Another program still has the database open: its journal is there.
    if (QFileInfo(sFile + QStringLiteral("-wal")).size() > 0 || QFile::exists(sFile + QStringLiteral("-journal")))
        return QStringLiteral("数据库正在被其他程序使用，不能压缩。");

    const QString temp =
        info.absoluteDir().filePath(info.fileName() + QStringLiteral(".compact-") +
                                    QUuid::createUuid().toString(QUuid::Id128));
    auto cleanup = [&] {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    QString error = onFile(sFile, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(temp);
        return q.exec() ? QString() : q.lastError().text();
    });
    if (error.isEmpty())
        error = onFile(temp, [](QSqlDatabase& db) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()) return q.lastError().text();
            const QString verdict = q.value(0).toString();
            return verdict == QLatin1String("ok") ? QString() : verdict;
        });
    if (error.isEmpty() && CompactBeforeReplaceHook() && !CompactBeforeReplaceHook()(temp))
        error = QStringLiteral("the compaction was stopped before the file was replaced");
    if (error.isEmpty() && bBackup) {
        const QString backup = BackupFileOf(sFile);
        QFile::remove(backup);
        QFile source(sFile);
        if (!source.copy(backup)) error = source.errorString();
    }
    if (error.isEmpty()) {
        QFile::setPermissions(temp, QFile::permissions(sFile));
        // rename() replaces the file in one step: a reader sees the old
        // database or the new one, never none.
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(sFile).constData()) != 0)
            error = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!error.isEmpty()) cleanup();
    return error;
}

QString VacuumServerDatabase(QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("VACUUM")) ? QString() : q.lastError().text();
}
