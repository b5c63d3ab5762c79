/*
 * Runs one FTP control connection: readLines turns socket bytes into command lines, queues them,
 * and execute dispatches each line to a cmd method by its verb, writing replies straight to the
 * socket. Reading and running pause while unread replies pile up, while a transfer runs or while a
 * password check is pending; bytesWritten, a transfer's finished signal or the check's callback
 * call serve again to resume. A transfer is prepared by PORT/EPRT or PASV/EPSV, then runTransfer
 * takes an FtpTransfer and a Done callback that sends the final reply; finishTransfer, cmdAbor and
 * failWaitingTransfer take that callback out of m_done before calling it. File commands raise the
 * server's events first, so handlers can refuse, answer or skip a request before the file system
 * is touched, and client-named paths go through the site's resolve.
 */
#include "FtpSession.h"

#include "FtpLog.h"
#include "FtpServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <limits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Longest command line accepted, in bytes; a longer one gets 500 and the control connection is
// closed.
constexpr int kMaxLine = 4096;
constexpr int kReadAhead = 16384;              // bytes Qt reads ahead of the commands run
constexpr int kMaxQueued = 16;                 // pipelined commands waiting their turn
// 64 << 10 is 65536 bytes of replies the client has not yet taken.
constexpr qint64 kMaxPendingOutput = 64 << 10; // unread replies before reading stops
constexpr int kLoggedRepeats = 3;              // the same line logged this often, then counted
constexpr qint64 kClosingGraceMs = 10000;      // for the last reply of a closing session
// Wrong passwords one session may send before it is closed with 421.
constexpr int kMaxFailedLogins = 3;
constexpr int kSettleMs = 25; // after an upload, for the control connection's end to show

// A carriage return inside a reply (a file or user name) would end the line
// early: Telnet sends it as CR NUL, and a line feed as NUL.
QString telnetSafe(const QString& text)
{
    // Nothing to escape: the argument is returned unchanged.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) return text;
    QString out = text;
    // Carriage returns are replaced first, and the NUL added here is not touched by the next
    // replace; for example "a\rb\nc" becomes "a\r\0b\0c".
    out.replace(QLatin1Char('\r'), QStringLiteral("\r") + QChar(0));
    out.replace(QLatin1Char('\n'), QChar(0));
    return out;
}

