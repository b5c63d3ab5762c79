/*
 * Checks that Format renders date-times, Currency values, doubles and integers through pattern
 * strings exactly as the expected text spells out. Each *_data function adds named columns and
 * then rows of value, pattern and expected output; the matching test fetches those columns by the
 * same names and compares one Format call per row. doublesAndIntegers needs no rows and checks the
 * double and integer overloads directly. QTEST_APPLESS_MAIN runs the slots without creating an
 * application object.
 */
#include "VbFormat.h"

#include <QTest>

class tst_VbFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dates_data();
    void dates();
    void numbers_data();
    void numbers();
    void doublesAndIntegers();
};

void tst_VbFormat::dates_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    // t is chosen so every field is distinct and single-digit month and day need padding;
    // morning's hour 0 exercises the midnight cases.
    const QDateTime t(QDate(2024, 1, 5), QTime(14, 7, 9));
    const QDateTime morning(QDate(2024, 11, 23), QTime(0, 30, 0));
    QTest::newRow("status date") << t << "YYYY年MM月DD日"
                                 << "2024年01月05日";
    QTest::newRow("full-width clock") << t << "hh：mm：ss"
                                      << "14：07：09";
    // After an hour token, MM means minutes, giving 14点07分 rather than the month 01; with no hour
    // before it, as in "YYYY-MM", MM stays the month.
    QTest::newRow("hours then MM is minutes") << t << "HH点MM分SS秒"
                                              << "14点07分09秒";
    QTest::newRow("desktop clock") << t << "hh:mm:ss"
                                   << "14:07:09";
    QTest::newRow("short time") << t << "hh:mm"
                                << "14:07";
    QTest::newRow("lock time upper case") << t << "HH:MM"
                                          << "14:07";
    QTest::newRow("package name") << t << "yyyymmdd HH-MM-SS"
                                  << "20240105 14-07-09";
    // YY yields the two-digit year, and mm after a year is read as the month, so 2024-01-05
    // becomes _240105.
    QTest::newRow("log suffix") << t << "_YYmmdd"
                                << "_240105";
    QTest::newRow("log file") << t << "YYYYmmdd"
                              << "20240105";
    QTest::newRow("month folder") << t << "YYYY-MM"
                                  << "2024-01";
    QTest::newRow("iso-like") << t << "yyyy-mm-dd HH:MM:SS"
                              << "2024-01-05 14:07:09";
    QTest::newRow("long time") << t << "yyyy年mm月dd日 hh:mm:ss"
                               << "2024年01月05日 14:07:09";
    QTest::newRow("minutes before seconds") << t << "mm:ss"
                                            << "07:09";
    QTest::newRow("n is minutes") << t << "hh:nn"
                                  << "14:07";
    // Single-letter tokens drop leading zeros: day 5, month 1, minute 7, second 9, while the hour
    // 14 already has two digits.
    QTest::newRow("short numbers") << t << "d/m/yy h:n:s"
                                   << "5/1/24 14:7:9";
    QTest::newRow("midnight hour") << morning << "hh:mm"
                                   << "00:30";
    // Hour 14 becomes 2 with PM, and the marker keeps the case written in the pattern, as the
    // lower-case am row below shows.
    QTest::newRow("12-hour") << t << "h:mm AM/PM"
                             << "2:07 PM";
    // Hour 0 shows as 12 in the 12-hour form.
    QTest::newRow("12-hour midnight") << morning << "hh:mm am/pm"
                                      << "12:30 am";
    QTest::newRow("names") << t << "ddd dd mmm yyyy"
                           << "Fri 05 Jan 2024";
    // A backslash escapes one character and double quotes print their text as written, so neither
    // d nor mm is replaced.
    QTest::newRow("escaped and quoted") << t << "\\d \"mm\" dd"
                                        << "d mm 05";
    // A lone y is the day of the year: in leap year 2024, January to October hold 305 days, plus
    // 23 gives 328.
    QTest::newRow("day of year") << morning << "y"
                                 << "328";
    QTest::newRow("last second ends in 00") << QDateTime(QDate(2024, 1, 5), QTime(9, 15, 0)) << "hh:mm:ss"
                                            << "09:15:00";
}

void tst_VbFormat::dates()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(Format(value, pattern), expected);
}

