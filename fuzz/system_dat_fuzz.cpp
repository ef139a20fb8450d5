// system.dat: hex text deciphered with the settings key, then read as settings lines. A
// file of any bytes either deciphers or is refused with a CipherError; nothing else.
#include "fuzz_input.h"
#include "settings/des_cipher.h"
#include "settings/text_encoding.h"
#include "settings/value_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vc::DesCipher des;
    QByteArray plain;
    try {
        plain = des.decryptHex(vc::fuzz::bytesOf(data, size), QByteArrayLiteral("fuzz-key"));
    } catch (const vc::CipherError &) {
        return 0;
    }
    vc::ValueList list;
    list.setText(vc::decodeStoredText(plain));
    // Whatever deciphered must cipher back to text that deciphers to the same bytes (the
    // zero padding aside: the plain text ends at its first zero byte).
    const QByteArray again = des.decryptHex(des.encryptHex(plain, "fuzz-key"), "fuzz-key");
    vc::fuzz::require(again.left(plain.size()) == plain, "cipher round trip changed the text");
    return 0;
}
