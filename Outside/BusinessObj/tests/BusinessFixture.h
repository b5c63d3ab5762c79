/*
 * Gives each test a fresh restaurant database and a CBusiness root on it, plus helpers to run SQL,
 * read values, build bill items, send orders and compare state. setUp() must run first: it opens
 * the connection, ensures the schema, seeds the reference rows and only then creates and
 * initialises biz, so every other helper that uses biz depends on it. Both seeded printers use
 * driver 0, the file printer, with addresses inside the temporary directory, so tests can read
 * printed tickets back from kitchenFile() and localFile(). Till and asTerminal open further
 * connections to the same database, so tests can run concurrent terminals against one data set.
 */
#pragma once

// A restaurant in a fresh test database: areas, tables, dishes, a kitchen
// printer and a local printer that print to files, payment subjects, a
// discount, an account, a member with a card, meal periods and two users.

#include "BillSums.h"
#include "CBusiness.h"
#include "Schema.h"
#include "TestDb.h"

#include <QFile>
#include <functional>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

struct BusinessFixture
{
    // The connection setUp() opens; every helper except Till and asTerminal queries through it.
    QSqlDatabase db;
    // Removed with the fixture, so each test's printer files start absent and are not shared
    // between tests.
    QTemporaryDir dir;
    // Null until setUp() succeeds.
    std::unique_ptr<CBusiness> biz;

    // P1's address: the file printer appends each ticket's bytes here, so a test can read what the
    // kitchen received.
    QString kitchenFile() const { return dir.filePath(QStringLiteral("kitchen.prn")); }
    QString localFile() const { return dir.filePath(QStringLiteral("local.prn")); }

    // Lets the printers' workers report and their outcomes be stored.
    bool settlePrinting()
    {
        // qWaitFor processes events while it polls, which lets the workers' queued reports run and
        // their outcomes be stored; false if jobs are still pending after 10 seconds.
        return QTest::qWaitFor([this] { return biz->Printing().pending() == 0; }, 10000);
    }

