#pragma once

// Shared state and steps of the operations objects (internal).

#include "BillSums.h"
#include "BindCache.h"
#include "BusinessData.h"
#include "CBusiness.h"
#include "PrintQueue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>
#include <unordered_map>

class BusinessCore
{
public:
    explicit BusinessCore();

    QSqlDatabase db;
    QString operatorID;    // CBusiness.UserID
    QString workStationID; // recorded on new bills
    QString lastError;
    PrintQueue print;
    QString itemInsertSql; // built once per connection

    CBusinessSetting setting{this};
    CBusinessControl control{this};
    CBillOps billOps{this};
    CTableOps tableOps{this};
    CBillItemOps itemOps{this};

    // Who a write is recorded for: the logged-in operator and, when the
    // operations object names someone else, that authoriser.
    struct Actor
    {
        QString userID;
        QString person;
        QString authUserID;
    };
    Actor actor(const QString& opsUserID);
    QString personName(const QString& userID);

    // The open bill as locked for a write.
    struct Bill
    {
        QString billID, tableID, tableName, tableAreaID, tableCaption, memberID;
        int subTableNo = 0, peopleCount = 0, itemSeq = 0;
        bool isChecked = false;
        Currency serviceRate, discountRate{1};
        Currency consume, sent, cancel, cookway;
    };
    // Locks the open bill for the rest of the transaction (the first
    // statement of a write, so SQLite takes its write lock at once) and reads
    // it. byItem: billOrItemID is a line's ID. seqBy reserves line numbers.
    // notOpen: set when no open bill was found (rather than an error).
    bool lockBill(const QString& billOrItemID, Bill& bill, bool allowChecked, bool byItem = false,
                  int seqBy = 0, bool* notOpen = nullptr);
    // The same for the bill a screen showed and means to move (or move
    // lines of): refused as changed when it is no longer open or is in
    // pre-checkout, and as locked when a user other than userID holds its
    // lock in tb_LockTable. Checked under the bill's lock, so a lock taken
    // meanwhile is seen.
    bool lockShownBill(const QString& billID, Bill& bill, const QString& userID, int seqBy = 0);
    // The same lock for a write that reads nothing of the bill (tickets).
    bool lockBillOnly(const QString& billID, bool allowChecked);
    // Adding lines to the bill this object added lines to last: the bill as
    // that write left it, so the next add need not read it back.
    bool lastLines(const QString& billID, Bill& bill) const
    {
        if (!m_lastLines || m_lastLines->billID != billID) return false;
        bill = *m_lastLines;
        return true;
    }
    void rememberLines(const Bill& bill) { m_lastLines = bill; }
    void forgetLines() { m_lastLines.reset(); }
    // Locks the bill and stores its new sums in one statement, on condition
    // that it still holds what lastLines() gave (before = bill less seqBy
    // new lines). locked is false when anyone changed it since, or a
    // rollback undid that write: then nothing was changed.
    bool lockBillWithSums(const Bill& bill, int seqBy, const BillSums::Totals& t, Currency cookway,
                          bool& locked);

    BillSums::Rates rates(const Bill& bill);
    // Recounts every sum of the open bill from its lines (into *totals too).
    bool recount(const Bill& bill, BillSums::Totals* totals = nullptr);
    bool storeTotals(const QString& billID, const BillSums::Totals& t, Currency cookway);

    // A statement run through run(Stmt&): prepared once per connection and
    // kept, so a statement costs one round trip to the server and no
    // parsing. Finished when it is run again or goes out of scope, so it
    // never holds a result open.
    class Stmt
    {
    public:
        Stmt() = default;
        Stmt(const Stmt&) = delete;
        Stmt& operator=(const Stmt&) = delete;
        ~Stmt() { finish(); }
        bool next() { return m_q && m_q->next(); }
        QVariant value(int i) const { return m_q ? m_q->value(i) : QVariant(); }
        int numRowsAffected() const { return m_q ? m_q->numRowsAffected() : -1; }
        void finish()
        {
            if (m_q) m_q->finish();
        }

    private:
        friend class BusinessCore;
        QSqlQuery* m_q = nullptr;
        std::unique_ptr<QSqlQuery> m_own; // when the kept one is in use
    };

    // Statement helpers; fail() stores the reason and returns false.
    bool fail(const QString& why)
    {
        lastError = why;
        billChanged = false;
        billLocked = false;
        conflict = false;
        return false;
    }
    // The same for a statement the server refused.
    bool failSql(const QSqlError& error);
    // The server ended the write's transaction to break a deadlock or a
    // serialisation conflict.
    bool conflict = false;

