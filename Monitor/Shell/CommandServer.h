#pragma once

#include "WardexChannel.h"

#include <chrono>
#include <functional>
#include <list>
#include <QObject>
#include <QString>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// The watchdog's command socket: only its own user may command it (socket
// mode and the peer's uid are both checked); every line is one request,
// handled on the UI thread and answered once the handler returns.
//
// It must stay reachable whatever peers do: connections are capped, an idle
// one is closed after a short time, an accept that fails (out of
// descriptors) never closes the listener, an over-long line is answered
// with an error and dropped up to its line end, and a request followed by a
// half-close is still answered.
class CommandServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const WardexChannel::Message&)>;
    static constexpr int kMaxLine = 1024;
    static constexpr int kMaxConnections = 32;
    static constexpr int kMaxRefused = 4; // other users' connections awaiting their refusal
    static constexpr std::chrono::milliseconds kIdleTimeout{5000};

    explicit CommandServer(Handler handler, QObject* parent = nullptr);
    ~CommandServer() override;

    // Listens at path; a socket file left by a watchdog that died is replaced.
    bool listen(const QString& path);
    QString errorString() const { return m_error; }
    QString fullServerName() const { return m_path; }
    bool isListening() const { return m_listenFd >= 0; }

    void setIdleTimeout(std::chrono::milliseconds t) { m_idleTimeout = t; }
    int connectionCount() const { return int(m_conns.size()); }

private:
    struct Connection;
    void onAcceptable();
    void onReadable(Connection* c);
    void processLines(Connection* c, bool atEnd);
    void handleLine(Connection* c, const QByteArray& line);
    void reply(Connection* c, const QByteArray& text);
    void drop(Connection* c);
    void close();

    Handler m_handler;
    int m_listenFd = -1;
    int m_spareFd = -1; // given up for a moment to accept and close when out of descriptors
    QSocketNotifier* m_acceptNotifier = nullptr;
    QString m_path;
    QString m_error;
    std::list<Connection*> m_conns;
    std::chrono::milliseconds m_idleTimeout = kIdleTimeout;
    bool m_loggedFull = false;
    bool m_loggedOutOfFds = false;
};
