#include "CommandServer.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

CommandServer::CommandServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CommandServer::onNewConnection);
}

bool CommandServer::listen(const QString& path)
{
    if (m_server.listen(path)) return true;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError) return false;
    QLocalServer::removeServer(path);
    return m_server.listen(path);
}

void CommandServer::onNewConnection()
{
    while (QLocalSocket* s = m_server.nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        ucred cred{};
        socklen_t len = sizeof cred;
        const bool known =
            ::getsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
        if (!known || !WardexChannel::peerAllowed(cred.uid, ::geteuid())) {
            // Answered once the request is in, so the refusal is not lost to
            // a peer still writing; a peer that never writes is cut off.
            const auto refuse = [s] {
                s->readAll();
                s->write("ERR access denied\n");
                s->flush();
                s->disconnectFromServer();
            };
            connect(s, &QLocalSocket::readyRead, s, refuse);
            QTimer::singleShot(kRefusalWaitMs, s, [s] { s->disconnectFromServer(); });
            if (s->bytesAvailable() > 0) refuse();
            continue;
        }
        connect(s, &QLocalSocket::readyRead, this, [this, s] { onReadyRead(s); });
        if (s->bytesAvailable() > 0) onReadyRead(s);
    }
}

void CommandServer::onReadyRead(QLocalSocket* socket)
{
    QPointer<QLocalSocket> s(socket);
    while (s && s->canReadLine()) {
        const QString line = QString::fromUtf8(s->readLine(kMaxLine + 1)).trimmed();
        QString why;
        const auto msg = WardexChannel::parse(line, &why);
        if (!msg) {
            s->write(("ERR " + why + QLatin1Char('\n')).toUtf8());
            continue;
        }
        m_handler(*msg); // may run a modal box: the socket can go meanwhile
        if (s) s->write("0\n");
    }
    if (s && !s->canReadLine() && s->bytesAvailable() > kMaxLine) {
        s->write("ERR request line too long\n");
        s->disconnectFromServer();
    }
}