// Opens a regular file for reading, or fails at once: opening a named pipe
// or a device would block the thread that serves every session.
int openRegularFile(const QString& path, struct stat* st)
{
    // O_NONBLOCK makes opening a FIFO with no writer fail or return at once instead of waiting;
    // O_CLOEXEC keeps the descriptor out of any child process.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // fstat checks the descriptor that will be read, not the name, so a name swapped after the
    // open cannot change what was checked.
    if (::fstat(fd, st) < 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Quotes a path for a 257 reply, doubling inner quotes: a"b becomes "a""b".
QString quoted(const QString& path)
{
    QString q = path;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// TolerantConversion lets an IPv4-mapped IPv6 address equal the plain IPv4 one, so a data
// connection over either form matches the control peer.
bool sameHost(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

// Reads the peer of a raw accepted descriptor; a failed getpeername gives a null address.
QHostAddress peerOf(qintptr fd)
{
    sockaddr_storage ss;
    socklen_t len = sizeof ss;
    if (::getpeername(int(fd), reinterpret_cast<sockaddr*>(&ss), &len) < 0) return {};
    return QHostAddress(reinterpret_cast<sockaddr*>(&ss));
}

// Strips Telnet commands (IAC IP before ABOR; the Data Mark comes out of band
// and may be missing from the stream). IAC IAC stands for 0xFF.
QByteArray stripTelnet(const QByteArray& line)
{
    // Fast path: no 0xFF byte, no Telnet command to strip.
    if (!line.contains('\xff')) return line;
    QByteArray out;
    for (int i = 0; i < line.size(); ++i) {
        // A 0xFF byte is never copied as such: IAC IAC yields one 0xFF, IAC followed by a command
        // byte (0xF0 and up) drops both, and a lone IAC before a lower byte or at the end is
        // dropped alone; for example "\xff\xf4ABOR" becomes "ABOR".
        if (uchar(line[i]) != 0xFF) {
            out += line[i];
            continue;
        }
        if (i + 1 < line.size() && uchar(line[i + 1]) == 0xFF) out += '\xff';
        if (i + 1 < line.size() && uchar(line[i + 1]) >= 0xF0) ++i;
    }
    return out;
}

// One line of a listing. A link whose target lies outside the served
// folders is described as the link itself: its target's kind, size and date
// are not the client's to see.
QString listLine(const QFileInfo& fi, bool asLink)
{
    // Directories always show size 4096, as ls usually does.
    char type = fi.isDir() ? 'd' : '-';
    QString perms;
    qint64 size = fi.isDir() ? 4096 : fi.size();
    QDateTime t = fi.lastModified().toUTC();
    struct stat st;
    // lstat is used because QFileInfo follows the link; it gives the link's own size and time, and
    // if it fails the followed information is shown as for any entry.
    if (asLink && ::lstat(QFile::encodeName(fi.filePath()).constData(), &st) == 0) {
        type = 'l';
        perms = QStringLiteral("rwxrwxrwx");
        size = st.st_size;
        t = QDateTime::fromSecsSinceEpoch(st.st_mtime, Qt::UTC);
    } else {
        const auto p = fi.permissions();
        perms += (p & QFile::ReadOwner) ? 'r' : '-';
        perms += (p & QFile::WriteOwner) ? 'w' : '-';
        perms += (p & QFile::ExeOwner) ? 'x' : '-';
        perms += (p & QFile::ReadGroup) ? 'r' : '-';
        perms += (p & QFile::WriteGroup) ? 'w' : '-';
        perms += (p & QFile::ExeGroup) ? 'x' : '-';
        perms += (p & QFile::ReadOther) ? 'r' : '-';
        perms += (p & QFile::WriteOther) ? 'w' : '-';
        perms += (p & QFile::ExeOther) ? 'x' : '-';
    }
    const QLocale c = QLocale::c();
    // Entries younger than 180 days show the time, older ones the year; a date in the future
    // counts as recent since secsTo is then negative.
    const bool recent = t.secsTo(QDateTime::currentDateTimeUtc()) < 180LL * 24 * 3600;
    const QString when =
        c.toString(t, recent ? QStringLiteral("MMM dd HH:mm") : QStringLiteral("MMM dd  yyyy"));
    // Fixed link count and owner "1 ftp ftp", size right-aligned in 12 columns; the two-argument
    // arg fills the date and the name.
    return QStringLiteral("%1%2 1 ftp ftp %3 %4 %5")
        .arg(QLatin1Char(type))
        .arg(perms)
        .arg(size, 12)
        .arg(when, fi.fileName());
}
} // namespace

// The server is the QObject parent of the session, and the session becomes the socket's parent, so
// the socket is deleted with it.
FtpSession::FtpSession(FtpServer* server, QTcpSocket* socket)
    : QObject(server), m_server(server), m_socket(socket)
{
    m_socket->setParent(this);
    // Qt reads no more than this ahead: a client that floods commands is
    // held back by TCP, not by our memory.
    m_socket->setReadBufferSize(kReadAhead);
    // Both stamps start at the connection: the login time-out is counted from m_connectedAt, the
    // idle time-out from m_lastActivity.
    m_connectedAt = m_lastActivity = m_server->now();
    // Built once and used as the prefix of every log line; peerAddress shows an IPv4-mapped peer
    // in dotted IPv4 form.
    m_peerText = QStringLiteral("%1:%2").arg(peerAddress().toString()).arg(m_socket->peerPort());
    connect(m_socket, &QTcpSocket::readyRead, this, &FtpSession::serve);
    // Replies taken by the client: commands held back may run now.
    connect(m_socket, &QTcpSocket::bytesWritten, this, &FtpSession::serve);
    connect(m_socket, &QTcpSocket::disconnected, this, &FtpSession::onDisconnected);
    // The 220 greeting goes out before any command is read.
    reply(220, m_server->WelcomeText.isEmpty() ? QStringLiteral("Service ready.") : m_server->WelcomeText);
}

FtpSession::~FtpSession()
{
    // Abort and join before the members the transfer reports to go away.
    if (m_transfer) {
        // Disconnected first so the transfer's finished signal cannot reach this half-destroyed
        // session while it is deleted.
        m_transfer->disconnect(this);
        delete m_transfer;
    }
    // A passive data connection accepted but never handed to a transfer is closed here.
    if (m_passiveFd >= 0) ::close(int(m_passiveFd));
    // m_done is set only while a transfer runs or waits for its data connection; calling it with
    // aborted set makes an upload's callback discard its temporary file.
    if (m_done) m_done(false, true, QString()); // removes a half-written upload
    // An upload in its settle pause no longer has a Done callback, so its temporary file is
    // removed here instead.
    if (!m_settlingTemp.isEmpty()) QFile::remove(m_settlingTemp);
}

QHostAddress FtpSession::peerAddress() const
{
    QHostAddress a = m_socket->peerAddress();
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

QString FtpSession::Text() const
{
    return (m_loggedIn && m_user ? m_user->Name : QStringLiteral("-")) + QLatin1Char('@') + m_peerText;
}

int FtpSession::IdleTime() const
{
    // now() is in milliseconds; the result is whole seconds, truncated.
    return int((m_server->now() - m_lastActivity) / 1000);
}

qint64 FtpSession::pendingOutput() const
{
    return m_socket->bytesToWrite();
}

// Aborts a running transfer, then disconnects; disconnectFromHost lets replies already written
// finish sending before the socket closes.
void FtpSession::close()
{
    if (m_transfer) m_transfer->abort();
    m_socket->disconnectFromHost();
}

// Runs once per session: queued commands are dropped and no further input is read.
void FtpSession::closeControl()
{
    if (m_closing) return;
    m_closing = true;
    m_closingSince = m_server->now();
    m_queue.clear();
    // This removes every connection from the socket to the session, onDisconnected included, so
    // that one is made again next.
    m_socket->disconnect(this, nullptr); // drop readyRead and bytesWritten: nothing more is read
    connect(m_socket, &QTcpSocket::disconnected, this, &FtpSession::onDisconnected);
    m_socket->disconnectFromHost();
}

// Called with the current time; the order matters: a closing session only gets its grace period, a
// pending password check stops all time-outs, and a waiting data connection has its own limit.
void FtpSession::checkTimeouts(qint64 t)
{
    if (m_closing) {
        // Replies the client never takes do not keep the connection open.
        if (t - m_closingSince >= kClosingGraceMs) m_socket->abort();
        return;
    }
    if (m_checking) return;
    if (m_waitingForData) {
        // A setting of zero turns the time-out off, as for the login and idle limits below.
        if (m_server->DataConnectTimeoutSeconds > 0 &&
            t - m_waitingSince >= qint64(m_server->DataConnectTimeoutSeconds) * 1000)
            failWaitingTransfer(QStringLiteral("no data connection"));
        return;
    }
    // Neither idle nor login time-outs apply during a transfer or an upload's settle pause.
    if (m_transfer || m_settling) return; // a transfer watches its own progress
    if (!m_loggedIn) {
        // For example with LoginTimeoutSeconds 30, a session connected at now() 1000 is closed at
        // the first check where t is 31000 or more.
        if (m_server->LoginTimeoutSeconds > 0 &&
            t - m_connectedAt >= qint64(m_server->LoginTimeoutSeconds) * 1000) {
            m_server->log()->write(m_peerText, QStringLiteral("login time-out"));
            reply(421, QStringLiteral("Login time-out; closing control connection."));
            closeControl();
        }
        return;
    }
    // Idle time counts from the last command run or transfer end.
    if (m_server->IdleTimeoutSeconds > 0 &&
        t - m_lastActivity >= qint64(m_server->IdleTimeoutSeconds) * 1000) {
        m_server->log()->write(m_peerText, QStringLiteral("idle time-out"));
        reply(421, QStringLiteral("Idle time-out; closing control connection."));
        closeControl();
    }
}

// Gives up a transfer whose passive data connection never came: the unstarted transfer and the
// listener go, and the callback gets ok and aborted both false with the reason for its failure
// reply.
void FtpSession::failWaitingTransfer(const QString& why)
{
    if (!m_waitingForData) return;
    m_waitingForData = false;
    delete m_transfer;
    closePassive();
    // The callback is moved out and cleared before it runs, so nothing it triggers can call it a
    // second time.
    const Done done = std::move(m_done);
    m_done = nullptr;
    if (done) done(false, false, why);
    m_lastActivity = m_server->now();
    // Commands held back while the transfer waited may run now.
    serve();
}

void FtpSession::onDisconnected()
{
    if (m_transfer) m_transfer->abort();
    // A pending repeat count is written before the disconnect line.
    flushRepeats();
    m_server->log()->write(m_peerText, QStringLiteral("disconnected"));
    Q_EMIT closed(this);
    // deleteLater because this runs inside a signal from the socket the session owns.
    deleteLater();
}

void FtpSession::reply(int code, const QString& text)
{
    // Writes one line as UTF-8; reply(200, "NOOP ok.") sends "200 NOOP ok.\r\n".
    m_socket->write(QStringLiteral("%1 %2\r\n").arg(code).arg(telnetSafe(text)).toUtf8());
}

// Multi-line reply: the first line is "code-", the last "code " and those between start with a
// space, so none can be mistaken for the end; the FEAT reply, for example, is "211-Features:", "
// EPRT", ..., "211 End".
void FtpSession::replyLines(int code, const QStringList& lines)
{
    QString out;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = telnetSafe(lines[i]);
        if (i == 0)
            out += QStringLiteral("%1-%2\r\n").arg(code).arg(line);
        else if (i == lines.size() - 1)
            out += QStringLiteral("%1 %2\r\n").arg(code).arg(line);
        else
            out += QLatin1Char(' ') + line + QStringLiteral("\r\n");
    }
    m_socket->write(out.toUtf8());
}

// Reads and runs commands for as long as the session may: not while replies
// pile up unread, and during a transfer or a login check only the commands
// that may interrupt it.
void FtpSession::serve()
{
    if (m_serving) return; // a command's own replies call back here
    m_serving = true;
    // Running a command frees a queue slot, so reading is tried again after each one; the loop
    // stops when runQueued runs nothing.
    do {
        readLines();
    } while (runQueued());
    m_serving = false;
}

void FtpSession::readLines()
{
    // Reading stops while closing, with 16 lines queued, or with 64 KiB of replies unread; lines
    // then stay in the socket, whose capped buffer lets TCP hold the client back.
    while (!m_closing && m_queue.size() < kMaxQueued && m_socket->bytesToWrite() < kMaxPendingOutput) {
        if (!m_socket->canReadLine()) {
            // No line end yet, but more than kMaxLine bytes waiting: the line under way can no
            // longer fit.
            if (m_socket->bytesAvailable() > kMaxLine) { // the next line is too long
                reply(500, QStringLiteral("Command line too long."));
                closeControl();
            }
            return;
        }
        // readLine reads at most kMaxLine + 1 bytes here; a longer line has no line feed in what
        // was read and is refused.
        QByteArray raw = m_socket->readLine(kMaxLine + 2);
        if (!raw.endsWith('\n')) {
            reply(500, QStringLiteral("Command line too long."));
            closeControl();
            return;
        }
        // A bare line feed is accepted as a line end as well as CRLF.
        raw.chop(1);
        if (raw.endsWith('\r')) raw.chop(1);
        raw = stripTelnet(raw);
        // Done after stripping Telnet commands, so an IAC sequence cannot form or break a CR NUL
        // pair.
        raw.replace(QByteArray("\r\0", 2), "\r"); // Telnet's bare carriage return
        // A fresh decoder for each line keeps one bad line's state from affecting the next.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString line = utf8(raw);
        if (utf8.hasError()) {
            reply(501, QStringLiteral("Command is not valid UTF-8."));
            // The bad line is answered and dropped; reading goes on.
            continue;
        }
        m_queue << line;
    }
}

bool FtpSession::runQueued()
{
    if (m_closing || m_queue.isEmpty()) return false;
    if (m_socket->bytesToWrite() >= kMaxPendingOutput) return false;
    // While busy, the queue is scanned in full, so an interrupting command behind held ones runs
    // first; with [LIST, ABOR] queued during a transfer, ABOR runs and LIST waits.
    if (busy()) {
        // Meanwhile only these are answered; the rest wait their turn.
        for (int i = 0; i < m_queue.size(); ++i) {
            const QString verb = m_queue[i].section(QLatin1Char(' '), 0, 0).toUpper();
            // During a password check even ABOR, NOOP and STAT wait; only QUIT gets through.
            if (!m_checking && (verb == QLatin1String("ABOR") || verb == QLatin1String("NOOP") ||
                                verb == QLatin1String("STAT"))) {
                execute(m_queue.takeAt(i));
                return true;
            }
            // During an upload's settle pause QUIT waits, so the 226 for the upload goes out
            // before 221.
            if (verb == QLatin1String("QUIT") && !m_settling) { // a finished upload is kept first
                execute(m_queue.takeAt(i));
                return true;
            }
        }
        return false;
    }
    // Not busy: commands run strictly in the order received.
    execute(m_queue.takeFirst());
    return true;
}

void FtpSession::logCommand(const QString& line)
{
    const QString masked = FtpLog::maskCommand(line);
    // For example NOOP sent ten times: the first four are logged, the next six only counted, and
    // flushRepeats later writes "(the line above 6 more times)".
    if (masked == m_lastLogged) {
        if (++m_repeats > kLoggedRepeats) return;
    } else {
        flushRepeats();
        m_lastLogged = masked;
        m_repeats = 0;
    }
    m_server->log()->write(m_peerText, masked);
}

void FtpSession::flushRepeats()
{
    // Writes the count of repeats that were not logged, if any, and starts counting afresh.
    if (m_repeats > kLoggedRepeats)
        m_server->log()->write(m_peerText,
                               QStringLiteral("(the line above %1 more times)").arg(m_repeats - kLoggedRepeats));
    m_repeats = 0;
}

void FtpSession::execute(const QString& line)
{
    // Every command run counts as activity, refused ones too.
    m_lastActivity = m_server->now();
    // The verb is the text up to the first space, upper-cased; the argument is the rest,
    // untrimmed, so "retr my file.txt" gives RETR and "my file.txt".
    const int sp = line.indexOf(QLatin1Char(' '));
    const QString verb = (sp < 0 ? line : line.left(sp)).toUpper();
    const QString arg = sp < 0 ? QString() : line.mid(sp + 1);
    logCommand(line);

    // A rename source survives only into an RNTO that directly follows RNFR; any other command
    // clears it.
    const QString lastRename = m_renameFrom;
    if (verb != QLatin1String("RNTO")) m_renameFrom.clear();

    // The only verbs accepted before login; any other gets 530.
    static const QStringList beforeLogin = {"USER", "PASS", "QUIT", "FEAT", "SYST", "OPTS", "NOOP", "HELP"};
    if (!m_loggedIn && !beforeLogin.contains(verb)) {
        reply(530, QStringLiteral("Please login with USER and PASS."));
        return;
    }
    if (verb == "USER")
        cmdUser(arg);
    else if (verb == "PASS")
        cmdPass(arg);
    else if (verb == "QUIT") {
        // QUIT stops a running transfer before saying goodbye.
        if (m_transfer) m_transfer->abort();
        reply(221, m_server->QuitText.isEmpty() ? QStringLiteral("Goodbye.") : m_server->QuitText);
        closeControl();
    } else if (verb == "SYST")
        reply(215, QStringLiteral("UNIX Type: L8"));
    else if (verb == "NOOP")
        reply(200, QStringLiteral("NOOP ok."));
    else if (verb == "FEAT")
        cmdFeat();
    else if (verb == "OPTS")
        cmdOpts(arg);
    else if (verb == "HELP")
        replyLines(
            214,
            {QStringLiteral("The following commands are recognized."),
             QStringLiteral("ABOR APPE CDUP CWD DELE EPRT EPSV FEAT HELP LIST MDTM MKD MODE NLST NOOP"),
             QStringLiteral("OPTS PASS PASV PORT PWD QUIT REST RETR RMD RNFR RNTO SITE SIZE STAT STOR"),
             QStringLiteral("STRU SYST TYPE USER XCUP XCWD XMKD XPWD XRMD"), QStringLiteral("Help OK.")});
    else if (verb == "PWD" || verb == "XPWD")
        reply(257, quoted(m_cwd) + QStringLiteral(" is the current directory"));
    else if (verb == "CWD" || verb == "XCWD")
        cmdCwd(arg);
    else if (verb == "CDUP" || verb == "XCUP")
        cmdCwd(QStringLiteral(".."));
    else if (verb == "TYPE")
        cmdType(arg);
    else if (verb == "MODE") {
        // Only stream mode is accepted; the next check accepts only file structure.
        if (arg.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
            reply(200, QStringLiteral("Mode set to S."));
        else
            reply(504, QStringLiteral("Only stream mode is supported."));
    } else if (verb == "STRU") {
        if (arg.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
            reply(200, QStringLiteral("Structure set to F."));
        else
            reply(504, QStringLiteral("Only file structure is supported."));
    } else if (verb == "PORT")
        cmdPort(arg, false);
    else if (verb == "EPRT")
        cmdPort(arg, true);
    else if (verb == "PASV")
        cmdPasv(false, arg);
    else if (verb == "EPSV")
        cmdPasv(true, arg);
    else if (verb == "LIST")
        cmdList(arg, false);
    else if (verb == "NLST")
        cmdList(arg, true);
    else if (verb == "RETR")
        cmdRetr(arg);
    else if (verb == "STOR")
        cmdStor(arg, false);
    else if (verb == "APPE")
        cmdStor(arg, true);
    else if (verb == "DELE")
        cmdDele(arg);
    else if (verb == "MKD" || verb == "XMKD")
        cmdMkd(arg);
    else if (verb == "RMD" || verb == "XRMD")
        cmdRmd(arg);
    else if (verb == "RNFR")
        cmdRnfr(arg);
    else if (verb == "RNTO") {
        m_renameFrom = lastRename;
        cmdRnto(arg);
    } else if (verb == "ABOR")
        cmdAbor();
    else if (verb == "REST")
        cmdRest(arg);
    else if (verb == "SIZE")
        cmdSize(arg);
    else if (verb == "MDTM")
        cmdMdtm(arg);
    else if (verb == "SITE")
        cmdSite(arg);
    else if (verb == "ALLO")
        reply(202, QStringLiteral("ALLO command ignored."));
    else if (verb == "STAT") {
        if (m_transfer)
            reply(213, QStringLiteral("Status: %1 bytes transferred.").arg(m_transfer->bytesDone()));
        else
            replyLines(211,
                       {QStringLiteral("FTP server status:"), QStringLiteral("Connected to ") + m_peerText,
                        QStringLiteral("Logged in as ") + (m_user ? m_user->Name : QString()),
                        QStringLiteral("End of status")});
    } else
        reply(502, QStringLiteral("Command not implemented."));
}

// ---- login ----

void FtpSession::cmdUser(const QString& arg)
{
    // Before login a second USER simply replaces the pending name; an empty name makes the
    // following PASS answer 503.
    if (m_loggedIn) {
        reply(530, QStringLiteral("Already logged in."));
        return;
    }
    m_pendingUser = arg;
    reply(331, QStringLiteral("Please specify the password."));
}

void FtpSession::cmdPass(const QString& arg)
{
    if (m_loggedIn) {
        reply(230, QStringLiteral("Already logged in."));
        return;
    }
    if (m_pendingUser.isEmpty()) {
        reply(503, QStringLiteral("Login with USER first."));
        return;
    }
    // A locked-out address is turned away before any handler sees the password.
    if (m_server->loginLocked(peerAddress())) {
        loginRefused(true);
        return;
    }
    // The Login handlers see this user through the session; if it is gone afterwards or the reply
    // refuses, the login fails.
    m_user = FtpUser{m_pendingUser, arg};
    m_pendingUser.clear();
    FtpRequest req{this, nullptr, false, QStringLiteral("PASS"), QString(), {}};
    FtpReply rep;
    Q_EMIT m_server->Login(req, rep);
    if (!m_user || rep.refused()) {
        loginRefused(false);
        return;
    }
    // No deferred check was set, so the handlers' answer stands at once.
    if (!req.Check) {
        loginAccepted();
        return;
    }
    // The password hash is checked off the serving thread; this session
    // waits, every other one goes on.
    m_checking = true;
    // Runs when the check ends; a session that began closing in the meantime sends nothing, and
    // serve resumes lines held back during the check.
    m_server->runCheck(std::move(req.Check), this, [this](bool ok) {
        m_checking = false;
        if (m_closing) return;
        if (ok && m_user)
            loginAccepted();
        else
            loginRefused(false);
        serve();
    });
}

void FtpSession::loginRefused(bool lockedOut)
{
    m_user.reset();
    // Any read-only mark given during the attempt is dropped with the user.
    m_readOnly = false;
    if (lockedOut) {
        m_server->log()->write(m_peerText, QStringLiteral("login refused: address locked out"));
        reply(421, QStringLiteral("Too many failed logins from your address; try again later."));
        closeControl();
        return;
    }
    // Failures count both against the address, on the server, and against this session.
    m_server->loginFailed(peerAddress());
    m_server->log()->write(m_peerText, QStringLiteral("login refused"));
    reply(530, QStringLiteral("Login incorrect."));
    // Lines the client sent behind the last guess are never read.
    if (++m_failedLogins >= kMaxFailedLogins || m_server->loginLocked(peerAddress())) {
        reply(421, QStringLiteral("Too many failed logins."));
        closeControl();
    }
}

void FtpSession::loginAccepted()
{
    m_user->Password.clear(); // not kept past the check
    m_loggedIn = true;
    m_server->loginSucceeded(peerAddress());
    m_server->log()->write(m_peerText, QStringLiteral("login ") + m_user->Name);
    reply(230, QStringLiteral("Login successful."));
}

// ---- navigation and settings ----

void FtpSession::cmdCwd(const QString& arg)
{
    // m_cwd holds the client-visible path; it changes only when the site accepts the path and it
    // is a real directory.
    const FtpSite::Path p = m_server->site().resolve(m_cwd, arg);
    if (!p.ok || !QFileInfo(p.real).isDir()) {
        reply(550, QStringLiteral("Failed to change directory."));
        return;
    }
    m_cwd = p.virt;
    reply(250, QStringLiteral("Directory successfully changed."));
}

void FtpSession::cmdType(const QString& arg)
{
    // simplified collapses spaces, so "a  n" matches "A N"; "L 8" means binary as "I" does.
    const QString t = arg.simplified().toUpper();
    if (t == QLatin1String("I") || t == QLatin1String("L 8")) {
        m_ascii = false;
        reply(200, QStringLiteral("Switching to Binary mode."));
    } else if (t == QLatin1String("A") || t == QLatin1String("A N")) {
        m_ascii = true;
        reply(200, QStringLiteral("Switching to ASCII mode."));
    } else
        reply(504, QStringLiteral("Unsupported type."));
}

void FtpSession::cmdFeat()
{
    QStringList lines{QStringLiteral("Features:"), QStringLiteral("EPRT"), QStringLiteral("EPSV"),
                      QStringLiteral("MDTM"), QStringLiteral("PASV")};
    // REST STREAM is announced only when cmdRest accepts it.
    if (m_server->RestartEnabled) lines << QStringLiteral("REST STREAM");
    lines << QStringLiteral("SIZE") << QStringLiteral("UTF8") << QStringLiteral("End");
    replyLines(211, lines);
}

void FtpSession::cmdOpts(const QString& arg)
{
    const QString a = arg.simplified().toUpper();
    // UTF-8 is always on: turning it on is acknowledged, any other option gets 501.
    if (a == QLatin1String("UTF8 ON") || a == QLatin1String("UTF8"))
        reply(200, QStringLiteral("Always in UTF8 mode."));
    else
        reply(501, QStringLiteral("Option not understood."));
}

void FtpSession::cmdRest(const QString& arg)
{
    if (!m_server->RestartEnabled) {
        reply(502, QStringLiteral("Restart is not enabled."));
        return;
    }
    bool ok = false;
    // A negative or non-numeric position gets 501; "REST 1000" makes the next RETR, STOR or APPE
    // start at byte 1000.
    const qint64 pos = arg.trimmed().toLongLong(&ok);
    if (!ok || pos < 0) {
        reply(501, QStringLiteral("Bad restart position."));
        return;
    }
    // Kept until the next RETR, STOR or APPE, each of which clears it.
    m_restart = pos;
    reply(350, QStringLiteral("Restart position accepted (%1).").arg(pos));
}

void FtpSession::cmdSize(const QString& arg)
{
    const FtpSite::Path p = m_server->site().resolve(m_cwd, arg);
    const QFileInfo fi(p.real);
    // Only regular files are sized; isFile follows links, and the size is in bytes whatever TYPE
    // is set.
    if (!p.ok || !fi.isFile()) {
        reply(550, QStringLiteral("Could not get file size."));
        return;
    }
    reply(213, QString::number(fi.size()));
}

void FtpSession::cmdMdtm(const QString& arg)
{
    const FtpSite::Path p = m_server->site().resolve(m_cwd, arg);
    const QFileInfo fi(p.real);
    if (!p.ok || !fi.isFile()) {
        reply(550, QStringLiteral("Could not get file modification time."));
        return;
    }
    // The time is given in UTC as year, month, day, hours, minutes, seconds, no separators.
    reply(213, fi.lastModified().toUTC().toString(QStringLiteral("yyyyMMddHHmmss")));
}

void FtpSession::cmdSite(const QString& arg)
{
    // SITE is left entirely to Command handlers; when none answers or refuses, the reply is 502.
    FtpRequest req{this, nullptr, false, QStringLiteral("SITE"), arg, {}};
    FtpReply rep;
    Q_EMIT m_server->Command(QStringLiteral("SITE ") + arg, req, rep);
    if (checkEvent(rep)) return;
    reply(502, QStringLiteral("SITE command not implemented."));
}

// A handler refused the request or answered it: true when the reply is sent.
bool FtpSession::checkEvent(FtpReply& rep, const QString& deniedText)
{
    // A refusal wins over a reply a handler also set.
    if (rep.refused()) {
        reply(550, deniedText.isEmpty() ? QStringLiteral("Permission denied.") : deniedText);
        return true;
    }
    if (rep.isSet()) {
        reply(rep.Code, rep.Text);
        return true;
    }
    return false;
}

// Raises a file request's event; true when a handler refused or answered it.
bool FtpSession::askHandlers(void (FtpServer::*event)(FtpRequest&, FtpReply&), FtpFile& file,
                             const QString& verb, const QString& arg)
{
    // Takes the event as a pointer to a member signal, so one helper raises Delete, MakeDirectory,
    // RemoveDirectory, RenameFrom and RenameTo; the third field is false here, as for the first
    // Retrieve and Store events, and true on the events raised after a completed transfer.
    FtpRequest req{this, &file, false, verb, arg, {}};
    FtpReply rep;
    Q_EMIT(m_server->*event)(req, rep);
    return checkEvent(rep);
}

bool FtpSession::refuseWrite()
{
    // m_readOnly is cleared by a refused login; while it is set, every write command gets 550
    // after its path checks.
    if (!m_readOnly) return false;
    reply(550, QStringLiteral("Permission denied."));
    return true;
}

// ---- data connection ----

void FtpSession::cmdPort(const QString& arg, bool extended)
{
    // After EPSV ALL only EPSV sets up data connections.
    if (m_epsvAll) {
        reply(501, QStringLiteral("%1 not allowed after EPSV ALL.").arg(extended ? "EPRT" : "PORT"));
        return;
    }
    QHostAddress addr;
    int port = -1;
    if (!extended) {
        const QStringList n = arg.trimmed().split(QLatin1Char(','));
        bool good = n.size() == 6;
        int v[6] = {};
        for (int i = 0; good && i < 6; ++i) {
            v[i] = n[i].trimmed().toInt(&good);
            good = good && v[i] >= 0 && v[i] <= 255;
        }
        if (good) {
            addr = QHostAddress(QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]));
            port = v[4] * 256 + v[5];
        }
    } else {
        const QString a = arg.trimmed();
        if (!a.isEmpty()) {
            const QStringList f = a.split(a.front());
            if (f.size() == 5 && (f[1] == QLatin1String("1") || f[1] == QLatin1String("2"))) {
                addr = QHostAddress(f[2]);
                bool ok = false;
                port = f[3].toInt(&ok);
                if (!ok) port = -1;
            }
        }
    }
    // Unparsable input or port 0 gets 501.
    if (addr.isNull() || port < 1 || port > 65535) {
        reply(501, QStringLiteral("Illegal %1 command.").arg(extended ? "EPRT" : "PORT"));
        return;
    }
    // Data goes only to the client itself, never to a third host.
    if (!sameHost(addr, peerAddress()) || port < 1024) {
        reply(500,
              QStringLiteral("Illegal %1 command: address or port refused.").arg(extended ? "EPRT" : "PORT"));
        return;
    }
    // Active mode replaces any passive listener or data connection already held.
    closePassive();
    m_dataMode = DataMode::Active;
    m_activeAddress = addr;
    m_activePort = quint16(port);
    reply(200, QStringLiteral("%1 command successful. Consider using PASV.").arg(extended ? "EPRT" : "PORT"));
}

void FtpSession::closePassive()
{
    // Closes both the listener and an accepted but unused data connection; only passive mode is
    // reset, so a PORT setting survives.
    if (m_passive) {
        m_passive->close();
        m_passive->deleteLater();
        m_passive = nullptr;
    }
    if (m_passiveFd >= 0) {
        ::close(int(m_passiveFd));
        m_passiveFd = -1;
    }
    if (m_dataMode == DataMode::Passive) m_dataMode = DataMode::None;
}

void FtpSession::cmdPasv(bool extended, const QString& arg)
{
    // EPSV ALL only sets the flag; no listener is opened.
    if (extended && arg.trimmed().compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0) {
        m_epsvAll = true;
        reply(200, QStringLiteral("EPSV ALL ok."));
        return;
    }
    if (!extended && m_epsvAll) {
        reply(501, QStringLiteral("PASV not allowed after EPSV ALL."));
        return;
    }
    closePassive();
    // The control connection's local address, made plain IPv4 when it is IPv4-mapped, so PASV can
    // announce it.
    QHostAddress local = m_socket->localAddress();
    bool v4 = false;
    const quint32 local4 = local.toIPv4Address(&v4);
    if (v4) local = QHostAddress(local4);
    // A PASV reply can only carry an IPv4 address.
    if (!extended && !v4) {
        reply(425, QStringLiteral("PASV needs IPv4; use EPSV."));
        return;
    }
    m_passive = new FtpPassiveListener(this);
    connect(m_passive, &FtpPassiveListener::accepted, this, &FtpSession::onPassiveAccepted);
    const quint16 lo = m_server->PassivePortMin;
    const quint16 hi = m_server->PassivePortMax;
    bool listening = false;
    // No range configured, or an inverted one: the system picks any free port.
    if (lo == 0 || hi < lo) {
        listening = m_passive->listen(local, 0);
    } else {
        // Start at a random port of the range, so sessions spread over it.
        const int span = hi - lo + 1;
        const int first = int(QRandomGenerator::global()->bounded(span));
        for (int i = 0; i < span && !listening; ++i)
            listening = m_passive->listen(local, quint16(lo + (first + i) % span));
    }
    if (!listening) {
        delete m_passive;
        m_passive = nullptr;
        reply(425, QStringLiteral("Cannot open passive connection."));
        return;
    }
    m_dataMode = DataMode::Passive;
    const quint16 port = m_passive->serverPort();
    if (extended) {
        // EPSV gives only the port; the client reuses the control connection's address.
        reply(229, QStringLiteral("Entering Extended Passive Mode (|||%1|)").arg(port));
        return;
    }
    // Behind a router the outside address is announced; a client on this
    // machine could not reach it, so it gets the address it came to.
    QHostAddress shown = local;
    // The configured outside address is used only when it is IPv4 and the client is not on
    // loopback.
    const QHostAddress announced(m_server->PassiveAddress.trimmed());
    if (!announced.isNull() && announced.protocol() == QAbstractSocket::IPv4Protocol &&
        !peerAddress().isLoopback())
        shown = announced;
    QString h = shown.toString();
    h.replace(QLatin1Char('.'), QLatin1Char(','));
    // Port 50007 is sent as 195,87: 50007 >> 8 is 195, 50007 & 0xFF is 87, and 195 * 256 + 87 is
    // 50007.
    reply(227, QStringLiteral("Entering Passive Mode (%1,%2,%3).").arg(h).arg(port >> 8).arg(port & 0xFF));
}

void FtpSession::onPassiveAccepted(qintptr fd)
{
    // Only the client itself may connect to its data port.
    if (!sameHost(peerOf(fd), peerAddress()) || m_passiveFd >= 0) {
        ::close(int(fd));
        return;
    }
    // The listener stops once it has one connection.
    m_passive->close();
    m_passiveFd = fd;
    // When a transfer is waiting it starts now; otherwise the descriptor is kept for the next
    // transfer command.
    if (m_waitingForData) beginTransfer(fd);
}

void FtpSession::runTransfer(FtpTransfer* transfer, const QString& openingText, Done done)
{
    m_transfer = transfer;
    m_done = std::move(done);
    m_openingText = openingText;
    // A setting of zero means no stall limit: INT_MAX milliseconds.
    transfer->setStallTimeout(m_server->StallTimeoutSeconds > 0 ? m_server->StallTimeoutSeconds * 1000
                                                                : std::numeric_limits<int>::max());
    connect(transfer, &FtpTransfer::finished, this, &FtpSession::finishTransfer);
    if (m_dataMode == DataMode::Active) {
        // An active setting serves one transfer; the next needs a new PORT or EPRT.
        m_dataMode = DataMode::None;
        FtpTransfer::Data d;
        d.connectTo = m_activeAddress;
        d.connectPort = m_activePort;
        // The data connection is made from the control connection's local address.
        d.bindAddress = m_socket->localAddress();
        transfer->setData(d);
        reply(150, openingText);
        transfer->start();
    } else if (m_passiveFd >= 0) {
        beginTransfer(m_passiveFd);
    } else {
        // Neither mode is ready: the transfer waits for onPassiveAccepted, and checkTimeouts gives
        // up after DataConnectTimeoutSeconds.
        m_waitingForData = true;
        m_waitingSince = m_server->now();
    }
}

void FtpSession::beginTransfer(qintptr fd)
{
    m_waitingForData = false;
    // Cleared before closePassive so the descriptor, now the transfer's, is not closed there.
    m_passiveFd = -1;
    closePassive();
    // 150 goes out before the transfer starts, so it precedes the callback's final reply.
    reply(150, m_openingText);
    FtpTransfer::Data d;
    d.fd = int(fd);
    m_transfer->setData(d);
    m_transfer->start();
}

bool FtpSession::controlStillOpen() const
{
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_closing) return false;
    char c;
    // Peeks one byte without taking it: 0 means the client closed, an error other than would-block
    // means the connection broke, and would-block or waiting data means it is still there.
    const ssize_t n = ::recv(int(m_socket->socketDescriptor()), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return !(n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK));
}

void FtpSession::finishTransfer(bool ok, bool aborted, const QString& error)
{
    // deleteLater, since this runs inside the transfer's finished signal.
    QPointer<FtpTransfer> t = m_transfer;
    m_transfer = nullptr;
    if (t) t->deleteLater();
    // Taken out and cleared before it runs, as in failWaitingTransfer.
    const Done done = std::move(m_done);
    m_done = nullptr;
    if (done) done(ok, aborted, error);
    m_lastActivity = m_server->now();
    // Commands held back during the transfer may run now.
    serve();
}

void FtpSession::cmdAbor()
{
    // The transfer never started: it is deleted directly and the callback, told of an abort, sends
    // 426 before ABOR's 226.
    if (m_waitingForData) {
        m_waitingForData = false;
        if (m_transfer) {
            m_transfer->disconnect(this);
            delete m_transfer;
        }
        closePassive();
        const Done done = std::move(m_done);
        m_done = nullptr;
        if (done) done(false, true, QString());
        reply(226, QStringLiteral("ABOR successful."));
        return;
    }
    if (!m_transfer) {
        reply(225, QStringLiteral("No transfer to abort."));
        return;
    }
    FtpTransfer* t = m_transfer;
    // Disconnected first so its finished signal cannot reach finishTransfer and call the callback
    // a second time.
    t->disconnect(this);
    t->abort();
    m_transfer = nullptr;
    delete t; // joins the thread
    const Done done = std::move(m_done);
    m_done = nullptr;
    // The client sees the transfer's 426, then ABOR's 226.
    if (done) done(false, true, QString()); // sends 426
    reply(226, QStringLiteral("ABOR successful."));
}

// ---- listing ----

void FtpSession::cmdList(const QString& arg, bool namesOnly)
{
    // Options such as "-la" are accepted and ignored.
    QString target = arg.trimmed();
    // Each leading option word is dropped: "-la docs" leaves "docs", a lone "-l" leaves an empty
    // target.
    while (target.startsWith(QLatin1Char('-'))) {
        const int sp = target.indexOf(QLatin1Char(' '));
        target = sp < 0 ? QString() : target.mid(sp + 1).trimmed();
    }
    const FtpSite::Path p = m_server->site().resolve(m_cwd, target);
    const QFileInfo fi(p.real);
    if (!p.ok || !fi.exists()) {
        reply(550, QStringLiteral("No such file or directory."));
        return;
    }
    QString out;
    // NLST lines carry names only, LIST lines the full ls-style entry.
    auto add = [&](const QFileInfo& e, bool asLink) {
        out += (namesOnly ? e.fileName() : listLine(e, asLink)) + QStringLiteral("\r\n");
    };
    if (fi.isDir()) {
        const FtpSite& site = m_server->site();
        const QFileInfoList entries = QDir(p.real).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
        for (const QFileInfo& e : entries) {
            const QString name = e.fileName();
            // At the root only the served top-level folders are listed.
            if (p.isRoot() && !site.isServedTopLevel(name))
                continue; // outside the served folders nothing is shown
            // Hidden names, and names a listing line could not carry.
            if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('\r')) ||
                name.contains(QLatin1Char('\n')))
                continue;
            // A link is described as itself when its name does not resolve through the site,
            // meaning its target lies outside the served folders.
            add(e, e.isSymLink() && !site.resolve(p.virt, name).ok);
        }
    } else {
        add(fi, false);
    }
    // Checked after the listing is built, so a missing path gets 550 even before PORT or PASV.
    if (!dataReady()) return;
    // The whole listing is sent from one in-memory buffer.
    auto* t = FtpTransfer::sendBytes({}, out.toUtf8(), this);
    runTransfer(t, QStringLiteral("Here comes the directory listing."),
                [this](bool ok, bool, const QString&) {
                    if (ok)
                        reply(226, QStringLiteral("Directory send OK."));
                    else
                        reply(426, QStringLiteral("Connection closed; transfer aborted."));
                });
}

