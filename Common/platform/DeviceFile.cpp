/*
 * Writes the bytes to an existing device path with raw POSIX calls, looping until every byte is
 * written. Each failure goes through one lambda, which puts "path: reason" into error.
 */
#include "DeviceFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool WriteToDevice(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("no device"));
    // No O_CREAT; and a terminal line is not made this program's terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    // Without O_CREAT a missing path fails here with its errno reason.
    if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A write that a signal interrupts is retried. A return of 0 counts as a short write,
        // since retrying it could loop forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const QString why =
                n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("short write");
            ::close(fd);
            return fail(why);
        }
        done += n;
    }
    // A close that a signal interrupts still counts as success.
    if (::close(fd) != 0 && errno != EINTR) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}
