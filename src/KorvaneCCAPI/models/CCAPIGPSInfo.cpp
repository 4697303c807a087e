/*
 * Converts the flat GPS record from and to JSON and regroups it into the nested CCAPIGPS. Decoding
 * accepts integer lists of any length; the demand for six integers is made later, in toGPS, so a
 * record may decode and still have no nested form.
 */
#include "KorvaneCCAPI/models/CCAPIGPSInfo.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

using Integers = std::vector<std::int64_t>;

namespace {

constexpr auto gpsInfoFields = CCAPIFieldTable<CCAPIGPSInfo>("CCAPIGPSInfo")
                                   .required("latitude_ref", &CCAPIGPSInfo::latitudeRef)
                                   .required("latitude", &CCAPIGPSInfo::latitude)
                                   .required("longitude_ref", &CCAPIGPSInfo::longitudeRef)
                                   .required("longitude", &CCAPIGPSInfo::longitude)
                                   .required("altitude_ref", &CCAPIGPSInfo::altitudeRef)
                                   .required("altitude", &CCAPIGPSInfo::altitude)
                                   .required("timestamp", &CCAPIGPSInfo::timestamp)
                                   .required("mapdatum", &CCAPIGPSInfo::mapDatum)
                                   .required("status", &CCAPIGPSInfo::status)
                                   .required("datestamp", &CCAPIGPSInfo::dateStamp);

} // namespace

CCAPIGPSInfo CCAPIGPSInfo::decodeJSON(const JSONValue& json) {
    return gpsInfoFields.decode(json);
}

OrderedJSON CCAPIGPSInfo::encodeJSON() const {
    return gpsInfoFields.encode(*this);
}

// Altitude is not part of the length check because it is a plain list in both forms and is copied
// as it is.
std::optional<CCAPIGPS> CCAPIGPSInfo::toGPS() const {
    if (latitude.size() != 6 || longitude.size() != 6 || timestamp.size() != 6) {
        return std::nullopt;
    }
    // Reads flat[first] and flat[first + 1] without a bounds check, so the size test above has to
    // come first. The braces matter: Integers{48, 1} is the two elements 48 and 1, while
    // Integers(48, 1) would be 48 elements of value 1.
    auto pair = [](const Integers& flat, std::size_t first) {
        return Integers{flat[first], flat[first + 1]};
    };
    // Takes the pairs at 0, 2 and 4: [48, 1, 51, 1, 30, 1] becomes degree [48, 1], minute [51, 1],
    // second [30, 1].
    auto rational = [&](const Integers& flat) {
        return CCAPIGPSRational{pair(flat, 0), pair(flat, 2), pair(flat, 4)};
    };
    // Filled by position, so the order has to follow the fields of CCAPIGPS; two swapped strings
    // would still compile.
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
