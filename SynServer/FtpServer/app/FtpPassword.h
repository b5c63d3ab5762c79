#pragma once

#include <QString>

// The FTP account's password is only ever checked, so only its hash is kept
// (Argon2id, in the self-describing "$argon2id$..." text form).
namespace FtpPassword {
enum class Strength
{
    Interactive,
    Minimal /* tests only */
};

// Empty when hashing failed (out of memory).
QString hash(const QString& password, Strength strength);
// With the program's strength (Interactive unless a test lowered it).
QString hash(const QString& password);
void setProgramStrength(Strength strength);
bool isHash(const QString& stored);
// A stored value that is not a hash (an older MAIN.INI, the built-in default)
// is compared as written.
bool verify(const QString& stored, const QString& password);
} // namespace FtpPassword
