/*
 * Stamps each line with the local time to the millisecond and sends it to standard error and to an
 * optional sink, all under one mutex, so lines and setting changes from several threads are
 * serialized.
 */
#include "WardexLog.h"

#include <QDateTime>

#include <mutex>
#include <unistd.h>

namespace WardexLog {

namespace {

// Function-local statics are built on first use, whatever the order of static initialisation.
std::mutex& sinkLock()
{
    static std::mutex m;
    return m;
}
std::function<void(const QString&)>& sinkFn()
{
    static std::function<void(const QString&)> f;
    return f;
}
bool& toStderr()
{
    static bool on = true;
    return on;
}

} // namespace

void write(const QString& text)
{
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + text;
    std::lock_guard g(sinkLock());
    if (toStderr()) {
        // One write a line, so lines of several threads never interleave.
        const QByteArray bytes = "Wardex: " + line.toUtf8() + '\n';
        (void)!::write(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
    }
    // The sink runs while the mutex is held, so it must not call write or setSink itself.
    if (sinkFn()) sinkFn()(line);
}

void setSink(std::function<void(const QString&)> sink)
{
    std::lock_guard g(sinkLock());
    sinkFn() = std::move(sink);
}

void setToStandardError(bool on)
{
    std::lock_guard g(sinkLock());
    toStderr() = on;
}

} // namespace WardexLog
