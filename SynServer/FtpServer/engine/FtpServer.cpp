#include "FtpServer.h"

#include "FtpLog.h"
#include "FtpSession.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>

#include <sys/socket.h>

FtpServer::FtpServer(QObject* parent) : QObject(parent), m_log(new FtpLog) {}

FtpServer::~FtpServer()
{
    Stop();
    delete m_log;
}

bool FtpServer::Listen(const QString& rootDir, quint16 port, const QString& localAddr)
{
    // A start from pause keeps the open sessions; only the listener is new.
    if (m_listener) {
        m_listener->close();
        delete m_listener;
        m_listener = nullptr;
    }
    m_error.clear();
    m_errorNumber = 0;
    if (rootDir.trimmed().isEmpty() || !QFileInfo(rootDir).isDir()) {
        m_error = tr("The site folder %1 does not exist.").arg(rootDir);
        m_errorNumber = 2;
        return false;
    }
    QHostAddress address(QHostAddress::Any);
    if (!localAddr.trimmed().isEmpty()) {
        address = QHostAddress(localAddr.trimmed());
        if (address.isNull()) {
            m_error = tr("%1 is not a local address.").arg(localAddr);
            m_errorNumber = 22;
            return false;
        }
    }
    m_site = FtpSite(rootDir, ServedFolders);
    if (!LogDirectory.trimmed().isEmpty())
        QDir().mkpath(LogDirectory.trimmed()); // a start at log-on skips the window's folder check
    m_log->setDirectory(LogDirectory.trimmed());
    m_listener = new QTcpServer(this);
    connect(m_listener, &QTcpServer::newConnection, this, &FtpServer::onNewConnection);
    if (!m_listener->listen(address, port)) {
        m_error = m_listener->errorString();
        m_errorNumber = int(m_listener->serverError());
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    m_paused = false;
    m_localAddress = LocalAddress();
    m_localPort = m_listener->serverPort();
    m_log->write(QStringLiteral("-"), QStringLiteral("listening on %1:%2, site %3")
                                          .arg(LocalAddress())
                                          .arg(LocalPort())
                                          .arg(m_site.root()));
    return true;
}

void FtpServer::Pause()
{
    if (!m_listener) return;
    // New clients are turned away; open sessions go on.
    m_listener->close();
    m_paused = true;
    m_log->write(QStringLiteral("-"), QStringLiteral("paused"));
}

void FtpServer::Stop()
{
    if (m_listener) {
        m_listener->close();
        delete m_listener;
        m_listener = nullptr;
        m_log->write(QStringLiteral("-"), QStringLiteral("stopped"));
    }
    m_paused = false;
    m_localAddress.clear();
    m_localPort = 0;
    const auto sessions = m_sessions;
    m_sessions.clear();
    for (const QPointer<FtpSession>& s : sessions) {
        if (s) {
            s->disconnect(this);
            delete s.data(); // aborts its transfer and drops a half-written upload
        }
    }
}

bool FtpServer::isListening() const
{
    return m_listener && m_listener->isListening();
}

QString FtpServer::LocalAddress() const
{
    if (!m_listener || !m_listener->isListening()) return m_localAddress;
    const QHostAddress a = m_listener->serverAddress();
    if (a == QHostAddress::Any || a == QHostAddress::AnyIPv4 || a == QHostAddress::AnyIPv6)
        return QStringLiteral("0.0.0.0");
    return a.toString();
}

quint16 FtpServer::LocalPort() const
{
    return m_listener && m_listener->isListening() ? m_listener->serverPort() : m_localPort;
}

QList<FtpSession*> FtpServer::Sessions() const
{
    QList<FtpSession*> out;
    for (const QPointer<FtpSession>& s : m_sessions)
        if (s) out << s.data();
    return out;
}

void FtpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_listener ? m_listener->nextPendingConnection() : nullptr) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Clients send ABOR (or the Telnet Synch before it) as urgent data:
        // keep it in the command stream.
        const int one = 1;
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
        auto* session = new FtpSession(this, socket);
        m_sessions << session;
        connect(session, &FtpSession::closed, this, [this](FtpSession* s) {
            m_sessions.removeAll(s);
            Q_EMIT sessionClosed(s);
        });
        m_log->write(session->Text(), QStringLiteral("connected"));
        Q_EMIT sessionOpened(session);
    }
}
