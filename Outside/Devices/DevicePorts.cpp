/*
 * Turns the port names and line-setting texts from the settings into something a QSerialPort or a
 * device file can use. PortNumber reads "COMn" or "LPTn". ComPortDevice and LptPortDevice map that
 * number to a device path, which an optional [Ports] entry in MAIN.INI can override.
 * ApplySerialSettings checks a "baud,parity,bits,stop" text and applies it.
 */
#include "DevicePorts.h"

#include "IniFile.h"

#include <QSerialPort>
#include <QStringList>

namespace {
QString overrideFor(const QString& key, const QString& mainIni)
{
    // When no MAIN.INI is named, every port keeps its default path.
    if (mainIni.isEmpty()) return QString();
    return IniFile(mainIni).read(QStringLiteral("Ports"), key, QString()).trimmed();
}
} // namespace

QString ComPortDevice(int port, const QString& mainIni)
{
    // A port number below 1 gives an empty path.
    if (port < 1) return QString();
    const QString o = overrideFor(QStringLiteral("COM%1").arg(port), mainIni);
    // For example, port 2 with no override gives /dev/ttyS1.
    return o.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(port - 1) : o;
}

QString LptPortDevice(int port, const QString& mainIni)
{
    if (port < 1) return QString();
    const QString o = overrideFor(QStringLiteral("LPT%1").arg(port), mainIni);
    return o.isEmpty() ? QStringLiteral("/dev/lp%1").arg(port - 1) : o;
}

int PortNumber(const QString& name, const QString& prefix, int highest)
{
    const QString t = name.trimmed().toUpper();
    // The name must match exactly after trimming and upper-casing, so "COM01", and "COM5" with
    // highest 4, both give 0.
    for (int n = 1; n <= highest; ++n)
        if (t == prefix + QString::number(n)) return n;
    return 0;
}

bool ApplySerialSettings(QSerialPort& port, const QString& settings, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("invalid line settings \"%1\": %2").arg(settings, why);
        return false;
    };
    // Every field is parsed and checked before any setter runs, so a failure leaves the port as it
    // was.
    const QStringList f = settings.split(QLatin1Char(','));
    if (f.size() != 4) return fail(QStringLiteral("expected baud,parity,data bits,stop bits"));
    bool ok = false;
    const int baud = f[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0) return fail(QStringLiteral("baud rate"));
    QSerialPort::Parity parity;
    const QString p = f[1].trimmed().toUpper();
    if (p == QLatin1String("N"))
        parity = QSerialPort::NoParity;
    else if (p == QLatin1String("E"))
        parity = QSerialPort::EvenParity;
    else if (p == QLatin1String("O"))
        parity = QSerialPort::OddParity;
    else if (p == QLatin1String("M"))
        parity = QSerialPort::MarkParity;
    else if (p == QLatin1String("S"))
        parity = QSerialPort::SpaceParity;
    else
        return fail(QStringLiteral("parity"));
    const int bits = f[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8) return fail(QStringLiteral("data bits"));
    QSerialPort::StopBits stop;
    // Stop bits are compared as text, so "1.0" is rejected.
    const QString s = f[3].trimmed();
    if (s == QLatin1String("1"))
        stop = QSerialPort::OneStop;
    else if (s == QLatin1String("1.5"))
        stop = QSerialPort::OneAndHalfStop;
    else if (s == QLatin1String("2"))
        stop = QSerialPort::TwoStop;
    else
        return fail(QStringLiteral("stop bits"));
    port.setBaudRate(baud);
    port.setParity(parity);
    port.setDataBits(QSerialPort::DataBits(bits));
    port.setStopBits(stop);
    // Flow control is turned off whatever the port had before.
    port.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}
