/*
 * Runs the FTP listener and keeps track of its sessions, connection limits, login lock-outs and
 * slow password checks. Listen checks the port, the folder and the address before it creates a
 * QTcpServer. Its newConnection handler applies the overall, per-address and lock-out limits, then
 * wraps each accepted socket in an FtpSession. When a session's closed signal fires, the session
 * is removed and accepting may resume. A one-second housekeeping timer drives session time-outs,
 * expires old failure and refusal records, and retries accepting after running out of descriptors.
 * Pause closes only the listener; Stop also deletes every session.
 */
#include "FtpServer.h"

#include "FtpLog.h"
#include "FtpSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>

#include <sys/resource.h>
#include <sys/socket.h>

namespace {
// The same address whether it came over IPv4 or as an IPv4-mapped IPv6 one.
QString addressKey(const QHostAddress& a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : a.toString();
}
} // namespace

FtpServer::FtpServer(QObject* parent) : QObject(parent), m_log(new FtpLog)
{
    // Argon2id takes tens of milliseconds and 64 MiB a check: two at a time
    // bound what a crowd of guessers can take.
    m_checks.setMaxThreadCount(2);
    // Started here and never stopped, so housekeeping runs for the server's whole life, even while
    // it is stopped.
    m_housekeeping = new QTimer(this);
    m_housekeeping->setInterval(1000);
    connect(m_housekeeping, &QTimer::timeout, this, &FtpServer::checkTimeouts);
    m_housekeeping->start();
}

FtpServer::~FtpServer()
{
    // The pool is drained before Stop and before m_log is deleted, because a finishing check
    // queues a call back to this object.
    m_checks.waitForDone(); // no check reports to a server being destroyed
    Stop();
    delete m_log;
}

qint64 FtpServer::now() const
{
    // With Clock set, tests control time; otherwise one function-static timer, shared by every
    // FtpServer, counts milliseconds from the first call.
    if (Clock) return Clock();
    static QElapsedTimer since;
    if (!since.isValid()) since.start();
    return since.elapsed();
}

