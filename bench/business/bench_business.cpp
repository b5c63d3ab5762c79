// Send of 20 lines (with one cooking way each, the order total and the
// kitchen tickets) and a checkout with two payment lines: through the
// library, and as the same rows written by bare SQL in one transaction.
// The moves of a bill or a line as the bill view makes them (change table,
// move one dish, merge two tables), through the library.
// Run: bench_business (SQLite; PostgreSQL too when QOV_TEST_PG_HOST is set),
// from a Release build configured with -DQOV_BUILD_BENCH=ON.

#include "CBusiness.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Times the bill library against hand-written SQL on SQLite, and on PostgreSQL when configured,
// using Google Benchmark: a 20-line send, a two-payment checkout, and three bill moves. Each
// engine gets one lazily built Shop holding a connection, seeded reference rows, 2000 tables and a
// CBusiness bound to that connection. Every iteration opens a fresh bill on the next free
// sub-table through openBill, so no two iterations share a bill. The bare-SQL send replays rows
// that recordSend captured from one library send, with bill-prefixed IDs rebased onto the new
// bill. Setup inside each iteration runs with timing paused, and main adds repetition,
// interleaving and aggregate-only flags unless the command line already sets them.
constexpr int kLines = 20;
// Short runs, many of them, interleaved.
constexpr int kIterations = 50;

// What one send through the library wrote, row for row, so that the bare
// transaction writes the same rows: every column with the same values, under
// the new bill's IDs.
struct SendRows
{
    // The bill the rows were read from; rebased replaces this prefix with the new bill's ID.
    QString billID;
    // One table's columns in Schema order, minus any skipped ones, with each row's values in that
    // same column order.
    struct Table
    {
        QString name;
        QStringList columns;
        QList<QVariantList> rows;
    };
    QList<Table> tables; // bill lines, cooking ways, split records
    // These columns are replayed as an UPDATE, because openBill has already inserted the bill row
    // under the new ID.
    QStringList sumColumns;
    QVariantList sums;
    // Jobs leave out JobID so the database assigns a new one. Job lines keep the old JobID only to
    // group them under their job during replay.
    Table jobs, jobLines;
};

// Per-engine state that lives for the whole run and is shared by every benchmark on that engine.
struct Shop
{
    QSqlDatabase db;
    std::unique_ptr<CBusiness> biz;
    // Counts opened bills. n maps to table n / 20 and sub-table n % 20, so n = 45 opens T2,
    // sub-table 5.
    int nextSub = 0;
    // Empty until the first BM_Send on this engine captures a library send.
    std::optional<SendRows> recorded;
};

// A valid connection marks the engine as already set up. Otherwise the first call opens it,
// prepares it, ensures the schema and seeds it. Any failure during setup is fatal.
Shop& shop(const QString& engine)
{
    static std::map<QString, Shop> shops;
    Shop& s = shops[engine];
    if (s.db.isValid()) return s;
    s.db = TestDb::open(engine, QStringLiteral("bench"));
    QString error;
    // As the programs open their connection.
    if (!SqlDialect::prepareConnection(s.db, &error)) qFatal("connection: %s", qPrintable(error));
    if (!Schema::Ensure(s.db, &error)) qFatal("schema: %s", qPrintable(error));
    QSqlQuery q(s.db);
    // Reference rows the sends depend on: user 1001, area A, menu M01, printer P1 set as local and
    // total-bill printer, kitchen target K1 and cash subject 10101. A failed insert is fatal.
    for (const char* sql :
         {"INSERT INTO sys_User (UserID, UserName) VALUES ('1001', 'bench')",
          "INSERT INTO tb_TableArea (TableAreaID, TableAreaName, ServiceRate) VALUES ('A', 'hall', 0.1)",
          "INSERT INTO mn_Menu (MenuID, MenuName, NeedSubBill) VALUES ('M01', 'dish', 1)",
          "INSERT INTO prn_Printer (PrinterID, PrinterName, DriverType, Address) VALUES ('P1', 'kitchen', 0, "
          "'')",
          "INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('LocalPrinter', 'P1')",
          "INSERT INTO prn_Setting (SettingName, SettingValue) VALUES ('TotalBillPrinter', 'P1')",
          "INSERT INTO dd_AssignTarget (TargetID, TargetName, PrinterID) VALUES ('K1', 'kitchen', 'P1')",
          "INSERT INTO dd_PaySubject (SubjectID, SubjectName, Rate, SubjectType) VALUES ('10101', 'cash', 1, "
          "0)"})
        if (!q.exec(QString::fromLatin1(sql))) qFatal("%s", qPrintable(q.lastError().text()));
    // Tables T0 to T1999; these inserts are not checked.
    for (int t = 0; t < 2000; ++t)
        q.exec(
            QStringLiteral("INSERT INTO tb_Table (TableID, TableName, TableAreaID) VALUES ('T%1', 't', 'A')")
                .arg(t));
    // Init runs only after seeding, and the user ID matches the seeded sys_User row.
    s.biz = std::make_unique<CBusiness>();
    s.biz->Init(s.db);
    s.biz->setUserID(QStringLiteral("1001"));
    return s;
}

