#include "SqlDialect.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QTest>

class tst_SqlDialect : public QObject
{
    Q_OBJECT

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
        QSqlQuery q(db);
        QVERIFY(q.exec(
            QStringLiteral("CREATE TABLE t_Numbered (RowID %1, Note TEXT)").arg(SqlDialect::autoIdType(db))));
        for (int i = 0; i < numberedBefore; ++i)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t_Numbered (Note) VALUES ('own')")));
        for (int last : lasts) {
            QString error;
            QVERIFY2(SqlDialect::continueAutoId(db, QStringLiteral("t_Numbered"), QStringLiteral("RowID"),
                                                last, &error),
                     qPrintable(error));
        }
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t_Numbered (Note) VALUES ('next')")));
        QVERIFY(q.exec(QStringLiteral("SELECT RowID FROM t_Numbered WHERE Note = 'next'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), next);
    }
};

QTEST_MAIN(tst_SqlDialect)
#include "tst_SqlDialect.moc"
