/*
 * Checks how VbNumber::Val reads the number at the start of a text. Leading blanks are skipped,
 * then a sign, digits, one decimal point and an exponent are taken. Reading stops at the first
 * character that cannot continue the number, and a text with no digits gives 0.
 */
#include "VbNumber.h"

#include <QTest>

// The number rules stored settings and typed fields are read with.
class tst_VbNumber : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("int") << "60" << 60.0;
        QTest::newRow("blanks first") << "  90" << 90.0;
        QTest::newRow("blanks then fraction") << "  3.5x" << 3.5;
        QTest::newRow("trailing text") << "12abc" << 12.0;
        QTest::newRow("decimal") << "12.5" << 12.5;
        QTest::newRow("negative") << "-3" << -3.0;
        QTest::newRow("plus") << "+4" << 4.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        // The second point cannot extend 1.2, so reading stops there and the rest is ignored.
        QTest::newRow("second point ends it") << "1.2.3" << 1.2;
        QTest::newRow("text") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        // A sign with no digit after it is not a number, so the result is 0 as for plain text.
        QTest::newRow("sign only") << "-" << 0.0;
        QTest::newRow("yes") << "yes" << 0.0;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(VbNumber::Val(text), value);
    }
};

QTEST_MAIN(tst_VbNumber)
#include "tst_VbNumber.moc"
