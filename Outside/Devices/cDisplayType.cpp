#include "cDisplayType.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

// The .dsp format (a text file, UTF-8):
//
//   # comment lines start with "#" or ";"
//   [Port]
//   Settings=9600,N,8,1        line settings: baud, parity N/E/O/M/S, data bits, stop bits
//   Encoding=GB18030           how text is sent: GB18030 (GBK displays), ASCII or UTF-8
//   Init=\x1B\x40              bytes sent once after the port opens (optional)
//
//   [Commands]                 one template per command the program sends:
//   Clear=\x0C                 Welcome, ShowBill, OrderMenu, Change, CheckOut,
//   Welcome=\x0C欢迎光临        OpenCashDrawer, Clear (a missing one sends nothing)
//   ShowBill=\x0C{$table}{$total}
//
//   [Values]                   optional: the bytes for one value key, used
//   total=\x1Bs2\x1BQA{value}\r   in a command as {$total}; {value} is the value
//
// In a template:
//   \xHH   one byte (two hex digits)     \r \n \t \\   the usual characters
//   \{     a literal "{"
//   {key}  the value stored under key, as text; {key:N} right-aligned in N
//          columns, {key:-N} left-aligned (a double-byte character counts two
//          columns; a longer value keeps its last N columns when right-aligned,
//          its first N when left-aligned)
//   {$key} the [Values] template of key with its value (nothing when the key
//          has no value or no template)
//   {value} inside a [Values] template: the value of that key (same widths)
// Text outside escapes is sent in the type's encoding. Keys of value
// placeholders are case-insensitive; so are section and command names.

namespace {
int columns(const QString& s)
{
    int n = 0;
    for (QChar c : s)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

QString fitColumns(QString v, int width, bool left)
{
    if (width <= 0) return v;
    while (columns(v) > width)
        v = left ? v.chopped(1) : v.mid(1);
    const QString pad(width - columns(v), QLatin1Char(' '));
    return left ? v + pad : pad + v;
}
} // namespace

bool cDisplayType::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: cannot read (%2)").arg(path, f.errorString());
        return false;
    }
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString text = dec.decode(f.readAll());
    if (dec.hasError()) {
        if (error) *error = QStringLiteral("%1: not UTF-8 text").arg(path);
        return false;
    }
    if (!parse(text, path, error)) return false;
    m_name = QFileInfo(path).completeBaseName();
    return true;
}

bool cDisplayType::parse(const QString& text, const QString& origin, QString* error)
{
    cDisplayType t;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        auto fail = [&](const QString& why) {
            if (error) *error = QStringLiteral("%1:%2: %3").arg(origin).arg(i + 1).arg(why);
            return false;
        };
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) return fail(QStringLiteral("unclosed section name"));
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            if (section != QLatin1String("port") && section != QLatin1String("commands") &&
                section != QLatin1String("values"))
                return fail(QStringLiteral("unknown section [%1]").arg(section));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) return fail(QStringLiteral("expected key=value"));
        const QString key = line.left(eq).trimmed();
        const QString value = lines[i].mid(lines[i].indexOf(QLatin1Char('=')) + 1).trimmed();
        if (section.isEmpty()) return fail(QStringLiteral("key outside a section"));
        if (section == QLatin1String("port")) {
            if (key.compare(QLatin1String("Settings"), Qt::CaseInsensitive) == 0)
                t.m_settings = value;
            else if (key.compare(QLatin1String("Encoding"), Qt::CaseInsensitive) == 0) {
                const QString e = value.toUpper();
                if (e != QLatin1String("GB18030") && e != QLatin1String("ASCII") &&
                    e != QLatin1String("UTF-8"))
                    return fail(QStringLiteral("unknown encoding %1").arg(value));
                t.m_encoding = e;
            } else if (key.compare(QLatin1String("Init"), Qt::CaseInsensitive) == 0)
                t.m_init = value;
            else
                return fail(QStringLiteral("unknown key %1 in [Port]").arg(key));
        } else if (section == QLatin1String("commands")) {
            t.m_commands.insert(key.toUpper(), value);
        } else {
            t.m_values.insert(key.toLower(), value);
        }
        // Every template must expand: a bad escape is reported here, not at
        // the till.
        QString bad;
        for (qsizetype k = 0; k < value.size(); ++k) {
            if (value[k] != QLatin1Char('\\')) continue;
            if (k + 1 >= value.size()) return fail(QStringLiteral("\\ at the end of the line"));
            const QChar n = value[k + 1];
            if (n == QLatin1Char('x')) {
                bool ok = false;
                value.mid(k + 2, 2).toInt(&ok, 16);
                if (!ok || value.mid(k + 2, 2).size() != 2)
                    return fail(QStringLiteral("\\x needs two hex digits"));
                k += 3;
            } else if (QStringLiteral("rnt\\{").contains(n)) {
                ++k;
            } else {
                return fail(QStringLiteral("unknown escape \\%1").arg(n));
            }
        }
        if (value.count(QLatin1Char('{')) - value.count(QLatin1String("\\{")) !=
            value.count(QLatin1Char('}')))
            return fail(QStringLiteral("unbalanced { }"));
    }
    *this = t;
    return true;
}

