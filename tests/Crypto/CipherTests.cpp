/*
 * Checks key derivation and AES-128-CBC against known answers, then by round trips and by damaged
 * input. Binary data is compared as hex, so a mismatch prints readably. The key and IV are fixed,
 * which makes every ciphertext, and the outcome of every damaged one, the same on each run.
 */
#include "Crypto/Cipher.h"
#include "Crypto/Crypto.h"

#include <gtest/gtest.h>

using namespace korvane;
using Crypto::CipherError;

namespace {

std::string hex(std::string_view bytes) {
    return Crypto::hexString({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// N counts bytes, so text must hold 2 * N digits: with N = 16, "2b7e..." gives 0x2b, then 0x7e, up
// to the digits at 30 and 31.
template <std::size_t N> std::array<std::uint8_t, N> fromHex(std::string_view text) {
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = static_cast<std::uint8_t>(std::stoi(std::string(text.substr(2 * i, 2)), nullptr, 16));
    }
    return out;
}

const auto nistKey = fromHex<16>("2b7e151628aed2a6abf7158809cf4f3c");
const auto nistIV = fromHex<16>("000102030405060708090a0b0c0d0e0f");

CipherError::Reason decryptFailure(const Crypto::AES128Key& key, std::string_view cipher) {
    try {
        Crypto::aes128CBCDecrypt(key, nistIV, cipher);
    } catch (const CipherError& error) {
        return error.reason();
    }
    // Reached only if decryption succeeded. The value returned next matches none of the reasons
    // the tests expect, so the caller's comparison fails too.
    ADD_FAILURE() << "decrypted";
    return CipherError::Reason::failed;
}

} // namespace

TEST(Cipher, PBKDF2HMACSHA1KnownAnswers) {
    // The fields are std::string because one row has zero bytes inside its password and salt; its
    // lengths are given explicitly, as a plain literal would end at the first zero.
    struct Case {
        std::string password;
        std::string salt;
        unsigned iterations;
        std::size_t length;
        std::string key;
    };
    // RFC 6070.
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(Crypto::pbkdf2HMACSHA1(c.password, c.salt, c.iterations, c.length)), c.key)
            << c.iterations;
    }
    // Zero iterations must be refused rather than give back a key.
    EXPECT_THROW(Crypto::pbkdf2HMACSHA1("password", "salt", 0, 16), CipherError);
}

TEST(Cipher, AESCBCMatchesTheStandardVectorAndPadsToTheNextBlock) {
    // SP 800-38A F.2.1, first block; PKCS#7 then adds one whole block of padding.
    const auto plain = fromHex<16>("6bc1bee22e409f96e93d7e117393172a");
    const std::string cipher = Crypto::aes128CBCEncrypt(
        nistKey, nistIV, std::string_view(reinterpret_cast<const char*>(plain.data()), 16));
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(hex(cipher.substr(0, 16)), "7649abac8119b246cee98e9b12e9197d");

    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
        std::string text(length, '\0');
        for (std::size_t i = 0; i < length; ++i) {
            text[i] = static_cast<char>(i * 7 + 1);
        }
        const std::string sealed = Crypto::aes128CBCEncrypt(nistKey, nistIV, text);
        // Padding is always added: 15 bytes give 16, but 16 give 32, and empty text still gives
        // one block.
        EXPECT_EQ(sealed.size(), (length / 16 + 1) * 16) << length;
        EXPECT_EQ(Crypto::aes128CBCDecrypt(nistKey, nistIV, sealed), text) << length;
    }
}

TEST(Cipher, DecryptionRefusesPartialBlocksAndBadPadding) {
    // Eight bytes of text make a single block, so the damage below hits the block that carries the
    // padding.
    const std::string sealed = Crypto::aes128CBCEncrypt(nistKey, nistIV, "a secret");
    auto otherKey = nistKey;
    otherKey[15] ^= 0x80;
    std::string flipped = sealed;
    flipped.back() = static_cast<char>(flipped.back() ^ 0x55);

    EXPECT_EQ(decryptFailure(nistKey, sealed.substr(0, 15)), CipherError::Reason::blockLength);
    // Zero bytes are a whole number of blocks, so the length check passes; the padding that every
    // ciphertext carries is what is absent.
    EXPECT_EQ(decryptFailure(nistKey, ""), CipherError::Reason::padding);
    EXPECT_EQ(decryptFailure(otherKey, sealed), CipherError::Reason::padding);
    EXPECT_EQ(decryptFailure(nistKey, flipped), CipherError::Reason::padding);
}
