/*
 * Runs one data transfer on a thread of its own. A factory function builds the transfer and takes
 * over its descriptors, and start() launches run(). run() opens the data socket: it either uses an
 * accepted passive descriptor or connects to the client. It then posts connected(), runs the loop
 * for its kind, closes its descriptors and posts finished() through report(). abort() may be
 * called from any thread: it sets a flag and shuts the socket down, so a blocked call returns.
 * Sends are non-blocking and wait in waitFor(), which measures the stall time since the last byte
 * moved. Receives block, with SO_RCVTIMEO as the stall limit.
 */
#include "FtpTransfer.h"

#include <QMetaObject>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace {
constexpr size_t kReceiveBuffer = 256 << 10; // per read: large, yet the copy stays in the CPU cache
// 16 MiB, which is 16777216 bytes; on the non-blocking socket one call may move fewer bytes or
// none.
constexpr size_t kSendChunk = 16 << 20;      // bytes per sendfile() call
constexpr int kConnectSeconds = 30;          // active mode: the client's port must answer

// A monotonic clock, so a change of the wall clock cannot cut short or stretch a stall deadline.
qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Must run right after the failing call, before anything else can change errno.
QString sysError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// An address that Qt can express as IPv4 becomes a sockaddr_in first. Any other IPv6 address
// becomes a sockaddr_in6 carrying its numeric scope id, and a scope that does not parse as a
// number gives 0. A null address or any other protocol gives false.
bool toSockaddr(const QHostAddress& a, quint16 port, sockaddr_storage* ss, socklen_t* len)
{
    // Zeroing leaves the unused fields, such as sin_zero and the IPv6 flow info, at 0.
    std::memset(ss, 0, sizeof(*ss));
    bool v4ok = false;
    const quint32 v4 = a.toIPv4Address(&v4ok);
    if (v4ok) {
        auto* s = reinterpret_cast<sockaddr_in*>(ss);
        s->sin_family = AF_INET;
        s->sin_port = htons(port);
        s->sin_addr.s_addr = htonl(v4);
        *len = sizeof(sockaddr_in);
        return true;
    }
    if (a.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* s = reinterpret_cast<sockaddr_in6*>(ss);
        s->sin6_family = AF_INET6;
        s->sin6_port = htons(port);
        const Q_IPV6ADDR raw = a.toIPv6Address();
        std::memcpy(&s->sin6_addr, raw.c, 16);
        s->sin6_scope_id = a.scopeId().toUInt();
        *len = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// Loops until the kernel has taken every byte, since one write may take fewer. It adds each
// partial write to count, so bytesDone() grows during a large write, and it checks abort before
// each round.
bool writeAll(int fd, const char* p, size_t n, std::atomic<bool>& abort, std::atomic<qint64>* count)
{
    while (n > 0) {
        if (abort) return false;
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= size_t(w);
        if (count) *count += w;
    }
    return true;
}
} // namespace

FtpTransfer::FtpTransfer(Kind kind, const Data& data, QObject* parent)
    : QObject(parent), m_kind(kind), m_data(data)
{
}

FtpTransfer* FtpTransfer::sendFile(const Data& data, int fileFd, qint64 offset, QObject* parent)
{
    auto* t = new FtpTransfer(Kind::SendFile, data, parent);
    t->m_fileFd = fileFd;
    t->m_offset = offset;
    return t;
}

FtpTransfer* FtpTransfer::sendBytes(const Data& data, QByteArray bytes, QObject* parent)
{
    auto* t = new FtpTransfer(Kind::SendBytes, data, parent);
    t->m_bytes_out = std::move(bytes);
    return t;
}

FtpTransfer* FtpTransfer::receive(const Data& data, int fileFd, int prefillFd, qint64 prefillLength,
                                  QObject* parent)
{
    auto* t = new FtpTransfer(Kind::Receive, data, parent);
    t->m_fileFd = fileFd;
    t->m_prefillFd = prefillFd;
    t->m_prefillLength = prefillLength;
    return t;
}

// Aborting first wakes a thread blocked in a system call, and the join then makes sure that no
// thread still uses a descriptor before the closes below run.
FtpTransfer::~FtpTransfer()
{
    abort();
    if (m_thread.joinable()) m_thread.join();
    // Descriptors never handed to a thread that ran.
    if (m_data.fd >= 0) ::close(m_data.fd);
    if (m_fileFd >= 0) ::close(m_fileFd);
    if (m_prefillFd >= 0) ::close(m_prefillFd);
}

// Call it at most once: assigning to a std::thread that is still joinable ends the program.
void FtpTransfer::start()
{
    m_thread = std::thread([this] { run(); });
}

// Only shuts the socket down and never closes it, so the descriptor number stays valid until the
// transfer thread closes it.
void FtpTransfer::abort()
{
    m_abort = true;
    const int fd = m_socketFd.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR); // wakes the blocked call
}

