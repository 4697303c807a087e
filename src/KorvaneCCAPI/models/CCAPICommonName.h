#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// The common name of the camera's server certificate.
struct CCAPICommonName {
    std::string commonname;

    static CCAPICommonName decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICommonName&) const = default;
};

} // namespace korvane
