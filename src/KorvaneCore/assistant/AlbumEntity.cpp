/*
 * Maps an album payload to and from JSON through one field table, so encode and decode share the
 * same keys. Decoding first passes the value through decodeObject, then lets the table fill an
 * AlbumEntity.
 */
#include "KorvaneCore/assistant/AlbumEntity.h"

#include "KorvaneCore/assistant/EntityFallbackTitle.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// The fallback name is computed from album.id, so the id must be filled in before the name; keep
// its row first. The defaults written here repeat the member initializers of the struct.
const auto albumEntityFields =
    RecordCoding::FieldTable<AlbumEntity>("AlbumEntity")
        .member(LenientFields::integer("id", &AlbumEntity::id))
        .member(LenientFields::named("name", &AlbumEntity::name,
                                     [](const AlbumEntity& album) { return entityFallbackTitle(album.id); }))
        .member(LenientFields::optional("cover", &AlbumEntity::cover))
        .member(LenientFields::defaulted("photoCount", &AlbumEntity::photoCount, 0))
        .member(LenientFields::defaulted("visibility", &AlbumEntity::visibility, "private"))
        .member(LenientFields::optional("dateFrom", &AlbumEntity::dateFrom))
        .member(LenientFields::optional("dateTo", &AlbumEntity::dateTo))
        .member(LenientFields::defaulted("owned", &AlbumEntity::owned, false));

} // namespace

JSONValue JSONCoder<AlbumEntity>::encode(const AlbumEntity& value) {
    return albumEntityFields.encode(value);
}

AlbumEntity JSONCoder<AlbumEntity>::decode(const JSONValue& value) {
    return albumEntityFields.read(decodeObject(value, "AlbumEntity"));
}

} // namespace korvane
