/*
 * Makes and checks stored passwords with libsodium. matches() goes by the prefix of the stored
 * value, either verifying a hash or comparing plain text, and wipes its UTF-8 copy in both cases.
 */
#include "password.h"

#include <QByteArray>
#include <sodium.h>

namespace Password {

namespace {

bool sodiumReady()
{
    // Runs once; a failed start is remembered and not tried again.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

// Each call draws a new salt, so one password gives different strings and must be compared through
// matches(). A null string means failure.
QString hash(const QString &password)
{
    if (!sodiumReady())
        return QString();
    QByteArray typed = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int failed
        = crypto_pwhash_str(out, typed.constData(), typed.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(typed.data(), typed.size());
    if (failed)
        return QString();
    return QString::fromLatin1(out);
}

bool isHashed(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"))
        || stored.startsWith(QLatin1String("$argon2i$"));
}

bool matches(const QString &typed, const QString &stored)
{
    // An empty stored value is no password at all and so matches nothing.
    if (stored.isEmpty())
        return false;
    QByteArray text = typed.toUtf8();
    bool same;
    if (isHashed(stored)) {
        const QByteArray form = stored.toUtf8();
        // The salt and cost limits are read from the stored string itself.
        same = sodiumReady()
            && crypto_pwhash_str_verify(form.constData(), text.constData(), text.size()) == 0;
    } else {
        same = text == stored.toUtf8();
    }
    sodium_memzero(text.data(), text.size());
    return same;
}

} // namespace Password