bool FtpSession::dataReady()
{
    // None until PORT or PASV is sent, and again once an active setting has been used.
    if (m_dataMode != DataMode::None) return true;
    reply(425, QStringLiteral("Use PORT or PASV first."));
    return false;
}

// ---- files ----

void FtpSession::cmdRetr(const QString& arg)
{
    if (!dataReady()) return;
    const FtpSite::Path p = m_server->site().resolve(m_cwd, arg);
    // The root itself cannot be retrieved.
    if (!p.ok || p.isRoot()) {
        reply(550, QStringLiteral("Failed to open file."));
        return;
    }
    // Shared so the completion callback keeps the file alive after cmdRetr returns.
    auto file = std::make_shared<FtpFile>(p.virt);
    {
        FtpRequest req{this, file.get(), false, QStringLiteral("RETR"), arg, {}};
        FtpReply rep;
        Q_EMIT m_server->Retrieve(req, rep);
        // A handler may refuse, answer or skip the file; a skip with no reply gets 226 with
        // nothing sent, and the restart position is dropped in every case.
        if (checkEvent(rep) || file->skipped()) {
            if (file->skipped() && !rep.isSet() && !rep.refused())
                reply(226, QStringLiteral("Transfer complete."));
            m_restart = 0;
            return;
        }
    }
    // Taken and cleared at once, so it applies to this RETR only.
    const qint64 offset = m_restart;
    m_restart = 0;
    struct stat st;
    const int fd = openRegularFile(p.real, &st);
    if (fd < 0) {
        reply(550, QStringLiteral("Failed to open file."));
        return;
    }
    // An offset equal to the size sends nothing: for a 100-byte file REST 100 sends 0 bytes, REST
    // 101 gets 554.
    if (offset > st.st_size) {
        ::close(fd);
        reply(554, QStringLiteral("Restart position beyond the end of the file."));
        return;
    }
    auto* t = FtpTransfer::sendFile({}, fd, offset, this);
    const QString opening = QStringLiteral("Opening BINARY mode data connection for %1 (%2 bytes).")
                                .arg(file->Name(1))
                                .arg(st.st_size - offset);
    runTransfer(t, opening, [this, file, arg](bool ok, bool aborted, const QString& error) {
        if (!ok) {
            m_server->log()->write(m_peerText, QStringLiteral("RETR failed %1 %2").arg(file->Path(), error));
            reply(aborted ? 426 : 451, aborted ? QStringLiteral("Connection closed; transfer aborted.")
                                               : QStringLiteral("Transfer failed: ") + error);
            return;
        }
        m_server->log()->write(m_peerText, QStringLiteral("RETR done ") + file->Path());
        // After a good transfer Retrieve is raised again with the completed flag set, then 226 is
        // sent.
        FtpRequest req{this, file.get(), true, QStringLiteral("RETR"), arg, {}};
        FtpReply rep;
        Q_EMIT m_server->Retrieve(req, rep);
        reply(226, QStringLiteral("Transfer complete."));
    });
}

