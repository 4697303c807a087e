#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvane::Crypto {

using SHA256Digest = std::array<std::uint8_t, 32>;

// Fills the buffer from the operating system's cryptographic random source.
void randomBytes(std::span<std::uint8_t> out);

// A random (version 4) UUID in its usual 8-4-4-4-12 lower-case hexadecimal text.
std::string randomUUID();

SHA256Digest sha256(std::span<const std::uint8_t> data);
SHA256Digest sha256(std::string_view data);

// Incremental SHA-256 for data that arrives in pieces (file hashing).
class SHA256 {
public:
    SHA256();
    ~SHA256();
    SHA256(const SHA256&) = delete;
    SHA256& operator=(const SHA256&) = delete;

    void update(std::span<const std::uint8_t> data);
    void update(std::string_view data);
    SHA256Digest finish();

private:
    void* context_;
};

// Lower-case hexadecimal text of the bytes.
std::string hexString(std::span<const std::uint8_t> bytes);

} // namespace korvane::Crypto
