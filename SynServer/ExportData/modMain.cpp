/*
 * Replays unprocessed member-card log entries onto their cards, then exports every member and card
 * row not yet downloaded as a compressed package for each branch. ReplayCardLogs holds an
 * exclusive transaction and gives each entry its own savepoint, so an entry that fails is undone
 * alone. Replayed cards are flagged as not downloaded, so the export that follows includes them.
 * ExportMemberData works in one snapshot transaction: BuildMemberPackage counts rows and defines
 * the package, which is written into a SQLite file, compressed and copied to each branch folder
 * and to the backup folder. Rows are marked as sent and committed only when every copy arrived.
 * Tool wires these steps into the batch runner and runs the export only after a successful replay.
 */
#include "modMain.h"

#include "cCardLog.h"
#include "Clock.h"
#include "CMemberSystem.h"
#include "cMemberCard.h"
#include "FSComprFile.h"
#include "modAPI.h"
#include "modFileSystem.h"
#include "SqlDialect.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>

namespace ExportData {

namespace {

// Used only in the log lines of the export.
const QString kPackageName = QStringLiteral("会员同步数据");

// One savepoint per log entry: a failing entry is undone alone.
bool exec(QSqlDatabase& db, const QString& sql, QString* error)
{
    // Runs one statement; on failure it stores the driver's text in *error, which must not be
    // null.
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    *error = q.lastError().text();
    return false;
}

// Sums of the card: exact; an overflow is an error, never a clamp, and so
// is a result beyond the money limit (neither engine would keep it exactly).
enum class Sum
{
    // Result of addChecked: only Ok lets the caller store the sum.
    Ok,
    Overflow,
    BeyondLimit
};
// The overflow flag is cleared before the addition, so an earlier operation cannot leak into this
// result, and cleared after, so later code starts clean. *out is written even when the result is
// refused.
Sum addChecked(Currency a, Currency b, Currency* out)
{
    Currency::clearOverflow();
    *out = a + b;
    const bool overflow = Currency::overflowed();
    Currency::clearOverflow();
    if (overflow) return Sum::Overflow;
    // A sum that does not overflow can still be refused. For example, a balance close to
    // Currency::limit() plus a deposit that passes it gives BeyondLimit.
    return out->withinLimit() ? Sum::Ok : Sum::BeyondLimit;
}

// Failed and TakenElsewhere make the caller undo the entry. MissingCard and UnknownOperation
// change nothing, so the entry stays unprocessed for the next run.
enum class Outcome
{
    Applied,
    MissingCard,
    UnknownOperation,
    TakenElsewhere,
    Failed
};

// Marks an entry processed where it still was not: 1 when marked, 0 when
// another program took it meanwhile, -1 on failure.
int markProcessed(QSqlDatabase& db, const QString& logID, QString* why)
{
    QSqlQuery q(db);
    // The Processed = 0 condition makes this a compare-and-set, so only one program can take a
    // given entry.
    q.prepare(QStringLiteral("UPDATE mb_CardLog SET Processed = 1 WHERE LogID = ? AND Processed = 0"));
    q.addBindValue(logID);
    if (!q.exec()) {
        *why = q.lastError().text();
        return -1;
    }
    // 0 means the row was already marked, which the caller treats as taken elsewhere.
    return q.numRowsAffected() > 0 ? 1 : 0;
}

// Returns before the card is changed for an unknown operation or a missing card. Otherwise it
// changes the card in memory and writes it once through cards.DBUPdate. A refusal returns before
// the write, so the stored card stays as it was.
Outcome applyEntry(cCardLog& entry, cMemberCard& card, cMemberCards& cards, QString* why)
{
    static const QStringList operations{
        QStringLiteral("挂失卡"), QStringLiteral("解挂卡"), QStringLiteral("续卡"),   QStringLiteral("换卡"),
        QStringLiteral("存款"),   QStringLiteral("消费"),   QStringLiteral("会员卡结账"), QStringLiteral("礼物兑分")};
    const QString op = entry.Operation();
    // The position in the list selects the switch case (0 to 7), and -1 means the operation is not
    // in the list.
    const int which = int(operations.indexOf(op));
    if (which < 0) return Outcome::UnknownOperation;
    bool found = false;
    // "换卡" names the card by its old number, as every other operation does.
    // Read as held: a till's payment made meanwhile is in the balance the
    // entry adds to, never written over.
    if (!card.Load(entry.CardNo(), &found, cMemberCard::Read::ToChange)) {
        *why = card.lastError();
        return Outcome::Failed;
    }
    if (!found) return Outcome::MissingCard;
    Currency sum;
    Sum result = Sum::Ok;
    // Reads result by reference, so the text matches the add that just failed, and the other cases
    // set result before calling it.
    const auto refused = [why, &result](const char* what) {
        *why = result == Sum::BeyondLimit ? QStringLiteral("%1 would lie beyond the money limit of %2")
                                                .arg(QLatin1String(what), Currency::limit().toString())
                                          : QStringLiteral("%1 overflows").arg(QLatin1String(what));
        return Outcome::Failed;
    };
    // Each call overwrites sum and result; the sum must be stored with its setter before the next
    // add.
    const auto add = [&](Currency a, Currency b) { return (result = addChecked(a, b, &sum)) == Sum::Ok; };
    switch (which) {
    case 0:
        card.setIsLost(true);
        break;
    case 1:
        card.setIsLost(false);
        break;
    case 2:
        card.setValidDate(entry.ValidDate());
        card.setIsLost(false);
        break;
    case 3:
        // The card row is loaded under its old number and stored with the new one, along with the
        // fee and validity date from the entry.
        card.setCardNo(entry.NewCardNo());
        card.setValidDate(entry.ValidDate());
        card.setIsLost(false);
        card.setCardFee(entry.Amount());
        break;
    case 4:
        // The points of a deposit are subtracted, as the operation table has it.
        if (!add(card.Balance(), entry.Amount())) return refused("Balance");
        card.setBalance(sum);
        if (!add(card.Points(), -entry.Points())) return refused("Points");
        card.setPoints(sum);
        break;
    case 5:
        // Checked before the increment, because going past the int maximum would be undefined; it
        // is reported as an overflow.
        if (card.ConsumeCount() == std::numeric_limits<int>::max()) {
            result = Sum::Overflow;
            return refused("ConsumeCount");
        }
        card.setConsumeCount(card.ConsumeCount() + 1);
        if (!add(card.ConsumeTotal(), entry.Amount())) return refused("ConsumeTotal");
        card.setConsumeTotal(sum);
        if (!add(card.Points(), entry.Points())) return refused("Points");
        card.setPoints(sum);
        break;
    case 6:
        // The amount is subtracted from the balance, still subject to the overflow and limit
        // checks.
        if (!add(card.Balance(), -entry.Amount())) return refused("Balance");
        card.setBalance(sum);
        break;
    case 7:
        if (!add(card.Points(), -entry.Points())) return refused("Points");
        card.setPoints(sum);
        break;
    }
    // The card's new state is never stamped earlier than the state it came
    // from: receivers keep the row with the later time, so an entry that
    // arrived late must still reach them.
    const QDateTime held = card.ModifyTime();
    // Example: if the card says 10:05 and the entry 10:00, it keeps 10:05. An invalid stored time
    // always takes the entry's time.
    card.setModifyTime(held.isValid() && held > entry.OperateTime() ? held : entry.OperateTime());
    card.setIsUploaded(true);
    // IsDownloaded = 0 is what BuildMemberPackage selects, so the changed card goes out in the
    // export that follows.
    card.setIsDownloaded(false);
    if (!cards.DBUPdate(card)) {
        *why = cards.lastError();
        return Outcome::Failed;
    }
    return Outcome::Applied;
}

} // namespace

BatchTool Tool()
{
    BatchTool t;
    t.name = QStringLiteral("qovExportData");
    t.caption = QStringLiteral("数据同步-导出数据");
    t.confirmText = QStringLiteral("确定要导出数据吗？");
    t.startPrefix = QStringLiteral("----导出数据:");
    // The batch runner is given the upload, download, temp, error and backup folders.
    t.folders = [](const SyncPaths& p) { return QStringList{p.upload, p.download, p.temp, p.error, p.backup}; };
    t.work = [](QSqlDatabase& db, const SyncPaths& p) {
        // A replay that fails skips the export, so a card whose pending log entries were not
        // applied is not sent.
        if (ReplayCardLogs(db)) ExportMemberData(db, p);
    };
    return t;
}

BatchLogWindow* Main(const QStringList& arguments)
{
    return RunBatchTool(Tool(), arguments);
}

bool ReplayCardLogs(QSqlDatabase& db)
{
    CMemberSystem system;
    system.SetConnection(db);
    // The library lets go of the connection when the replay is over.
    const std::unique_ptr<CMemberSystem, void (*)(CMemberSystem*)> release(
        &system, [](CMemberSystem*) { CMemberSystem::setConnection(QSqlDatabase()); });
    bool counted = false;
    const int pending =
        GetRecordCount(db, QStringLiteral(" SELECT LogID FROM mb_CardLog WHERE Processed=0 "), &counted);
    // GetRecordCount has already logged the error; the count is used only for the log line.
    if (!counted) return false;
    WriteLog(QStringLiteral("....开始处理的操作日志: 共 %1 条记录").arg(pending));
    // The only writer from its start (behind another it waits its turn
    // here), and the entries read only then: what another program replayed
    // or imported meanwhile is seen.
    QString why;
    if (!SqlDialect::beginExclusiveTransaction(db, &why)) {
        WriteLog(QStringLiteral("....错误信息:") + why);
        return false;
    }
    cCardLogs logs;
    // Only unprocessed entries, oldest first, so the entries of one card are applied in the order
    // they were made.
    logs.AddCondition(Processed_Boolean_cCardLog, RecordOp::Equals, false, RecordJoin::And);
    logs.AddOrder(OperateTime_Date_cCardLog, RecordOrder::Asc);
    if (!logs.Query()) {
        WriteLog(QStringLiteral("....错误信息:") + logs.lastError());
        // Nothing has been written yet, but the exclusive transaction must still be ended.
        db.rollback();
        return false;
    }
    cMemberCard card;
    cMemberCards cards;
    QString error;
    // The collection is 1-based: Item runs from 1 to Count.
    for (int i = 1; i <= logs.Count(); ++i) {
        const auto entry = logs.Item(i);
        // A savepoint statement that fails sets error and ends the loop, which rolls back the
        // whole transaction below.
        if (!exec(db, QStringLiteral("SAVEPOINT card_log"), &error)) break;
        QString why;
        Outcome outcome = applyEntry(*entry, card, cards, &why);
        if (outcome == Outcome::Applied) {
            const int marked = markProcessed(db, entry->LogID(), &why);
            if (marked < 0) outcome = Outcome::Failed;
            // A card applied but not markable is undone, so it is never changed twice.
            if (marked == 0) outcome = Outcome::TakenElsewhere;
        }
        switch (outcome) {
        case Outcome::Applied:
            break;
        case Outcome::MissingCard:
            WriteLog(QStringLiteral("....会员卡不存在: 操作码【%1】卡号【%2】，留待下次处理")
                         .arg(entry->LogID(), entry->CardNo()));
            break;
        case Outcome::UnknownOperation:
            WriteLog(QStringLiteral("....未知的操作: 操作码【%1】操作【%2】，留待下次处理")
                         .arg(entry->LogID(), entry->Operation()));
            break;
        case Outcome::TakenElsewhere:
            WriteLog(
                QStringLiteral("....操作日志已由其他程序处理: 操作码【%1】，不再处理").arg(entry->LogID()));
            break;
        case Outcome::Failed:
            WriteLog(QStringLiteral("....数据更新失败: 操作码【%1】%2").arg(entry->LogID(), why));
            break;
        }
        // TakenElsewhere is undone because the other program already applied the same entry to the
        // card.
        const bool undo = outcome == Outcome::Failed || outcome == Outcome::TakenElsewhere;
        if (undo && !exec(db, QStringLiteral("ROLLBACK TO SAVEPOINT card_log"), &error)) break;
        // Releasing keeps the entry's changes inside the outer transaction; they last only if the
        // final commit succeeds.
        if (!exec(db, QStringLiteral("RELEASE SAVEPOINT card_log"), &error)) break;
    }
    // When a savepoint statement failed, error holds its text, and the commit is not tried.
    if (error.isEmpty() && db.commit()) return true;
    WriteLog(QStringLiteral("....错误信息:") + (error.isEmpty() ? db.lastError().text() : error));
    db.rollback();
    return false;
}

// Wraps sql as a derived table, so sql must be a single SELECT without a trailing semicolon; the
// alias is there because several engines refuse an unnamed derived table. A failed query logs its
// error, sets *ok to false and returns 0. An empty result also returns 0, but with *ok true.
int GetRecordCount(QSqlDatabase& db, const QString& sql, bool* ok)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool good = q.exec(QStringLiteral("SELECT COUNT(*) FROM (") + sql + QStringLiteral(") AS THE_VIEW_OF_COUNT"));
    if (ok) *ok = good;
    if (!good) WriteLog(QStringLiteral("....错误信息:") + q.lastError().text());
    // This check guards q.value when the count query returns no row.
    if (!good || !q.next()) return 0;
    return q.value(0).toInt();
}

