// The library on the suite's own schema (column kinds, NOT NULL defaults).
#include "Schema.h"
#include "TestDb.h"

#include <qovQueryObj.h>

#include <QTest>

class tst_QueryObjSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each engine row from TestDb runs the whole round trip once.
    void roundTrip_data() { TestDb::addEngineRows(); }
    void roundTrip()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("queryschema"));
        QString error;
        // Ensure builds the suite's schema, and its error text goes into the failure message.
        QVERIFY2(Schema::Ensure(db, &error), qPrintable(error));
        IQueryObj obj;
        QVERIFY(obj.setConn(db));
        auto queries = obj.cQueries();

        cQuery q;
        q.setQueryID(q.GetNextID().toInt());
        q.setQueryName(QStringLiteral("营业日报"));
        // 4000 characters checks that the long text column keeps the whole value after reloading
        // (see the size check below).
        q.setSourceString(QString(4000, QLatin1Char('x'))); // a long data source text
        q.setIsForder(true);
        q.setProgID(QStringLiteral("qovReport.cDaily"));
        QVERIFY2(queries->DBAdd(q), qPrintable(queries->lastError()));
        QVERIFY(queries->LoadByProgID(QStringLiteral("qovReport.cDaily")));
        QCOMPARE(queries->Count(), 1);
        // Item is indexed from 1.
        QCOMPARE(queries->Item(1)->IsForder(), true);
        QCOMPARE(queries->Item(1)->SourceString().size(), 4000);
        q.setTitle(QStringLiteral("标题"));
        // The update reuses q with a new title, after the row was reloaded by ProgID.
        QVERIFY2(queries->DBUPdate(q), qPrintable(queries->lastError()));

        auto conditions = obj.cConditions();
        cCondition c;
        c.setQueryID(q.QueryID());
        c.setFieldName(QStringLiteral("BillDate"));
        c.setOpreateType(qel_MoreThan_Equals);
        QVERIFY2(conditions->DBAdd(c), qPrintable(conditions->lastError()));
        QVERIFY(conditions->LoadByQueryID(QString::number(q.QueryID())));
        QCOMPARE(conditions->Count(), 1);
        // ControlWidth is never set on c, so the 1200 read back after reloading has to come from a
        // default.
        QCOMPARE(conditions->Item(1)->ControlWidth(), 1200);
        // Only the query row is deleted by key here; the condition is left as it is.
        QVERIFY(queries->DBDelByKey(q.QueryID()));
    }
};

QTEST_MAIN(tst_QueryObjSchema)
#include "tst_QueryObjSchema.moc"
