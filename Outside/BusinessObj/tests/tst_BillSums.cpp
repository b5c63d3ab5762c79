// moc need not read the library headers (it stumbles on <compare>).
#ifndef Q_MOC_RUN
#include "BillSums.h"
#endif
#include <QTest>

#include <QTest>

// Worked cases of the bill money rules. Lines are written as
// "amount,cancel,price,price2,cookway[,sent]" separated by ";".
class tst_BillSums : public QObject
{
    Q_OBJECT

    static Currency money(const QString& text)
    {
        // Currency::parse yields nothing for text it cannot read, and qFatal then ends the whole
        // test run rather than the current row, so a typo in the table cannot pass as some default
        // amount.
        const auto c = Currency::parse(text);
        if (!c) qFatal("bad money text in test table: %s", qPrintable(text));
        return *c;
    }

    // Turns the compact line text of a data row into BillSums lines, one per ';' piece, with the
    // fields in the order menuAmount, cancelAmount, menuPrice, menuPrice2, cookwayPrice and an
    // optional sent flag.
    static QList<BillSums::Line> lines(const QString& lineText)
    {
        QList<BillSums::Line> out;
        // SkipEmptyParts makes the text "" an empty list, which is how the "empty bill" row gets a
        // bill with no lines at all.
        for (const QString& part : lineText.split(';', Qt::SkipEmptyParts)) {
            const QStringList f = part.split(',');
            BillSums::Line l;
            l.menuAmount = money(f.value(0));
            l.cancelAmount = money(f.value(1));
            l.menuPrice = money(f.value(2));
            l.menuPrice2 = money(f.value(3));
            l.cookwayPrice = money(f.value(4));
            // The sixth field is optional: QStringList::value returns an empty string past the
            // end, so a line is sent only when that field is exactly "sent".
            l.isSent = f.value(5) == "sent";
            out << l;
        }
        return out;
    }

private Q_SLOTS:
    // Each row is a worked case. In "whole road" the member lines give 2*35+4 plus (3-1)*10, which
    // is 94 consumed. The sent line is worth 18. The cancels are 1*10 plus the fully cancelled 50,
    // which is 60. Service is 10% of 94, so 9.4, and a discount rate of 0.9 takes 9.4 off. That
    // leaves 94 to pay, already whole, so the carry is 0.
    void compute_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("serviceRate");
        QTest::addColumn<QString>("discountRate");
        QTest::addColumn<bool>("serviceOnSent");
        QTest::addColumn<QString>("carry");
        // consume, sent, cancel, service, discount, carry, to pay
        QTest::addColumn<QStringList>("expected");

