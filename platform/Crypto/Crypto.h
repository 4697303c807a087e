#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::Crypto {

using SHA256Digest = std::array<std::uint8_t, 32>;
using MD5Digest = std::array<std::uint8_t, 16>;

// Fills the buffer from the operating system's cryptographic random source.
void randomBytes(std::span<std::uint8_t> out);

// A random (version 4) UUID in its usual 8-4-4-4-12 lower-case hexadecimal text.
std::string randomUUID();
// The length of a UUID's text.
inline constexpr std::size_t uuidTextLength = 36;
// As many random UUIDs, drawn from the random source at once, their texts one after another in one
// string (`uuidTextLength` characters each): a run that names thousands of things makes one
// allocation for them, not one for each.
std::string randomUUIDs(std::size_t count);

SHA256Digest sha256(std::span<const std::uint8_t> data);
SHA256Digest sha256(std::string_view data);

// MD5, only for peers whose protocol names it (HTTP Digest authentication); never for
// anything this program itself trusts.
MD5Digest md5(std::string_view data);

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
// The bytes of hexadecimal text, in either case; none for an odd length or any other character.
std::optional<std::string> hexDecoded(std::string_view text);

// Base64 in the standard alphabet ("+" and "/"), padded with "=" to a multiple of four.
std::string base64Encoded(std::span<const std::uint8_t> bytes);

// The bytes of standard padded base64, or none unless the text is exactly what base64Encoded
// makes of some bytes: only the alphabet (no white space or line breaks), a length that is a
// multiple of four, one or two "=" only where the data ends, and the unused bits of the last
// character zero. Refusing every other spelling keeps one value from having several texts.
std::optional<std::string> base64Decoded(std::string_view text);

// The same for the URL and file name safe alphabet ("-" and "_" in place of "+" and "/"), as
// JSON Web Tokens carry it. Padding may be left out; when it is there it must be right.
std::optional<std::string> base64URLDecoded(std::string_view text);

} // namespace korvane::Crypto
