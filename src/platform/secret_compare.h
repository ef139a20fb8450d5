#pragma once
// Comparing a secret someone offers (the remote code, a stream password) with the real one.
#include <QByteArray>

namespace vc {

// True when `given` equals `secret`. The time taken says nothing about how much of a guess
// was right nor about the secret's length: both are hashed to digests of one length, which
// are compared with OpenSSL's constant-time CRYPTO_memcmp. An empty secret equals nothing.
bool sameSecret(const QByteArray &given, const QByteArray &secret);

}  // namespace vc
