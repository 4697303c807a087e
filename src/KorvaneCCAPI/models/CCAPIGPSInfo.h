#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIGPS.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The same position with the fractions written flat: six integers per coordinate and for the
// time stamp.
struct CCAPIGPSInfo {
    std::string latitudeRef;
    std::vector<std::int64_t> latitude;
    std::string longitudeRef;
    std::vector<std::int64_t> longitude;
    std::string altitudeRef;
    std::vector<std::int64_t> altitude;
    std::vector<std::int64_t> timestamp;
    std::string mapDatum;
    std::string status;
    std::string dateStamp;

    static CCAPIGPSInfo decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIGPSInfo&) const = default;

    // The nested form; none unless latitude, longitude and time stamp hold exactly six
    // integers each. The integers are copied unchecked.
    std::optional<CCAPIGPS> toGPS() const;
};

} // namespace korvane
