#pragma once

#include "KorvaneSFTP/HostKeyPolicy.h"

#include <mutex>
#include <optional>
#include <string>

namespace korvane {

struct SSHHostKey;

// Judges the host key of one connection attempt against the policy, before anything secret is
// sent, and remembers what it saw.
class HostKeyVerifier {
public:
    struct Mismatch {
        std::string expected;
        std::string received;
    };

    explicit HostKeyVerifier(const HostKeyPolicy& policy);

    // True to go on with the connection: any key for `acceptAny` and for a policy that pins
    // nothing, else only the key whose fingerprint equals the pinned one character for character.
    bool checkHostKey(const SSHHostKey& key);

    const std::optional<std::string>& expected() const noexcept { return expected_; }
    bool acceptAny() const noexcept { return acceptAny_; }
    std::optional<std::string> observed() const;
    std::optional<Mismatch> mismatch() const;

private:
    std::optional<std::string> expected_;
    bool acceptAny_ = false;
    mutable std::mutex mutex_;
    std::optional<std::string> observed_;
    std::optional<Mismatch> mismatch_;
};

} // namespace korvane