QString openBill(Shop& s)
{
    // Post-increment, so every call takes a new table and sub-table pair.
    const int n = s.nextSub++;
    QString billID;
    bool ok = false;
    // Sub-tables go up to 26 per table.
    s.biz->TableOps().OpenTable(QStringLiteral("T%1").arg(n / 20), n % 20, 2, billID, QString(), ok);
    if (!ok) qFatal("open: %s", qPrintable(s.biz->TableOps().LastError()));
    return billID;
}

// Line i has amount 1 + i % 3, prices 10 + i and 9 + i, and one cooking way C1 priced 2. For i = 4
// that gives amount 2, price 14, price2 13.
cBillItem line(int i)
{
    cBillItem it;
    it.setMenuID(QStringLiteral("M01"));
    it.setMenuName(QStringLiteral("dish %1").arg(i));
    it.setMenuUnitName(QStringLiteral("u"));
    it.setMenuAmount(1 + i % 3);
    it.setMenuPrice(10 + i);
    it.setMenuPrice2(9 + i);
    it.setAssignID(QStringLiteral("K1"));
    auto way = std::make_shared<cSubItem>();
    way->setCookwayID(QStringLiteral("C1"));
    way->setCookway(QStringLiteral("hot"));
    way->setCookwayPrice(2);
    way->setCookwayAmount(1);
    it.SubItems().Add(way);
    return it;
}

// Runs in one transaction: kLines lines, added either in a single AddItems call or one AddItem at
// a time (stopping at the first failure), then the total-bill and sub-bill prints. A failure or a
// failed commit is fatal and reports both parts' last errors.
void sendLibrary(Shop& s, const QString& bill, bool batch)
{
    s.db.transaction();
    bool ok = true;
    if (batch) {
        QList<cBillItem> items;
        for (int i = 0; i < kLines; ++i)
            items << line(i);
        s.biz->BillItemOps().AddItems(bill, items, ok);
    } else {
        for (int i = 0; i < kLines && ok; ++i) {
            cBillItem it = line(i);
            s.biz->BillItemOps().AddItem(bill, it, ok);
        }
    }
    if (ok) s.biz->BillOps().PrintTotalBill(bill, ok);
    if (ok) s.biz->BillOps().PrintSubBill(0, bill, 0, 0, false, ok);
    if (!ok || !s.db.commit())
        qFatal("send: %s", qPrintable(s.biz->BillItemOps().LastError() + s.biz->BillOps().LastError()));
    s.biz->Printing().dropQueued();
}

// Prepares, binds the values by position and stops the program if execution fails, so the result
// is always true.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& v)
{
    q.prepare(sql);
    for (int i = 0; i < v.size(); ++i)
        q.bindValue(i, v[i]);
    if (!q.exec()) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return true;
}

