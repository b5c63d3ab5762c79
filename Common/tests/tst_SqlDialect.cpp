#include "SqlDialect.h"
#include "TestDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

class tst_SqlDialect : public QObject
{
    Q_OBJECT

    // A table numbered by its own counter, with that many rows it numbered.
    static bool makeNumbered(QSqlDatabase& db, int rows)
    {
        QSqlQuery q(db);
        bool ok = q.exec(
            QStringLiteral("CREATE TABLE t_Numbered (RowID %1, Note TEXT)").arg(SqlDialect::autoIdType(db)));
        for (int i = 0; ok && i < rows; ++i)
            ok = q.exec(QStringLiteral("INSERT INTO t_Numbered (Note) VALUES ('own')"));
        return ok;
    }
    // The number the counter gives the next row; 0 when none.
    static int nextNumber(QSqlDatabase& db)
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("INSERT INTO t_Numbered (Note) VALUES ('next')")) ||
            !q.exec(QStringLiteral("SELECT RowID FROM t_Numbered WHERE Note = 'next'")) || !q.next())
            return 0;
        return q.value(0).toInt();
    }

private slots:
    // The engine's own view of the connection: a transaction opened through
    // Qt or as plain SQL counts, and ends with its commit or rollback.
    void inTransaction_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("plainSql");
        QTest::addColumn<bool>("commit");
        for (const QString& e : TestDb::engines()) {
            QTest::newRow(qPrintable(e + QStringLiteral(" qt commit"))) << e << false << true;
            QTest::newRow(qPrintable(e + QStringLiteral(" qt rollback"))) << e << false << false;
            QTest::newRow(qPrintable(e + QStringLiteral(" sql commit"))) << e << true << true;
        }
    }
    void inTransaction()
    {
        QFETCH(QString, engine);
        QFETCH(bool, plainSql);
        QFETCH(bool, commit);
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("dialect_tx"));
        QVERIFY(db.isOpen());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t_x (a INTEGER)")));
        QVERIFY(!SqlDialect::inTransaction(db));

        if (plainSql)
            QVERIFY(q.exec(QStringLiteral("BEGIN")));
        else
            QVERIFY(db.transaction());
        QVERIFY(SqlDialect::inTransaction(db));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t_x (a) VALUES (1)")));
        QVERIFY(SqlDialect::inTransaction(db));

        if (plainSql)
            QVERIFY(q.exec(QStringLiteral("COMMIT")));
        else if (commit)
            QVERIFY(db.commit());
        else
            QVERIFY(db.rollback());
        QVERIFY(!SqlDialect::inTransaction(db));

        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM t_x")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), commit ? 1 : 0);
    }

    // A failed statement inside a PostgreSQL transaction leaves it open (and
    // aborted) until rolled back: still inside.
    void failedStatementStaysInside_data() { TestDb::addEngineRows(); }
    void failedStatementStaysInside()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("dialect_fail"));
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        QVERIFY(!q.exec(QStringLiteral("SELECT * FROM no_such_table")));
        QVERIFY(SqlDialect::inTransaction(db));
        QVERIFY(db.rollback());
        QVERIFY(!SqlDialect::inTransaction(db));
    }

    // A closed connection or one without a driver handle is not inside.
    void closedConnection()
    {
        QSqlDatabase db = TestDb::open(QStringLiteral("sqlite"), QStringLiteral("dialect_closed"));
        db.close();
        QVERIFY(!SqlDialect::inTransaction(db));
        QVERIFY(!SqlDialect::inTransaction(QSqlDatabase()));
    }

    // Rows copied in with their own numbers: the next number is above the
    // highest one asked for, whether the table has numbered rows before or
    // not, and a lower number never takes the counter back.
    void continueAutoId_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("numberedBefore"); // rows the table numbered itself first
        QTest::addColumn<QList<int>>("lasts");   // continueAutoId calls, in order
        QTest::addColumn<int>("next");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s fresh table", qPrintable(e)) << e << 0 << QList<int>{500} << 501;
            QTest::addRow("%s after own rows", qPrintable(e)) << e << 3 << QList<int>{500} << 501;
            QTest::addRow("%s never back", qPrintable(e)) << e << 0 << QList<int>{500, 20} << 501;
            QTest::addRow("%s below own rows", qPrintable(e)) << e << 7 << QList<int>{5} << 8;
            QTest::addRow("%s nothing copied", qPrintable(e)) << e << 2 << QList<int>{0} << 3;
        }
    }
    void continueAutoId()
    {
        QFETCH(QString, engine);
        QFETCH(int, numberedBefore);
        QFETCH(QList<int>, lasts);
        QFETCH(int, next);
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("dialect_autoid"));
        QVERIFY(makeNumbered(db, numberedBefore));
        for (int last : lasts) {
            QString error;
            QVERIFY2(SqlDialect::continueAutoId(db, QStringLiteral("t_Numbered"), QStringLiteral("RowID"),
                                                last, &error),
                     qPrintable(error));
        }
        QCOMPARE(nextNumber(db), next);
    }

    // Rows written with their own numbers while the counter stayed behind:
    // the next own row is numbered above them; the counter never goes back
    // and a second call changes nothing.
    void autoIdsPastRows_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("numberedBefore"); // rows the table numbered itself first
        QTest::addColumn<int>("keepUpTo");       // of those, the rows kept
        QTest::addColumn<QList<int>>("copied");  // rows written with their own numbers
        QTest::addColumn<int>("next");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s explicit rows", qPrintable(e)) << e << 0 << 0 << QList<int>{1, 2, 3} << 4;
            QTest::addRow("%s above own rows", qPrintable(e)) << e << 2 << 2 << QList<int>{10} << 11;
            QTest::addRow("%s never back", qPrintable(e)) << e << 7 << 2 << QList<int>{} << 8;
            QTest::addRow("%s empty table", qPrintable(e)) << e << 0 << 0 << QList<int>{} << 1;
        }
    }
    void autoIdsPastRows()
    {
        QFETCH(QString, engine);
        QFETCH(int, numberedBefore);
        QFETCH(int, keepUpTo);
        QFETCH(QList<int>, copied);
        QFETCH(int, next);
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("dialect_past"));
        QVERIFY(makeNumbered(db, numberedBefore));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM t_Numbered WHERE RowID > %1").arg(keepUpTo)));
        for (int id : copied)
            QVERIFY(
                q.exec(QStringLiteral("INSERT INTO t_Numbered (RowID, Note) VALUES (%1, 'copied')").arg(id)));
        for (int call = 0; call < 2; ++call) {
            QString error;
            QVERIFY2(SqlDialect::autoIdsPastRows(
                         db, {{QStringLiteral("t_Numbered"), QStringLiteral("RowID")}}, &error),
                     qPrintable(error));
        }
        QCOMPARE(nextNumber(db), next);
    }

    // What can pass (the same work may succeed on a later run) and what the
    // statement itself asked, by the engine's own code.
    void passingErrors_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("passing");
        const QList<std::tuple<const char*, const char*, bool>> sqlite{
            {"SQLITE_BUSY", "5", true},          {"SQLITE_BUSY_SNAPSHOT", "517", true},
            {"SQLITE_LOCKED", "6", true},        {"SQLITE_NOMEM", "7", true},
            {"SQLITE_INTERRUPT", "9", true},     {"SQLITE_IOERR", "10", true},
            {"SQLITE_IOERR_WRITE", "778", true}, {"SQLITE_FULL", "13", true},
            {"SQLITE_CANTOPEN", "14", true},     {"SQLITE_ERROR", "1", false},
            {"SQLITE_CONSTRAINT", "19", false},  {"SQLITE_CONSTRAINT_UNIQUE", "2067", false},
            {"SQLITE_MISMATCH", "20", false},    {"no code", "", false}};
        const QList<std::tuple<const char*, const char*, bool>> postgres{
            {"disk full", "53100", true},
            {"out of memory", "53200", true},
            {"too many connections", "53300", true},
            {"query cancelled", "57014", true},
            {"admin shutdown", "57P01", true},
            {"lock not available", "55P03", true},
            {"serialization failure", "40001", true},
            {"deadlock", "40P01", true},
            {"connection failure", "08006", true},
            {"I/O error", "58030", true},
            {"unique violation", "23505", false},
            {"numeric out of range", "22003", false},
            {"undefined column", "42703", false},
            {"syntax error", "42601", false}};
        for (const QString& e : TestDb::engines())
            for (const auto& [name, code, passing] : e == QLatin1String("sqlite") ? sqlite : postgres)
                QTest::addRow("%s %s", qPrintable(e), name) << e << QString::fromLatin1(code) << passing;
    }
    void passingErrors()
    {
        QFETCH(QString, engine);
        QFETCH(QString, code);
        QFETCH(bool, passing);
        const QSqlDatabase db = TestDb::open(engine, QStringLiteral("dialect_passing"));
        const QSqlError error(QStringLiteral("driver"), QStringLiteral("database"), QSqlError::StatementError,
                              code);
        QCOMPARE(SqlDialect::isPassingError(db, error), passing);
    }
};

QTEST_MAIN(tst_SqlDialect)
#include "tst_SqlDialect.moc"
