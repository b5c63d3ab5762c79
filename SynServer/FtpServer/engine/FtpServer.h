#pragma once

#include "FtpSite.h"
#include "FtpTypes.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QThreadPool>

#include <functional>

class FtpSession;
class FtpLog;
class QTimer;

// The FTP engine: RFC 959 with FEAT, OPTS UTF8, EPSV/EPRT, SIZE and MDTM over
// QTcpServer, serving one folder tree. It reports the requests that matter to
// the program as signals; handlers are called directly, so what they set on the
// reply or the session takes effect before the engine goes on.
class FtpServer : public QObject
{
    Q_OBJECT
public:
    explicit FtpServer(QObject* parent = nullptr);
    ~FtpServer() override;

    QString WelcomeText;         // sent after "220 "
    QString QuitText;            // sent after "221 "
    QString LogDirectory;        // daily command log; empty = none
    bool RestartEnabled = false; // REST is accepted

    // Passive data ports (0 and 0 = any free port) and the address announced
    // in passive replies (empty = the control connection's local address).
    quint16 PassivePortMin = 0;
    quint16 PassivePortMax = 0;
    QString PassiveAddress;

    // Top-level folders of the root that clients may see (empty = all).
    QStringList ServedFolders;

    // Limits and time-outs; 0 turns one off.
    int IdleTimeoutSeconds = 300;      // a logged-in session that sends no command
    int LoginTimeoutSeconds = 60;      // a connection not logged in by then
    int MaxConnections = 100;          // open sessions in all
    int MaxConnectionsPerAddress = 10; // open sessions from one client address
    int StallTimeoutSeconds = 300;     // a transfer that moves no byte
    int DataConnectTimeoutSeconds = 60; // a transfer waiting for its data connection
    // Failed logins from one address within LoginLockSeconds of each other
    // lock that address out until LoginLockSeconds have passed.
    int MaxLoginFailures = 10;
    int LoginLockSeconds = 300;

    // Monotonic milliseconds for every time-out above; tests move it on.
    std::function<qint64()> Clock;
    qint64 now() const;
    // Ends what has timed out; runs every second while the server exists.
    void checkTimeouts();

    // The soft limit of open descriptors raised to the hard one, so that the
    // connection limits, not the process, turn clients away.
    static void raiseDescriptorLimit();

    // Starts listening; port 0 = any free port, address empty = all local
    // addresses. On failure returns false with the reason in errorString();
    // a port outside 0-65535 is refused, never taken as another one.
    bool Listen(const QString& rootDir, int port, const QString& localAddr = QString());
    // Stops accepting new connections; open sessions go on.
    void Pause();
    // Closes the listener and every session.
    void Stop();

    bool isListening() const;
    bool isPaused() const { return m_paused; }
    // The address and port served (while paused: those of the last start).
    QString LocalAddress() const;
    quint16 LocalPort() const;
    QString errorString() const { return m_error; }
    // 2: no such folder, 22: not an address or not a port, else the socket
    // error code.
    int errorNumber() const { return m_errorNumber; }

    // The open sessions, in the order they connected.
    QList<FtpSession*> Sessions() const;

    // Failed logins by client address (see MaxLoginFailures).
    bool loginLocked(const QHostAddress& peer) const;
    void loginFailed(const QHostAddress& peer);
    void loginSucceeded(const QHostAddress& peer);
    // Runs a slow login check (a password hash) off the serving thread and
    // hands its result to done on this thread, unless receiver is gone.
    void runCheck(std::function<bool()> check, QObject* receiver, std::function<void(bool)> done);

    const FtpSite& site() const { return m_site; }
    FtpLog* log() const { return m_log; }

Q_SIGNALS:
    // USER/PASS: clearing the session's user refuses the login.
    void Login(FtpRequest& request, FtpReply& reply);
    // SITE and other commands the engine has no own handling for.
    void Command(const QString& text, FtpRequest& request, FtpReply& reply);
    void Delete(FtpRequest& request, FtpReply& reply);
    // RETR, before the transfer (Completed false) and after it (true).
    void Retrieve(FtpRequest& request, FtpReply& reply);
    // STOR/APPE/STOU, before and after; append: the upload extends the file.
    void Store(FtpRequest& request, FtpReply& reply, bool append);
    void MakeDirectory(FtpRequest& request, FtpReply& reply);
    void RemoveDirectory(FtpRequest& request, FtpReply& reply);
    // RNFR (File = the source) and RNTO (File = the target).
    void RenameFrom(FtpRequest& request, FtpReply& reply);
    void RenameTo(FtpRequest& request, FtpReply& reply);

    void sessionOpened(FtpSession* session);
    void sessionClosed(FtpSession* session);

private:
    void onNewConnection();
    void refuseConnection(QTcpSocket* socket, const QString& why);
    void resumeAccepting();

    struct Failures
    {
        int count = 0;
        qint64 last = 0;
    };
    QHash<QString, Failures> m_failures;
    QHash<QString, qint64> m_refusalLogged; // one log line per address and minute
    QThreadPool m_checks;
    QTimer* m_housekeeping = nullptr;
    bool m_acceptPaused = false;

    QTcpServer* m_listener = nullptr;
    FtpSite m_site;
    FtpLog* m_log = nullptr;
    QList<QPointer<FtpSession>> m_sessions;
    bool m_paused = false;
    QString m_localAddress;
    quint16 m_localPort = 0;
    QString m_error;
    int m_errorNumber = 0;
};
