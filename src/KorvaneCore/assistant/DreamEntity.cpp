/*
 * Reads and writes a dream's JSON through one field table, so both directions share the same keys,
 * and picks the text that names the dream.
 */
#include "KorvaneCore/assistant/DreamEntity.h"

#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// The fallbacks for date, status and photoCount repeat the struct's own initial values. Keep the
// two in step, or a decoded dream would differ from a default one.
const auto dreamEntityFields =
    RecordCoding::FieldTable<DreamEntity>("DreamEntity")
        .member(LenientFields::integer("id", &DreamEntity::id))
        .member(LenientFields::optional("title", &DreamEntity::title))
        .member(LenientFields::defaulted("date", &DreamEntity::date, ""))
        .member(LenientFields::defaulted("status", &DreamEntity::status, "pending"))
        .member(LenientFields::optional("cover", &DreamEntity::cover))
        .member(LenientFields::defaulted("photoCount", &DreamEntity::photoCount, 0));

} // namespace

JSONValue JSONCoder<DreamEntity>::encode(const DreamEntity& value) {
    return dreamEntityFields.encode(value);
}

DreamEntity JSONCoder<DreamEntity>::decode(const JSONValue& value) {
    return dreamEntityFields.read(decodeObject(value, "DreamEntity"));
}

std::string DreamEntity::label() const {
    // The result can still be empty, when the date is empty too.
    return title && !title->empty() ? *title : date;
}

} // namespace korvane