// The upload goes to a hidden temporary file beside its target; it takes the
// target's name only when complete, so nobody ever sees half a file.
bool FtpSession::openUpload(const FtpSite::Path& p, bool append, int* fileFd, int* prefillFd,
                            qint64* prefillLength, QString* tempPath)
{
    const QFileInfo fi(p.real);
    // No upload into a directory's name or into a folder that does not exist.
    if (fi.isDir() || !fi.dir().exists()) return false;
    QByteArray tmpl =
        QFile::encodeName(fi.absolutePath() + QLatin1Char('/') + FtpSite::uploadPrefix()) + "XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    *fileFd = fd;
    *tempPath = QFile::decodeName(tmpl);
    *prefillFd = -1;
    *prefillLength = 0;
    // APPE keeps the whole existing file, STOR after REST its first m_restart bytes: with a
    // 5000-byte file and REST 2000, 2000 bytes are copied ahead of the upload; with no existing
    // file there is nothing to prefill.
    const qint64 keep = append ? fi.size() : m_restart;
    struct stat st;
    if (keep > 0 && (*prefillFd = openRegularFile(p.real, &st)) >= 0)
        *prefillLength = std::min<qint64>(keep, st.st_size);
    return true;
}

void FtpSession::cmdStor(const QString& arg, bool append)
{
    if (!dataReady()) return;
    const FtpSite::Path p = m_server->site().resolve(m_cwd, arg);
    // An empty name is refused as well as the root.
    if (!p.ok || p.isRoot() || arg.trimmed().isEmpty()) {
        // Every exit clears the restart position, so it applies to this command only.
        m_restart = 0;
        reply(553, QStringLiteral("Could not create file."));
        return;
    }
    if (refuseWrite()) {
        m_restart = 0;
        return;
    }
    auto file = std::make_shared<FtpFile>(p.virt);
    {
        FtpRequest req{this, file.get(), false, append ? QStringLiteral("APPE") : QStringLiteral("STOR"),
                       arg, {}};
        FtpReply rep;
        Q_EMIT m_server->Store(req, rep, append);
        if (checkEvent(rep)) {
            m_restart = 0;
            return;
        }
    }
    // Checked before any temporary file is made; a target that does not exist has size 0, so any
    // REST above zero is refused for it.
    if (m_restart > 0 && m_restart > QFileInfo(p.real).size()) {
        m_restart = 0;
        reply(554, QStringLiteral("Restart position beyond the end of the file."));
        return;
    }
    int fd = -1, prefill = -1;
    qint64 prefillLength = 0;
    QString temp;
    const bool opened = openUpload(p, append, &fd, &prefill, &prefillLength, &temp);
    m_restart = 0;
    if (!opened) {
        reply(553, QStringLiteral("Could not create file."));
        return;
    }
    // The temporary file's descriptor and the prefill source and length go to the receiving
    // transfer.
    auto* t = FtpTransfer::receive({}, fd, prefill, prefillLength, this);
    const QString real = p.real;
    runTransfer(
        t, QStringLiteral("Ok to send data."),
        [this, file, arg, temp, real, append](bool ok, bool aborted, const QString& error) {
            if (!ok) {
                finishUpload(false, aborted, error, file, arg, temp, real, append);
                return;
            }
            // A client that dies closes its data and control connections at
            // once, in either order: the upload counts only if the control
            // connection is still there a moment later.
            m_settling = true;
            // Remembered so the destructor removes the temporary file if the session ends during
            // the pause.
            m_settlingTemp = temp;
            // After kSettleMs, 25 ms, the upload is kept with 226 if the control connection is
            // still open, or dropped with 426.
            QTimer::singleShot(kSettleMs, this, [=, this] {
                m_settling = false;
                m_settlingTemp.clear();
                finishUpload(true, false, QString(), file, arg, temp, real, append);
                // Commands held back during the pause, QUIT included, run now.
                serve();
            });
        });
}

