#pragma once

#include "Base/Error.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Password-based key derivation and the AES block cipher, for values that other programs
// protected and that this one must open (and, for its tests, make) byte for byte alike.
namespace korvane::Crypto {

using AES128Key = std::array<std::uint8_t, 16>;
using AESBlock = std::array<std::uint8_t, 16>;

class CipherError : public Error {
public:
    enum class Reason {
        // The input of a decryption is no whole number of blocks.
        blockLength,
        // The last block does not end in valid PKCS#7 padding: another key, or damaged data.
        padding,
        // The library refused the parameters or ran out of memory.
        failed,
    };

    explicit CipherError(Reason reason);
    Reason reason() const noexcept { return reason_; }

private:
    Reason reason_;
};

// PBKDF2 with HMAC-SHA1: `length` bytes from the password bytes and the salt. Throws CipherError.
std::string pbkdf2HMACSHA1(std::string_view password, std::string_view salt, unsigned iterations,
                           std::size_t length);

// AES-128 in CBC mode with PKCS#7 padding; the encryption of n bytes is the next multiple of 16
// above n (a whole block of padding for a multiple of 16). Both throw CipherError.
std::string aes128CBCEncrypt(const AES128Key& key, const AESBlock& iv, std::string_view plain);
std::string aes128CBCDecrypt(const AES128Key& key, const AESBlock& iv, std::string_view cipher);

} // namespace korvane::Crypto
