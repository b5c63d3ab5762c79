#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One running copy per user and installation: the first copy holds a lock
// file in the user's runtime folder; a second one fails to take it and ends.
// The lock goes with the process, so a crashed copy never blocks a restart.
class SingleInstance
{
public:
    explicit SingleInstance(QString key);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is the only copy (the lock is held until destruction).
    bool tryAcquire();
    bool isHeld() const;
    QString lockFilePath() const { return m_path; }
    // Why the lock could not be taken when no other copy holds it (an unsafe
    // folder, something else at the lock's path); empty when another copy
    // holds it or the lock was taken.
    QString errorString() const { return m_error; }
    // The process that holds the lock, 0 when unknown.
    qint64 holderPid() const { return m_holder; }

    // The user's runtime folder for locks and sockets: $XDG_RUNTIME_DIR, or
    // else qov-<uid> in the temporary folder, created private when missing.
    // It is used only when it is ours: a real folder (not a link), owned by
    // this user, closed to everyone else (mode 0700), since whoever controls
    // it could take our socket or our lock. Otherwise empty, with the reason
    // in *why.
    static QString UserRuntimeDir(QString* why = nullptr, bool create = true);

    // The key of a program installed in a folder: two installations of one
    // program (a training copy beside the live one) do not block each other.
    static QString keyFor(const QString& program, const QString& programDir);

private:
    QString m_path;
    QString m_error;
    qint64 m_holder = 0;
    std::unique_ptr<QLockFile> m_lock;
};