void FtpServer::raiseDescriptorLimit()
{
    rlimit r{};
    // Raises the limit only when the soft limit is below the hard one; a failing setrlimit is
    // ignored.
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

bool FtpServer::Listen(const QString& rootDir, int port, const QString& localAddr)
{
    // A start from pause keeps the open sessions; only the listener is new.
    if (m_listener) {
        // Only the old listener is replaced; m_sessions is untouched, so Listen after Pause keeps
        // the connected clients.
        m_listener->close();
        delete m_listener;
        m_listener = nullptr;
    }
    // Cleared first, so a successful start reports no error left over from an earlier failure.
    m_error.clear();
    m_errorNumber = 0;
    // Checked before the quint16 cast below, which would otherwise wrap 65536 to 0, meaning any
    // free port.
    if (port < 0 || port > 65535) {
        m_error = tr("The port %1 is not between 0 and 65535.").arg(port);
        m_errorNumber = 22;
        return false;
    }
    // An empty or blank root is refused with the same code 2 as a missing folder.
    if (rootDir.trimmed().isEmpty() || !QFileInfo(rootDir).isDir()) {
        m_error = tr("The site folder %1 does not exist.").arg(rootDir);
        m_errorNumber = 2;
        return false;
    }
    QHostAddress address(QHostAddress::Any);
    if (!localAddr.trimmed().isEmpty()) {
        // A null result means the text is not an address at all; an address this host does not own
        // fails later, in listen.
        address = QHostAddress(localAddr.trimmed());
        if (address.isNull()) {
            m_error = tr("%1 is not a local address.").arg(localAddr);
            m_errorNumber = 22;
            return false;
        }
    }
    // The site and ServedFolders are taken again at each start, before listen is tried.
    m_site = FtpSite(rootDir, ServedFolders);
    const QString logDir = LogDirectory.trimmed();
    // Only a missing log folder is created and restricted; an existing folder keeps its own
    // permissions.
    if (!logDir.isEmpty() && !QFileInfo::exists(logDir)) {
        // A start at log-on skips the window's folder check. The log names
        // clients and files: a folder made here is its owner's alone.
        QDir().mkpath(logDir);
        QFile::setPermissions(logDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    m_log->setDirectory(logDir);
    m_listener = new QTcpServer(this);
    connect(m_listener, &QTcpServer::newConnection, this, &FtpServer::onNewConnection);
    // Out of descriptors: Qt stops accepting; take it up again once some
    // are free (a session ends, or the next second).
    connect(m_listener, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // The flag makes the next session close or housekeeping tick call resumeAccepting; the log
        // line has "-" in the peer column.
        m_acceptPaused = true;
        m_log->write(QStringLiteral("-"), QStringLiteral("cannot accept: ") + m_listener->errorString());
    });
    m_acceptPaused = false;
    // On failure the new listener is deleted and left null, so isListening is false; the site and
    // the log folder stay set.
    if (!m_listener->listen(address, quint16(port))) {
        m_error = m_listener->errorString();
        m_errorNumber = int(m_listener->serverError());
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    m_paused = false;
    // Remembered so that LocalAddress and LocalPort still report them while paused; with port 0,
    // serverPort gives the port actually bound.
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
    // Sessions are copied and the list is cleared, and each session is disconnected from this
    // before it is deleted. This way the closed handler never edits the list during the loop, and
    // Stop emits no sessionClosed.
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
    // The QPointer drops sessions already deleted whose removal has not yet come through.
    for (const QPointer<FtpSession>& s : m_sessions)
        if (s) out << s.data();
    return out;
}

void FtpServer::resumeAccepting()
{
    // Acts only after an accept error, and only while still listening; after Pause it does
    // nothing.
    if (!m_acceptPaused || !m_listener || !m_listener->isListening()) return;
    m_acceptPaused = false;
    m_listener->resumeAccepting();
}

void FtpServer::refuseConnection(QTcpSocket* socket, const QString& why)
{
    const QString peer = addressKey(socket->peerAddress());
    const qint64 t = now();
    auto last = m_refusalLogged.find(peer);
    // At most one log line per address per 60000 ms: a second refusal 30 s after the first is sent
    // its 421 but not logged.
    if (last == m_refusalLogged.end() || t - *last >= 60000) {
        m_refusalLogged.insert(peer, t);
        m_log->write(peer, QStringLiteral("refused: ") + why);
    }
    // Parented to the server so it cannot outlive it; it is deleted on disconnected, or directly
    // if it is already unconnected after disconnectFromHost.
    socket->setParent(this);
    socket->write(QStringLiteral("421 %1\r\n").arg(why).toUtf8());
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) socket->deleteLater();
}

void FtpServer::onNewConnection()
{
    // Drains every pending connection on each signal, not just one.
    while (QTcpSocket* socket = m_listener ? m_listener->nextPendingConnection() : nullptr) {
        const QHostAddress peer = socket->peerAddress();
        const QString key = addressKey(peer);
        int fromPeer = 0;
        for (const QPointer<FtpSession>& s : m_sessions)
            if (s && addressKey(s->peerAddress()) == key) ++fromPeer;
        // The limits are checked in order: total, per address, then lock-out. With MaxConnections
        // 100 and 100 open sessions, a 101st client is refused even if its address has none open;
        // 0 turns a limit off.
        if (MaxConnections > 0 && Sessions().size() >= MaxConnections) {
            refuseConnection(socket, QStringLiteral("Too many connections; try again later."));
            continue;
        }
        if (MaxConnectionsPerAddress > 0 && fromPeer >= MaxConnectionsPerAddress) {
            refuseConnection(socket, QStringLiteral("Too many connections from your address; try again later."));
            continue;
        }
        if (loginLocked(peer)) {
            refuseConnection(socket, QStringLiteral("Too many failed logins from your address; try again later."));
            continue;
        }
        // Small command replies are sent without delay rather than held for coalescing.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Clients send ABOR (or the Telnet Synch before it) as urgent data:
        // keep it in the command stream.
        const int one = 1;
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
        auto* session = new FtpSession(this, socket);
        // The session's closed signal takes it out of the list, tells the program, and retries
        // accepting, since a descriptor has just been freed.
        m_sessions << session;
        connect(session, &FtpSession::closed, this, [this](FtpSession* s) {
            m_sessions.removeAll(s);
            Q_EMIT sessionClosed(s);
            resumeAccepting();
        });
        m_log->write(session->Text(), QStringLiteral("connected"));
        Q_EMIT sessionOpened(session);
    }
}

void FtpServer::checkTimeouts()
{
    const qint64 t = now();
    // Loops over a copy, so a session that closes during its own time-out check does not disturb
    // the loop.
    for (FtpSession* s : Sessions())
        s->checkTimeouts(t);
    const qint64 lockMs = qint64(LoginLockSeconds) * 1000;
    // With LoginLockSeconds 300, a record whose last failure was at 10000 ms is erased on the
    // first tick at or after 310000 ms.
    for (auto it = m_failures.begin(); it != m_failures.end();)
        it = t - it->last >= lockMs ? m_failures.erase(it) : std::next(it);
    for (auto it = m_refusalLogged.begin(); it != m_refusalLogged.end();)
        it = t - *it >= 60000 ? m_refusalLogged.erase(it) : std::next(it);
    // Retries once a second, for the case where no session has closed since the accept error.
    resumeAccepting();
}

bool FtpServer::loginLocked(const QHostAddress& peer) const
{
    // MaxLoginFailures 0 turns lock-outs off entirely.
    if (MaxLoginFailures <= 0) return false;
    const auto it = m_failures.constFind(addressKey(peer));
    // Locked once the count has reached the limit and the last failure is within the lock time: 10
    // failures, the last at 1000 ms, with a 300 s lock, stay locked until 301000 ms.
    return it != m_failures.constEnd() && it->count >= MaxLoginFailures &&
           now() - it->last < qint64(LoginLockSeconds) * 1000;
}

void FtpServer::loginFailed(const QHostAddress& peer)
{
    Failures& f = m_failures[addressKey(peer)];
    const qint64 t = now();
    // A gap of at least the lock time starts the count afresh, so only failures close together add
    // up.
    if (f.count > 0 && t - f.last >= qint64(LoginLockSeconds) * 1000) f.count = 0;
    ++f.count;
    f.last = t;
    // Logged once, when the count reaches the limit exactly; later failures from the same address
    // add no further lines.
    if (MaxLoginFailures > 0 && f.count == MaxLoginFailures)
        m_log->write(addressKey(peer), QStringLiteral("locked out after %1 failed logins").arg(f.count));
}

void FtpServer::loginSucceeded(const QHostAddress& peer)
{
    // A success forgets every earlier failure from that address.
    m_failures.remove(addressKey(peer));
}

void FtpServer::runCheck(std::function<bool()> check, QObject* receiver, std::function<void(bool)> done)
{
    // The check runs on a pool thread, and its result is posted back to this object's thread. done
    // is skipped if the receiver has been deleted in the meantime; the destructor's wait keeps
    // this object alive until every check has posted.
    QPointer<QObject> target(receiver);
    m_checks.start([this, check = std::move(check), target = std::move(target), done = std::move(done)] {
        const bool ok = check();
        QMetaObject::invokeMethod(
            this, [target, done, ok] {
                if (target) done(ok);
            },
            Qt::QueuedConnection);
    });
}
