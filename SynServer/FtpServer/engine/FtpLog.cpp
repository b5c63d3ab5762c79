#include "FtpLog.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void FtpLog::setDirectory(const QString& dir)
{
    if (dir == m_dir) return;
    m_dir = dir;
    m_file.close();
    m_day.clear();
}

bool FtpLog::openFor(const QString& day)
{
    if (m_file.isOpen() && m_day == day) return true;
    m_file.close();
    m_day = day;
    const QByteArray path = QFile::encodeName(QDir(m_dir).filePath(QStringLiteral("ftp_%1.log").arg(day)));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600); // a file left by an older version may be readable by all
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

void FtpLog::write(const QString& peer, const QString& text)
{
    if (m_dir.isEmpty()) return;
    const QDateTime now = QDateTime::currentDateTime();
    if (!openFor(now.toString(QStringLiteral("yyyyMMdd"))))
        return; // a log that cannot be written never stops the service
    m_file.write((now.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + printable(peer) +
                  QLatin1Char(' ') + printable(text) + QLatin1Char('\n'))
                     .toUtf8());
    m_file.flush();
}

QString FtpLog::printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString FtpLog::maskCommand(const QString& line)
{
    // The verb as a client may spell it: leading blanks, any case, a tab or
    // nothing at all before its argument ("PASS\tx", " pass x", "PASSx").
    const QString trimmed = line.trimmed();
    int end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace())
        ++end;
    const QString word = trimmed.left(end);
    const QString rest = trimmed.mid(end).trimmed();
    const QString upper = word.toUpper();
    for (const char* secret : {"PASS", "ACCT"}) {
        if (upper.startsWith(QLatin1String(secret)))
            return QLatin1String(secret) + QStringLiteral(" ****");
    }
    if (upper == QLatin1String("USER")) {
        // "USER name password" from a client that puts both on one line.
        const QString name = rest.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
        const bool more = rest.size() > name.size();
        return QStringLiteral("USER ") + name + (more ? QStringLiteral(" ****") : QString());
    }
    // A word that is no command may be a password typed at the wrong prompt.
    static const QStringList known = {
        "ABOR", "ALLO", "APPE", "CDUP", "CWD",  "DELE", "EPRT", "EPSV", "FEAT", "HELP", "LIST", "MDTM",
        "MKD",  "MODE", "NLST", "NOOP", "OPTS", "PASV", "PORT", "PWD",  "QUIT", "REST", "RETR", "RMD",
        "RNFR", "RNTO", "SITE", "SIZE", "STAT", "STOR", "STRU", "SYST", "TYPE", "XCUP", "XCWD", "XMKD",
        "XPWD", "XRMD", "STOU", "REIN", "SMNT", "MLSD", "MLST", "AUTH", "PBSZ", "PROT", "CCC",  "LANG"};
    if (!known.contains(upper)) return QStringLiteral("(unknown command, %1 characters)").arg(line.size());
    return line;
}
