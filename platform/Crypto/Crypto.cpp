#include "Crypto/Crypto.h"

#include "Base/Error.h"

#include <algorithm>
#include <cstdlib>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace korvane::Crypto {

namespace {

constexpr char standardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a base64 character in the chosen alphabet; -1 for anything else.
int sextet(char c, bool url) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == (url ? '-' : '+')) {
        return 62;
    }
    if (c == (url ? '_' : '/')) {
        return 63;
    }
    return -1;
}

// OpenSSL's block functions count in int; texts are handed over in pieces well below that.
constexpr std::size_t blockGroups = 1 << 20;

std::optional<std::string> decodedBase64(std::string_view text, bool url) {
    // Padded text fills its last group of four; only URL text may stop short of it.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    if ((!url || padding > 0) && text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string_view data = text.substr(0, text.size() - padding);
    std::size_t tail = data.size() % 4;
    if (tail == 1) {
        return std::nullopt;
    }
    std::string canonical;
    canonical.reserve(data.size() + 3);
    int last = 0;
    for (char c : data) {
        last = sextet(c, url);
        if (last < 0) {
            return std::nullopt;
        }
        canonical.push_back(standardAlphabet[last]);
    }
    // The bits past the last whole byte must be zero, as an encoder leaves them.
    if ((tail == 2 && (last & 0x0F) != 0) || (tail == 3 && (last & 0x03) != 0)) {
        return std::nullopt;
    }
    std::size_t missing = tail == 0 ? 0 : 4 - tail;
    canonical.append(missing, '=');

    std::string out(canonical.size() / 4 * 3, '\0');
    std::size_t written = 0;
    for (std::size_t at = 0; at < canonical.size(); at += 4 * blockGroups) {
        std::size_t length = std::min(canonical.size() - at, 4 * blockGroups);
        int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()) + written,
                                reinterpret_cast<const unsigned char*>(canonical.data()) + at,
                                static_cast<int>(length));
        if (n < 0) {
            return std::nullopt;
        }
        written += static_cast<std::size_t>(n);
    }
    // The block decoder writes the padding out as zero bytes.
    out.resize(written - missing);
    return out;
}

} // namespace

void atExitBeforeCleanUp(void (*beforeCleanUp)()) {
    // Sets the library up now, if nothing has yet, and with it its clean-up at exit; a handler
    // registered after that one runs before it. With no options asked for it would return at
    // once, before any setting up: these are ones every use of the library sets up anyway.
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    std::atexit(beforeCleanUp);
}

void releaseThreadState() {
    OPENSSL_thread_stop();
}

void randomBytes(std::span<std::uint8_t> out) {
    if (out.empty()) {
        return;
    }
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
        throw Error("the random source failed");
    }
}

namespace {

// Writes the UUID text of 16 random bytes, stamped as version 4 of the RFC 4122 variant, at `text`.
void writeUUIDText(std::span<const std::uint8_t, 16> random, char* text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::fill(text, text + uuidTextLength, '-');
    std::size_t at = 0;
    for (std::size_t i = 0; i < random.size(); ++i) {
        std::uint8_t byte = random[i];
        if (i == 6) {
            byte = static_cast<std::uint8_t>((byte & 0x0F) | 0x40); // version 4
        } else if (i == 8) {
            byte = static_cast<std::uint8_t>((byte & 0x3F) | 0x80); // RFC 4122 variant
        }
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            ++at; // past a dash
        }
        text[at++] = digits[byte >> 4];
        text[at++] = digits[byte & 0x0F];
    }
}

// The UUID text of 16 random bytes, so stamped.
std::string uuidText(std::span<const std::uint8_t, 16> random) {
    std::string text(uuidTextLength, '-');
    writeUUIDText(random, text.data());
    return text;
}

} // namespace

std::string randomUUID() {
    std::array<std::uint8_t, 16> b{};
    randomBytes(b);
    return uuidText(b);
}

std::string randomUUIDs(std::size_t count) {
    // The random source takes a lock of the whole process at each call: workers that each drew
    // one UUID at a time queued on it.
    std::vector<std::uint8_t> random(count * 16);
    randomBytes(random);
    std::string uuids(count * uuidTextLength, '-');
    for (std::size_t i = 0; i < count; ++i) {
        writeUUIDText(std::span<const std::uint8_t, 16>(random.data() + i * 16, 16),
                      uuids.data() + i * uuidTextLength);
    }
    return uuids;
}

SHA256::SHA256()
    : context_(EVP_MD_CTX_new()) {
    if (context_ == nullptr ||
        EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
        throw Error("SHA-256 is not available");
    }
}

SHA256::~SHA256() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

void SHA256::update(std::span<const std::uint8_t> data) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data.data(), data.size());
}

void SHA256::update(std::string_view data) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data.data(), data.size());
}

SHA256Digest SHA256::finish() {
    SHA256Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest.data(), &length);
    return digest;
}

SHA256Digest sha256(std::span<const std::uint8_t> data) {
    SHA256 hasher;
    hasher.update(data);
    return hasher.finish();
}

SHA256Digest sha256(std::string_view data) {
    SHA256 hasher;
    hasher.update(data);
    return hasher.finish();
}

MD5Digest md5(std::string_view data) {
    MD5Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
        length != digest.size()) {
        throw Error("MD5 is not available");
    }
    return digest;
}

std::string base64Encoded(std::span<const std::uint8_t> bytes) {
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    std::size_t written = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 3 * blockGroups) {
        std::size_t length = std::min(bytes.size() - at, 3 * blockGroups);
        written +=
            static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()) + written,
                                                     bytes.data() + at, static_cast<int>(length)));
    }
    out.resize(written);
    return out;
}

std::optional<std::string> base64Decoded(std::string_view text) {
    return decodedBase64(text, false);
}

std::optional<std::string> base64URLDecoded(std::string_view text) {
    return decodedBase64(text, true);
}

std::optional<std::string> hexDecoded(std::string_view text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(high * 16 + low));
    }
    return out;
}

std::string hexString(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
    }
    return out;
}

} // namespace korvane::Crypto
