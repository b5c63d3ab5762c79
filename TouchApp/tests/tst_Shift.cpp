#include "ModalAnswerer.h"
#include "ShiftDriver.h"
#include "TestDb.h"

#include <QTest>

// A shift at the till through the program's own start-up and screens, on a
// fresh demo restaurant; the database is checked afterwards.
class tst_Shift : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        QCOMPARE(ModalAnswerer::pending(), 0);
        ModalAnswerer::clear();
    }

    void shift_data() { TestDb::addEngineRows(); }
    void shift()
    {
        QFETCH(QString, engine);
        ShiftDriver::Setup setup;
        setup.engine = engine;
        ShiftDriver till(setup);
        QVERIFY2(till.start(), qPrintable(till.error()));
        QVERIFY2(till.loginByCode("1001", "1111"), qPrintable(till.error()));
        QVERIFY2(till.openTable("A02", 4), qPrintable(till.error()));
        QVERIFY2(till.openOrdering(), qPrintable(till.error()));
        QVERIFY2(till.orderDish("1001"), qPrintable(till.error()));
        QVERIFY2(till.orderDish("2001"), qPrintable(till.error()));
        QVERIFY2(till.send(), qPrintable(till.error()));
        QVERIFY2(till.loginByCard("9000003"), qPrintable(till.error()));
        QVERIFY2(till.enterTable("A02"), qPrintable(till.error()));
        QVERIFY2(till.preCheckOut(), qPrintable(till.error()));
        Currency change;
        QVERIFY2(till.checkOutCash("100", &change), qPrintable(till.error()));
        QVERIFY(till.unexpected().isEmpty());
    }
};

QTEST_MAIN(tst_Shift)
#include "tst_Shift.moc"