// Selects every Schema column of the table except those in skip. The where text must hold exactly
// one placeholder, which takes key.
SendRows::Table readRows(QSqlDatabase& db, const QString& table, const QString& where, const QVariant& key,
                         const QStringList& skip = {})
{
    SendRows::Table t{table, {}, {}};
    for (const QString& c : Schema::ColumnNames(table))
        if (!skip.contains(c)) t.columns << c;
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(t.columns.join(QStringLiteral(", ")), table, where));
    q.addBindValue(key);
    if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < t.columns.size(); ++i)
            row << q.value(i);
        t.rows << row;
    }
    return t;
}

// Captures everything the library wrote for the bill, so that sendBare can write the same rows for
// another bill.
SendRows recordSend(Shop& s, const QString& bill)
{
    SendRows r;
    r.billID = bill;
    r.tables << readRows(s.db, QStringLiteral("bi_TempBillItem"),
                         QStringLiteral("BillID = ? ORDER BY BillItemID"), bill)
             << readRows(s.db, QStringLiteral("bi_TempSubItem"),
                         QStringLiteral("BillID = ? ORDER BY BillItemID, LineNo"), bill)
             << readRows(s.db, QStringLiteral("bi_TempSubBill"), QStringLiteral("BillID = ?"), bill);
    r.sumColumns = QStringList{"SumOfConsume",  "SumOfSent",  "SumOfCancel", "SumOfService", "SumForDiscount",
                               "SumOfDiscount", "SumOfCarry", "SumToPay",    "SumOfCookway", "ItemSeq"};
    QSqlQuery q(s.db);
    q.prepare(QStringLiteral("SELECT %1 FROM bi_TempBill WHERE BillID = ?").arg(r.sumColumns.join(", ")));
    q.addBindValue(bill);
    if (!q.exec() || !q.next()) qFatal("no bill %s", qPrintable(bill));
    for (int i = 0; i < r.sumColumns.size(); ++i)
        r.sums << q.value(i);
    // JobID is skipped and the jobs are ordered by it, so the j-th recorded job lines up with the
    // j-th group of job lines.
    r.jobs = readRows(s.db, QStringLiteral("prn_PrintJob"), QStringLiteral("BillID = ? ORDER BY JobID"), bill,
                      {QStringLiteral("JobID")});
    // Written as printed: a queued ticket nobody claims would be taken for
    // a lost terminal's and printed by the next library write.
    const int state = r.jobs.columns.indexOf(QStringLiteral("State"));
    for (QVariantList& row : r.jobs.rows)
        row[state] = 1;
    // Ordering by JobID keeps each job's lines contiguous, which the grouping loop in sendBare
    // relies on.
    r.jobLines =
        readRows(s.db, QStringLiteral("prn_PrintJobItem"),
                 QStringLiteral("JobID IN (SELECT JobID FROM prn_PrintJob WHERE BillID = ?) ORDER BY "
                                "JobID, LineNo"),
                 bill);
    return r;
}

// A recorded value under the new bill: IDs that carry the bill's ID take the
// new one; creation times are the server's, as the library writes them.
QVariant rebased(const QVariant& v, const SendRows& r, const QString& bill)
{
    // Only string values are changed. If the recorded bill is B7 and the new bill is B9, then
    // B7-03 becomes B9-03; values that do not start with the old ID pass through unchanged.
    if (v.typeId() == QMetaType::QString && v.toString().startsWith(r.billID))
        return QVariant(bill + v.toString().mid(r.billID.size()));
    return v;
}

// CreateTime gets the server's now expression inline instead of a placeholder. Tail is appended
// after the VALUES list, for example a RETURNING clause.
QString insertSql(const SendRows::Table& t, const QString& now, const QString& tail = QString())
{
    QStringList marks;
    for (const QString& c : t.columns)
        marks << (c == QLatin1String("CreateTime") ? now : QStringLiteral("?"));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
        .arg(t.name, t.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), tail);
}