    // Values bind positionally to the ? placeholders. A failed prepare shows up as a failed exec,
    // so either kind of failure is logged with the SQL text and returns false.
    bool exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    }

    // The first column of the first row; an invalid QVariant when the query fails or returns no
    // row, so callers get 0 or "" from toInt() or toString().
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec() || !q.next()) return {};
        return q.value(0);
    }
    // The where text is appended verbatim and values bind its placeholders: count("prn_PrintJob",
    // "State = ?", {2}) runs SELECT COUNT(*) FROM prn_PrintJob WHERE State = ? with 2 bound.
    int count(const QString& table, const QString& where = QString(), const QVariantList& values = {})
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                          (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                      values)
            .toInt();
    }
    Currency money(const QString& sql, const QVariantList& values = {})
    {
        return Currency::fromVariant(scalar(sql, values));
    }

    // Stops at the first failing step with a warning. The order matters: the schema before the
    // seed, and the seed before the business root is created and initialised.
    bool setUp(const QString& engine, const QString& tag)
    {
        db = TestDb::open(engine, tag);
        // In WAL mode, a writer's open transaction does not block SQLite readers on other
        // connections, which the Till and asTerminal connections rely on.
        if (engine == QLatin1String("sqlite")) QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        QString error;
        if (!Schema::Ensure(db, &error)) {
            qWarning("schema: %s", qPrintable(error));
            return false;
        }
        // Fixed values the tests check against: area A has service rate 0.1, B01 overrides it with
        // 0.15, X9 is stopped, NeedSubBill is 1 for M01 and M03 and 0 for M02, the fourth pay
        // subject has rate 0.9, the discount is 0.9, the account's credit is 500, the card holds
        // 200, and period 4 runs past midnight, from 21:00 to 02:00.
        const QStringList seed{
            QStringLiteral("INSERT INTO sys_User (UserID, UserName) VALUES ('1001', '王小二')"),
            QStringLiteral("INSERT INTO sys_User (UserID, UserName) VALUES ('9001', '店长')"),
            QStringLiteral("INSERT INTO tb_TableArea (TableAreaID, TableAreaName, ListIndex, ServiceRate) "
                           "VALUES ('A', '大厅', 1, 0.1)"),
            QStringLiteral(
                "INSERT INTO tb_Table (TableID, TableName, TableAreaID) VALUES ('A01', '一号台', 'A')"),
            QStringLiteral(
                "INSERT INTO tb_Table (TableID, TableName, TableAreaID) VALUES ('A02', '二号台', 'A')"),
            QStringLiteral("INSERT INTO tb_Table (TableID, TableName, TableAreaID, ServiceRate) VALUES "
                           "('B01', '包房', 'A', 0.15)"),
            QStringLiteral("INSERT INTO tb_Table (TableID, TableName, TableAreaID, IsStop) VALUES ('X9', "
                           "'停用', 'A', 1)"),
            QStringLiteral("INSERT INTO mn_Menu (MenuID, MenuName, NeedSubBill) VALUES ('M01', '红烧肉', 1)"),
            QStringLiteral("INSERT INTO mn_Menu (MenuID, MenuName, NeedSubBill) VALUES ('M02', '米饭', 0)"),
            QStringLiteral("INSERT INTO mn_Menu (MenuID, MenuName, NeedSubBill) VALUES ('M03', '清蒸鱼', 1)"),
            QStringLiteral("INSERT INTO prn_Printer (PrinterID, PrinterName, DriverType, Address) VALUES "
                           "('P1', '热菜', 0, ?)"),
            QStringLiteral("INSERT INTO prn_Printer (PrinterID, PrinterName, DriverType, Address) VALUES "
                           "('LOCALP', '收银', 0, ?)"),
            QStringLiteral(
                "INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('LocalPrinter', 'LOCALP')"),
            QStringLiteral(
                "INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('TotalBillPrinter', 'P1')"),
            QStringLiteral("INSERT INTO dd_AssignTarget (TargetID, TargetName, PrinterID) VALUES ('K1', "
                           "'热菜厨房', 'P1')"),
            QStringLiteral("INSERT INTO dd_PaySubject (SubjectID, SubjectName, Rate, SubjectType) VALUES "
                           "('10101', '人民币', 1, 0)"),
            QStringLiteral("INSERT INTO dd_PaySubject (SubjectID, SubjectName, Rate, SubjectType) VALUES "
                           "('20101', '会员卡', 1, 1)"),
            QStringLiteral("INSERT INTO dd_PaySubject (SubjectID, SubjectName, Rate, SubjectType) VALUES "
                           "('30101', '挂帐', 1, 2)"),
            QStringLiteral("INSERT INTO dd_PaySubject (SubjectID, SubjectName, Rate, SubjectType) VALUES "
                           "('40101', '港币', 0.9, 3)"),
            QStringLiteral("INSERT INTO dd_Discount (DiscountID, DiscountName, DiscountRate) VALUES ('D9', "
                           "'九折', 0.9)"),
            QStringLiteral("INSERT INTO dd_Account (AccountID, AccountName, Balance, Credit) VALUES ('AC1', "
                           "'公司', 0, 500)"),
            QStringLiteral(
                "INSERT INTO mb_Member (MemberID, MemberName, DiscountRate) VALUES ('V1', '张三', 1)"),
            QStringLiteral("INSERT INTO mb_MemberCard (MemberCardID, CardNo, MemberID, Balance) VALUES "
                           "('C1', 'CARD001', 'V1', 200)"),
            QStringLiteral("INSERT INTO dd_Period (PeriodID, PeriodName, BeginTime, EndTime) VALUES ('1', "
                           "'早餐', '06:00', '10:00')"),
            QStringLiteral("INSERT INTO dd_Period (PeriodID, PeriodName, BeginTime, EndTime) VALUES ('2', "
                           "'午餐', '10:00', '14:00')"),
            QStringLiteral("INSERT INTO dd_Period (PeriodID, PeriodName, BeginTime, EndTime) VALUES ('3', "
                           "'晚餐', '17:00', '21:00')"),
            QStringLiteral("INSERT INTO dd_Period (PeriodID, PeriodName, BeginTime, EndTime) VALUES ('4', "
                           "'夜宵', '21:00', '02:00')"),
        };
        // Only the two printer inserts get a bound value, their file path. They are found by their
        // text, so an edited seed line must still match here, or its ? stays unbound and setUp
        // fails.
        for (const QString& s : seed) {
            QVariantList v;
            // Both tests are needed: the assign target and TotalBillPrinter rows also contain
            // 'P1', and the setting row contains 'LOCALP', but neither of those rows contains
            // prn_Printer.
            if (s.contains(QLatin1String("prn_Printer")) && s.contains(QLatin1String("VALUES ('P1'")))
                v << kitchenFile();
            else if (s.contains(QLatin1String("'LOCALP'")) && s.contains(QLatin1String("prn_Printer")))
                v << localFile();
            if (!exec(s, v)) return false;
        }
        biz = std::make_unique<CBusiness>();
        biz->Init(db);
        biz->setUserID(QStringLiteral("1001"));
        // Amounts in the tests are exact: no carry unless a test sets one.
        biz->Setting().SetSetting(200, QString());
        return true;
    }

    // A shared cookway sub-item with the given id, name, price and amount, ready to attach to a
    // bill item.
    static std::shared_ptr<cSubItem> cookway(const QString& id, const QString& name, Currency price,
                                             Currency amount)
    {
        auto s = std::make_shared<cSubItem>();
        s->setCookwayID(id);
        s->setCookway(name);
        s->setCookwayPrice(price);
        s->setCookwayAmount(amount);
        return s;
    }

    // Every item gets unit "1" named 份 and assign target K1, which the seed maps to printer P1.
    // The two prices go to MenuPrice and MenuPrice2.
    static cBillItem item(const QString& menuID, const QString& name, Currency amount, Currency price,
                          Currency price2)
    {
        cBillItem i;
        i.setMenuID(menuID);
        i.setMenuName(name);
        i.setMenuUnitID(QStringLiteral("1"));
        i.setMenuUnitName(QStringLiteral("份"));
        i.setMenuAmount(amount);
        i.setMenuPrice(price);
        i.setMenuPrice2(price2);
        i.setAssignID(QStringLiteral("K1"));
        i.setAssignName(QStringLiteral("热菜厨房"));
        return i;
    }

    // The new bill's id, or "" when OpenTable reports failure; sub and people pass straight
    // through.
    QString open(const QString& table, int sub = 0, int people = 2)
    {
        QString billID;
        bool ok = false;
        biz->TableOps().OpenTable(table, sub, people, billID, QString(), ok);
        return ok ? billID : QString();
    }

    // The open bill on a place ("" when none).
    QString billOn(const QString& table, int sub = 0)
    {
        return scalar(QStringLiteral("SELECT BillID FROM bi_TempBill WHERE TableID = ? AND SubTableNo = ?"),
                      {table, sub})
            .toString();
    }

    // Sends the lines the way the ordering screen does: one transaction of
    // the caller's, the lines in one batch, both tickets, commit.
    QStringList send(const QString& billID, QList<cBillItem> items)
    {
        // The ids are read from the list after AddItems, so they are the BillItemID each item
        // holds after that call, and none are collected when it fails.
        QStringList ids;
        if (!db.transaction()) return ids;
        bool ok = true;
        biz->BillItemOps().setUserID(QStringLiteral("1001"));
        biz->BillItemOps().AddItems(billID, items, ok);
        if (ok)
            for (const cBillItem& i : items)
                ids << i.BillItemID();
        if (ok) biz->BillOps().PrintTotalBill(billID, ok);
        if (ok) biz->BillOps().PrintSubBill(0, billID, 0, 0, false, ok);
        // A failed commit takes the same path as a failed step. The print jobs written inside the
        // transaction are dropped so they are never sent, and the caller gets an empty list.
        if (!ok || !db.commit()) {
            db.rollback();
            biz->Printing().dropQueued();
            return {};
        }
        // Runs only after commit and returns without waiting for the printers; a test that checks
        // the printer files calls settlePrinting() first.
        biz->SendPrintJobs();
        return ids;
    }

    // Every sum of a bill recounted from its stored lines, for comparison.
    BillSums::Totals recount(const QString& billID, bool settled)
    {
        // A settled bill is read from the bi_Bill tables, an open one from the bi_TempBill tables.
        const QString bills = settled ? QStringLiteral("bi_Bill") : QStringLiteral("bi_TempBill");
        const QString items = settled ? QStringLiteral("bi_BillItem") : QStringLiteral("bi_TempBillItem");
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("SELECT MemberID, ServiceRate, DiscountRate FROM %1 WHERE BillID = ?").arg(bills));
        q.addBindValue(billID);
        BillSums::Rates r;
        // When the bill row is missing, the rates keep BillSums' defaults.
        if (q.exec() && q.next()) {
            r.hasMember = !q.value(0).toString().isEmpty();
            r.serviceRate = Currency::fromVariant(q.value(1));
            r.discountRate = Currency::fromVariant(q.value(2));
        }
        // The carry rule comes from the same setting 200 that setUp() clears, so a test that sets
        // a carry sees it applied here too.
        r.carrySetting = biz->Setting().GetSetting(200);
        q.prepare(QStringLiteral(
                      "SELECT MenuAmount, CancelAmount, MenuPrice, MenuPrice2, CookwayPrice, IsSent FROM %1 "
                      "WHERE BillID = ?")
                      .arg(items));
        q.addBindValue(billID);
        QList<BillSums::Line> lines;
        // The column order matches BillSums::Line: amount, cancelled amount, both prices, cookway
        // price, then IsSent as a flag (any non-zero value counts as sent).
        if (q.exec())
            while (q.next())
                lines << BillSums::Line{Currency::fromVariant(q.value(0)), Currency::fromVariant(q.value(1)),
                                        Currency::fromVariant(q.value(2)), Currency::fromVariant(q.value(3)),
                                        Currency::fromVariant(q.value(4)), q.value(5).toInt() != 0};
        return BillSums::compute(lines, r);
    }

    // A fingerprint of everything a business write can touch.
    QStringList snapshot()
    {
        // Each table becomes one string of its rows, with columns joined by '|'. The rows are
        // sorted so the database's row order does not matter, which lets two snapshots be compared
        // to see whether a failed write changed anything.
        QStringList out;
        const QStringList tables{QStringLiteral("bi_TempBill"),        QStringLiteral("bi_TempBillItem"),
                                 QStringLiteral("bi_TempSubItem"),     QStringLiteral("bi_TempSubBill"),
                                 QStringLiteral("bi_TempBillPayment"), QStringLiteral("bi_Bill"),
                                 QStringLiteral("bi_BillItem"),        QStringLiteral("bi_BillPayment"),
                                 QStringLiteral("prn_PrintJob"),       QStringLiteral("prn_PrintJobItem"),
                                 QStringLiteral("bi_ItemLog"),         QStringLiteral("mb_MemberCard"),
                                 QStringLiteral("dd_Account"),         QStringLiteral("tb_Table")};
        for (const QString& t : tables) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT * FROM %1").arg(t));
            QStringList rows;
            while (q.next()) {
                QStringList cols;
                for (int i = 0; i < q.record().count(); ++i)
                    cols << q.value(i).toString();
                rows << cols.join(QLatin1Char('|'));
            }
            rows.sort();
            out << t + QLatin1Char(':') + rows.join(QLatin1Char('\n'));
        }
        return out;
    }

    // A till with a business root of its own on its own connection to the
    // same database, on the test's thread: the test may hold its
    // transaction open while others wait for it.
    struct Till
    {
        // A new connection from TestDb::reopen with the given suffix, so it does not share this
        // fixture's transaction.
        QSqlDatabase db;
        std::unique_ptr<CBusiness> biz;
        Till(const QSqlDatabase& like, const QString& suffix)
            : db(TestDb::reopen(like, suffix)), biz(std::make_unique<CBusiness>())
        {
            biz->Init(db);
            biz->setUserID(QStringLiteral("1001"));
        }
        ~Till()
        {
            biz.reset(); // its statements go before the connection
            db.close();
        }
    };

    // Another terminal: work runs with a business root of its own on its own
    // connection to the same database (for a thread of the test). False with
    // error set when the connection did not open.
    static bool asTerminal(const QSqlDatabase& mainConnection, const QString& name, const QString& userID,
                           const std::function<void(CBusiness&)>& work, QString* error)
    {
        // True only when the connection opened; work's own result is not reported, and work is not
        // run when the open fails.
        bool opened = false;
        {
            // The name must be unused by other live connections, so each concurrent terminal needs
            // its own. The inner scope destroys this handle before removeDatabase, which Qt
            // expects once no copy of the connection remains.
            QSqlDatabase db = QSqlDatabase::cloneDatabase(mainConnection, name);
            // With a 20-second busy timeout, SQLite waits for another connection's lock instead of
            // failing the statement at once.
            if (db.driverName() == QLatin1String("QSQLITE"))
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
            opened = db.open();
            if (!opened) {
                if (error) *error = db.lastError().text();
            } else {
                auto biz = std::make_unique<CBusiness>();
                biz->Init(db);
                biz->setUserID(userID);
                work(*biz);
                biz.reset(); // its statements go before the connection
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return opened;
    }
};
