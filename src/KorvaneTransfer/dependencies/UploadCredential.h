#pragma once

#include <optional>
#include <string>

namespace korvane {

// The SFTP credential of the signed-in account.
struct UploadCredential {
    std::string endpoint; // URL text with a scheme, a host and an optional port ("sftp://host:2222")
    std::string username;
    std::string password;
    // The pinned host-key fingerprint, in any spelling SSHFingerprint::normalize accepts; absent
    // when the service pins none.
    std::optional<std::string> hostFingerprint;

    bool operator==(const UploadCredential&) const = default;
};

} // namespace korvane
