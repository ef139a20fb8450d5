/*
 * Hashes both sides to SHA-256 digests of one length, then compares those digests in constant
 * time.
 */
#include "platform/secret_compare.h"

#include <QCryptographicHash>
#include <openssl/crypto.h>

namespace vc {

bool sameSecret(const QByteArray &given, const QByteArray &secret) {
    const QByteArray a = QCryptographicHash::hash(given, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(secret, QCryptographicHash::Sha256);
    const bool equal = CRYPTO_memcmp(a.constData(), b.constData(), size_t(b.size())) == 0;
    // The empty check comes after the comparison, so an empty secret still goes through the full
    // hash and compare.
    return equal && !secret.isEmpty();
}

}  // namespace vc
