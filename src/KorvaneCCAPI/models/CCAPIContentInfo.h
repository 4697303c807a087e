#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// What the camera says about one file; its texts are kept as the camera wrote them.
struct CCAPIContentInfo {
    std::int64_t fileSize = 0;
    std::string protect;
    std::string archive;
    std::string rotate;
    std::string rating;
    std::string lastModifiedDate;
    std::optional<std::int64_t> playTime;
    std::optional<std::string> hdr;

    static CCAPIContentInfo decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIContentInfo&) const = default;
};

} // namespace korvane