        // With no lines every sum stays 0, even with a service rate and a carry setting in force.
        QTest::newRow("empty bill") << "" << false << "0.1"
                                    << "1" << false << "0.5"
                                    << QStringList{"0", "0", "0", "0", "0", "0", "0"};
        QTest::newRow("plain lines") << "2,0,38,30,0;1,0,12.5,12,0" << false << "0"
                                     << "1" << false << ""
                                     << QStringList{"88.5", "0", "0", "0", "0", "0", "88.5"};
        // Member prices use price2 when it is set: 2*30 gives 60. The second line's price2 is 0
        // and the row expects its plain 12.5, so the total is 72.5.
        QTest::newRow("member prices")
            << "2,0,38,30,0;1,0,12.5,0,0" << true << "0"
            << "1" << false << "" << QStringList{"72.5", "0", "0", "0", "0", "0", "72.5"};
        QTest::newRow("cooking-way surcharge once per line")
            << "3,0,10,10,5" << false << "0"
            << "1" << false << "" << QStringList{"35", "0", "0", "0", "0", "0", "35"};
        // 3 ordered and 1 cancelled gives 2*10+5 = 25 consumed and 1*10 = 10 cancelled. The
        // surcharge stays while any quantity is left.
        QTest::newRow("part cancelled keeps surcharge")
            << "3,1,10,10,5" << false << "0"
            << "1" << false << "" << QStringList{"25", "0", "10", "0", "0", "0", "25"};
        QTest::newRow("fully cancelled drops surcharge")
            << "3,3,10,10,5" << false << "0"
            << "1" << false << "" << QStringList{"0", "0", "30", "0", "0", "0", "0"};
        // The cancel sum counts the full cancelAmount (2*10 = 20), while consumption does not go
        // below 0.
        QTest::newRow("over-cancel counts as nothing left")
            << "1,2,10,10,0" << false << "0"
            << "1" << false << "" << QStringList{"0", "0", "20", "0", "0", "0", "0"};
        QTest::newRow("free line not consumed")
            << "2,0,10,10,0;1,0,20,20,0,sent" << false << "0.1"
            << "1" << false << "" << QStringList{"20", "20", "0", "2", "0", "0", "22"};
        QTest::newRow("free line carries service when switched on")
            << "2,0,10,10,0;1,0,20,20,0,sent" << false << "0.1"
            << "1" << true << "" << QStringList{"20", "20", "0", "4", "0", "0", "24"};
        // The discount is taken on consumption only: 100*(1-0.88) = 12 off, 10 service on the
        // undiscounted 100, and 100+10-12 = 98 to pay.
        QTest::newRow("discount not on service")
            << "1,0,100,100,0" << false << "0.1"
            << "0.88" << false << "" << QStringList{"100", "0", "0", "10", "12", "0", "98"};
        // 33.33*0.15 is 4.9995, which rounds to a service of 5.00 and a due of 38.33.
        QTest::newRow("service rounded to a cent")
            << "1,0,33.33,33.33,0" << false << "0.15"
            << "1" << false << "" << QStringList{"33.33", "0", "0", "5", "0", "0", "38.33"};
        QTest::newRow("fractional quantity")
            << "0.5,0,38.8,38.8,0" << false << "0"
            << "1" << false << "" << QStringList{"19.4", "0", "0", "0", "0", "0", "19.4"};
        QTest::newRow("quantity with four decimals rounds the due to a cent")
            << "0.333,0,10,10,0" << false << "0"
            << "1" << false << "" << QStringList{"3.33", "0", "0", "0", "0", "0", "3.33"};
        QTest::newRow("carry below threshold drops tail")
            << "1,0,12.4,12.4,0" << false << "0"
            << "1" << false << "0.5" << QStringList{"12.4", "0", "0", "0", "0", "-0.4", "12"};
        // The tail .5 reaches the threshold 0.5, so the carry is +0.5 and 12.5 becomes 13. In the
        // row above, .4 falls below it and gives -0.4.
        QTest::newRow("carry at threshold goes up")
            << "1,0,12.5,12.5,0" << false << "0"
            << "1" << false << "0.5" << QStringList{"12.5", "0", "0", "0", "0", "0.5", "13"};
        QTest::newRow("carry low threshold")
            << "1,0,12.3,12.3,0" << false << "0"
            << "1" << false << "0.3" << QStringList{"12.3", "0", "0", "0", "0", "0.7", "13"};
        // With a threshold of 1 no tail can reach it, so 12.99 always drops its tail, to 12.
        QTest::newRow("carry whole units drops tail")
            << "1,0,12.99,12.99,0" << false << "0"
            << "1" << false << "1" << QStringList{"12.99", "0", "0", "0", "0", "-0.99", "12"};
        // A carry setting that cannot be read leaves the amount unrounded, with a carry of 0.
        QTest::newRow("carry unreadable keeps amount")
            << "1,0,12.99,12.99,0" << false << "0"
            << "1" << false << "abc" << QStringList{"12.99", "0", "0", "0", "0", "0", "12.99"};
        QTest::newRow("carry on a whole amount changes nothing")
            << "2,0,6,6,0" << false << "0"
            << "1" << false << "0.5" << QStringList{"12", "0", "0", "0", "0", "0", "12"};
        QTest::newRow("whole road") << "2,0,38,35,4;3,1,12,10,0;1,0,20,18,0,sent;1,1,50,50,6" << true << "0.1"
                                    << "0.9" << false << "0.5"
                                    << QStringList{"94", "18", "60", "9.4", "9.4", "0", "94"};
    }

    void compute()
    {
        QFETCH(QString, lines);
        QFETCH(bool, member);
        QFETCH(QString, serviceRate);
        QFETCH(QString, discountRate);
        QFETCH(bool, serviceOnSent);
        QFETCH(QString, carry);
        QFETCH(QStringList, expected);

        BillSums::Rates rates;
        rates.hasMember = member;
        rates.serviceRate = money(serviceRate);
        rates.discountRate = money(discountRate);
        rates.serviceOnSent = serviceOnSent;
        rates.carrySetting = carry;
        // this->lines is needed because the QFETCH local named lines hides the static helper of
        // the same name.
        const BillSums::Totals t = BillSums::compute(this->lines(lines), rates);
        QCOMPARE(t.sumOfConsume, money(expected[0]));
        QCOMPARE(t.sumOfSent, money(expected[1]));
        QCOMPARE(t.sumOfCancel, money(expected[2]));
        QCOMPARE(t.sumOfService, money(expected[3]));
        QCOMPARE(t.sumForDiscount, money(expected[4]));
        QCOMPARE(t.sumOfCarry, money(expected[5]));
        QCOMPARE(t.sumToPay, money(expected[6]));
    }

    // The two raw amounts differ only in their tail. The first is expected to round away from
    // zero, to -13, and the other toward zero, to -12, mirroring the positive carry rows.
    void negativeCarryIsSymmetric()
    {
        QCOMPARE(BillSums::applyCarry(Currency::fromRaw(-125000), "0.5"), Currency(-13));
        QCOMPARE(BillSums::applyCarry(Currency::fromRaw(-124000), "0.5"), Currency(-12));
    }
};

// The sums are pure computation, so no application object is created.
QTEST_APPLESS_MAIN(tst_BillSums)
#include "tst_BillSums.moc"
