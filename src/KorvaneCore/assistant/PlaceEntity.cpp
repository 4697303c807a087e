/*
 * Converts a place payload between JSON and PlaceEntity through one field table shared by both
 * directions, and builds the text that labels a place.
 */
#include "KorvaneCore/assistant/PlaceEntity.h"

#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// City and country fall back to empty strings rather than to an absent value, and label() relies
// on that by testing them with empty().
const auto placeEntityFields =
    RecordCoding::FieldTable<PlaceEntity>("PlaceEntity")
        .member(LenientFields::integer("id", &PlaceEntity::id))
        .member(LenientFields::defaulted("city", &PlaceEntity::city, ""))
        .member(LenientFields::trimmedText("state", &PlaceEntity::state))
        .member(LenientFields::defaulted("country", &PlaceEntity::country, ""))
        .member(LenientFields::defaulted("photoCount", &PlaceEntity::photoCount, 0))
        .member(LenientFields::optional("firstVisitedAt", &PlaceEntity::firstVisitedAt))
        .member(LenientFields::optional("latitude", &PlaceEntity::latitude))
        .member(LenientFields::optional("longitude", &PlaceEntity::longitude));

} // namespace

JSONValue JSONCoder<PlaceEntity>::encode(const PlaceEntity& value) {
    return placeEntityFields.encode(value);
}

PlaceEntity JSONCoder<PlaceEntity>::decode(const JSONValue& value) {
    return placeEntityFields.read(decodeObject(value, "PlaceEntity"));
}

std::string PlaceEntity::label() const {
    // With both names empty this returns the empty country, so the label is empty too. The
    // separator appears only when both are set, as in "Paris, France".
    if (city.empty()) {
        return country;
    }
    if (country.empty()) {
        return city;
    }
    return city + ", " + country;
}

} // namespace korvane
