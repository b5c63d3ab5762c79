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
    // An administrator sets the counter to hand out that number next, as
    // each engine lets one (PostgreSQL: ALTER SEQUENCE ... RESTART, which
    // leaves the counter "not yet called").
    static bool setByHand(QSqlDatabase& db, int next)
    {
        if (next <= 0) return true;
        QSqlQuery q(db);
        if (SqlDialect::isPostgres(db))
            return q.exec(QStringLiteral("ALTER SEQUENCE t_numbered_rowid_seq RESTART WITH %1").arg(next));
        return q.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 't_Numbered'")) &&
               q.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('t_Numbered', %1)")
                          .arg(next - 1));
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
        QTest::addColumn<int>("byHand");         // the next number set by hand then (0 none)
        QTest::addColumn<QList<int>>("lasts");   // continueAutoId calls, in order
        QTest::addColumn<int>("next");
        for (const QString& e : TestDb::engines()) {
            QTest::addRow("%s fresh table", qPrintable(e)) << e << 0 << 0 << QList<int>{500} << 501;
            QTest::addRow("%s after own rows", qPrintable(e)) << e << 3 << 0 << QList<int>{500} << 501;
            QTest::addRow("%s never back", qPrintable(e)) << e << 0 << 0 << QList<int>{500, 20} << 501;
            QTest::addRow("%s below own rows", qPrintable(e)) << e << 7 << 0 << QList<int>{5} << 8;
            QTest::addRow("%s nothing copied", qPrintable(e)) << e << 2 << 0 << QList<int>{0} << 3;
            QTest::addRow("%s set ahead by hand", qPrintable(e)) << e << 3 << 1000 << QList<int>{500} << 1000;
            QTest::addRow("%s set by hand, passed", qPrintable(e)) << e << 3 << 100 << QList<int>{500} << 501;
        }
    }
    void continueAutoId()
    {
        QFETCH(QString, engine);
        QFETCH(int, numberedBefore);
        QFETCH(int, byHand);
        QFETCH(QList<int>, lasts);
        QFETCH(int, next);
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("dialect_autoid"));
        QVERIFY(makeNumbered(db, numberedBefore));
        QVERIFY(setByHand(db, byHand));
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
        QTest::addColumn<int>("byHand");         // the next number set by hand then (0 none)
        QTest::addColumn<int>("next");
        for (const QString& e : TestDb::engines()) {
            const QByteArray name = e.toUtf8();
            const char* n = name.constData();
            QTest::addRow("%s explicit rows", n) << e << 0 << 0 << QList<int>{1, 2, 3} << 0 << 4;
            QTest::addRow("%s above own rows", n) << e << 2 << 2 << QList<int>{10} << 0 << 11;
            QTest::addRow("%s never back", n) << e << 7 << 2 << QList<int>{} << 0 << 8;
            QTest::addRow("%s empty table", n) << e << 0 << 0 << QList<int>{} << 0 << 1;
            // A counter an administrator set is his until a row holds its number.
            QTest::addRow("%s set ahead by hand", n) << e << 3 << 3 << QList<int>{} << 1000 << 1000;
            QTest::addRow("%s set ahead of copied rows", n)
                << e << 0 << 0 << QList<int>{1, 2, 3} << 1000 << 1000;
            QTest::addRow("%s set ahead, empty table", n) << e << 0 << 0 << QList<int>{} << 50 << 50;
            QTest::addRow("%s set onto a row", n) << e << 3 << 3 << QList<int>{} << 2 << 4;
            QTest::addRow("%s set, then rows copied past it", n)
                << e << 0 << 0 << QList<int>{20, 25, 30} << 20 << 31;
        }
    }
    void autoIdsPastRows()
    {
        QFETCH(QString, engine);
        QFETCH(int, numberedBefore);
        QFETCH(int, keepUpTo);
        QFETCH(QList<int>, copied);
        QFETCH(int, byHand);
        QFETCH(int, next);
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("dialect_past"));
        QVERIFY(makeNumbered(db, numberedBefore));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM t_Numbered WHERE RowID > %1").arg(keepUpTo)));
        QVERIFY(setByHand(db, byHand));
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

    // The counter is behind while another connection writes the table:
    // the wait for the table ends within the session's bound and the
    // error names the counter; once the writer is done the counter moves.
    void autoIdsPastRowsBoundsTheWait()
    {
        if (!TestDb::engines().contains(QStringLiteral("postgres"))) QSKIP("no PostgreSQL server");
        QSqlDatabase db = TestDb::open(QStringLiteral("postgres"), QStringLiteral("dialect_bound"));
        QVERIFY(makeNumbered(db, 0));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t_Numbered (RowID, Note) VALUES (3, 'copied')")));
        QSqlDatabase writer = TestDb::reopen(db, QStringLiteral("writer"));
        QVERIFY(writer.transaction());
        QVERIFY(QSqlQuery(writer).exec(
            QStringLiteral("INSERT INTO t_Numbered (RowID, Note) VALUES (9, 'held')")));
        QVERIFY(q.exec(QStringLiteral("SET lock_timeout = '1ms'")));
        const QList<QPair<QString, QString>> columns{{QStringLiteral("t_Numbered"), QStringLiteral("RowID")}};
        QString error;
        QVERIFY(!SqlDialect::autoIdsPastRows(db, columns, &error));
        QVERIFY2(error.contains(QStringLiteral("t_Numbered.RowID")) &&
                     error.contains(QStringLiteral("another connection kept the table locked too long")),
                 qPrintable(error));
        QVERIFY(!SqlDialect::inTransaction(db));
        QVERIFY(writer.commit());
        writer.close();
        QVERIFY2(SqlDialect::autoIdsPastRows(db, columns, &error), qPrintable(error));
        QCOMPARE(nextNumber(db), 10);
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