void bindRow(QSqlQuery& q, const SendRows::Table& t, const QVariantList& row, const SendRows& r,
             const QString& bill)
{
    // pos advances only for columns that got a placeholder, keeping the bound positions in step
    // with insertSql.
    int pos = 0;
    for (int i = 0; i < t.columns.size(); ++i)
        if (t.columns[i] != QLatin1String("CreateTime")) q.bindValue(pos++, rebased(row[i], r, bill));
}

// The same rows as bare statements in one transaction: lines, cooking ways,
// split records, the bill's sums and the tickets with their lines.
void sendBare(Shop& s, const SendRows& r, const QString& bill)
{
    // Each table's insert is prepared once and executed for every recorded row.
    const QString now = SqlDialect::nowExpression(s.db);
    s.db.transaction();
    for (const SendRows::Table& t : r.tables) {
        QSqlQuery ins(s.db);
        ins.prepare(insertSql(t, now));
        for (const QVariantList& row : t.rows) {
            bindRow(ins, t, row, r, bill);
            if (!ins.exec()) qFatal("%s", qPrintable(ins.lastError().text()));
        }
    }
    QSqlQuery q(s.db);
    QStringList sets;
    for (const QString& c : r.sumColumns)
        sets << c + QStringLiteral(" = ?");
    QVariantList sums = r.sums;
    // The bill ID goes last, filling the WHERE placeholder after the SET values.
    sums << bill;
    run(q, QStringLiteral("UPDATE bi_TempBill SET %1 WHERE BillID = ?").arg(sets.join(", ")), sums);
    QSqlQuery job(s.db), line(s.db);
    // RETURNING hands back the JobID the database assigned, read with job.next(). Each job's lines
    // are then written under that new ID.
    job.prepare(insertSql(r.jobs, now, QStringLiteral(" RETURNING JobID")));
    line.prepare(insertSql(r.jobLines, now));
    const int jobCol = r.jobLines.columns.indexOf(QStringLiteral("JobID"));
    // Index into the job lines, carried across jobs, because the groups follow one another in job
    // order.
    int next = 0;
    for (int j = 0; j < r.jobs.rows.size(); ++j) {
        bindRow(job, r.jobs, r.jobs.rows[j], r, bill);
        if (!job.exec() || !job.next()) qFatal("%s", qPrintable(job.lastError().text()));
        const qint64 id = job.value(0).toLongLong();
        // Releases the RETURNING result before the same prepared query runs again.
        job.finish();
        // Takes the first line's old JobID for this job. The loop then consumes every following
        // line that has the same old ID.
        const QVariant oldID = r.jobLines.rows.value(next).value(jobCol);
        while (next < r.jobLines.rows.size() && r.jobLines.rows[next][jobCol] == oldID) {
            QVariantList row = r.jobLines.rows[next++];
            row[jobCol] = id;
            bindRow(line, r.jobLines, row, r, bill);
            if (!line.exec()) qFatal("%s", qPrintable(line.lastError().text()));
        }
    }
    s.db.commit();
}

// Two cash lines of 1000 for the due the cashier's screen read, with change.
void checkOutLibrary(Shop& s, const QString& bill, Currency due)
{
    // Two cash payments of 1000 each, so the change is 2000 minus the due. A due of 1500 gives 500
    // change.
    cPayments pays;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_shared<cPayment>();
        p->setSubjectID(QStringLiteral("10101"));
        p->setAmount(1000);
        pays.Add(p);
    }
    bool ok = false;
    s.biz->BillOps().CheckOut(bill, pays, Currency(2000) - due, true, ok, due);
    if (!ok) qFatal("checkout: %s", qPrintable(s.biz->BillOps().LastError()));
}

