#include "CControl.h"
#include "CSetting.h"
#include "Currency.h"
#include "DemoDb.h"
#include "TerminalJournal.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Two terminals on one PostgreSQL database: two copies of the touch program,
// each in a program folder of its own (its MAIN.INI, its station, its
// address in the presence table), work on the same tables at once, one
// ordering and sending while the other returns and moves dishes, moves,
// merges and checks out bills; both lock and unlock bills. Afterwards the database is held against what each
// said it did: every bill's sums are its lines', every payment its due, the
// tables free, every dish sent is on a settled bill once, every return once.
//
// QOV_TWO_TERMINALS_SECONDS sets the length of the run (default 40);
// QOV_TWO_TERMINALS_SEED the seed of the taps.
static int runSeconds()
{
    return qEnvironmentVariableIsSet("QOV_TWO_TERMINALS_SECONDS") ? qEnvironmentVariableIntValue("QOV_TWO_TERMINALS_SECONDS")
                                                                  : 40;
}

class tst_TwoTerminals : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    QString m_worker;
    // Tables of the hall with codes the keypad dialogs can type.
    const QStringList m_tables{"21", "22", "23", "24", "25", "26"};

    struct Terminal
    {
        QString name, role, station, address, user, password;
        QString folder() const { return name; }
    };

    void start(QProcess& p, const Terminal& t, int seconds, quint32 seed);
    QString journalOf(const Terminal& t) const { return m_dir.filePath(t.name + ".journal"); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return TestDb::scalar(m_db, sql, values); }
    static QString describe(QProcess& p, const QString& journal);

private Q_SLOTS:
    void initTestCase();
    void overlappingShift();
};

void tst_TwoTerminals::initTestCase()
{
    if (!TestDb::engines().contains(QStringLiteral("postgres")))
        QSKIP("two terminals share a database only on PostgreSQL; no server here");
    m_worker = qEnvironmentVariable("QOV_TERMINAL_WORKER");
    if (!QFile::exists(m_worker)) QSKIP("TerminalWorker is not built");
    QVERIFY(m_dir.isValid());
    // QOV_TWO_TERMINALS_KEEP keeps the folders, journals and logs of the run.
    if (qEnvironmentVariableIsSet("QOV_TWO_TERMINALS_KEEP")) {
        m_dir.setAutoRemove(false);
        qInfo("run folder: %s", qPrintable(m_dir.path()));
    }
    m_db = DemoDb::open(QStringLiteral("postgres"), QStringLiteral("twoterm"));
    // Tickets and receipts print to files; dues to the cent; a bill may be
    // checked out without its pre-checkout print.
    QVERIFY(TestDb::exec(m_db, "UPDATE prn_Printer SET Address = ?", {m_dir.filePath("printer.prn")}));
    QVERIFY(CSetting(m_db).SetSetting(200, QString()));
    QVERIFY(CControl(m_db).SaveControl(903, true));
    for (const QString& t : m_tables)
        QVERIFY(TestDb::exec(m_db,
                             "INSERT INTO tb_Table (TableID, TableName, PeopleCount, TableAreaID, TableState, BookState, "
                             "IsChecked, ServiceRate, DiscountID, ListIndex, IsStop, Remark) "
                             "VALUES (?, ?, 4, 'A', 0, 0, 0, 0, '', ?, 0, '')",
                             {t, QStringLiteral("大厅") + t + QStringLiteral("号"), 20 + t.toInt()}));
}

void tst_TwoTerminals::start(QProcess& p, const Terminal& t, int seconds, quint32 seed)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(m_dir.filePath(t.name + ".out"));
    p.setStandardErrorFile(m_dir.filePath(t.name + ".err"));
    QStringList args{"--folder", m_dir.filePath(t.folder()),
                     "--database", m_db.databaseName(),
                     "--station", t.station,
                     "--role", t.role,
                     "--seed", QString::number(seed),
                     "--seconds", QString::number(seconds),
                     "--tables", m_tables.join(','),
                     "--journal", journalOf(t),
                     "--address", t.address,
                     "--user", t.user,
                     "--password", t.password};
    if (t.role == QLatin1String("check")) args << "--stop" << m_dir.filePath("stop");
    p.start(m_worker, args);
    QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
}