    // Runs a till's write (attempt sets ok). One that the server ended to
    // break a deadlock or a serialisation conflict runs once more from its
    // start in a new transaction, so it checks again what the caller's
    // screen showed; inside a transaction of the caller's the caller
    // decides. One that meets a conflict again is refused with our own text,
    // never the server's.
    template <class Attempt> void write(bool& ok, Attempt&& attempt)
    {
        const bool own = !inTransaction();
        conflict = false;
        ok = false;
        attempt();
        if (!ok && conflict && own) {
            forgetAttempt();
            attempt();
        }
        if (!ok && conflict) refuseConflict();
    }
    static QString conflictRefusal();
    // The bill no longer comes to what the caller's screen showed.
    bool failChanged(const QString& why)
    {
        fail(why);
        billChanged = true;
        return false;
    }
    bool billChanged = false;
    // Another user's lock refused the write: lockHolder says whose.
    bool billLocked = false;
    COpsBase::LockHolder lockHolder;
    // Refuses a dish code the dictionary does not hold (one query for all).
    bool dishesExist(const QStringList& menuIDs);
    // Refuses sums beyond the money limit (they would not read back exactly).
    bool checkTotals(const BillSums::Totals& t, Currency cookway);
    static bool withinLimit(const BillSums::Totals& t, Currency cookway);
    // Refuses a text its column cannot hold whole (see BusinessData::textRefusal).
    bool checkText(const QString& table, const QString& column, const QString& value, const QString& what)
    {
        const QString why = BusinessData::textRefusal(table, column, value, what);
        return why.isEmpty() || fail(why);
    }
    // A remark and a reason as the change log stores them.
    bool checkRemark(const QString& remark)
    {
        return checkText(QStringLiteral("bi_ItemLog"), QStringLiteral("Remark"), remark,
                         QStringLiteral("remark"));
    }
    bool run(QSqlQuery& q, const QString& sql, const QVariantList& values);
    bool run(Stmt& q, const QString& sql, const QVariantList& values);
    // A statement prepared once per connection and kept for the next call;
    // run it with runPrepared, then finish() it after reading its rows.
    QSqlQuery* prepared(const QString& sql);
    bool runPrepared(QSqlQuery* q, const QVariantList& values);
    // What is bound to a prepared statement: bind through it, so a value
    // already bound is not bound again.
    BindCache& binds(const QSqlQuery* q) { return m_binds[q]; }
    void forgetStatements()
    {
        m_lastLines.reset();
        itemInsertSql.clear();
        m_binds.clear();
        m_statements.clear();
    }
    QString now() const;
    QString newLineID(const Bill& bill, int seq) const;

    // A change of money or quantity, with who did it and who authorised it.
    bool log(const QString& billID, const QString& itemID, const QString& operation, Currency amount,
             Currency price, const QString& reason, const Actor& who, const QString& remark);
    // Keeps tb_Table's state in step with the open bills of these tables.
    bool refreshTables(const QStringList& tableIDs);

    // Tickets.
    QString localPrinter();
    QString remoteTotalPrinter();
    QList<PrintLine> ticketHead(const QString& title, const QString& billID, const Actor& who);
    // Each dish line carries what is left of the line, or change: the amount
    // a return or an addition is about (the kitchen makes or stops that
    // many). note: a line printed under the dishes (a cancel's reason).
    bool queueKitchen(const QString& title, const QString& billID, const QStringList& itemIDs,
                      const Actor& who, int kind, bool recordSubBill,
                      std::optional<Currency> change = std::nullopt, const QString& note = QString());
    // The kitchen tickets of the bill's lines not split yet (what is left of
    // each), with their split records.
    bool queueNewKitchen(const QString& title, const QString& billID, const Actor& who);
    // One ticket of the bill, queued once for each printer.
    bool queueBillTicket(const QString& title, const QString& billID, bool settled, const Actor& who,
                         int kind, bool onlyNew, const QStringList& printerIDs);
    // The remarks of each line by its ID: one text per cooking-way line
    // (cooking way with its portions, dish part, request, taste).
    using Remarks = QHash<QString, QStringList>;
    static Remarks readRemarks(QSqlQuery& q);
    static QString remarkText(const QString& cookway, Currency portions, const QString& part,
                              const QString& request, const QString& taste);
    // The rows printed under a dish: one per cooking-way line, else the
    // item's own remark.
    static QList<PrintLine> remarkLines(const QStringList& remarks, const QString& itemLevel);
    // The paper of a printer: a layout line and the characters a row holds.
    QList<PrintLine> pageSetup(const QString& printerID, int* columns);
    // After a transaction of our own is committed: send its tickets.
    void afterCommit(const BusinessData::Tx& tx);

    // Settings and switches read by the money rules, kept a short while.
    QString cachedSetting(int number, const QString& def);
    bool cachedControl(int number);

private:
    bool inTransaction() const;
    // What a failed attempt left in memory: tickets queued, the bill remembered.
    void forgetAttempt();
    void refuseConflict();
    void expireCache();
    bool queueKitchenLines(QSqlQuery& lines, const Remarks& remarks, const QString& title,
                           const QString& billID, const Actor& who, int kind, bool recordSubBill,
                           std::optional<Currency> change, const QString& note = QString());
    std::map<QString, std::unique_ptr<QSqlQuery>> m_statements;
    std::unordered_map<const QSqlQuery*, BindCache> m_binds; // nodes stay put: references to them are kept
    QHash<QString, QString> m_names;
    QHash<int, QString> m_settings;
    QHash<int, bool> m_controls;
    QHash<QString, QString> m_printSettings; // prn_Setting by name, same expiry
    QString cachedPrintSetting(const QString& name);
    QElapsedTimer m_cacheAge;
    std::optional<Bill> m_lastLines;
};

// Bill states of tb_Table and tickets' kinds.
namespace TicketKind {
enum : int
{
    Kitchen = 0,
    AddAmount = 1,
    Cancel = 2,
    Hurry = 3,
    HurryAll = 4,
    Hold = 5,
    HoldAll = 6,
    OrderTotal = 10,
    PreCheckOut = 11,
    CheckOut = 12
};
}
