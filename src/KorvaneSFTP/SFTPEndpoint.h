#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Where an SFTP connection goes. An IPv6 address is held without brackets.
struct SFTPEndpoint {
    std::string host;
    std::int64_t port = 22;

    bool operator==(const SFTPEndpoint&) const = default;

    // "host:port", with the host in square brackets when it holds a colon ("[2001:db8::1]:2222"):
    // the endpoint's name in messages, log records and the table of known hosts.
    std::string description() const;
};

} // namespace korvane