// Adds the member table and the card table only when they have undownloaded rows. Each table
// carries a step that deletes the receiver's row with the same key, plus package steps that mark
// the rows as received and as sent. *ok is false if either count failed.
std::unique_ptr<cPackage> BuildMemberPackage(QSqlDatabase& db, bool* ok)
{
    auto p = std::make_unique<cPackage>();
    p->Title = QStringLiteral("会员同步数据（%1）")
                   .arg(Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    p->SourceName = QStringLiteral("服务器");
    bool good = true, counted = true;
    // A failed count also gives 0, so the table is skipped and only ok reveals the failure.
    if (GetRecordCount(db, QStringLiteral(" SELECT * FROM mb_Member WHERE IsDownloaded=0 "), &counted) > 0) {
        auto t = p->Tables().Add(QStringLiteral("20. 会员资料"),
                                 QStringLiteral(" SELECT * FROM mb_Member WHERE IsDownloaded=0 "),
                                 QStringLiteral("mb_Member"), 0, 0);
        t->Steps().Add(QStringLiteral("21. 删除相同编号的会员资料"), pskDeleteSame, QStringLiteral("mb_Member"),
                       QStringLiteral("MemberID"));
        p->Steps().Add(QStringLiteral("11. 更新会员资料为已上传"), pskMarkReceived, QStringLiteral("mb_Member"),
                       QStringLiteral("IsUploaded"));
        p->Steps().Add(QStringLiteral("41. 更新会员资料为已下载"), pskMarkSent, QStringLiteral("mb_Member"),
                       QStringLiteral("IsDownloaded"));
    }
    // counted is reused by the next count, so its result is folded into good here.
    good = good && counted;
    if (GetRecordCount(db, QStringLiteral(" SELECT * FROM mb_MemberCard WHERE IsDownloaded=0 "), &counted) > 0) {
        auto t = p->Tables().Add(QStringLiteral("30. 会员卡资料"),
                                 QStringLiteral(" SELECT * FROM mb_MemberCard WHERE IsDownloaded=0 "),
                                 QStringLiteral("mb_MemberCard"), 0, 0);
        // The card with the same number goes, not every card of its member.
        t->Steps().Add(QStringLiteral("31. 删除相同卡号的会员卡资料"), pskDeleteSame,
                       QStringLiteral("mb_MemberCard"), QStringLiteral("CardNo"));
        p->Steps().Add(QStringLiteral("12. 更新会员卡资料为已上传"), pskMarkReceived,
                       QStringLiteral("mb_MemberCard"), QStringLiteral("IsUploaded"));
        p->Steps().Add(QStringLiteral("42. 更新会员卡资料为已下载"), pskMarkSent, QStringLiteral("mb_MemberCard"),
                       QStringLiteral("IsDownloaded"));
    }
    good = good && counted;
    if (ok) *ok = good;
    return p;
}

void CreateMDB(const QString& path)
{
    // An existing file is kept as it is; the caller removes any old file first.
    if (QFile::exists(path)) return;
    QFile f(path);
    // SQLite makes its file on the first write; an empty file is a valid empty database.
    if (!f.open(QIODevice::WriteOnly)) {
        // A failure is only logged; the error then shows up when the caller opens the file.
        WriteLog(QStringLiteral("....创建MDB文件:") + path + QStringLiteral("失败!"));
        WriteLog(QStringLiteral(".......错误信息:") + f.errorString());
    }
}

// Nothing is marked unless the package reached every branch folder and the backup folder, and the
// marks are committed at the end. Every failure rolls the snapshot back, so the same rows go out
// again next time.
void ExportMemberData(QSqlDatabase& db, const SyncPaths& paths)
{
    WriteLog(QStringLiteral("....正在装载包【%1】").arg(kPackageName));
    // One snapshot from the count to the marking: a row changed while the
    // package travels is not marked and goes out again next time.
    if (!SqlDialect::beginSnapshotTransaction(db)) {
        WriteLog(QStringLiteral("....错误信息:") + db.lastError().text());
        WriteLog(QStringLiteral("....导出会员数据失败!"));
        return;
    }
    bool ok = false;
    std::unique_ptr<cPackage> package = BuildMemberPackage(db, &ok);
    // A count that failed ends the export before any file is made.
    if (!ok) {
        db.rollback();
        WriteLog(QStringLiteral("....导出会员数据失败!"));
        return;
    }
    if (package->Tables().Count() == 0) {
        // The rollback only ends the snapshot, which has changed nothing.
        db.rollback();
        WriteLog(QStringLiteral("....没有新的数据需要导出"));
        return;
    }
    const QString name =
        QStringLiteral("SERV-") + Clock::current().now().toString(QStringLiteral("yyyyMMdd HH-mm-ss"));
    const QString mdb = paths.temp + name + QStringLiteral(".mdb");
    const QString pkg = paths.temp + name + QStringLiteral(".pkg");
    QFile::remove(mdb);
    CreateMDB(mdb);
    // A named connection keeps the package file apart from the default connection. Qt can drop it
    // only after every copy of the handle is gone.
    const QString fileConn = QStringLiteral("export_package");
    bool delivered = false, exported = false;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fileConn);
        file.setDatabaseName(mdb);
        const auto failed = [&](const QString& why) {
            WriteLog(QStringLiteral("....错误信息:") + why);
            WriteLog(QStringLiteral("....导出会员数据失败!"));
        };
        if (!file.open()) {
            failed(file.lastError().text());
        } else {
            package->Source = db;
            package->Target = file;
            package->Export(true, 0, 1, &ok);
            // A failed export deletes the half-written file and logs every error the package
            // collected.
            if (!ok) {
                file.close();
                QFile::remove(mdb);
                WriteLog(QStringLiteral("....导出【%1】失败!").arg(kPackageName));
                for (int i = 1; i <= package->Errors().Count(); ++i)
                    WriteLog(QStringLiteral("........") + package->Errors().Item(i).Description);
            } else {
                WriteLog(QStringLiteral("....导出【%1】成功!").arg(kPackageName));
                exported = true;
                // The file is closed before compressing, so the compressor reads a finished
                // database.
                file.close();
                FSComprFile compr;
                compr.SourceFile = mdb;
                compr.TargetFile = pkg;
                compr.Compress();
                if (compr.Result() != FSComprFile::Ok) {
                    WriteLog(QStringLiteral("....压缩数据包失败! (%1)").arg(compr.Result()));
                } else {
                    delivered = true;
                    QSqlQuery branches(db);
                    branches.setForwardOnly(true);
                    // A failed query sets delivered to false; branches.next() then returns false,
                    // so no folder is visited.
                    if (!branches.exec(QStringLiteral(" SELECT BranchID FROM dd_Branch "))) {
                        delivered = false;
                        failed(branches.lastError().text());
                    }
                    while (branches.next()) {
                        // A branch with a null id is skipped without counting as a failure.
                        if (branches.value(0).isNull()) continue;
                        const QString id = branches.value(0).toString();
                        const QString folder = SafeFolderName(id);
                        // An id that SafeFolderName would change, or an empty one, is refused
                        // rather than delivered to a folder named differently from the branch.
                        if (folder != id || folder.isEmpty()) {
                            delivered = false;
                            WriteLog(QStringLiteral("....错误信息:分店编号【%1】不能用作文件夹名").arg(id));
                            continue;
                        }
                        const QString dir = paths.download + folder + QLatin1Char('/');
                        // Any package of the same name already in the folder is replaced.
                        if (!MakeDirs(dir) || !CopyReplacing(pkg, dir + name + QStringLiteral(".pkg"))) {
                            delivered = false;
                            WriteLog(QStringLiteral("....错误信息:上传文件到【%1】失败!").arg(id));
                            continue;
                        }
                        WriteLog(QStringLiteral("....上传文件到【%1】成功!").arg(id));
                    }
                    // The back-up copy is one of the copies promised: without
                    // it nothing is marked as sent.
                    if (!MakeDirs(paths.backup) || !CopyReplacing(pkg, paths.backup + name + QStringLiteral(".pkg"))) {
                        delivered = false;
                        WriteLog(QStringLiteral("....错误信息:备份数据包失败!"));
                    }
                }
                // The rows that went out are marked now, from the package's own keys.
                if (delivered) {
                    // The file is opened again because MarkSent reads the exported rows' keys from
                    // the package target.
                    if (!file.open()) {
                        delivered = false;
                        failed(file.lastError().text());
                    } else {
                        package->Target = file;
                        if (!package->MarkSent()) {
                            delivered = false;
                            for (int i = 1; i <= package->Errors().Count(); ++i)
                                failed(package->Errors().Item(i).Description);
                        }
                        file.close();
                    }
                }
            }
        }
        package.reset();
        // Both handles are dropped inside the block, so removeDatabase below finds no connection
        // still in use.
        file = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase(fileConn);
    // Both temporary files are removed only after a successful commit.
    if (delivered && db.commit()) {
        QFile::remove(mdb);
        QFile::remove(pkg);
        return;
    }
    // Only a failed commit is logged here; the other failures were logged where they happened.
    if (delivered) WriteLog(QStringLiteral("....错误信息:") + db.lastError().text());
    // The rollback also undoes the marks written by MarkSent.
    db.rollback();
    if (exported) WriteLog(QStringLiteral("....数据未全部送达，这些数据不标记为已下载，下次重新发送"));
    // Only the database file is removed; the .pkg file stays in the temp folder.
    QFile::remove(mdb);
}

} // namespace ExportData
