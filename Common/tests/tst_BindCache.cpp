/*
 * Qt Test cases for BindCache. A data-driven check feeds sameBinding pairs of values that compare
 * alike yet bind differently. A second test runs one prepared INSERT on each engine row from
 * TestDb, rebinding every run through bindAll, then reads the table back to check each stored
 * value and whether it is null.
 */
#include "BindCache.h"
#include "TestDb.h"

#include <QDateTime>
#include <QSqlError>
#include <QTest>
#include <QTimeZone>

using Values = QVariantList;

class tst_BindCache : public QObject
{
    Q_OBJECT

private slots:
    // Values that compare equal yet bind differently are never taken for
    // the bound one.
    void sameBinding_data()
    {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<bool>("same");
        const QDateTime utc(QDate(2026, 12, 13), QTime(8, 0), Qt::UTC);
        // Only this row expects true; the others differ in nullness, type, time zone or sign of
        // zero.
        QTest::newRow("equal texts") << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("x"))
                                     << true;
        QTest::newRow("null and empty text") << QVariant(QString()) << QVariant(QStringLiteral("")) << false;
        QTest::newRow("int and long") << QVariant(1) << QVariant(qlonglong(1)) << false;
        QTest::newRow("int and its text") << QVariant(1) << QVariant(QStringLiteral("1")) << false;
        QTest::newRow("typed null and null")
            << QVariant(QMetaType::fromType<QString>()) << QVariant() << false;
        QTest::newRow("one instant, two zones")
            << QVariant(utc) << QVariant(utc.toTimeZone(QTimeZone("Asia/Shanghai"))) << false;
        // 0.0 and -0.0 compare equal as doubles, yet they are distinct values to bind.
        QTest::newRow("equal doubles") << QVariant(0.0) << QVariant(-0.0) << false;
    }
    void sameBinding()
    {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(bool, same);
        QCOMPARE(BindCache::sameBinding(a, b), same);
    }

    // One statement run again and again, through a failed run too: every
    // row holds exactly what was bound for it.
    void rowsHoldWhatWasBound_data() { TestDb::addEngineRows(); }
    void rowsHoldWhatWasBound()
    {
        QFETCH(QString, engine);
        QSqlDatabase db = TestDb::open(engine, QStringLiteral("bindcache"));
        QSqlQuery q(db);
        QVERIFY(
            q.exec(QStringLiteral("CREATE TABLE t_b (seq INTEGER PRIMARY KEY, v VARCHAR(20), n INTEGER)")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO t_b (seq, v, n) VALUES (?, ?, ?)")));
        BindCache binds;
        // Run 2 repeats run 1. Runs 3 and 4 give a null text and then an empty one, with a typed
        // null int in run 4. The second seq 5 breaks the primary key. A cache that kept an
        // "unchanged" binding would store the wrong value in one of these rows.
        const QList<Values> runs{
            {1, QStringLiteral("a"), 7}, {2, QStringLiteral("a"), 7},
            {3, QString(), 7},           {4, QStringLiteral(""), QVariant(QMetaType::fromType<int>())},
            {5, QStringLiteral(""), 8},  {5, QStringLiteral("dup"), 9}, // refused: the key is taken
            {6, QString(), 9},           {7, QStringLiteral("b"), 9},
        };
        for (const Values& r : runs) {
            binds.bindAll(q, r);
            const bool stored = q.exec();
            // Only runs[5], the duplicate seq 5, may fail. Comparing by value is enough because no
            // other run equals it.
            QCOMPARE(stored, r != runs[5]);
        }
        QSqlQuery check(db);
        // The IS NULL columns are read separately, because value() alone may not tell a null text
        // from an empty one.
        QVERIFY(check.exec(QStringLiteral("SELECT seq, v, v IS NULL, n, n IS NULL FROM t_b ORDER BY seq")));
        // Seq 5 keeps the first run's "" and 8, so the refused run stored nothing. Row 6's null v,
        // bound right after the failure, must still be null.
        const QList<Values> expected{
            {1, "a", false, 7, false}, {2, "a", false, 7, false}, {3, "", true, 7, false},
            {4, "", false, 0, true},   {5, "", false, 8, false},  {6, "", true, 9, false},
            {7, "b", false, 9, false},
        };
        for (const Values& e : expected) {
            QVERIFY(check.next());
            const QString row = QStringLiteral("row %1").arg(e[0].toInt());
            QCOMPARE(check.value(0).toInt(), e[0].toInt());
            QVERIFY2(check.value(1).toString() == e[1].toString(), qPrintable(row));
            QVERIFY2(check.value(2).toBool() == e[2].toBool(), qPrintable(row));
            QVERIFY2(check.value(3).toInt() == e[3].toInt(), qPrintable(row));
            QVERIFY2(check.value(4).toBool() == e[4].toBool(), qPrintable(row));
        }
        // No further row: exactly seven were stored.
        QVERIFY(!check.next());
    }
};

QTEST_GUILESS_MAIN(tst_BindCache)
#include "tst_BindCache.moc"
