/*
 * Formats dates, times and numbers according to pattern strings. A date pattern is cut by
 * tokenizeDate into literal text and fields, with m and mm turned into minutes where the context
 * calls for it, and formatDateTime renders each token from a QDate and a QTime. A number pattern
 * is split into semicolon sections (positive, negative, zero); the chosen section is parsed into a
 * NumberPattern of prefix, suffix, digit counts and flags, and formatNumber rounds the Currency
 * value and builds the digits. The public Format overloads only adapt their argument to one of
 * these two paths: a date alone is formatted at midnight, a time alone on 1899-12-30.
 */
#include "VbFormat.h"

#include <QList>

namespace {

// ---- dates and times -------------------------------------------------------

struct DateToken
{
    enum Kind
    {
        Literal,
        Year,
        DayOfYear,
        Month,
        Minute,
        Day,
        Hour,
        Second,
        AmPm
    } kind;
    // For Month and Day, 3 means the short name and 4 the full name; for Year, 2 means two digits
    // and 4 means four.
    int width = 0; // letters in the token
    QString text;  // literal text, or the AM/PM spelling
};

// *twelveHour is set when AM/PM appears anywhere, and it then changes every hour token in the
// pattern, including those before it.
QList<DateToken> tokenizeDate(const QString& p, bool* twelveHour)
{
    QList<DateToken> out;
    *twelveHour = false;
    // Adjacent literal pieces are merged into one token, so the minute pass below only has to skip
    // single literals.
    auto literal = [&out](const QString& s) {
        if (!out.isEmpty() && out.last().kind == DateToken::Literal)
            out.last().text += s;
        else
            out.append({DateToken::Literal, 0, s});
    };
    int i = 0;
    const int n = p.size();
    while (i < n) {
        const QChar c = p[i];
        const QChar lc = c.toLower();
        // A backslash makes the next character literal; a trailing backslash produces nothing.
        if (c == '\\') {
            if (i + 1 < n) literal(p.mid(i + 1, 1));
            i += 2;
            continue;
        }
        // Quoted text is literal; an unclosed quote runs to the end of the pattern.
        if (c == '"') {
            const int end = p.indexOf('"', i + 1);
            literal(p.mid(i + 1, (end < 0 ? n : end) - i - 1));
            i = end < 0 ? n : end + 1;
            continue;
        }
        // This is matched before the letter runs so that its m is not read as a month; the token
        // keeps its spelling, which decides the output case.
        if (p.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            out.append({DateToken::AmPm, 5, p.mid(i, 5)});
            *twelveHour = true;
            i += 5;
            continue;
        }
        // A run counts the same letter in either case, so "Dd" is one two-letter day field.
        int run = 1;
        while (i + run < n && p[i + run].toLower() == lc)
            ++run;
        DateToken::Kind kind = DateToken::Literal;
        switch (lc.unicode()) {
        case 'y':
            kind = run == 1 ? DateToken::DayOfYear : DateToken::Year;
            // Example: "yyyyyy" gives a four-digit year, and the two letters left over form a
            // two-digit year on the next pass.
            if (run == 3)
                run = 2; // "yyy" is "yy" then "y"
            else if (run > 4)
                run = 4;
            break;
        case 'm':
            kind = DateToken::Month;
            // Example: "mmmmm" gives the full month name, and the fifth m starts a new run.
            run = qMin(run, 4);
            break;
        case 'n':
            kind = DateToken::Minute;
            run = qMin(run, 2);
            break;
        case 'd':
            kind = DateToken::Day;
            run = qMin(run, 4);
            break;
        case 'h':
            kind = DateToken::Hour;
            run = qMin(run, 2);
            break;
        case 's':
            kind = DateToken::Second;
            run = qMin(run, 2);
            break;
        // Any other character, separators included, becomes literal text.
        default:
            break;
        }
        if (kind == DateToken::Literal)
            literal(p.mid(i, run));
        else
            out.append({kind, run, QString()});
        i += run;
    }
    // An m or mm is the minute after an hour or before a second.
    DateToken::Kind previous = DateToken::Literal;
    for (int k = 0; k < out.size(); ++k) {
        DateToken& t = out[k];
        if (t.kind == DateToken::Literal) continue;
        if (t.kind == DateToken::Month && t.width <= 2) {
            bool beforeSecond = false;
            for (int j = k + 1; j < out.size(); ++j) {
                if (out[j].kind == DateToken::Literal) continue;
                beforeSecond = out[j].kind == DateToken::Second;
                break;
            }
            if (previous == DateToken::Hour || beforeSecond) t.kind = DateToken::Minute;
        }
        previous = t.kind;
    }
    return out;
}

const char* const kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const kDayShort[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kDayLong[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

QString two(int v)
{
    return QString::number(v).rightJustified(2, '0');
}

QString formatDateTime(const QDate& d, const QTime& t, const QString& pattern)
{
    bool twelve = false;
    const QList<DateToken> tokens = tokenizeDate(pattern, &twelve);
    QString out;
    for (const DateToken& tok : tokens) {
        switch (tok.kind) {
        case DateToken::Literal:
            out += tok.text;
            break;
        case DateToken::Year:
            // A four-digit year is padded, so year 987 gives "0987"; width 2 of 2024 gives "24".
            out += tok.width == 2 ? two(d.year() % 100) : QString::number(d.year()).rightJustified(4, '0');
            break;
        case DateToken::DayOfYear:
            out += QString::number(d.dayOfYear());
            break;
        case DateToken::Month:
            if (tok.width == 1)
                out += QString::number(d.month());
            else if (tok.width == 2)
                out += two(d.month());
            else if (d.isValid())
                out += QLatin1String(tok.width == 3 ? kMonthShort[d.month() - 1] : kMonthLong[d.month() - 1]);
            break;
        case DateToken::Day:
            if (tok.width == 1)
                out += QString::number(d.day());
            else if (tok.width == 2)
                out += two(d.day());
            else if (d.isValid())
                out += QLatin1String(tok.width == 3 ? kDayShort[d.dayOfWeek() - 1]
                                                    : kDayLong[d.dayOfWeek() - 1]);
            break;
        case DateToken::Hour: {
            int h = t.hour();
            // Example: hour 0 gives 12 and hour 13 gives 1.
            if (twelve) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += tok.width == 1 ? QString::number(h) : two(h);
            break;
        }
        case DateToken::Minute:
            out += tok.width == 1 ? QString::number(t.minute()) : two(t.minute());
            break;
        case DateToken::Second:
            out += tok.width == 1 ? QString::number(t.second()) : two(t.second());
            break;
        case DateToken::AmPm: {
            const bool pm = t.hour() >= 12;
            // A spelling such as "am/pm", with a lower-case first letter, gives lower-case output;
            // "AM/PM" or "Am/pm" gives upper case.
            const bool lower = tok.text.at(0).isLower();
            out += pm ? (lower ? QLatin1String("pm") : QLatin1String("PM"))
                      : (lower ? QLatin1String("am") : QLatin1String("AM"));
            break;
        }
        }
    }
    return out;
}

// ---- numbers ---------------------------------------------------------------

QStringList splitSections(const QString& p)
{
    // Semicolons inside quotes do not split. Escaped pairs keep their backslash, so
    // parseNumberPattern still reads them as literals. The result always has at least one section,
    // even for an empty pattern.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == '"') quoted = !quoted;
        if (c == '\\' && i + 1 < p.size()) {
            cur += c;
            cur += p[++i];
            continue;
        }
        if (c == ';' && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

struct NumberPattern
{
    QString prefix, suffix;
    int intZeros = 0;    // '0' before the point
    int decimals = 0;    // placeholders after the point
    int minDecimals = 0; // '0' after the point
    bool point = false;
    bool thousands = false;
    bool percent = false;
    // True once any 0 or # has been seen.
    bool hasDigits = false;
};

// Everything before the first placeholder goes into the prefix. Once a literal follows the digits,
// everything after it goes into the suffix, later placeholders included.
NumberPattern parseNumberPattern(const QString& p)
{
    NumberPattern np;
    bool inNumber = false, afterNumber = false;
    auto literal = [&](const QString& s) {
        if (inNumber || afterNumber) {
            np.suffix += s;
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
        } else {
            np.prefix += s;
        }
    };
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == '\\') {
            if (i + 1 < p.size()) literal(p.mid(++i, 1));
            continue;
        }
        if (c == '"') {
            const int end = p.indexOf('"', i + 1);
            literal(p.mid(i + 1, (end < 0 ? p.size() : end) - i - 1));
            i = end < 0 ? p.size() : end;
            continue;
        }
        // A comma counts only inside the number, so a leading comma is prefix text.
        const bool placeholder = c == '0' || c == '#' || c == '.' || (c == ',' && inNumber);
        if (placeholder && !afterNumber) {
            inNumber = true;
            if (c == '.') {
                np.point = true;
            } else if (c == ',') {
                // A comma after the point is dropped silently: it neither groups digits nor
                // appears in the output.
                if (!np.point) np.thousands = true;
            } else {
                np.hasDigits = true;
                if (np.point) {
                    ++np.decimals;
                    // minDecimals is the position of the last 0 after the point: "0.#0" gives
                    // decimals 2 and minDecimals 2.
                    if (c == '0') np.minDecimals = np.decimals;
                } else if (c == '0') {
                    ++np.intZeros;
                }
            }
            continue;
        }
        // The % is kept as literal text, and it also sets the flag that scales the value by 100.
        if (c == '%') np.percent = true;
        literal(QString(c));
    }
    return np;
}

// Expects bare digits: "1234567" gives "1,234,567".
QString groupThousands(const QString& digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

QString formatNumber(Currency value, const QString& pattern)
{
    // With no pattern, four decimals are shown and then trimmed: 12.5000 gives "12.5" and 3.0000
    // gives "3".
    if (pattern.isEmpty()) {
        QString s = value.toString(4);
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.')) s.chop(1);
        return s;
    }
    const QStringList sections = splitSections(pattern);
    QString section = sections[0];
    bool signFromSection = false;
    // The zero test comes first. The negative section prints no minus sign of its own, so "0;(0)"
    // of -5 gives "(5)".
    if (value.isZero() && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    } else if (value.isNegative() && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        signFromSection = true;
    }
    const NumberPattern np = parseNumberPattern(section);
    // A section with no placeholders prints only its literals.
    if (!np.hasDigits && !np.point) return np.prefix + np.suffix;

    Currency v = value.abs();
    if (np.percent) v = v * 100;
    // At most four decimals are rounded; any placeholders beyond that are filled with zeros and
    // then trimmed back to minDecimals.
    const int shown = qMin(np.decimals, 4);
    const Currency r = v.rounded(shown);
    const QString plain = r.toString(4); // "1234.5000"
    const int dot = plain.indexOf('.');
    QString whole = plain.left(dot);
    QString frac = plain.mid(dot + 1).left(shown) + QString(np.decimals - shown, '0');
    // Example: 1.5 with "0.0#" gives frac "50", trimmed to "5", so the result is "1.5".
    while (frac.size() > np.minDecimals && frac.endsWith('0'))
        frac.chop(1);
    // "#.00" of 0.25 gives ".25"; "0.00" keeps the leading "0".
    if (whole == QLatin1String("0") && np.intZeros == 0) whole.clear();
    if (whole.size() < np.intZeros) whole = whole.rightJustified(np.intZeros, '0');
    if (np.thousands) whole = groupThousands(whole);

    QString number = whole;
    // "#.##" of a whole number shows no dangling point; a bare "0." keeps it.
    if (np.point && (!frac.isEmpty() || np.decimals == 0)) number += '.' + frac;
    // The sign is tested on the rounded value, so -0.004 with "0.00" gives "0.00" and not "-0.00".
    // The minus sign goes before the prefix.
    const bool negative = value.isNegative() && !signFromSection && !r.isZero();
    return (negative ? QStringLiteral("-") : QString()) + np.prefix + number + np.suffix;
}

} // namespace

QString Format(const QDateTime& value, const QString& pattern)
{
    return formatDateTime(value.date(), value.time(), pattern);
}

QString Format(const QDate& value, const QString& pattern)
{
    return formatDateTime(value, QTime(0, 0), pattern);
}

// A time alone is shown on 1899-12-30, so any date fields in the pattern print that date.
QString Format(const QTime& value, const QString& pattern)
{
    return formatDateTime(QDate(1899, 12, 30), value, pattern);
}

QString Format(Currency value, const QString& pattern)
{
    return formatNumber(value, pattern);
}

QString Format(qint64 value, const QString& pattern)
{
    return formatNumber(Currency(value), pattern);
}

QString Format(double value, const QString& pattern)
{
    // The double passes through Currency, so it is formatted with no more than four decimals.
    return formatNumber(Currency::fromVariant(QVariant(value)), pattern);
}
