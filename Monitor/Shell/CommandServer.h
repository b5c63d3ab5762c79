#pragma once

#include "WardexChannel.h"

#include <functional>
#include <QLocalServer>
#include <QObject>

class QLocalSocket;

// The watchdog's command socket: only its own user may connect (socket
// mode and the peer's uid are both checked); every line is one request,
// handled on the UI thread and answered once the handler returns.
class CommandServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const WardexChannel::Message&)>;
    static constexpr int kMaxLine = 1024;
    static constexpr int kRefusalWaitMs = 5000;

    explicit CommandServer(Handler handler, QObject* parent = nullptr);

    // Listens at path; a socket file left by a watchdog that died is replaced.
    bool listen(const QString& path);
    QString errorString() const { return m_server.errorString(); }
    QString fullServerName() const { return m_server.fullServerName(); }

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* s);

    QLocalServer m_server;
    Handler m_handler;
};
