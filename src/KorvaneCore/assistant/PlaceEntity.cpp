#include "KorvaneCore/assistant/PlaceEntity.h"

#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

JSONValue JSONCoder<PlaceEntity>::encode(const PlaceEntity& value) {
    JSONValue::Object members;
    RecordCoding::put(members, "id", value.id);
    RecordCoding::put(members, "city", value.city);
    RecordCoding::putIfPresent(members, "state", value.state);
    RecordCoding::put(members, "country", value.country);
    RecordCoding::put(members, "photoCount", value.photoCount);
    RecordCoding::putIfPresent(members, "firstVisitedAt", value.firstVisitedAt);
    RecordCoding::putIfPresent(members, "latitude", value.latitude);
    RecordCoding::putIfPresent(members, "longitude", value.longitude);
    return members;
}

PlaceEntity JSONCoder<PlaceEntity>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "PlaceEntity");
    PlaceEntity e;
    e.id = decodeLenientInt(members, "id");
    e.city = decodeLenient<std::string>(members, "city").value_or("");
    if (auto state = decodeLenient<std::string>(members, "state")) {
        e.state = trimmedNonEmpty(*state);
    }
    e.country = decodeLenient<std::string>(members, "country").value_or("");
    e.photoCount = decodeLenient<std::int64_t>(members, "photoCount").value_or(0);
    e.firstVisitedAt = decodeLenient<double>(members, "firstVisitedAt");
    e.latitude = decodeLenient<double>(members, "latitude");
    e.longitude = decodeLenient<double>(members, "longitude");
    return e;
}

std::string PlaceEntity::label() const {
    if (city.empty()) {
        return country;
    }
    if (country.empty()) {
        return city;
    }
    return city + ", " + country;
}

} // namespace korvane
