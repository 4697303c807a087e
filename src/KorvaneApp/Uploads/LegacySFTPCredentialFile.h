#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

// The SFTP credential file the former desktop application left in the application-data folder
// ("sftp-credential.json"): {"version":1,"encrypted":"<base64>"}, whose block decrypts to the
// credential's JSON. It is only read, once, and deleted after its credential has moved into the
// shared configuration or turned out not to fit the account.
struct LegacySFTPCredentialFile {
    struct Credential {
        std::string accountId;
        std::int64_t credentialId = 0;
        std::string endpoint;
        std::string password;
        std::string username;

        bool operator==(const Credential&) const = default;
    };

    // The encrypted block to its plain text; none when it cannot be decrypted. May throw.
    using Decrypt = std::function<std::optional<std::string>(const std::string& bytes)>;

    std::string path;
    Decrypt decrypt;

    // None for a missing file and for every failure on the way: unreadable, not JSON, another
    // version, bad base64, a decryption that fails, a field missing, mistyped or empty.
    std::optional<Credential> read() const;
    // Deletes the file; a failure (a missing file among them) is ignored.
    void remove() const;
};

} // namespace korvane
