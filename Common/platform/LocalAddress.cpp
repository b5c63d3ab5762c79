/*
 * Walks Qt's interface list in the order Qt gives it, skipping interfaces that are down, not
 * running or loopback. It returns the first non-loopback IPv4 address on the rest, else an empty
 * string.
 */
#include "LocalAddress.h"

#include <QNetworkInterface>

QString FirstLocalIPv4()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nif : interfaces) {
        const auto flags = nif.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
        }
    }
    return QString();
}
