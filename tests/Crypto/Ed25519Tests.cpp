/*
 * Checks Ed25519 verification in both directions: known key, message and signature triples must
 * pass, and altered or wrongly sized input must be refused. The vectors are decoded from hex once,
 * before the tests run, and both tests share them without changing them.
 */
#include "Crypto/Ed25519.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;

namespace {

std::string fromHex(std::string_view hex) {
    std::string out;
    // Comparing i + 1 with the size, not i with size - 1, keeps an empty text from wrapping round.
    // An odd last digit is dropped. The pair "72" becomes 0x72, one byte of output.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// RFC 8032, section 7.1, tests 1 and 2.
struct Vector {
    std::string key;
    std::string message;
    std::string signature;
};
const Vector vectors[] = {
    {fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"), "",
     fromHex(
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46b"
         "d25bf5f0595bbe24655141438e7a100b")},
    {fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"), fromHex("72"),
     fromHex(
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c"
         "387b2eaeb4302aeeb00d291612bb0c00")},
};

} // namespace

TEST(Ed25519, KnownSignaturesVerify) {
    for (const auto& v : vectors) {
        EXPECT_TRUE(Crypto::verifyEd25519(v.key, v.message, v.signature));
    }
}

TEST(Ed25519, AnyChangedByteOrWrongLengthIsRefused) {
    // The second vector is used because its message has a byte to change; the first one's message
    // is empty.
    const Vector& v = vectors[1];
    // Steps of 7 over 64 bytes reach offsets 0, 7, 14 and so on up to 63, so both 32-byte halves
    // and the last byte are covered.
    for (std::size_t i = 0; i < v.signature.size(); i += 7) {
        std::string signature = v.signature;
        signature[i] = static_cast<char>(signature[i] ^ 0x01);
        EXPECT_FALSE(Crypto::verifyEd25519(v.key, v.message, signature)) << "signature byte " << i;
    }
    std::string message = v.message;
    message[0] = static_cast<char>(message[0] ^ 0x80);
    EXPECT_FALSE(Crypto::verifyEd25519(v.key, message, v.signature));
    EXPECT_FALSE(Crypto::verifyEd25519(v.key, v.message + "x", v.signature));
    // Another key, a short key, a short or long signature.
    EXPECT_FALSE(Crypto::verifyEd25519(vectors[0].key, v.message, v.signature));
    // Keys are 32 bytes and signatures 64, so the lengths tried from here are 31, 63 and 65.
    EXPECT_FALSE(Crypto::verifyEd25519(v.key.substr(0, 31), v.message, v.signature));
    EXPECT_FALSE(Crypto::verifyEd25519(v.key, v.message, v.signature.substr(0, 63)));
    EXPECT_FALSE(Crypto::verifyEd25519(v.key, v.message, v.signature + "x"));
    EXPECT_FALSE(Crypto::verifyEd25519(std::string(32, '\0'), v.message, v.signature));
}
