/*
 * Converts a video payload between JSON and VideoEntity through one field table shared by both
 * directions. Decoding first takes the value as an object, then reads the members from it.
 */
#include "KorvaneCore/assistant/VideoEntity.h"

#include "KorvaneCore/assistant/EntityFallbackTitle.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// The fallback title is built from video.id, so the id has to be read before the title. The
// default status repeats the struct's own initializer; change both together, or decoded and
// default-constructed videos will differ.
const auto videoEntityFields =
    RecordCoding::FieldTable<VideoEntity>("VideoEntity")
        .member(LenientFields::integer("id", &VideoEntity::id))
        .member(LenientFields::named(
            "title", &VideoEntity::title,
            [](const VideoEntity& video) { return entityFallbackTitle(video.id); }, true))
        .member(LenientFields::optional("poster", &VideoEntity::poster))
        .member(LenientFields::optional("durationSeconds", &VideoEntity::durationSeconds))
        .member(LenientFields::defaulted("status", &VideoEntity::status, "completed"))
        .member(LenientFields::optional("createdAt", &VideoEntity::createdAt));

} // namespace

JSONValue JSONCoder<VideoEntity>::encode(const VideoEntity& value) {
    return videoEntityFields.encode(value);
}

VideoEntity JSONCoder<VideoEntity>::decode(const JSONValue& value) {
    return videoEntityFields.read(decodeObject(value, "VideoEntity"));
}

} // namespace korvane
