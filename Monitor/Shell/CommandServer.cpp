#include "CommandServer.h"

#include "WardexLog.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

struct CommandServer::Connection
{
    int fd = -1;
    uid_t uid = 0;
    bool allowed = false;
    bool discarding = false; // inside an over-long line, dropped up to its end
    int busy = 0;            // handlers running for it (a handler may run an event loop)
    bool dropped = false;
    QByteArray buffer;
    QSocketNotifier* notifier = nullptr;
    QTimer* idle = nullptr;
};

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(strerror(errno));
}

} // namespace

CommandServer::CommandServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

CommandServer::~CommandServer()
{
    close();
    if (m_spareFd >= 0) ::close(m_spareFd);
}

void CommandServer::close()
{
    while (!m_conns.empty())
        drop(m_conns.front());
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        QFile::remove(m_path);
    }
}

bool CommandServer::listen(const QString& path)
{
    close();
    m_path = path;
    const QByteArray file = QFile::encodeName(path);
    // Bound under a temporary name and made private before it takes the
    // real name: nobody else ever sees it open.
    const QByteArray temp = file + ".tmp" + QByteArray::number(::getpid());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(temp.size()) >= sizeof addr.sun_path) {
        m_error = QStringLiteral("socket path too long: %1").arg(path);
        return false;
    }
    std::memcpy(addr.sun_path, temp.constData(), size_t(temp.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_error = errnoText();
        return false;
    }
    ::unlink(temp.constData());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 ||
        ::chmod(temp.constData(), 0600) < 0 || ::listen(fd, 64) < 0 ||
        ::rename(temp.constData(), file.constData()) < 0) {
        m_error = errnoText();
        ::close(fd);
        ::unlink(temp.constData());
        return false;
    }
    m_listenFd = fd;
    m_acceptNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &CommandServer::onAcceptable);
    return true;
}

void CommandServer::onAcceptable()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && m_spareFd >= 0) {
                // Out of descriptors: take the waiting peer off the queue so
                // it learns at once, and keep listening.
                if (!m_loggedOutOfFds)
                    WardexLog::write(
                        QStringLiteral("command socket: out of file descriptors; refusing connections"));
                m_loggedOutOfFds = true;
                ::close(m_spareFd);
                const int extra = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (extra >= 0) ::close(extra);
                m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (extra >= 0) continue;
            }
            return; // EAGAIN, or anything else: the listener stays
        }
        m_loggedOutOfFds = false;
        ucred cred{};
        socklen_t len = sizeof cred;
        const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
        const bool allowed = known && WardexChannel::peerAllowed(cred.uid, ::geteuid());
        if (!allowed)
            WardexLog::write(QStringLiteral("command socket: refused a peer of uid %1 (pid %2)")
                                 .arg(known ? qint64(cred.uid) : -1)
                                 .arg(known ? qint64(cred.pid) : -1));
        const auto refusedOpen =
            std::count_if(m_conns.begin(), m_conns.end(), [](const Connection* x) { return !x->allowed; });
        if (!allowed && refusedOpen >= kMaxRefused) {
            ::close(fd); // others wait for their refusal only a few at a time
            continue;
        }
        if (int(m_conns.size()) >= kMaxConnections) {
            if (!m_loggedFull)
                WardexLog::write(QStringLiteral("command socket: %1 connections open; refusing more")
                                     .arg(kMaxConnections));
            m_loggedFull = true;
            const char busy[] = "ERR busy\n";
            (void)!::send(fd, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        m_loggedFull = false;
        auto* c = new Connection;
        c->fd = fd;
        c->uid = known ? cred.uid : uid_t(-1);
        c->allowed = allowed;
        c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        c->idle = new QTimer(this);
        c->idle->setSingleShot(true);
        connect(c->idle, &QTimer::timeout, this, [this, c] {
            if (c->busy == 0) drop(c);
        });
        connect(c->notifier, &QSocketNotifier::activated, this, [this, c] { onReadable(c); });
        m_conns.push_back(c);
        c->idle->start(m_idleTimeout);
    }
}

void CommandServer::onReadable(Connection* c)
{
    bool atEnd = false;
    char chunk[4096];
    // Bounded per wake-up, so one busy peer cannot hold the UI thread.
    for (int round = 0; round < 16; ++round) {
        const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            c->buffer.append(chunk, int(n));
            if (c->buffer.size() > kMaxLine * 4) break; // lines are taken below
            continue;
        }
        if (n == 0) {
            atEnd = true;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        drop(c);
        return;
    }
    c->idle->start(m_idleTimeout);
    if (!c->allowed) {
        // Answered once the request is in, so the refusal is not lost to a
        // peer still writing; a peer that never writes is cut off when idle.
        if (!c->buffer.isEmpty() || atEnd) {
            reply(c, "ERR access denied\n");
            drop(c);
        }
        return;
    }
    processLines(c, atEnd);
}

void CommandServer::processLines(Connection* c, bool atEnd)
{
    ++c->busy;
    // A handler may run an event loop: nothing more is read from this peer
    // until it returns, so its answers keep their order.
    c->notifier->setEnabled(false);
    while (!c->dropped) {
        const int eol = int(c->buffer.indexOf('\n'));
        if (c->discarding) {
            if (eol < 0) {
                c->buffer.clear();
                break;
            }
            c->buffer.remove(0, eol + 1);
            c->discarding = false;
            continue;
        }
        if (eol < 0) {
            if (c->buffer.size() > kMaxLine) {
                reply(c, "ERR request line too long\n");
                c->buffer.clear();
                c->discarding = true;
            }
            break;
        }
        const QByteArray line = c->buffer.left(eol);
        c->buffer.remove(0, eol + 1);
        if (line.size() > kMaxLine) {
            reply(c, "ERR request line too long\n");
            continue;
        }
        handleLine(c, line);
    }
    if (atEnd && !c->dropped) {
        // A last request without its line end, then a half-close.
        if (!c->discarding && !c->buffer.trimmed().isEmpty()) {
            if (c->buffer.size() > kMaxLine)
                reply(c, "ERR request line too long\n");
            else
                handleLine(c, c->buffer);
        }
        c->buffer.clear();
    }
    --c->busy;
    if (atEnd && !c->dropped)
        drop(c);
    else if (c->dropped && c->busy == 0)
        delete c;
    else if (!c->dropped && c->busy == 0)
        c->notifier->setEnabled(true);
}

void CommandServer::handleLine(Connection* c, const QByteArray& line)
{
    QString why;
    const auto msg = WardexChannel::parse(QString::fromUtf8(line).trimmed(), &why);
    if (!msg) {
        reply(c, ("ERR " + why + QLatin1Char('\n')).toUtf8());
        return;
    }
    m_handler(*msg);
    reply(c, "0\n");
}

void CommandServer::reply(Connection* c, const QByteArray& text)
{
    if (c->dropped) return;
    // A reply is a few bytes; a peer that lets its buffer fill up is gone.
    if (::send(c->fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL | MSG_DONTWAIT) != text.size())
        drop(c);
}

void CommandServer::drop(Connection* c)
{
    if (c->dropped) return;
    c->dropped = true;
    m_conns.remove(c);
    // Either may be the sender of the signal that brought us here.
    c->notifier->setEnabled(false);
    c->notifier->deleteLater();
    c->idle->stop();
    c->idle->deleteLater();
    ::close(c->fd);
    c->fd = -1;
    if (c->busy == 0) delete c;
}
