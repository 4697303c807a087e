#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>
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

// The body of a file's GPS change: {"action": "gps", "gps": {…}}. Only ever sent.
struct CCAPIModifyContentGPSBody {
    std::string action;
    CCAPIGPS gps;

    explicit CCAPIModifyContentGPSBody(CCAPIGPS position)
        : action("gps")
        , gps(std::move(position)) {}

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIModifyContentGPSBody&) const = default;
};

// A GPS change body carrying the flat form under "value".
struct CCAPIModifyContentGPSRequest {
    std::string action;
    CCAPIGPSInfo value;

    explicit CCAPIModifyContentGPSRequest(CCAPIGPSInfo info)
        : action("gps")
        , value(std::move(info)) {}
    CCAPIModifyContentGPSRequest(std::string action, CCAPIGPSInfo info)
        : action(std::move(action))
        , value(std::move(info)) {}

    static CCAPIModifyContentGPSRequest decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIModifyContentGPSRequest&) const = default;
};

} // namespace korvane
