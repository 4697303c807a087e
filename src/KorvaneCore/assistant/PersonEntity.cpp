/*
 * Reads and writes the person record through one field table, so that both directions use the same
 * keys. Decoding throws unless the value is an object with an integer id.
 */
#include "KorvaneCore/assistant/PersonEntity.h"

#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// A portraitUrl of nothing but white space reads as none, whereas name is kept as sent, even when
// blank.
const auto personEntityFields =
    RecordCoding::FieldTable<PersonEntity>("PersonEntity")
        .member(LenientFields::integer("id", &PersonEntity::id))
        .member(LenientFields::optional("name", &PersonEntity::name))
        .member(LenientFields::defaulted("photoCount", &PersonEntity::photoCount, 0))
        .member(LenientFields::trimmedText("portraitUrl", &PersonEntity::portraitUrl));

} // namespace

JSONValue JSONCoder<PersonEntity>::encode(const PersonEntity& value) {
    return personEntityFields.encode(value);
}

PersonEntity JSONCoder<PersonEntity>::decode(const JSONValue& value) {
    return personEntityFields.read(decodeObject(value, "PersonEntity"));
}

} // namespace korvane