void FtpSession::finishUpload(bool ok, bool aborted, QString error, const std::shared_ptr<FtpFile>& file,
                              const QString& arg, const QString& temp, const QString& real, bool append)
{
    // A client gone before the end left no complete file.
    if (ok && !controlStillOpen()) {
        ok = false;
        aborted = true;
    }
    // rename replaces an existing target in one step, so readers see the old file or the new one.
    if (ok && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(real).constData()) < 0) {
        ok = false;
        // The system's error text goes into the 451 reply and the log.
        error = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!ok) {
        // The temporary file is removed on every failure.
        QFile::remove(temp);
        m_server->log()->write(m_peerText, QStringLiteral("STOR failed %1 %2").arg(file->Path(), error));
        reply(aborted ? 426 : 451, aborted ? QStringLiteral("Connection closed; transfer aborted.")
                                           : QStringLiteral("Transfer failed: ") + error);
        return;
    }
    m_server->log()->write(m_peerText, QStringLiteral("STOR done ") + file->Path());
    // Store is raised again with the completed flag set before the 226.
    FtpRequest req{this, file.get(), true, append ? QStringLiteral("APPE") : QStringLiteral("STOR"), arg, {}};
    FtpReply rep;
    Q_EMIT m_server->Store(req, rep, append);
    reply(226, QStringLiteral("Transfer complete."));
}

