/*
 * Opens the cash drawer in one of four ways: a text line on a serial port, a command sent through
 * an open customer display, a fixed pulse written to a printer-port device, or a detached program
 * from the program folder. Open picks the way from numbered settings read through a callback. Each
 * way that fails leaves its reason in m_error.
 */
#include "CCashDrawer.h"

#include "CCustomerDisplay.h"
#include "DeviceFile.h"
#include "DevicePorts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>

// When the folder is empty, the executable's folder is used.
CCashDrawer::CCashDrawer(QString programFolder)
    : m_folder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(programFolder))
{
}

QByteArray CCashDrawer::LptPulse()
{
    return QByteArray("\x1B\x70\x00\x3C\xFF\r\n", 7);
}

bool CCashDrawer::OpenBySerial(const QString& comName, const QString& settings, const QString& command)
{
    const int n = PortNumber(comName, QStringLiteral("COM"), 4);
    if (n == 0) {
        m_error = QStringLiteral("no serial port \"%1\"").arg(comName);
        return false;
    }
    QSerialPort port;
    port.setPortName(ComPortDevice(n, QDir(m_folder).filePath(QStringLiteral("MAIN.INI"))));
    // The settings are checked before the port opens, so "9600,Q,8,1" fails without touching the
    // device.
    if (!ApplySerialSettings(port, settings, &m_error)) return false;
    if (!port.open(QIODevice::ReadWrite)) {
        m_error = QStringLiteral("%1: %2").arg(port.portName(), port.errorString());
        return false;
    }
    QByteArray bytes = command.toLatin1();
    bytes += '\r';
    // The bytes must be both queued and flushed within 1500 ms, because the port closes right
    // after this. For example, "ABC" goes out as A, B, C, CR.
    const bool ok = port.write(bytes) == bytes.size() && port.waitForBytesWritten(1500);
    if (!ok) m_error = port.errorString();
    port.close();
    return ok;
}

bool CCashDrawer::OpenByLpt(const QString& lptName)
{
    const int n = PortNumber(lptName, QStringLiteral("LPT"), 3);
    if (n == 0) {
        m_error = QStringLiteral("no printer port \"%1\"").arg(lptName);
        return false;
    }
    const QString path = LptPortDevice(n, QDir(m_folder).filePath(QStringLiteral("MAIN.INI")));
    // The port device must be there: a missing one is never created. An
    // existing file stands in for a port where a site maps it.
    return WriteToDevice(path, LptPulse(), &m_error);
}

bool CCashDrawer::OpenByProgram(const QString& fileName)
{
    // Only a plain file name of the program folder: a setting cannot start
    // something elsewhere.
    const QString name = fileName.trimmed();
    // Names like "../OpenCashDrawer.exe" are rejected here, before any lookup.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String("..")) {
        m_error = QStringLiteral("invalid program name \"%1\"").arg(fileName);
        return false;
    }
    QString path;
    const QStringList files = QDir(m_folder).entryList(QDir::Files);
    // The name is matched against regular files without regard to letter case. When several files
    // match, the last one listed wins.
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0) path = QDir(m_folder).filePath(f);
    if (path.isEmpty()) {
        m_error = QStringLiteral("%1 not found in %2").arg(name, m_folder);
        return false;
    }
    if (!QFileInfo(path).isExecutable()) {
        m_error = QStringLiteral("%1 is not executable").arg(path);
        return false;
    }
    // The call returns without waiting for the program, so true only means that the process was
    // launched.
    if (!QProcess::startDetached(path, {}, m_folder)) {
        m_error = QStringLiteral("%1 did not start").arg(path);
        return false;
    }
    return true;
}

bool CCashDrawer::Open(const std::function<QString(int)>& getSetting, CCustomerDisplay* display)
{
    // An empty setting counts as off.
    auto on = [&](int n) { return getSetting(n).trimmed().toUpper() == QLatin1String("TRUE"); };
    m_error.clear();
    // The first switch that is on decides. Its way's result is returned even when it is false, and
    // the later ways are not tried.
    if (on(201)) return OpenBySerial(getSetting(202), getSetting(203), getSetting(204));
    if (on(212)) return display && display->Command(QStringLiteral("OpenCashDrawer"));
    if (on(205)) return OpenByLpt(getSetting(206));
    if (on(208)) return OpenByProgram(getSetting(209));
    // When no switch is on, nothing is tried.
    return false;
}
