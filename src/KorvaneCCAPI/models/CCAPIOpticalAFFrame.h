#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>

namespace korvane {

// One AF frame or area.
struct CCAPIOpticalAFFrame {
    std::optional<std::int64_t> select;
    std::optional<std::int64_t> x;
    std::optional<std::int64_t> y;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;

    static CCAPIOpticalAFFrame decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIOpticalAFFrame&) const = default;
};

} // namespace korvane
