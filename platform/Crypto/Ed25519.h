#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvane::Crypto {

// Whether `signature` (64 bytes) is the Ed25519 signature of `message` under the raw 32-byte
// public key. A key or signature of the wrong length, or a key that is no curve point, is simply
// not a match: callers decide on one yes or no, and a malformed input must never read as yes.
bool verifyEd25519(std::span<const std::uint8_t> publicKey, std::span<const std::uint8_t> message,
                   std::span<const std::uint8_t> signature);
bool verifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature);

} // namespace korvane::Crypto