void FtpSession::cmdDele(const QString& arg)
{
    const FtpSite::Path p = m_server->site().resolve(m_cwd, arg);
    if (!p.ok || p.isRoot()) {
        reply(550, QStringLiteral("Delete operation failed."));
        return;
    }
    if (refuseWrite()) return;
    FtpFile file(p.virt);
    // A handler may refuse or answer; a skipped file gets 250 with nothing deleted.
    if (askHandlers(&FtpServer::Delete, file, QStringLiteral("DELE"), arg)) return;
    if (file.skipped()) {
        reply(250, QStringLiteral("DELE command successful."));
        return;
    }
    const QFileInfo fi(p.real);
    // Only files and links are removed, a link itself rather than its target; directories need
    // RMD.
    if ((!fi.isFile() && !fi.isSymLink()) || !QFile::remove(p.real)) {
        reply(550, QStringLiteral("Delete operation failed."));
        return;
    }
    reply(250, QStringLiteral("DELE command successful."));
}

void FtpSession::cmdMkd(const QString& arg)
{
    const FtpSite::Path p = m_server->site().resolve(m_cwd, arg);
    if (!p.ok || p.isRoot() || arg.trimmed().isEmpty()) {
        reply(550, QStringLiteral("Create directory operation failed."));
        return;
    }
    if (refuseWrite()) return;
    FtpFile file(p.virt);
    if (askHandlers(&FtpServer::MakeDirectory, file, QStringLiteral("MKD"), arg)) return;
    // mkdir creates one level; the parent must already exist.
    if (!QDir().mkdir(p.real)) {
        reply(550, QStringLiteral("Create directory operation failed."));
        return;
    }
    reply(257, quoted(p.virt) + QStringLiteral(" created"));
}

