#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One link of an unfolded chain, without its cause.
struct ChainEntry {
    std::string name;
    std::string message;
    std::optional<std::string> code;

    bool operator==(const ChainEntry&) const = default;
};

// The links of a failure, outermost first. The value is what a handler caught
// (std::current_exception()): an error that is an UploadErrorChainLink is followed to its cause;
// an SFTPTransportError answers as the SFTP module's link; any other std::exception and a thrown
// string end the chain with a plain "Error"; anything else ends it without an entry. At most
// eight links are read: a ninth and later ones are never looked at.
std::vector<ChainEntry> uploadErrorChain(const std::exception_ptr& value);

} // namespace korvane
