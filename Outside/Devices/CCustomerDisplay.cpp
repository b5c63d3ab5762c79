#include "CCustomerDisplay.h"

#include "DevicePorts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSerialPort>

namespace {
// Long enough for a full page at 2400 baud; the display is written only on
// a screen change, and at exit "Clear" must leave before the port closes.
constexpr int kWriteWaitMs = 1500;
} // namespace

CCustomerDisplay::CCustomerDisplay(const QString& programFolder, QObject* parent)
    : QObject(parent),
      m_folder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
}

CCustomerDisplay::~CCustomerDisplay()
{
    Close();
}

QStringList CCustomerDisplay::DisplayTypes(const QString& programFolder)
{
    QStringList out;
    QDir dir(QDir(programFolder).filePath(QStringLiteral("display")));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& f : files)
        if (f.endsWith(QLatin1String(".dsp"))) out << f.chopped(4);
    return out;
}

bool CCustomerDisplay::Open(const QString& displayType, int port)
{
    Close();
    m_error.clear();
    const QString type = displayType.trimmed();
    if (type.isEmpty() || port < 1) {
        m_error = QStringLiteral("no customer display configured");
        return false;
    }
    // The type names a file of display/; the name is matched without regard
    // to letter case and may not reach outside the folder.
    if (type.contains(QLatin1Char('/')) || type.contains(QLatin1Char('\\')) ||
        type.startsWith(QLatin1Char('.'))) {
        m_error = QStringLiteral("invalid display type \"%1\"").arg(type);
        return false;
    }
    QString file;
    QDir dir(QDir(m_folder).filePath(QStringLiteral("display")));
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString& f : files)
        if (f.compare(type + QStringLiteral(".dsp"), Qt::CaseInsensitive) == 0) file = dir.filePath(f);
    if (file.isEmpty()) {
        m_error = QStringLiteral("display type \"%1\" not found in %2").arg(type, dir.path());
        return false;
    }
    cDisplayType t;
    if (!t.load(file, &m_error)) return false;

    const QString device = ComPortDevice(port, QDir(m_folder).filePath(QStringLiteral("MAIN.INI")));
    auto sp = std::make_unique<QSerialPort>();
    sp->setPortName(device);
    if (!ApplySerialSettings(*sp, t.settings(), &m_error)) return false;
    if (!sp->open(QIODevice::ReadWrite)) {
        m_error = QStringLiteral("%1: %2").arg(device, sp->errorString());
        return false;
    }
    m_type = t;
    m_port = std::move(sp);
    const QByteArray init = m_type.init();
    if (!init.isEmpty()) write(init);
    return true;
}

void CCustomerDisplay::Close()
{
    if (!m_port) return;
    if (m_port->bytesToWrite() > 0) m_port->waitForBytesWritten(kWriteWaitMs);
    m_port->close();
    m_port.reset();
}

bool CCustomerDisplay::isOpen() const
{
    return m_port && m_port->isOpen();
}

QString CCustomerDisplay::deviceName() const
{
    return m_port ? m_port->portName() : QString();
}

void CCustomerDisplay::SetValue(const QString& key, const QString& value)
{
    m_values.insert(key.toLower(), value);
}

bool CCustomerDisplay::Command(const QString& name)
{
    if (!isOpen() || !m_type.hasCommand(name)) return false;
    return write(m_type.render(name, m_values));
}

bool CCustomerDisplay::write(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return true;
    if (m_port->write(bytes) != bytes.size()) {
        m_error = m_port->errorString();
        return false;
    }
    // Handed to the driver now: a page must not wait for the next turn of
    // the event loop, which a modal dialog may hold up.
    m_port->waitForBytesWritten(kWriteWaitMs);
    return true;
}
