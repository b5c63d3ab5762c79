#pragma once

#include "FtpSite.h"
#include "FtpTransfer.h"
#include "FtpTypes.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <optional>

class FtpServer;
class QTcpSocket;
class QTimer;

// The passive data listener of one session: it hands over the raw socket, so
// the transfer thread can use it with blocking calls.
class FtpPassiveListener : public QTcpServer
{
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;
Q_SIGNALS:
    void accepted(qintptr fd);

protected:
    void incomingConnection(qintptr fd) override { Q_EMIT accepted(fd); }
};

// One client's control connection.
class FtpSession : public QObject
{
    Q_OBJECT
public:
    FtpSession(FtpServer* server, QTcpSocket* socket);
    ~FtpSession() override;

    // The account of the session; null before login. The login handler
    // refuses a login by clearing it.
    const FtpUser* User() const { return m_user ? &*m_user : nullptr; }
    void clearUser() { m_user.reset(); }
    bool isLoggedIn() const { return m_loggedIn; }
    // A read-only session may list and download, nothing else.
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }

    // "user@address:port" for the sessions list.
    QString Text() const;
    // Seconds since the last command or the end of the last transfer.
    int IdleTime() const;
    // Ends the session when one of the server's time-outs has passed at t.
    void checkTimeouts(qint64 t);
    // Reply bytes the client has not taken yet.
    qint64 pendingOutput() const;
    QString currentDirectory() const { return m_cwd; }
    QHostAddress peerAddress() const;

    // Ends the session (the server stops).
    void close();

Q_SIGNALS:
    void closed(FtpSession* session);

private:
    struct Command
    {
        QString verb;
        QString arg;
    };

    void serve();
    void readLines();
    bool runQueued();
    bool busy() const { return m_transfer || m_waitingForData || m_checking || m_settling; }
    void execute(const QString& line);
    void logCommand(const QString& line);
    void flushRepeats();
    // Nothing more is read or run; the connection closes once the last
    // reply has gone out (or is dropped after a grace time).
    void closeControl();
    void loginRefused(bool lockedOut);
    void loginAccepted();
    void failWaitingTransfer(const QString& why);
    void reply(int code, const QString& text);
    void replyLines(int code, const QStringList& lines);
    void onDisconnected();

    // commands
    void cmdUser(const QString& arg);
    void cmdPass(const QString& arg);
    void cmdCwd(const QString& arg);
    void cmdType(const QString& arg);
    void cmdPort(const QString& arg, bool extended);
    void cmdPasv(bool extended, const QString& arg);
    void cmdList(const QString& arg, bool namesOnly);
    void cmdRetr(const QString& arg);
    void cmdStor(const QString& arg, bool append);
    void cmdDele(const QString& arg);
    void cmdMkd(const QString& arg);
    void cmdRmd(const QString& arg);
    void cmdRnfr(const QString& arg);
    void cmdRnto(const QString& arg);
    void cmdAbor();
    void cmdRest(const QString& arg);
    void cmdSize(const QString& arg);
    void cmdMdtm(const QString& arg);
    void cmdSite(const QString& arg);
    void cmdFeat();
    void cmdOpts(const QString& arg);

    // data connection
    using Done = std::function<void(bool ok, bool aborted, const QString& error)>;
    void runTransfer(FtpTransfer* transfer, const QString& openingText, Done done);
    void beginTransfer(qintptr fd);
    void onPassiveAccepted(qintptr fd);
    void closePassive();
    void finishTransfer(bool ok, bool aborted, const QString& error);
    bool controlStillOpen() const;
    bool refuseWrite();
    bool askHandlers(void (FtpServer::*event)(FtpRequest&, FtpReply&), FtpFile& file, const QString& verb,
                     const QString& arg);
    bool dataReady();
    bool openUpload(const FtpSite::Path& p, bool append, int* fileFd, int* prefillFd, qint64* prefillLength,
                    QString* tempPath);
    bool checkEvent(FtpReply& reply, const QString& deniedText = QString());
    void finishUpload(bool ok, bool aborted, QString error, const std::shared_ptr<FtpFile>& file,
                      const QString& arg, const QString& temp, const QString& real, bool append);

    FtpServer* m_server;
    QTcpSocket* m_socket;
    QStringList m_queue;
    QString m_peerText;
    qint64 m_connectedAt = 0;
    qint64 m_lastActivity = 0;
    qint64 m_closingSince = 0;
    qint64 m_waitingSince = 0;
    bool m_serving = false;
    bool m_closing = false;
    bool m_checking = false; // a password check runs off the serving thread
    bool m_epsvAll = false;  // RFC 2428: only EPSV sets up data connections
    bool m_settling = false; // an upload waits to see whether its client is still there
    QString m_settlingTemp;
    QString m_lastLogged;    // the same line over and over is logged a few times only
    int m_repeats = 0;

    std::optional<FtpUser> m_user;
    QString m_pendingUser;
    bool m_loggedIn = false;
    bool m_readOnly = false;
    int m_failedLogins = 0;
    QString m_cwd = QStringLiteral("/");
    QString m_renameFrom;
    qint64 m_restart = 0;
    bool m_ascii = false;

    // data connection set up by PORT/EPRT or PASV/EPSV
    enum class DataMode
    {
        None,
        Active,
        Passive
    };
    DataMode m_dataMode = DataMode::None;
    QHostAddress m_activeAddress;
    quint16 m_activePort = 0;
    FtpPassiveListener* m_passive = nullptr;
    qintptr m_passiveFd = -1;

    // the transfer in progress
    QPointer<FtpTransfer> m_transfer;
    QString m_openingText;
    Done m_done;
    bool m_waitingForData = false;
};