// Hand-written checkout in one transaction: two payments, the bill marked paid, the five temporary
// tables copied to the permanent ones, their rows deleted, and the table set back to state 0.
void checkOutBare(Shop& s, const QString& bill, const QString& tableID)
{
    const QString now = SqlDialect::nowExpression(s.db);
    s.db.transaction();
    QSqlQuery q(s.db);
    for (int i = 0; i < 2; ++i)
        run(q,
            QStringLiteral("INSERT INTO bi_TempBillPayment (BillID, SubjectID, SubjectName, Rate, Amount, "
                           "LocalAmount, CreateUserID, CreateTime) VALUES (?, '10101', 'cash', 1, 1000, "
                           "1000, '1001', %1)")
                .arg(now),
            {bill});
    run(q,
        QStringLiteral(
            "UPDATE bi_TempBill SET SumOfPaid = 2000, IsChecked = 1, CheckTime = %1 WHERE BillID = ?")
            .arg(now),
        {bill});
    // Each entry is a temporary:permanent pair. The copy uses the temporary table's columns on
    // both sides.
    const QStringList pairs{"bi_TempBill:bi_Bill", "bi_TempBillItem:bi_BillItem", "bi_TempSubItem:bi_SubItem",
                            "bi_TempSubBill:bi_SubBill", "bi_TempBillPayment:bi_BillPayment"};
    for (const QString& p : pairs) {
        const QStringList t = p.split(':');
        const QString cols = Schema::ColumnNames(t[0]).join(QStringLiteral(", "));
        run(q, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE BillID = ?").arg(t[1], cols, t[0]),
            {bill});
    }
    // Deletes run only after every copy, so none of the copies reads rows that have already been
    // removed.
    for (const QString& p : pairs)
        run(q, QStringLiteral("DELETE FROM %1 WHERE BillID = ?").arg(p.split(':')[0]), {bill});
    run(q, QStringLiteral("UPDATE tb_Table SET TableState = 0 WHERE TableID = ?"), {tableID});
    s.db.commit();
}

// Mode 0 adds lines one at a time through the library, mode 1 adds them in one library batch, and
// any other mode replays the recorded rows as bare SQL.
void BM_Send(benchmark::State& state, const QString& engine, int mode)
{
    Shop& s = shop(engine);
    // The recording happens once per engine, outside the timed loop, and every later bare-SQL run
    // reuses it.
    if (!s.recorded) {
        const QString bill = openBill(s);
        sendLibrary(s, bill, true);
        s.recorded = recordSend(s, bill);
    }
    for (auto _ : state) {
        // Opening the bill is left out of the measured time.
        state.PauseTiming();
        const QString bill = openBill(s);
        state.ResumeTiming();
        if (mode == 0)
            sendLibrary(s, bill, false);
        else if (mode == 1)
            sendLibrary(s, bill, true);
        else
            sendBare(s, *s.recorded, bill);
    }
}

// Each iteration opens and sends a bill without timing, then times only the checkout. The library
// path needs the due amount and the bare path needs the table.
void BM_CheckOut(benchmark::State& state, const QString& engine, bool library)
{
    Shop& s = shop(engine);
    for (auto _ : state) {
        state.PauseTiming();
        const QString bill = openBill(s);
        sendLibrary(s, bill, true);
        QSqlQuery q(s.db);
        q.prepare(QStringLiteral("SELECT TableID, SumToPay FROM bi_TempBill WHERE BillID = ?"));
        q.addBindValue(bill);
        q.exec();
        q.next();
        const QString table = q.value(0).toString();
        const Currency due = Currency::fromVariant(q.value(1));
        // Releases the result before the timed work starts.
        q.finish();
        state.ResumeTiming();
        if (library)
            checkOutLibrary(s, bill, due);
        else
            checkOutBare(s, bill, table);
    }
}

