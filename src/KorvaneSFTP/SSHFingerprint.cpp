/*
 * Turns typed fingerprints and raw host keys into one text form, so that the two can be compared
 * as plain strings. normalize takes the typed side; the sha256 overloads take the key, the second
 * decoding its own one-line text and passing the bytes to the first. Both sides drop base64
 * padding through the same helper.
 */
#include "KorvaneSFTP/SSHFingerprint.h"

#include "Crypto/Crypto.h"
#include "KorvaneHome/text/WhiteSpace.h"

#include <vector>

namespace korvane {

namespace {

constexpr std::string_view prefix = "SHA256:";

std::string_view withoutTrailingPadding(std::string_view text) {
    while (text.ends_with('=')) {
        text.remove_suffix(1);
    }
    return text;
}

// The pieces are views into the text, which must outlive them. Runs of spaces yield no empty
// piece.
std::vector<std::string_view> piecesBetweenSpaces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

} // namespace

std::string SSHFingerprint::normalize(std::string_view text) {
    const std::string_view trimmed = trimWhiteSpaceAndNewlines(text);
    const bool prefixed = trimmed.starts_with(prefix);
    const std::string_view body = withoutTrailingPadding(trimmed);
    return prefixed ? std::string(body) : std::string(prefix) + std::string(body);
}

std::string SSHFingerprint::sha256(std::span<const std::uint8_t> keyBlob) {
    const Crypto::SHA256Digest digest = Crypto::sha256(keyBlob);
    const std::string encoded = Crypto::base64Encoded(digest);
    // A 32-byte digest encodes to 44 characters, the last one "=", so 43 follow the prefix.
    return std::string(prefix) + std::string(withoutTrailingPadding(encoded));
}

std::string SSHFingerprint::sha256(std::string_view algorithm, std::span<const std::uint8_t> blob) {
    const std::string line = std::string(algorithm) + " " + Crypto::base64Encoded(blob);
    const std::vector<std::string_view> pieces = piecesBetweenSpaces(line);
    // An empty blob leaves "ssh-ed25519 " with a single piece, so the line itself is hashed.
    if (pieces.size() >= 2) {
        if (const auto decoded = Crypto::base64Decoded(pieces[1])) {
            return sha256(std::span(reinterpret_cast<const std::uint8_t*>(decoded->data()), decoded->size()));
        }
    }
    return sha256(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

} // namespace korvane
