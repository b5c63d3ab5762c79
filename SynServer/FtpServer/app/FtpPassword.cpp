/*
 * Hashes and checks the account password with libsodium's Argon2id text form. hash takes its cost
 * from a Strength or from the program-wide one, and verify accepts either such a hash or a plain
 * stored value. Both go through ready, which initialises libsodium once.
 */
#include "FtpPassword.h"

#include <sodium.h>

namespace FtpPassword {

static bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QString hash(const QString& password, Strength strength)
{
    if (!ready()) return QString();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool minimal = strength == Strength::Minimal;
    if (crypto_pwhash_str_alg(out, pw.constData(), size_t(pw.size()),
                              minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return QString();
    // The encoded form is ASCII ending in a NUL, so Latin-1 reads it unchanged.
    return QString::fromLatin1(out);
}

static Strength s_programStrength = Strength::Interactive;

void setProgramStrength(Strength strength)
{
    s_programStrength = strength;
}

QString hash(const QString& password)
{
    return hash(password, s_programStrength);
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool verify(const QString& stored, const QString& password)
{
    // A plain stored value must match exactly, and an empty one matches nothing, not even an empty
    // password.
    if (!isHash(stored)) return !stored.isEmpty() && stored == password;
    if (!ready()) return false;
    const QByteArray h = stored.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), size_t(pw.size())) == 0;
}

} // namespace FtpPassword
