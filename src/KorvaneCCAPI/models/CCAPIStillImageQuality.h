#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// Still-image quality per file format, in the camera's words; absent formats stay out.
struct CCAPIStillImageQuality {
    std::optional<std::string> raw;
    std::optional<std::string> jpeg;
    std::optional<std::string> heif;

    static CCAPIStillImageQuality decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIStillImageQuality&) const = default;
};

} // namespace korvane
