#pragma once

#include <optional>
#include <string>

namespace korvane {

// How a client's transfers reach the network.
struct TransportSettings {
    // An explicit proxy ("http://host:port"); none means no proxy at all, whatever the
    // environment's http_proxy says.
    std::optional<std::string> proxy{};
    // When set, the server must present exactly this certificate's public key (for devices with
    // self-signed certificates); the usual chain and name checks are then replaced by the pin.
    std::optional<std::string> pinnedCertificatePEM{};
};

} // namespace korvane
