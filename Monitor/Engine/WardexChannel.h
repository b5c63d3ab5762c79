#pragma once

#include <optional>
#include <QString>
#include <sys/types.h>

// The watchdog takes the codes other programs used to send to its window
// through a local socket named after that window's class. One request a
// line, answered with one line:
//   COMMAND <id> [<lParam>]   -> "0"
//   COPYDATA <value>          -> "0"
//   anything else             -> "ERR <reason>"
// Numbers are decimal or 0x-prefixed hexadecimal.
namespace WardexChannel {

inline constexpr char kClassName[] = "Quernal";
inline constexpr char kInstanceName[] = "Monitor_Wardex";

struct Message
{
    enum Kind
    {
        Command,
        CopyData
    } kind = Command;
    quint32 id = 0;    // command id (low word of wParam)
    qint64 lParam = 0; // command parameter
    quint64 value = 0; // copy-data value
};

// Folder of the socket: the user's runtime folder, where the
// single-instance lock lives too. Empty, with the reason in *why, when that
// folder is not safely ours.
QString runtimeDir(QString* why = nullptr, bool create = false);
QString socketPath(QString* why = nullptr, bool create = false);

std::optional<Message> parse(const QString& line, QString* error = nullptr);
QString format(const Message& m);

// Only the watchdog's own user (and root) may command it.
bool peerAllowed(uid_t peer, uid_t self);

} // namespace WardexChannel
