/*
 * Converts a photo payload between JSON and PhotoEntity through one field table that serves both
 * directions. Decoding takes the value as an object and lets the table fill the entity; encoding
 * hands the entity to the same table. The two pictures share one custom member, because whether
 * one may be missing depends on the other.
 */
#include "KorvaneCore/assistant/PhotoEntity.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/EntityFallbackTitle.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// The photo's two pictures, each standing in for the other when only one came; a photo with
// neither does not read.
struct PhotoPictures {
    void read(const JSONValue::Object& members, PhotoEntity& photo) const {
        auto thumbnail = decodeLenient<AssistantEntityImage>(members, "thumbnail");
        auto original = decodeLenient<AssistantEntityImage>(members, "original");
        // Past this check at least one picture is set, which is what makes the dereferences below
        // valid.
        if (!thumbnail && !original) {
            throw AssistantDecodingError("thumbnail", "A photo needs a picture");
        }
        // When only an original came, both fields hold it, and a later write puts it out under
        // both keys.
        photo.thumbnail = thumbnail ? *thumbnail : *original;
        photo.original = original ? *original : *thumbnail;
    }
    template <class Writer> void write(Writer& writer, const PhotoEntity& photo) const {
        writer.put("thumbnail", photo.thumbnail).put("original", photo.original);
    }
};

// The fallback for a missing name is built from photo.id, so the id has to be filled before the
// name is read; keep it listed first.
const auto photoEntityFields =
    RecordCoding::FieldTable<PhotoEntity>("PhotoEntity")
        .member(LenientFields::integer("id", &PhotoEntity::id))
        .member(LenientFields::named("name", &PhotoEntity::name,
                                     [](const PhotoEntity& photo) { return entityFallbackTitle(photo.id); }))
        .member(PhotoPictures{})
        .member(LenientFields::defaulted("rotation", &PhotoEntity::rotation, 0))
        .member(LenientFields::optional("originalRotation", &PhotoEntity::originalRotation))
        .member(LenientFields::optional("edited", &PhotoEntity::edited))
        .member(LenientFields::optional("capturedAt", &PhotoEntity::capturedAt))
        .member(LenientFields::trimmedText("place", &PhotoEntity::place))
        .member(LenientFields::optional("latitude", &PhotoEntity::latitude))
        .member(LenientFields::optional("longitude", &PhotoEntity::longitude));

} // namespace

JSONValue JSONCoder<PhotoEntity>::encode(const PhotoEntity& value) {
    return photoEntityFields.encode(value);
}

PhotoEntity JSONCoder<PhotoEntity>::decode(const JSONValue& value) {
    return photoEntityFields.read(decodeObject(value, "PhotoEntity"));
}

} // namespace korvane
