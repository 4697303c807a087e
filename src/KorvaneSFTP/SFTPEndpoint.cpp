/*
 * Builds the endpoint's text, where brackets keep an IPv6 address's colons apart from the port's.
 */
#include "KorvaneSFTP/SFTPEndpoint.h"

namespace korvane {

std::string SFTPEndpoint::description() const {
    const std::string port = std::to_string(this->port);
    if (host.find(':') != std::string::npos) {
        return "[" + host + "]:" + port;
    }
    return host + ":" + port;
}

} // namespace korvane
