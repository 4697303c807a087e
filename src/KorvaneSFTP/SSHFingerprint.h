#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// Host-key fingerprints as OpenSSH prints them: "SHA256:" and the unpadded standard base64 of
// the SHA-256 digest of the key's wire-format blob, 50 characters in all.
struct SSHFingerprint {
    // The canonical form of a fingerprint typed by a person or stored in a file: white space and
    // line breaks trimmed, trailing "=" dropped, and "SHA256:" put in front unless it is there
    // already (compared exactly: "sha256:abc" becomes "SHA256:sha256:abc"). Nothing else is
    // checked, so any text gives a fingerprint-shaped one.
    static std::string normalize(std::string_view text);

    // The fingerprint of any bytes taken as a key blob.
    static std::string sha256(std::span<const std::uint8_t> keyBlob);

    // The fingerprint of a server's host key as the SSH client hands it over: the algorithm's
    // name ("ssh-ed25519") and the key blob. It is taken through the key's one-line OpenSSH text
    // ("<algorithm> <base64 blob>"); a text whose second piece is not strict base64 is
    // fingerprinted as text.
    static std::string sha256(std::string_view algorithm, std::span<const std::uint8_t> blob);
};

} // namespace korvane
