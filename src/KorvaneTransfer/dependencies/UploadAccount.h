#pragma once

#include <optional>
#include <string>

namespace korvane {

// The signed-in account as the photo half knows it.
struct UploadAccount {
    std::string id; // the account's identifier at the service
    std::optional<std::string> slug;

    bool operator==(const UploadAccount&) const = default;
};

} // namespace korvane
