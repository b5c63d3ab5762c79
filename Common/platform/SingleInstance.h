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

    // The key of a program installed in a folder: two installations of one
    // program (a training copy beside the live one) do not block each other.
    static QString keyFor(const QString& program, const QString& programDir);

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