bool cDisplayType::hasCommand(const QString& command) const
{
    return m_commands.contains(command.toUpper());
}

QByteArray cDisplayType::render(const QString& command, const QHash<QString, QString>& values) const
{
    const auto it = m_commands.constFind(command.toUpper());
    if (it == m_commands.constEnd()) return QByteArray();
    QHash<QString, QString> lower;
    for (auto v = values.constBegin(); v != values.constEnd(); ++v)
        lower.insert(v.key().toLower(), v.value());
    return expand(it.value(), lower, 0);
}

QByteArray cDisplayType::encode(const QString& text) const
{
    if (m_encoding == QLatin1String("UTF-8")) return text.toUtf8();
    if (m_encoding == QLatin1String("ASCII")) {
        QByteArray out;
        for (QChar c : text)
            out += c.unicode() < 0x80 ? char(c.unicode()) : '?';
        return out;
    }
    QStringEncoder enc("GB18030");
    return enc.encode(text);
}

QByteArray cDisplayType::expand(const QString& tmpl, const QHash<QString, QString>& values, int depth) const
{
    QByteArray out;
    QString text; // pending text, encoded as a whole
    auto flush = [&] {
        out += encode(text);
        text.clear();
    };
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl[i];
        if (c == QLatin1Char('\\') && i + 1 < tmpl.size()) {
            const QChar n = tmpl[i + 1];
            if (n == QLatin1Char('x') && i + 3 < tmpl.size()) {
                flush();
                out += char(tmpl.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                text += n == QLatin1Char('r')   ? QChar(13)
                        : n == QLatin1Char('n') ? QChar(10)
                        : n == QLatin1Char('t') ? QChar(9)
                                                : n;
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('{')) {
            const qsizetype end = tmpl.indexOf(QLatin1Char('}'), i);
            if (end < 0) {
                text += tmpl.mid(i);
                break;
            }
            QString field = tmpl.mid(i + 1, end - i - 1).trimmed();
            i = end;
            if (field.startsWith(QLatin1Char('$'))) {
                const QString key = field.mid(1).toLower();
                if (depth == 0 && values.contains(key) && m_values.contains(key)) {
                    QHash<QString, QString> one = values;
                    one.insert(QStringLiteral("value"), values.value(key));
                    flush();
                    out += expand(m_values.value(key), one, depth + 1);
                }
                continue;
            }
            int width = 0;
            bool left = false;
            const qsizetype colon = field.indexOf(QLatin1Char(':'));
            if (colon >= 0) {
                QString w = field.mid(colon + 1).trimmed();
                left = w.startsWith(QLatin1Char('-'));
                width = w.mid(left ? 1 : 0).toInt();
                field = field.left(colon).trimmed();
            }
            text += fitColumns(values.value(field.toLower()), width, left);
            continue;
        }
        text += c;
    }
    flush();
    return out;
}
