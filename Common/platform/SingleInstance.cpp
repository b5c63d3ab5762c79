#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <unistd.h>

SingleInstance::SingleInstance(QString key)
{
    // The user's runtime folder; without one (a service, a bare session) a
    // folder of the user's own in the temporary folder.
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::temp().filePath(QStringLiteral("qov-%1").arg(::getuid()));
    if (!QFileInfo(dir).isDir() && QDir().mkpath(dir))
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_path = QDir(dir).filePath(key + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire()
{
    if (isHeld()) return true;
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0); // stale only when its process is gone, never by age
    if (m_lock->tryLock(0)) return true;
    m_lock.reset();
    return false;
}

bool SingleInstance::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

QString SingleInstance::keyFor(const QString& program, const QString& programDir)
{
    QString dir = QDir(programDir).canonicalPath();
    if (dir.isEmpty()) dir = QDir::cleanPath(QDir(programDir).absolutePath());
    const QByteArray h = QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1);
    return program + '-' + QString::fromLatin1(h.toHex().left(12));
}