// One write of the bill view's moves on bills of five lines: 0 change
// table, 1 move a dish, 2 merge two tables.
void BM_Move(benchmark::State& state, const QString& engine, int kind)
{
    Shop& s = shop(engine);
    for (auto _ : state) {
        state.PauseTiming();
        const QString from = openBill(s);
        QList<cBillItem> items;
        for (int i = 0; i < 5; ++i)
            items << line(i);
        bool ok = false;
        // The result of AddItems is not checked here.
        s.biz->BillItemOps().AddItems(from, items, ok);
        const QString to = openBill(s);
        QSqlQuery q(s.db);
        // The query is prepared once and run twice, first for the source bill and then for the
        // target bill.
        q.prepare(QStringLiteral("SELECT TableID, SubTableNo FROM bi_TempBill WHERE BillID = ?"));
        q.bindValue(0, from);
        q.exec();
        q.next();
        const QString table = q.value(0).toString();
        const int sub = q.value(1).toInt();
        q.finish();
        q.bindValue(0, to);
        q.exec();
        q.next();
        const QString toTable = q.value(0).toString();
        const int toSub = q.value(1).toInt();
        q.finish();
        // The place the bill moves to and back from: the last table, which
        // no bill of the benchmark opens.
        const QString freeTable = QStringLiteral("T1999");
        const int freeSub = 0;
        state.ResumeTiming();
        QString out;
        if (kind == 0) {
            s.biz->TableOps().ChangeTable(table, freeTable, sub, freeSub, out, ok, from);
        } else if (kind == 1) {
            s.biz->BillItemOps().TransferItem(items[2].BillItemID(), to, Currency(), ok, from, table, sub);
        } else {
            s.biz->TableOps().MergeTable(table, toTable, sub, toSub, out, QString(), ok, from, to);
        }
        if (!ok)
            qFatal("move: %s", qPrintable(s.biz->TableOps().LastError() + s.biz->BillItemOps().LastError()));
        // Only the move itself is timed. A change of table is undone so the source table is
        // occupied again, while dish moves and merges are left as they are.
        state.PauseTiming();
        if (kind == 0) s.biz->TableOps().ChangeTable(freeTable, table, freeSub, sub, out, ok, from);
        s.biz->Printing().dropQueued();
        state.ResumeTiming();
    }
}

} // namespace

// Registers eight benchmarks per engine, each with a fixed iteration count, then runs them with
// default flags added.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const QString& e : TestDb::engines()) {
        const std::string n = e.toStdString();
        benchmark::RegisterBenchmark((n + "/send20/library AddItem each").c_str(), BM_Send, e, 0)
            ->Iterations(kIterations);
        benchmark::RegisterBenchmark((n + "/send20/library AddItems").c_str(), BM_Send, e, 1)
            ->Iterations(kIterations);
        benchmark::RegisterBenchmark((n + "/send20/bare SQL").c_str(), BM_Send, e, 2)
            ->Iterations(kIterations);
        benchmark::RegisterBenchmark((n + "/checkout/library").c_str(), BM_CheckOut, e, true)
            ->Iterations(kIterations);
        benchmark::RegisterBenchmark((n + "/checkout/bare SQL").c_str(), BM_CheckOut, e, false)
            ->Iterations(kIterations);
        benchmark::RegisterBenchmark((n + "/move/change table").c_str(), BM_Move, e, 0)->Iterations(kIterations);
        benchmark::RegisterBenchmark((n + "/move/dish").c_str(), BM_Move, e, 1)->Iterations(kIterations);
        benchmark::RegisterBenchmark((n + "/move/merge").c_str(), BM_Move, e, 2)->Iterations(kIterations);
    }
    // A shared machine's noise falls on all cases alike when their runs are
    // interleaved; the medians are what the ratios are taken from.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=15";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // A default flag is inserted right after the program name only when no argument starts with
    // its name. Passing --benchmark_repetitions=3, for example, keeps 3 repetitions.
    for (char* flag : {repetitions, interleave, aggregates}) {
        // The flag name is the text before the '=', so the match works whatever value the user
        // gives.
        const std::string name = std::string(flag).substr(0, std::string(flag).find('='));
        if (std::none_of(argv + 1, argv + argc,
                         [&](const char* a) { return std::string(a).rfind(name, 0) == 0; }))
            args.insert(args.begin() + 1, flag);
    }
    // Initialize takes the argument count by pointer and may remove the flags it consumes.
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
