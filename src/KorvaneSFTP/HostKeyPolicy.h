#pragma once

#include <optional>
#include <string>
#include <utility>

namespace korvane {

// How a connection judges the server's host key: against an expected fingerprint (with none
// expected, nothing is compared), or not at all.
class HostKeyPolicy {
public:
    enum class Kind { verify, acceptAny };

    // `expected` in the form SSHFingerprint gives ("SHA256:…").
    static HostKeyPolicy verify(std::optional<std::string> expected) {
        return HostKeyPolicy(Kind::verify, std::move(expected));
    }
    static HostKeyPolicy acceptAny() { return HostKeyPolicy(Kind::acceptAny, std::nullopt); }

    Kind kind() const noexcept { return kind_; }
    // The expected fingerprint of a `verify` policy; none for `acceptAny`.
    const std::optional<std::string>& expected() const noexcept { return expected_; }

    bool operator==(const HostKeyPolicy&) const = default;

private:
    HostKeyPolicy(Kind kind, std::optional<std::string> expected)
        : kind_(kind)
        , expected_(std::move(expected)) {}

    Kind kind_;
    std::optional<std::string> expected_;
};

} // namespace korvane
