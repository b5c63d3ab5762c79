#pragma once

#include "FtpSite.h"
#include "FtpTypes.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class FtpSession;
class FtpLog;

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

    // Starts listening; port 0 = any free port, address empty = all local
    // addresses. On failure returns false with the reason in errorString().
    bool Listen(const QString& rootDir, quint16 port, const QString& localAddr = QString());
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
    // 2: no such folder, 22: not an address, else the socket error code.
    int errorNumber() const { return m_errorNumber; }

    // The open sessions, in the order they connected.
    QList<FtpSession*> Sessions() const;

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
