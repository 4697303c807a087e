#pragma once

#include <string>

namespace korvane {

// A camera found on the local network: the service's instance name (its identity, and the name
// shown) and where its control API answers.
struct DiscoveredCamera {
    std::string id;
    std::string name;
    std::string host;
    int port = 0;

    bool operator==(const DiscoveredCamera&) const = default;
};

} // namespace korvane
