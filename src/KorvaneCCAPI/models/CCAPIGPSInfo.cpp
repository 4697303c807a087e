#include "KorvaneCCAPI/models/CCAPIGPSInfo.h"

namespace korvane {

using RecordCoding::optional;
using RecordCoding::required;
using Integers = std::vector<std::int64_t>;

CCAPIGPSInfo CCAPIGPSInfo::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIGPSInfo");
    return {required<std::string>(m, "latitude_ref"),  required<Integers>(m, "latitude"),
            required<std::string>(m, "longitude_ref"), required<Integers>(m, "longitude"),
            required<std::string>(m, "altitude_ref"),  required<Integers>(m, "altitude"),
            required<Integers>(m, "timestamp"),        required<std::string>(m, "mapdatum"),
            required<std::string>(m, "status"),        required<std::string>(m, "datestamp")};
}

OrderedJSON CCAPIGPSInfo::encodeJSON() const {
    return CCAPIObjectWriter()
        .put("latitude_ref", latitudeRef)
        .put("latitude", latitude)
        .put("longitude_ref", longitudeRef)
        .put("longitude", longitude)
        .put("altitude_ref", altitudeRef)
        .put("altitude", altitude)
        .put("timestamp", timestamp)
        .put("mapdatum", mapDatum)
        .put("status", status)
        .put("datestamp", dateStamp)
        .take();
}

std::optional<CCAPIGPS> CCAPIGPSInfo::toGPS() const {
    if (latitude.size() != 6 || longitude.size() != 6 || timestamp.size() != 6) {
        return std::nullopt;
    }
    auto pair = [](const Integers& flat, std::size_t first) {
        return Integers{flat[first], flat[first + 1]};
    };
    auto rational = [&](const Integers& flat) {
        return CCAPIGPSRational{pair(flat, 0), pair(flat, 2), pair(flat, 4)};
    };
    return CCAPIGPS{latitudeRef,
                    rational(latitude),
                    longitudeRef,
                    rational(longitude),
                    altitudeRef,
                    altitude,
                    CCAPITimeRational{pair(timestamp, 0), pair(timestamp, 2), pair(timestamp, 4)},
                    mapDatum,
                    status,
                    dateStamp};
}

} // namespace korvane
