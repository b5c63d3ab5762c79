/*
 * Reads staff cards from a serial port. The constructor loads and rewrites the [IDCard] settings,
 * InitComm attaches and opens the port, and each readyRead is decoded and handed to ReceiveText.
 * ReceiveText collects text in msBuffer until a begin-to-end frame is found and then emits
 * OnReaded. A port number of 0 or less makes every port step return at once.
 */
#include "cCardReader.h"

#include "VbNumber.h"

#include "AppPath.h"
#include "DevicePorts.h"
#include "frmAlert.h"
#include "IniFile.h"
#include "modMain.h"
#include "modPublic.h"

#include <cmath>
#include <QSerialPort>
#include <QStringDecoder>

cCardReader* gCardReader = nullptr;

namespace {
constexpr int kBufferLimit = 1000;
const QString kSection = QStringLiteral("IDCard");

// Blanks only, as the original trimmed.
QString trimSpaces(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == QLatin1Char(' '))
        ++a;
    while (b > a && s[b - 1] == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}

// The alert text: the configured message, or the built-in fallback when that is empty, then a
// character 13 and the port's error.
QString portNotice(const QString& head, const QString& fallback, const QString& error)
{
    return (head.isEmpty() ? fallback : head) + QChar(13) + error;
}
} // namespace

cCardReader::cCardReader(const QString& mainIni, QObject* parent)
    : QObject(parent), m_mainIni(mainIni.isEmpty() ? AppFile(QStringLiteral("MAIN.INI")) : mainIni)
{
    LoadCardSettings();
}

cCardReader::~cCardReader()
{
    ClosePort();
    // The port is deleted only when InitComm made it; a caller's port is left to its owner, and
    // the QPointer turns null if that owner destroys it first.
    if (m_ownPort && mMSComm) delete mMSComm.data();
}

void cCardReader::LoadCardSettings()
{
    IniFile ini(m_mainIni);
    msSettings = ini.read(kSection, QStringLiteral("Settings"), QStringLiteral("9600,N,8,1"));
    // The leading number, rounded half to even.
    const double port = VbNumber::Val(ini.read(kSection, QStringLiteral("CommPort"), QStringLiteral("0")));
    // Example: "2.5" gives 2 and "3.5" gives 4; a non-finite value or one of a billion or more
    // gives 0, which leaves the reader without a port.
    mlCommPort = std::isfinite(port) && std::fabs(port) < 1e9 ? int(std::nearbyint(port)) : 0;
    msBeginFlag = trimSpaces(ini.read(kSection, QStringLiteral("BeginFlag"), QString(QChar(2))));
    msEndFlag = trimSpaces(ini.read(kSection, QStringLiteral("EndFlag"), QString(QChar(3))));
    // A flag that was all blanks falls back to character 2 or 3, so ReceiveText never searches for
    // an empty marker.
    if (msBeginFlag.isEmpty()) msBeginFlag = QString(QChar(2));
    if (msEndFlag.isEmpty()) msEndFlag = QString(QChar(3));

    // Rewritten in a fixed order at the end of the section, the samples
    // showing the frames of common readers.
    ini.rewriteKeys(kSection, {{QStringLiteral("Settings"), msSettings},
                               {QStringLiteral("CommPort"), QString::number(mlCommPort)},
                               {QStringLiteral("BeginFlag"), msBeginFlag},
                               {QStringLiteral("EndFlag"), msEndFlag},
                               {QStringLiteral("FlagSample1"), QStringLiteral("%12345678?")},
                               {QStringLiteral("FlagSample2"), QStringLiteral(";12345678?")},
                               {QStringLiteral("FlagSample3"), QStringLiteral("+12345678?")},
                               {QStringLiteral("FlagSample4"),
                                QString(QChar(2)) + QStringLiteral("12345678") + QChar(3)}});
}

void cCardReader::InitComm(QSerialPort* vMSComm)
{
    if (!vMSComm) {
        vMSComm = new QSerialPort;
        m_ownPort = true;
    }
    mMSComm = vMSComm;
    connect(mMSComm, &QSerialPort::readyRead, this, &cCardReader::onReadyRead);
    OpenPort();
}

bool cCardReader::isPortOpen() const
{
    return mMSComm && mMSComm->isOpen();
}

void cCardReader::OpenPort()
{
    if (mlCommPort <= 0 || !mMSComm) return;
    if (mMSComm->isOpen()) mMSComm->close();
    // The settings are applied before open; a failure of either is kept in m_error and shown, and
    // the port stays closed.
    mMSComm->setReadBufferSize(1024);
    mMSComm->setPortName(ComPortDevice(mlCommPort, m_mainIni));
    QString error;
    bool ok = ApplySerialSettings(*mMSComm, msSettings, &error);
    if (ok && !mMSComm->open(QIODevice::ReadWrite)) {
        error = mMSComm->portName() + QStringLiteral(": ") + mMSComm->errorString();
        ok = false;
    }
    if (!ok) {
        m_error = error;
        frmAlert::ShowMe(portNotice(gMsgOpenPortError, QStringLiteral("打开端口错误"), error), 4000);
    }
}

void cCardReader::ClosePort()
{
    if (mlCommPort <= 0 || !mMSComm) return;
    if (mMSComm->isOpen()) {
        mMSComm->close();
        if (mMSComm->error() != QSerialPort::NoError && mMSComm->error() != QSerialPort::NotOpenError) {
            m_error = mMSComm->errorString();
            frmAlert::ShowMe(portNotice(gMsgClosePortError, QStringLiteral("关闭端口错误"), m_error), 4000);
        }
    }
    // Dropping every connection from the port to this reader stops further readyRead calls, also
    // for a port owned elsewhere.
    disconnect(mMSComm, nullptr, this, nullptr);
}

void cCardReader::onReadyRead()
{
    if (mlCommPort <= 0 || !mMSComm || !mMSComm->isOpen()) return;
    // Card text is plain ASCII; anything else is read as the site's code page.
    QStringDecoder dec("GB18030");
    ReceiveText(dec.decode(mMSComm->readAll()));
}

void cCardReader::ReceiveText(const QString& text)
{
    // Each chunk is blank-trimmed before it is appended, so blanks at chunk edges never reach a
    // card.
    msBuffer += trimSpaces(text);
    if (msBuffer.size() > kBufferLimit) {
        // Past 1000 characters without a frame, the whole buffer, this chunk included, is
        // discarded.
        msBuffer.clear();
        return;
    }
    const qsizetype begin = msBuffer.indexOf(msBeginFlag);
    if (begin < 0) return;
    const qsizetype from = begin + msBeginFlag.size();
    // The end marker is searched for only after the begin marker. Example with ";" and "?":
    // "ab;1234?cd" yields "1234" and the trailing "cd" is lost with the buffer; ";?" clears the
    // buffer without a signal.
    const qsizetype end = msBuffer.indexOf(msEndFlag, from);
    if (end < 0) return;
    const QString card = msBuffer.mid(from, end - from);
    msBuffer.clear();
    if (!card.isEmpty()) Q_EMIT OnReaded(card);
}