int FtpTransfer::openData(QString* error)
{
    // Clearing m_data.fd moves its ownership here, so the destructor will not close it a second
    // time.
    int fd = m_data.fd;
    m_data.fd = -1;
    if (fd < 0) {
        sockaddr_storage ss;
        socklen_t len = 0;
        if (!toSockaddr(m_data.connectTo, m_data.connectPort, &ss, &len)) {
            *error = QStringLiteral("bad data address");
            return -1;
        }
        fd = ::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *error = sysError("socket");
            return -1;
        }
        // The descriptor is published before connect(), so an abort() made during a connect() that
        // hangs can shut it down.
        m_socketFd = fd;
        timeval tv{kConnectSeconds, 0}; // connect() honours the send timeout
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        sockaddr_storage local;
        socklen_t llen = 0;
        // The bind is tried only for a matching address family, and a failed bind is ignored: the
        // kernel then picks the source address.
        if (!m_data.bindAddress.isNull() && toSockaddr(m_data.bindAddress, 0, &local, &llen) &&
            local.ss_family == ss.ss_family)
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), llen);
        // Checking m_abort here catches an abort() that came before m_socketFd held this
        // descriptor.
        if (m_abort || ::connect(fd, reinterpret_cast<sockaddr*>(&ss), len) < 0) {
            *error = sysError("connect");
            m_socketFd = -1;
            ::close(fd);
            return -1;
        }
    } else {
        m_socketFd = fd;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (m_kind == Kind::Receive) {
        // A blocking read returns with the first bytes that arrive, so its
        // time-out is already the time without progress.
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // For example, 300000 ms gives {300 s, 0 µs} and 1500 ms gives {1 s, 500000 µs}.
        const timeval tv{m_stallMs / 1000, (m_stallMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    } else {
        // A send may move a little and then wait again within one call:
        // non-blocking, every wait goes through waitFor(), which counts the
        // time since the last byte moved.
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    // The stall clock starts after the connection is made, so the time spent in connect() does not
    // count against it.
    m_lastProgress = steadyMs();
    return fd;
}

void FtpTransfer::run()
{
    QString error;
    bool ok = false;
    const int fd = openData(&error);
    if (fd >= 0) {
        // Queued, so connected() is emitted on the object's own thread, before any data moves.
        QMetaObject::invokeMethod(this, &FtpTransfer::connected, Qt::QueuedConnection);
        switch (m_kind) {
        case Kind::SendFile:
            ok = doSendFile(fd, &error);
            break;
        case Kind::SendBytes:
            ok = doSendBytes(fd, &error);
            break;
        case Kind::Receive:
            ok = doReceive(fd, &error);
            break;
        }
        // Cleared before the close, so a later abort() cannot shut down the descriptor number
        // after it has been released.
        m_socketFd = -1;
        ::close(fd);
    }
    if (m_fileFd >= 0) {
        // close() can report a write error that was held back. It only turns a success into a
        // failure and never replaces an earlier error.
        if (::close(m_fileFd) < 0 && ok) {
            ok = false;
            error = sysError("close");
        }
        m_fileFd = -1;
    }
    if (m_prefillFd >= 0) {
        ::close(m_prefillFd);
        m_prefillFd = -1;
    }
    report(ok, error);
}

// Waits until the socket is ready; false when aborted, failed, or when no
// byte has moved for the stall time.
bool FtpTransfer::waitFor(int fd, short events, QString* error)
{
    for (;;) {
        if (m_abort) return false;
        // For example, with last progress at 10000, a stall limit of 300000 and now at 309500,
        // left is 500. poll then waits 500 ms, and the next round reports "no data moved for 300
        // s".
        const qint64 left = m_lastProgress + m_stallMs - steadyMs();
        if (left <= 0) {
            *error = QStringLiteral("no data moved for %1 s").arg(m_stallMs / 1000.0);
            return false;
        }
        pollfd p{fd, events, 0};
        // Each wait is capped at 1 s, so m_abort is checked at least once a second.
        const int r = ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
        if (r < 0 && errno != EINTR) {
            *error = sysError("poll");
            return false;
        }
        // This also covers POLLERR and POLLHUP. The next send then fails and gives the real error.
        if (r > 0) return true; // ready, or an error the next call reports
    }
}

bool FtpTransfer::doSendFile(int fd, QString* error)
{
    // A local copy that sendfile() advances, while m_offset keeps the starting point.
    off_t off = m_offset;
    for (;;) {
        if (m_abort) return false;
        const ssize_t n = ::sendfile(fd, m_fileFd, &off, kSendChunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitFor(fd, POLLOUT, error)) return false;
                continue;
            }
            *error = sysError("send");
            return false;
        }
        if (n == 0) return true; // end of file
        m_bytes += n;
        m_lastProgress = steadyMs();
    }
}

bool FtpTransfer::doSendBytes(int fd, QString* error)
{
    const char* p = m_bytes_out.constData();
    size_t left = size_t(m_bytes_out.size());
    while (left > 0) {
        if (m_abort) return false;
        // With MSG_NOSIGNAL, a peer that has closed makes send() fail with EPIPE instead of
        // raising SIGPIPE.
        const ssize_t w = ::send(fd, p, left, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!waitFor(fd, POLLOUT, error)) return false;
                continue;
            }
            *error = sysError("send");
            return false;
        }
        p += w;
        left -= size_t(w);
        m_bytes += w;
        m_lastProgress = steadyMs();
    }
    return true;
}

