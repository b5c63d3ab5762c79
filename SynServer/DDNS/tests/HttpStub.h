#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP server on loopback standing in for the dynamic-address web
// service: one canned reply per path, every request target recorded.
class HttpStub : public QObject // no signals of its own
{

public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        bool silent = false; // accept the request and never answer
    };

    HttpStub()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &HttpStub::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    void reply(const QByteArray& path, Reply r) { m_replies[path] = r; }
    // Request targets (path and query, as sent) in arrival order.
    QList<QByteArray> targets;

private:
    void accept()
    {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }
    void serve(QTcpSocket* s)
    {
        QByteArray& buf = m_pending[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n")) return;
        const QByteArray target = buf.left(buf.indexOf("\r\n")).split(' ').value(1);
        m_pending.remove(s);
        targets.append(target);
        const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        const Reply r = m_replies.value(path, Reply{404, "not found", false});
        if (r.silent) return;
        s->write("HTTP/1.1 " + QByteArray::number(r.status) +
                 " X\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(r.body.size()) +
                 "\r\nConnection: close\r\n\r\n" + r.body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_replies;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
