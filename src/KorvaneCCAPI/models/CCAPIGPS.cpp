#include "KorvaneCCAPI/models/CCAPIGPS.h"

namespace korvane {

using RecordCoding::required;
using Integers = std::vector<std::int64_t>;

CCAPIGPSRational CCAPIGPSRational::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIGPSRational");
    return {required<Integers>(m, "degree"), required<Integers>(m, "minute"),
            required<Integers>(m, "second")};
}

OrderedJSON CCAPIGPSRational::encodeJSON() const {
    return CCAPIObjectWriter().put("degree", degree).put("minute", minute).put("second", second).take();
}

CCAPITimeRational CCAPITimeRational::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPITimeRational");
    return {required<Integers>(m, "hour"), required<Integers>(m, "minute"), required<Integers>(m, "second")};
}

OrderedJSON CCAPITimeRational::encodeJSON() const {
    return CCAPIObjectWriter().put("hour", hour).put("minute", minute).put("second", second).take();
}

CCAPIGPS CCAPIGPS::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIGPS");
    return {required<std::string>(m, "latitude_ref"),    required<CCAPIGPSRational>(m, "latitude"),
            required<std::string>(m, "longitude_ref"),   required<CCAPIGPSRational>(m, "longitude"),
            required<std::string>(m, "altitude_ref"),    required<Integers>(m, "altitude"),
            required<CCAPITimeRational>(m, "timestamp"), required<std::string>(m, "mapdatum"),
            required<std::string>(m, "status"),          required<std::string>(m, "datestamp")};
}

OrderedJSON CCAPIGPS::encodeJSON() const {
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

} // namespace korvane
