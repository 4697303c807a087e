#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// An answer taken as raw bytes with the three headers that describe them.
struct CCAPIBinaryResponse {
    std::string data;
    std::optional<std::string> contentType;
    std::optional<std::string> contentRange;
    std::optional<std::string> acceptRanges;

    bool operator==(const CCAPIBinaryResponse&) const = default;
};

} // namespace korvane