bool FtpTransfer::doReceive(int fd, QString* error)
{
    std::unique_ptr<char[]> buf(new char[kReceiveBuffer]);
    // Append and restart: the kept part of the old file goes first.
    qint64 left = m_prefillLength;
    // The copy stops quietly if the old file ends early or a read fails, so the new file may hold
    // fewer than prefillLength bytes. These bytes are not added to bytesDone().
    while (m_prefillFd >= 0 && left > 0) {
        const ssize_t n = ::read(m_prefillFd, buf.get(), size_t(std::min<qint64>(left, kReceiveBuffer)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (!writeAll(m_fileFd, buf.get(), size_t(n), m_abort, nullptr)) {
            *error = sysError("write");
            return false;
        }
        left -= n;
    }
    for (;;) {
        if (m_abort) return false;
        const ssize_t n = ::read(fd, buf.get(), kReceiveBuffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) { // the receive time-out
                *error = QStringLiteral("no data moved for %1 s").arg(m_stallMs / 1000.0);
                return false;
            }
            *error = sysError("receive");
            return false;
        }
        // After abort(), the shutdown also makes read() return 0. report() still marks the
        // transfer as aborted, so finished() does not report success.
        if (n == 0) return true; // the client closed: upload complete
        if (!writeAll(m_fileFd, buf.get(), size_t(n), m_abort, &m_bytes)) {
            *error = sysError("write");
            return false;
        }
    }
}

void FtpTransfer::report(bool ok, const QString& error)
{
    // Read after the work has ended, so an abort during the transfer counts, even when the loop
    // returned true.
    const bool aborted = m_abort.load();
    // Set before finished() is queued, so isRunning() is already false when a slot receives it.
    m_done = true;
    // Queued, so finished() is emitted on the object's thread. The lambda copies error, because
    // run()'s local variable is gone by the time the lambda runs.
    QMetaObject::invokeMethod(
        this, [this, ok, aborted, error] { Q_EMIT finished(ok && !aborted, aborted, error); },
        Qt::QueuedConnection);
}
