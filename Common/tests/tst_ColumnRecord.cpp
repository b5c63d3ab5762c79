#include "cColumnRecord.h"

#include <QTest>

namespace {

const RecordTable& dishTable()
{
    static const RecordTable t{QStringLiteral("t_Dish"),
                               {{1, QStringLiteral("DishID"), FieldType::Text, QString(), QString()},
                                {2, QStringLiteral("Price"), FieldType::Money, 0, QString()},
                                {3, QStringLiteral("\"IsNull\""), FieldType::Bool, false, QString()},
                                {4, QStringLiteral("Amount"), FieldType::Int, 0, QString()},
                                {5, QStringLiteral("SoldAt"), FieldType::DateTime, QVariant(), QString()}},
                               {1}};
    return t;
}

class cDish : public cColumnRecord
{
public:
    cDish() : cColumnRecord(dishTable()) {}
    QOV_TEXT(DishID)
    QOV_MONEY(Price)
    QOV_BOOL(IsNull)
    QOV_INT(Amount)
    QOV_TIME(SoldAt)
};

} // namespace

class tst_ColumnRecord : public QObject
{
    Q_OBJECT

private slots:
    // A property reaches its own field, whatever the column's case or
    // quoting, and keeps its type.
    void propertiesReachTheirFields()
    {
        cDish d;
        d.setDishID(QStringLiteral("M01"));
        d.setPrice(Currency::fromRaw(123456));
        d.setIsNull(true);
        d.setAmount(3);
        const QDateTime at(QDate(2026, 12, 13), QTime(12, 30));
        d.setSoldAt(at);
        QCOMPARE(d.value(1).toString(), QStringLiteral("M01"));
        QCOMPARE(d.Price(), Currency::fromRaw(123456));
        QCOMPARE(d.value(3).toBool(), true);
        QCOMPARE(d.Amount(), 3);
        QCOMPARE(d.SoldAt(), at);
        QCOMPARE(d.fieldNumber("isnull"), 3);
        QCOMPARE(d.fieldNumber("PRICE"), 2);
        QVERIFY(d.isChanged(2));
    }

    // Look-ups are remembered by the name's address: a buffer that names
    // another column later must still reach that column.
    void reusedNameBufferReachesItsColumn()
    {
        cDish d;
        char name[16];
        qstrcpy(name, "Price");
        QCOMPARE(d.fieldNumber(name), 2);
        qstrcpy(name, "Amount");
        QCOMPARE(d.fieldNumber(name), 4);
        qstrcpy(name, "isNull");
        QCOMPARE(d.fieldNumber(name), 3);
    }

    // A value that does not convert is refused and the field keeps its value.
    void badValueIsRefused()
    {
        cDish d;
        d.setAmount(5);
        QVERIFY(!d.put("Amount", QStringLiteral("five")));
        QCOMPARE(d.Amount(), 5);
        QVERIFY(d.put("Amount", QStringLiteral("7")));
        QCOMPARE(d.Amount(), 7);
    }
};

QTEST_GUILESS_MAIN(tst_ColumnRecord)
#include "tst_ColumnRecord.moc"
