#include <gtest/gtest.h>

#include "settings/des_cipher.h"

using vc::CipherError;
using vc::DesCipher;

namespace {

uint64_t hex64(const char *h) { return std::stoull(h, nullptr, 16); }

// Published known-answer vectors: the textbook example and entries of the NIST DES
// validation tables (variable plaintext, variable key, permutation and S-box tests).
struct Kat {
    const char *key, *plain, *cipher;
};
const Kat kKnownAnswers[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
};

}  // namespace

TEST(DesCipher, KnownAnswerVectorsBothWays) {
    for (const Kat &k : kKnownAnswers) {
        const auto keys = DesCipher::roundKeys(hex64(k.key));
        EXPECT_EQ(DesCipher::encryptBlock(hex64(k.plain), keys), hex64(k.cipher)) << k.key;
        EXPECT_EQ(DesCipher::decryptBlock(hex64(k.cipher), keys), hex64(k.plain)) << k.key;
    }
}

TEST(DesCipher, TextPaddingAndHexForm) {
    DesCipher des;
    EXPECT_EQ(des.encryptHex("", "Qorvathin"), QByteArray());
    EXPECT_EQ(des.decryptHex("", "Qorvathin"), QByteArray());
    EXPECT_EQ(des.encryptHex("12345678", "Qorvathin").size(), 16);
    const QByteArray nine = des.encryptHex("123456789", "Qorvathin");
    EXPECT_EQ(nine.size(), 32);
    EXPECT_EQ(nine, nine.toUpper());
    EXPECT_EQ(des.decryptHex(nine, "Qorvathin"), QByteArray("123456789"));
    EXPECT_EQ(des.decryptHex(nine.toLower(), "Qorvathin"), QByteArray("123456789"));
    // The textbook vector through the text interface: key bytes as given, one block.
    EXPECT_EQ(des.encryptHex(QByteArray::fromHex("0123456789ABCDEF"), QByteArray::fromHex("133457799BBCDFF1")),
              QByteArray("85E813540F0AB405"));
}

TEST(DesCipher, EdgeCasesOfTheTextInterface) {
    DesCipher des;
    // "ABC": one byte read, the last digit ignored; one byte is no block.
    EXPECT_EQ(des.decryptHex("ABC", "k"), QByteArray());
    EXPECT_THROW(des.decryptHex("ABCD EF0", "k"), CipherError);
    EXPECT_THROW(des.decryptHex("0123456789ABCDEF\r\n", "k"), CipherError);
    try {
        des.decryptHex("zz", "k");
        FAIL();
    } catch (const CipherError &e) {
        EXPECT_STREQ(e.what(), "Error: not a Hex String");
    }
    try {
        des.encryptBytes(QByteArray("abc\0", 4), "k");
        FAIL();
    } catch (const CipherError &e) {
        EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
    }
    const QByteArray inner("a\0b", 3);
    EXPECT_EQ(des.decryptBytes(des.encryptBytes(inner, "k"), "k"), inner);
    // Only the first eight characters of a key count; short keys are zero-extended.
    EXPECT_EQ(des.encryptHex("settings", "Qorvathin"), des.encryptHex("settings", "QorvathiX"));
    EXPECT_NE(des.encryptHex("settings", "Qorvathin"), des.encryptHex("settings", "Xorvathin"));
    EXPECT_EQ(des.encryptHex("settings", "ab"), des.encryptHex("settings", QByteArray("ab\0\0\0\0\0\0", 8)));
}
