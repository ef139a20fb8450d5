#pragma once
// The settings text cipher: DES (FIPS 46-3) in ECB mode over 8-bit text, zero padding,
// upper-case hex. It keeps system.dat readable by any standard DES-ECB tool.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace vc {

class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DesCipher {
public:
    // Each call prepares the round keys from the key text (first 8 bytes, zero-extended).
    QByteArray encryptBytes(const QByteArray &plain, const QByteArray &keyText);
    QByteArray decryptBytes(const QByteArray &cipher, const QByteArray &keyText);
    QByteArray encryptHex(const QByteArray &plain, const QByteArray &keyText);
    QByteArray decryptHex(const QByteArray &hex, const QByteArray &keyText);

    // One 64-bit block, most significant bit = first bit of the first byte.
    static uint64_t encryptBlock(uint64_t block, const std::array<uint64_t, 16> &roundKeys);
    static uint64_t decryptBlock(uint64_t block, const std::array<uint64_t, 16> &roundKeys);
    static std::array<uint64_t, 16> roundKeys(uint64_t key);

private:
    void prepareKey(const QByteArray &keyText);
    std::array<uint64_t, 16> roundKeys_{};
};

}  // namespace vc
