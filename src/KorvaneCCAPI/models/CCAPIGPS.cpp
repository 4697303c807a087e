/*
 * Converts a nested GPS position and its two fraction records from and to JSON, each through its
 * own field table. The position's table refers to members that are records themselves, so reading
 * or writing a position also goes through the coordinate and time records. All members are
 * required at both levels, which means that one missing fraction in a coordinate is enough to fail
 * the whole position.
 */
#include "KorvaneCCAPI/models/CCAPIGPS.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Only the presence and kind of each list are settled here, not its length: a degree of [48, 1]
// and one of [48] both decode.
constexpr auto gpsRationalFields = CCAPIFieldTable<CCAPIGPSRational>("CCAPIGPSRational")
                                       .required("degree", &CCAPIGPSRational::degree)
                                       .required("minute", &CCAPIGPSRational::minute)
                                       .required("second", &CCAPIGPSRational::second);

constexpr auto timeRationalFields = CCAPIFieldTable<CCAPITimeRational>("CCAPITimeRational")
                                        .required("hour", &CCAPITimeRational::hour)
                                        .required("minute", &CCAPITimeRational::minute)
                                        .required("second", &CCAPITimeRational::second);

// The list order is the order of the written members, so moving a line changes the JSON sent. The
// JSON names differ from the field names in places ("latitude_ref" for latitudeRef, "mapdatum" for
// mapDatum); the pairing exists only in this table.
constexpr auto gpsFields = CCAPIFieldTable<CCAPIGPS>("CCAPIGPS")
                               .required("latitude_ref", &CCAPIGPS::latitudeRef)
                               .required("latitude", &CCAPIGPS::latitude)
                               .required("longitude_ref", &CCAPIGPS::longitudeRef)
                               .required("longitude", &CCAPIGPS::longitude)
                               .required("altitude_ref", &CCAPIGPS::altitudeRef)
                               .required("altitude", &CCAPIGPS::altitude)
                               .required("timestamp", &CCAPIGPS::timestamp)
                               .required("mapdatum", &CCAPIGPS::mapDatum)
                               .required("status", &CCAPIGPS::status)
                               .required("datestamp", &CCAPIGPS::dateStamp);

} // namespace

CCAPIGPSRational CCAPIGPSRational::decodeJSON(const JSONValue& json) {
    return gpsRationalFields.decode(json);
}

OrderedJSON CCAPIGPSRational::encodeJSON() const {
    return gpsRationalFields.encode(*this);
}

CCAPITimeRational CCAPITimeRational::decodeJSON(const JSONValue& json) {
    return timeRationalFields.decode(json);
}

OrderedJSON CCAPITimeRational::encodeJSON() const {
    return timeRationalFields.encode(*this);
}

CCAPIGPS CCAPIGPS::decodeJSON(const JSONValue& json) {
    return gpsFields.decode(json);
}

OrderedJSON CCAPIGPS::encodeJSON() const {
    return gpsFields.encode(*this);
}

} // namespace korvane
