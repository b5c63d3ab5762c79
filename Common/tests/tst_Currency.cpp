/*
 * Data-driven QTest cases pin down the fixed-point money type Currency: parsing text, rounding to
 * fewer decimals, exact arithmetic, conversion to and from QVariant, overflow reporting and
 * printing. Each *_data slot builds a table with addColumn and newRow, and the slot of the same
 * name runs once per row, reading it back with QFETCH, so a new case is one more newRow line. The
 * rows show the scale: raw() counts ten-thousandths, so "12" is 120000 and four decimals are kept
 * exactly. overflowIsReported uses a flag that is set and cleared through static calls, so it
 * clears the flag before and after its check.
 */
#include "Currency.h"

#include <QTest>

#include <limits>

class tst_Currency : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows give the text, whether it must parse, and the raw ten-thousandths expected; refused
    // rows carry raw 0, which the slot also expects from fromString.
    void parse_data();
    void parse();
    void rounding_data();
    void rounding();
    void arithmetic();
    void divisionByZero();
    void variants_data();
    void variants();
    void overflowIsReported();
    void text_data();
    void text();
};

void tst_Currency::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("raw");
    QTest::newRow("whole") << "12" << true << qint64(120000);
    QTest::newRow("negative") << "-3.5" << true << qint64(-35000);
    QTest::newRow("plus sign") << "+0.125" << true << qint64(1250);
    QTest::newRow("blanks") << "  7.00 " << true << qint64(70000);
    QTest::newRow("thousands") << "1,234.56" << true << qint64(12345600);
    QTest::newRow("leading point") << ".5" << true << qint64(5000);
    // 0.00005 is exactly half a raw unit, so half even goes to the even neighbour 0, while 0.00015
    // is 1.5 units and goes to 2.
    QTest::newRow("fifth decimal tie to even down") << "0.00005" << true << qint64(0);
    QTest::newRow("fifth decimal tie to even up") << "0.00015" << true << qint64(2);
    // The digits far past the fifth decimal push the value just above half a unit, so it rounds up
    // to 1. Every digit counts, not just the fifth.
    QTest::newRow("just above a tie") << "0.0000500000000000000001" << true << qint64(1);
    // qint64 max read as ten-thousandths is the largest amount; one raw unit more, in the next
    // row, must be refused rather than wrap.
    QTest::newRow("largest") << "922337203685477.5807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("beyond range") << "922337203685477.5808" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("exponent") << "1e5" << false << qint64(0);
    QTest::newRow("comma after point") << "1.234,5" << false << qint64(0);
    QTest::newRow("dangling comma") << "1," << false << qint64(0);
    // A comma that does not group thousands is a decimal comma or a typo:
    // refused, never read as a bigger number.
    QTest::newRow("decimal comma") << "1,5" << false << qint64(0);
    // Every group after a comma must have exactly three digits, and the first group at most three,
    // so these are all refused.
    QTest::newRow("two-digit group") << "12,34" << false << qint64(0);
    QTest::newRow("four-digit group") << "1,2345" << false << qint64(0);
    QTest::newRow("four digits before a comma") << "1234,567" << false << qint64(0);
    QTest::newRow("short group before the point") << "1,23.5" << false << qint64(0);
    // 12345678.9 × 10000 = 123456789000 raw.
    QTest::newRow("grouped millions") << "12,345,678.9" << true << qint64(123456789000);
    QTest::newRow("one group") << "-1,000" << true << qint64(-10000000);
}

// Both entry points are checked on the same text. fOk starts as the opposite of the expected
// answer, so the comparison proves fromString really writes the flag.
void tst_Currency::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, raw);
    const auto v = Currency::parse(text);
    QCOMPARE(v.has_value(), ok);
    if (ok) QCOMPARE(v->raw(), raw);
    bool fOk = !ok;
    QCOMPARE(Currency::fromString(text, &fOk).raw(), raw);
    QCOMPARE(fOk, ok);
}

