/*
 * Turns the command socket's text lines into Messages and back, places the socket in the runtime
 * folder that SingleInstance provides under the name kClassName, and decides which peer uids are
 * let in.
 */
#include "WardexChannel.h"

#include "SingleInstance.h"

#include <QStringList>

#include <limits>

namespace WardexChannel {

QString runtimeDir(QString* why, bool create)
{
    // The same folder that holds the single-instance lock.
    return SingleInstance::UserRuntimeDir(why, create);
}

QString socketPath(QString* why, bool create)
{
    const QString dir = runtimeDir(why, create);
    // An empty folder gives an empty path rather than a name at the root.
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + QLatin1String(kClassName);
}

namespace {

// A "0x" prefix, in any case, selects hexadecimal and anything else decimal; out is left untouched
// when the text fails to parse or falls outside min..max.
bool toNumber(const QString& text, qint64 min, qint64 max, qint64& out)
{
    bool ok = false;
    qint64 v = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = text.mid(2).toLongLong(&ok, 16);
    else
        v = text.toLongLong(&ok, 10);
    if (!ok || v < min || v > max) return false;
    out = v;
    return true;
}

std::optional<Message> fail(QString* error, const QString& why)
{
    if (error) *error = why;
    return std::nullopt;
}

} // namespace

std::optional<Message> parse(const QString& line, QString* error)
{
    // simplified collapses every run of whitespace, so "  COMMAND\t7  " becomes two words.
    const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty()) return fail(error, QStringLiteral("empty request"));
    Message m;
    qint64 v = 0;
    if (w[0].compare(QLatin1String("COMMAND"), Qt::CaseInsensitive) == 0) {
        if (w.size() < 2 || w.size() > 3)
            return fail(error, QStringLiteral("usage: COMMAND <id> [<lParam>]"));
        if (!toNumber(w[1], 0, 0xFFFF, v))
            return fail(error, QStringLiteral("command id must be a number from 0 to 65535: ") + w[1]);
        m.kind = Message::Command;
        m.id = quint32(v);
        if (w.size() == 3) {
            if (!toNumber(w[2], std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), v))
                return fail(error, QStringLiteral("lParam must be a number: ") + w[2]);
            m.lParam = v;
        }
        return m;
    }
    if (w[0].compare(QLatin1String("COPYDATA"), Qt::CaseInsensitive) == 0) {
        if (w.size() != 2) return fail(error, QStringLiteral("usage: COPYDATA <value>"));
        // Negative values are refused because the value is stored unsigned.
        if (!toNumber(w[1], 0, std::numeric_limits<qint64>::max(), v))
            return fail(error, QStringLiteral("copy-data value must be a number: ") + w[1]);
        m.kind = Message::CopyData;
        m.value = quint64(v);
        return m;
    }
    return fail(error, QStringLiteral("unknown request: ") + w[0]);
}

QString format(const Message& m)
{
    // The value 255 gives "COPYDATA 0xff", which parse reads back.
    if (m.kind == Message::CopyData) return QStringLiteral("COPYDATA 0x%1").arg(m.value, 0, 16);
    // An id of 7 with no lParam gives "COMMAND 7 0".
    return QStringLiteral("COMMAND %1 %2").arg(m.id).arg(m.lParam);
}

bool peerAllowed(uid_t peer, uid_t self)
{
    return peer == self || peer == 0;
}

} // namespace WardexChannel
