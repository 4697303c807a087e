#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// How a client's transfers reach the network.
struct TransportSettings {
    // An explicit proxy ("http://host:port"); none means no proxy at all, whatever the
    // environment's http_proxy says.
    std::optional<std::string> proxy{};
    // When set, the server must present exactly this certificate's public key (for devices with
    // self-signed certificates); the usual chain and name checks are then replaced by the pin.
    std::optional<std::string> pinnedCertificatePEM{};
    // For a device whose self-signed certificate is trusted on first use: called on the network
    // thread during each TLS handshake with the peer's own certificate (DER); false ends the
    // handshake before anything of the request is sent. It takes the place of the chain and name
    // checks. A client with a check runs on an engine of its own, so that no connection accepted
    // by one check is reused under another.
    std::function<bool(std::string_view certificateDER)> peerCertificateCheck{};
};

} // namespace korvane