// Each row compares the default rounding, away from zero, with HalfEven at the given number of
// decimals.
void tst_Currency::rounding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("awayFromZero");
    QTest::addColumn<QString>("halfEven");
    QTest::newRow("2.5 to whole") << "2.5" << 0 << "3"
                                  << "2";
    QTest::newRow("3.5 to whole") << "3.5" << 0 << "4"
                                  << "4";
    QTest::newRow("-2.5 to whole") << "-2.5" << 0 << "-3"
                                   << "-2";
    QTest::newRow("0.125 to cents") << "0.125" << 2 << "0.13"
                                    << "0.12";
    QTest::newRow("0.135 to cents") << "0.135" << 2 << "0.14"
                                    << "0.14";
    // -0.005 is a tie. Half even goes to zero and prints "0.00" with no minus sign; away from zero
    // gives -0.01.
    QTest::newRow("-0.005 to cents") << "-0.005" << 2 << "-0.01"
                                     << "0.00";
    QTest::newRow("below half") << "1.2349" << 2 << "1.23"
                                << "1.23";
    QTest::newRow("above half") << "1.2351" << 2 << "1.24"
                                << "1.24";
    QTest::newRow("four decimals untouched") << "1.2345" << 4 << "1.2345"
                                             << "1.2345";
    // 0.45 to one decimal is a tie between 0.4 and 0.5: away from zero gives 0.5, half even gives
    // 0.4.
    QTest::newRow("one decimal") << "0.45" << 1 << "0.5"
                                 << "0.4";
}

// rounded(decimals) without a mode rounds away from zero, as the awayFromZero column shows.
// toString(decimals) prints exactly that many decimals.
void tst_Currency::rounding()
{
    QFETCH(QString, value);
    QFETCH(int, decimals);
    QFETCH(QString, awayFromZero);
    QFETCH(QString, halfEven);
    const Currency c = Currency::fromString(value);
    QCOMPARE(c.rounded(decimals).toString(decimals), awayFromZero);
    QCOMPARE(c.rounded(decimals, Currency::Rounding::HalfEven).toString(decimals), halfEven);
}

void tst_Currency::arithmetic()
{
    // 0.1 + 0.2 is exactly 0.3: nothing goes through floating point.
    QCOMPARE(Currency::fromString("0.1") + Currency::fromString("0.2"), Currency::fromString("0.3"));
    QCOMPARE((Currency::fromString("10") - Currency::fromString("0.0001")).toString(), QString("9.9999"));
    // Price times quantity with a product beyond four decimals: half even.
    QCOMPARE((Currency::fromString("1.2345") * Currency::fromString("0.5")).toString(), QString("0.6172"));
    QCOMPARE((Currency::fromString("1.2355") * Currency::fromString("0.5")).toString(), QString("0.6178"));
    QCOMPARE((Currency::fromString("12.50") * 3).toString(2), QString("37.50"));
    // Currency(3) is three whole units. 10/3 and -10/3 are cut to 3.3333 and -3.3333
    // symmetrically, while 2/3 = 0.66666… rounds up to 0.6667.
    QCOMPARE((Currency::fromString("10") / Currency(3)).toString(), QString("3.3333"));
    QCOMPARE((Currency::fromString("-10") / Currency(3)).toString(), QString("-3.3333"));
    QCOMPARE((Currency::fromString("2") / Currency(3)).toString(), QString("0.6667"));
    // A large total times a small quantity does not overflow on the way.
    const Currency big = Currency::fromString("900000000000");
    // 900000000000 × 0.001 = 900000000, printed by toString(0) without a decimal point.
    QCOMPARE((big * Currency::fromString("0.001")).toString(0), QString("900000000"));
    QVERIFY(Currency::fromString("1.5") > Currency(1));
    QVERIFY(-Currency(1) < Currency());
    QCOMPARE(Currency::fromString("-7.25").abs().toString(2), QString("7.25"));
    // wholeUnits drops the fraction toward zero: -7.99 gives -7, not -8.
    QCOMPARE(Currency::fromString("-7.99").wholeUnits(), qint64(-7));
}

// divided with an ok pointer reports failure by the flag and returns zero instead of a value;
// Currency() is the zero amount.
void tst_Currency::divisionByZero()
{
    bool ok = true;
    const Currency r = Currency(5).divided(Currency(), &ok);
    QVERIFY(!ok);
    QVERIFY(r.isZero());
}

