#pragma once

#include <QString>

// The stored form of the start password: a salted, slow one-way hash in a self-describing
// string (Argon2id by libsodium). A stored value not in that form is a plain password.
namespace Password {

QString hash(const QString &password); // "$argon2id$v=19$m=...,t=...,p=1$salt$hash"
bool isHashed(const QString &stored);
// The typed text (as UTF-8) against one stored value, hashed or plain.
bool matches(const QString &typed, const QString &stored);

} // namespace Password
