/*
 * Finds a private per-user folder and keeps one QLockFile in it per key. The constructor resolves
 * the folder once and stores either the lock path or the reason it failed. tryAcquire then takes
 * the lock without waiting and, on failure, records the holder's pid or why. keyFor makes keys
 * that differ per installation folder.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

QString SingleInstance::UserRuntimeDir(QString* why, bool create)
{
    // The user's runtime folder; without one (a service, a bare session) a
    // folder of the user's own in the temporary folder.
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A set but missing XDG_RUNTIME_DIR also falls back. The fallback name carries the effective
    // uid, so users never share it.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::temp().filePath(QStringLiteral("qov-%1").arg(::geteuid()));
    const QByteArray path = QFile::encodeName(dir);
    // Made private from its first moment, never opened up and closed later.
    if (create && ::mkdir(path.constData(), 0700) < 0 && errno != EEXIST) {
        if (why)
            *why = QStringLiteral("cannot create %1: %2").arg(dir, QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    // lstat rather than stat, so a link at the path is seen and refused below instead of followed.
    // These checks run even when mkdir met EEXIST or create is false.
    struct stat st = {};
    if (::lstat(path.constData(), &st) < 0) {
        if (why) *why = QStringLiteral("%1: %2").arg(dir, QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    QString fault;
    // The checks run in order: type, owner, mode. Only the 077 bits fault, so a mode of 0755
    // reports "has mode 0755".
    if (!S_ISDIR(st.st_mode))
        fault = QStringLiteral("is not a folder (a link or a file)");
    else if (st.st_uid != ::geteuid())
        fault = QStringLiteral("belongs to uid %1, not to uid %2").arg(st.st_uid).arg(::geteuid());
    else if ((st.st_mode & 077) != 0)
        fault = QStringLiteral("has mode %1, others may enter it (it must be 0700)")
                    .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (!fault.isEmpty()) {
        if (why) *why = QStringLiteral("%1 %2").arg(dir, fault);
        return {};
    }
    return dir;
}

SingleInstance::SingleInstance(QString key)
{
    const QString dir = UserRuntimeDir(&m_error);
    if (!dir.isEmpty()) m_path = QDir(dir).filePath(key + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire()
{
    if (isHeld()) return true;
    if (m_path.isEmpty()) return false; // no safe folder: m_error says why
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0); // stale only when its process is gone, never by age
    // A wait of 0 means a held lock fails at once.
    if (m_lock->tryLock(0)) {
        m_error.clear();
        return true;
    }
    qint64 pid = 0;
    QString host, app;
    // LockFailedError with readable lock info means another copy owns it, so its pid is kept and
    // errorString stays empty. Unreadable info means something foreign sits at the path.
    if (m_lock->error() == QLockFile::LockFailedError && m_lock->getLockInfo(&pid, &host, &app)) {
        m_holder = pid;
        m_error.clear(); // another copy runs
    } else if (m_lock->error() == QLockFile::LockFailedError) {
        m_error = QStringLiteral("%1 is in the way and is not a lock").arg(m_path);
    } else {
        m_error = QStringLiteral("cannot create the lock %1").arg(m_path);
    }
    // Dropping the failed lock keeps isHeld false, and the next call starts with a new QLockFile.
    m_lock.reset();
    return false;
}

bool SingleInstance::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

QString SingleInstance::keyFor(const QString& program, const QString& programDir)
{
    // The canonical path resolves links, so two routes to one folder give one key. It is empty for
    // a folder that does not exist, and the cleaned absolute path is used instead.
    QString dir = QDir(programDir).canonicalPath();
    if (dir.isEmpty()) dir = QDir::cleanPath(QDir(programDir).absolutePath());
    const QByteArray h = QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1);
    // The result is the program name, '-', then the first 12 hex digits of the SHA-1 of that path.
    return program + '-' + QString::fromLatin1(h.toHex().left(12));
}
