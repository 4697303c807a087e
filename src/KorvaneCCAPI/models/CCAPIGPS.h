#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// A latitude or longitude as three fractions, each written numerator first ([48, 1]); the lists
// are kept as they come, whatever their length.
struct CCAPIGPSRational {
    std::vector<std::int64_t> degree;
    std::vector<std::int64_t> minute;
    std::vector<std::int64_t> second;

    static CCAPIGPSRational decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIGPSRational&) const = default;
};

// A time of day as three fractions.
struct CCAPITimeRational {
    std::vector<std::int64_t> hour;
    std::vector<std::int64_t> minute;
    std::vector<std::int64_t> second;

    static CCAPITimeRational decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPITimeRational&) const = default;
};

// One GPS position with its time stamp, as a file's GPS change carries it.
struct CCAPIGPS {
    std::string latitudeRef;
    CCAPIGPSRational latitude;
    std::string longitudeRef;
    CCAPIGPSRational longitude;
    std::string altitudeRef;
    std::vector<std::int64_t> altitude;
    CCAPITimeRational timestamp;
    std::string mapDatum;
    std::string status;
    std::string dateStamp;

    static CCAPIGPS decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIGPS&) const = default;
};

} // namespace korvane