void tst_VbFormat::numbers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    // Values are given as decimal strings and parsed into Currency, so rows such as 0.125 hold an
    // exact tie.
    QTest::newRow("money") << "128.5"
                           << "0.00"
                           << "128.50";
    // Ties round away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13.
    QTest::newRow("money rounds half up") << "0.125"
                                          << "0.00"
                                          << "0.13";
    QTest::newRow("money negative half") << "-0.125"
                                         << "0.00"
                                         << "-0.13";
    // A negative value that rounds to 0.00 prints without a minus sign.
    QTest::newRow("rounds to zero has no sign") << "-0.001"
                                                << "0.00"
                                                << "0.00";
    // 2.25 gives 2.3 and 2.5 gives 3, so ties are not rounded to even.
    QTest::newRow("one decimal") << "2.25"
                                 << "0.0"
                                 << "2.3";
    QTest::newRow("whole") << "2.5"
                           << "0"
                           << "3";
    QTest::newRow("counter") << "1"
                             << "000"
                             << "001";
    // Zero placeholders set a minimum width but never cut digits, so 1000 stays 1000.
    QTest::newRow("counter wider") << "1000"
                                   << "000"
                                   << "1000";
    QTest::newRow("thousands") << "1234567.891"
                               << "#,##0.00"
                               << "1,234,567.89";
    QTest::newRow("thousands small") << "12"
                                     << "#,##0.00"
                                     << "12.00";
    QTest::newRow("thousands negative") << "-1234"
                                        << "#,##0"
                                        << "-1,234";
    QTest::newRow("currency sign") << "9.9"
                                   << "￥0.00"
                                   << "￥9.90";
    // The minus sign is placed before the literal currency sign, not next to the digits.
    QTest::newRow("sign before literal") << "-9.9"
                                         << "￥0.00"
                                         << "-￥9.90";
    QTest::newRow("optional decimals") << "5.1"
                                       << "#.##"
                                       << "5.1";
    QTest::newRow("optional decimals whole") << "5"
                                             << "#.##"
                                             << "5";
    // A # in the integer position prints nothing for a zero integer part.
    QTest::newRow("optional integer") << "0.5"
                                      << "#.00"
                                      << ".50";
    QTest::newRow("rate to two digits") << "0.85"
                                        << "0.00"
                                        << "0.85";
    // A % multiplies the value by 100: 0.125 becomes 12.5%.
    QTest::newRow("percent") << "0.125"
                             << "0.0%"
                             << "12.5%";
    // The second section formats negatives and supplies its own brackets instead of a minus sign.
    QTest::newRow("sections negative") << "-5"
                                       << "0.00;(0.00)"
                                       << "(5.00)";
    // The third section is used for zero and can be quoted text alone.
    QTest::newRow("sections zero") << "0"
                                   << "0.00;-0.00;\"nil\""
                                   << "nil";
    QTest::newRow("more decimals than stored") << "1.5"
                                               << "0.000000"
                                               << "1.500000";
    // An empty pattern gives the general form, dropping trailing zeros.
    QTest::newRow("general") << "12.5000"
                             << ""
                             << "12.5";
    QTest::newRow("general whole") << "-3"
                                   << ""
                                   << "-3";
    QTest::newRow("quoted suffix") << "3"
                                   << "0\" 元\""
                                   << "3 元";
}

void tst_VbFormat::numbers()
{
    QFETCH(QString, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    bool ok = false;
    // A value that does not parse leaves ok false and QVERIFY ends the row before Format runs.
    const Currency c = Currency::fromString(value, &ok);
    QVERIFY(ok);
    QCOMPARE(Format(c, pattern), expected);
}

void tst_VbFormat::doublesAndIntegers()
{
    // A double is taken by its decimal spelling: 2.675 is a tie, not 2.67499...
    QCOMPARE(Format(2.675, "0.00"), QString("2.68"));
    // The tie 29.5 rounds up to 30, consistent with the Currency rows.
    QCOMPARE(Format(29.5, "0"), QString("30"));
    QCOMPARE(Format(qint64(7), "00"), QString("07"));
    // An integer still takes the pattern's decimals: 42 becomes 42.00.
    QCOMPARE(Format(42, "0.00"), QString("42.00"));
}

QTEST_APPLESS_MAIN(tst_VbFormat)
#include "tst_VbFormat.moc"