// The served top-level folders themselves cannot be removed or renamed.
static bool isServedFolder(const FtpSite& site, const FtpSite::Path& p)
{
    // A path with exactly one slash is a top-level entry: "/docs" is one, "/docs/a" is not; this
    // applies only when the site has served folders.
    return !site.servedFolders().isEmpty() && p.virt.count(QLatin1Char('/')) == 1;
}

void FtpSession::cmdRmd(const QString& arg)
{
    const FtpSite::Path p = m_server->site().resolve(m_cwd, arg);
    if (!p.ok || p.isRoot() || isServedFolder(m_server->site(), p)) {
        reply(550, QStringLiteral("Remove directory operation failed."));
        return;
    }
    if (refuseWrite()) return;
    FtpFile file(p.virt);
    if (askHandlers(&FtpServer::RemoveDirectory, file, QStringLiteral("RMD"), arg)) return;
    // A link to a directory is refused; rmdir removes only an empty directory.
    if (QFileInfo(p.real).isSymLink() || !QDir().rmdir(p.real)) {
        reply(550, QStringLiteral("Remove directory operation failed."));
        return;
    }
    reply(250, QStringLiteral("Remove directory operation successful."));
}

void FtpSession::cmdRnfr(const QString& arg)
{
    const FtpSite::Path p = m_server->site().resolve(m_cwd, arg);
    // The source must exist and be neither the root nor a served folder.
    if (!p.ok || p.isRoot() || isServedFolder(m_server->site(), p) || !QFileInfo::exists(p.real)) {
        reply(550, QStringLiteral("RNFR command failed."));
        return;
    }
    if (refuseWrite()) return;
    FtpFile file(p.virt);
    if (askHandlers(&FtpServer::RenameFrom, file, QStringLiteral("RNFR"), arg)) return;
    // The virtual path is stored as an absolute path, which cmdRnto resolves from "/" whatever
    // m_cwd is by then.
    m_renameFrom = p.virt;
    reply(350, QStringLiteral("Ready for RNTO."));
}

void FtpSession::cmdRnto(const QString& arg)
{
    // Taken and cleared at once, so a second RNTO needs a new RNFR, even when this one fails.
    const QString from = m_renameFrom;
    m_renameFrom.clear();
    if (from.isEmpty()) {
        reply(503, QStringLiteral("RNFR required first."));
        return;
    }
    const FtpSite::Path src = m_server->site().resolve(QStringLiteral("/"), from);
    const FtpSite::Path p = m_server->site().resolve(m_cwd, arg);
    // The target may not be the root, a served folder or an existing directory.
    if (!src.ok || !p.ok || p.isRoot() || isServedFolder(m_server->site(), p) || QFileInfo(p.real).isDir()) {
        reply(553, QStringLiteral("Rename failed."));
        return;
    }
    if (refuseWrite()) return;
    FtpFile file(p.virt);
    if (askHandlers(&FtpServer::RenameTo, file, QStringLiteral("RNTO"), arg)) return;
    // rename replaces an existing file at the target.
    if (::rename(QFile::encodeName(src.real).constData(), QFile::encodeName(p.real).constData()) < 0) {
        reply(553, QStringLiteral("Rename failed."));
        return;
    }
    reply(250, QStringLiteral("Rename successful."));
}