QString tst_TwoTerminals::describe(QProcess& p, const QString& journal)
{
    QString s = QStringLiteral("exit %1 (%2)\n").arg(p.exitCode()).arg(p.exitStatus() == QProcess::NormalExit ? "normal" : "crash");
    for (const QJsonObject& e : TerminalJournal::read(journal))
        if (e.value("outcome").toString() == TerminalJournal::Fault)
            s += QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    return s;
}

void tst_TwoTerminals::overlappingShift()
{
    const int seconds = runSeconds();
    const quint32 seed = qEnvironmentVariableIsSet("QOV_TWO_TERMINALS_SEED")
                             ? quint32(qEnvironmentVariableIntValue("QOV_TWO_TERMINALS_SEED"))
                             : 19u;
    qInfo("run of %d s, seed %u", seconds, seed);
    const Terminal waiter{"terminal1", "order", "101", "10.19.0.1", "3001", "3333"};
    const Terminal cashier{"terminal2", "check", "102", "10.19.0.2", "1001", "1111"};

    QProcess orders, checks;
    start(orders, waiter, seconds, seed);
    start(checks, cashier, seconds, seed + 1);
    // A hung terminal is a fault: each gets the run and two minutes more.
    const int limit = (seconds + 120) * 1000;
    const bool ordersEnded = orders.waitForFinished(limit);
    if (!ordersEnded) orders.kill();
    // The waiter is done: the cashier settles what is left and ends.
    QFile stop(m_dir.filePath("stop"));
    QVERIFY(stop.open(QIODevice::WriteOnly));
    stop.close();
    const bool checksEnded = checks.waitForFinished(limit);
    if (!checksEnded) checks.kill();
    orders.waitForFinished(10000);
    checks.waitForFinished(10000);
    QVERIFY2(ordersEnded && orders.exitStatus() == QProcess::NormalExit && orders.exitCode() == 0,
             qPrintable(describe(orders, journalOf(waiter))));
    QVERIFY2(checksEnded && checks.exitStatus() == QProcess::NormalExit && checks.exitCode() == 0,
             qPrintable(describe(checks, journalOf(cashier))));

    // What the terminals say they did.
    QMap<QString, Currency> sent; // menu ID -> amount (as text in the comparisons)
    Currency cancelled;
    QSet<QString> opened;
    QMap<QString, QJsonObject> settled; // bill -> its checkout
    QSet<QString> mergedAway;            // bills merged into another
    QMap<QString, int> outcomes;
    for (const Terminal& t : {waiter, cashier}) {
        const QList<QJsonObject> entries = TerminalJournal::read(journalOf(t));
        QVERIFY2(!entries.isEmpty() && entries.last().value("act") == "end", qPrintable(t.name));
        for (const QJsonObject& e : entries) {
            const QString act = e.value("act").toString();
            outcomes[act + '/' + e.value("outcome").toString()]++;
            if (e.value("outcome").toString() != TerminalJournal::Done) continue;
            if (act == "send") {
                const QJsonObject dishes = e.value("dishes").toObject();
                for (auto it = dishes.begin(); it != dishes.end(); ++it)
                    sent[it.key()] += *Currency::parse(it.value().toString());
            } else if (act == "cancel") {
                cancelled += *Currency::parse(e.value("amount").toString());
            } else if (act == "open") {
                opened << e.value("bill").toString();
            } else if (act == "merge") {
                mergedAway << e.value("bill").toString();
            } else if (act == "checkout") {
                const QString bill = e.value("bill").toString();
                QVERIFY2(!settled.contains(bill), qPrintable("settled twice: " + bill));
                settled[bill] = e;
            }
        }
    }
    qInfo().noquote() << "acts:" << outcomes;
    // A run in which nothing got through proves nothing.
    QVERIFY(outcomes.value("send/done") > 0);
    QVERIFY(outcomes.value("checkout/done") > 0);

    // Each terminal kept its own presence row, under its own address and station.
    QStringList presence;
    QSqlQuery rows(m_db);
    QVERIFY(rows.exec("SELECT IPAddress, WorkStationID, UserID FROM sys_OnLine ORDER BY IPAddress"));
    while (rows.next())
        presence << rows.value(0).toString() + '/' + rows.value(1).toString() + '/' + rows.value(2).toString();
    QCOMPARE(presence, QStringList({"10.19.0.1/101/3001", "10.19.0.2/102/1001"}));

    // Nothing is left open.
    for (const char* t : {"bi_TempBill", "bi_TempBillItem", "bi_TempBillPayment", "bi_TempSubItem"})
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t)).toInt(), 0);
    QCOMPARE(scalar("SELECT COUNT(*) FROM tb_Table WHERE TableState <> 0 OR IsChecked <> 0").toInt(), 0);

    // Every ticket reached its printer: none queued, failed or half sent.
    QVERIFY(scalar("SELECT COUNT(*) FROM prn_PrintJob").toInt() > 0);
    QCOMPARE(scalar("SELECT COUNT(*) FROM prn_PrintJob WHERE State <> 1").toInt(), 0);
    QVERIFY(QFileInfo(m_dir.filePath("printer.prn")).size() > 0);

    // Every bill opened was settled once, by a checkout the cashier saw.
    QSet<QString> stored;
    QSqlQuery bills(m_db);
    QVERIFY(bills.exec("SELECT BillID, SumOfConsume, SumToPay, SumOfPaid, SumOfChange FROM bi_Bill"));
    while (bills.next()) {
        const QString id = bills.value(0).toString();
        stored << id;
        const Currency consume = Currency::fromVariant(bills.value(1));
        const Currency due = Currency::fromVariant(bills.value(2));
        const Currency paidIn = Currency::fromVariant(bills.value(3));
        const Currency change = Currency::fromVariant(bills.value(4));
        // The sums from a recount of the lines: no service, no discount, no member here.
        Currency recount;
        QSqlQuery lines(m_db);
        lines.prepare("SELECT MenuAmount, CancelAmount, MenuPrice, IsSent FROM bi_BillItem WHERE BillID = ?");
        lines.addBindValue(id);
        QVERIFY(lines.exec());
        while (lines.next())
            if (!lines.value(3).toInt())
                recount += (Currency::fromVariant(lines.value(0)) - Currency::fromVariant(lines.value(1))) *
                           Currency::fromVariant(lines.value(2));
        QVERIFY2(consume == recount, qPrintable(id + ": " + consume.toString() + " for lines of " + recount.toString()));
        QVERIFY2(due == recount, qPrintable(id + ": due " + due.toString() + " for " + recount.toString()));
        const Currency payments =
            Currency::fromVariant(scalar("SELECT COALESCE(SUM(LocalAmount), 0) FROM bi_BillPayment WHERE BillID = ?", {id}));
        QVERIFY2(paidIn == due && payments - change == due,
                 qPrintable(id + ": due " + due.toString() + ", paid " + paidIn.toString() + ", payments " +
                            payments.toString() + ", change " + change.toString()));
        QVERIFY2(settled.contains(id), qPrintable(id + " settled, but by no checkout of the run"));
        const QJsonObject& c = settled[id];
        QCOMPARE(c.value("due").toString(), due.toString());
        QCOMPARE(c.value("change").toString(), change.toString());
    }
    QCOMPARE(stored, QSet<QString>(settled.keyBegin(), settled.keyEnd()));
    // A bill merged into another is settled with it, never on its own.
    QVERIFY2(!stored.intersects(mergedAway), "a bill merged away was settled on its own");
    QVERIFY2(opened.subtract(stored).subtract(mergedAway).isEmpty(),
             qPrintable(QStringList(opened.values()).join(',') + " opened, never settled"));

    // Every dish sent is on a settled bill, once; every return is there, once.
    QMap<QString, Currency> onBills;
    QSqlQuery items(m_db);
    QVERIFY(items.exec("SELECT MenuID, MenuAmount FROM bi_BillItem"));
    while (items.next())
        onBills[items.value(0).toString()] += Currency::fromVariant(items.value(1));
    const auto text = [](const QMap<QString, Currency>& m) {
        QStringList out;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            out << it.key() + '=' + it.value().toString();
        return out.join(' ');
    };
    QCOMPARE(text(onBills), text(sent));
    QCOMPARE(Currency::fromVariant(scalar("SELECT COALESCE(SUM(CancelAmount), 0) FROM bi_BillItem")).toString(),
             cancelled.toString());
    QCOMPARE(scalar("SELECT COUNT(DISTINCT BillItemID) FROM bi_BillItem"), scalar("SELECT COUNT(*) FROM bi_BillItem"));
}

int main(int argc, char* argv[])
{
    // A long run outlasts QtTest's own limit on a test function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((qint64(runSeconds()) + 600) * 1000));
    QCoreApplication app(argc, argv);
    tst_TwoTerminals test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_TwoTerminals.moc"