// toString() with no argument prints four decimals, as every expected column shows.
void tst_Currency::variants_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << QVariant(42) << true << "42.0000";
    QTest::newRow("long long") << QVariant(qint64(-5)) << true << "-5.0000";
    QTest::newRow("numeric as text") << QVariant(QString("19.9900")) << true << "19.9900";
    // Doubles that are not exact in binary, such as 2.675 or 0.1 + 0.2, must still land on their
    // four-decimal value.
    QTest::newRow("double of a short decimal") << QVariant(0.1) << true << "0.1000";
    QTest::newRow("double of a price") << QVariant(2.675) << true << "2.6750";
    QTest::newRow("double of a sum") << QVariant(0.1 + 0.2) << true << "0.3000";
    // What the PostgreSQL driver hands over for NUMERIC by default, and
    // SQLite for a NUMERIC with a fraction: the shortest spelling of these
    // is exponent notation, which must not read as 0.
    QTest::newRow("double 100000") << QVariant(100000.0) << true << "100000.0000";
    QTest::newRow("double 1000000") << QVariant(1000000.0) << true << "1000000.0000";
    QTest::newRow("double 2000000") << QVariant(2000000.0) << true << "2000000.0000";
    QTest::newRow("double 10000000") << QVariant(10000000.0) << true << "10000000.0000";
    QTest::newRow("double 12000000") << QVariant(12000000.0) << true << "12000000.0000";
    QTest::newRow("double 0.0005") << QVariant(0.0005) << true << "0.0005";
    QTest::newRow("double 0.0001") << QVariant(0.0001) << true << "0.0001";
    QTest::newRow("double -0.0001") << QVariant(-0.0001) << true << "-0.0001";
    // 99999999999.9999 has fifteen significant digits, all of which must survive the trip through
    // a double.
    QTest::newRow("double at the money limit") << QVariant(99999999999.9999) << true << "99999999999.9999";
    QTest::newRow("float 1e6") << QVariant(1e6f) << true << "1000000.0000";
    // A null variant counts as success and gives zero; unreadable text fails and also gives zero.
    QTest::newRow("null") << QVariant() << true << "0.0000";
    QTest::newRow("garbage text") << QVariant(QString("abc")) << false << "0.0000";
    QTest::newRow("currency") << QVariant::fromValue(Currency::fromString("3.14")) << true << "3.1400";
}

void tst_Currency::variants()
{
    QFETCH(QVariant, value);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    bool gotOk = !ok;
    const Currency c = Currency::fromVariant(value, &gotOk);
    QCOMPARE(gotOk, ok);
    QCOMPARE(c.toString(), expected);
    // What goes to the database reads back as the same value.
    QCOMPARE(Currency::fromVariant(c.toVariant()), c);
}

// Adding one raw unit to the largest value saturates at the maximum and sets the overflow flag
// instead of wrapping to a negative amount.
void tst_Currency::overflowIsReported()
{
    Currency::clearOverflow();
    Currency c = Currency::fromRaw(std::numeric_limits<qint64>::max());
    c += Currency::fromRaw(1);
    QVERIFY(Currency::overflowed());
    QCOMPARE(c.raw(), std::numeric_limits<qint64>::max());
    Currency::clearOverflow();
}

// The text that is bound to the database and printed, at the edges too.
void tst_Currency::text_data()
{
    // Rows give a raw value, the number of decimals to print and the exact text expected.
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << 4 << "0.0000";
    QTest::newRow("zero whole") << qint64(0) << 0 << "0";
    QTest::newRow("below one") << qint64(5) << 4 << "0.0005";
    QTest::newRow("negative below one") << qint64(-5) << 4 << "-0.0005";
    // -49 raw is -0.0049, which rounds to zero at two decimals and prints with no minus sign.
    QTest::newRow("rounds to nothing") << qint64(-49) << 2 << "0.00";
    QTest::newRow("cents") << qint64(1234500) << 2 << "123.45";
    // 99950 raw is 9.995, which rounds to 10.00; the carry passes from the decimals into the whole
    // part.
    QTest::newRow("carries into whole") << qint64(99950) << 2 << "10.00";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << 4 << "922337203685477.5807";
    // min + 1 is the negation of max; the smallest amount prints with the same digits as the
    // largest.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() + 1 << 4 << "-922337203685477.5807";
}

void tst_Currency::text()
{
    QFETCH(qint64, raw);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(Currency::fromRaw(raw).toString(decimals), expected);
}

QTEST_APPLESS_MAIN(tst_Currency)
#include "tst_Currency.moc"
