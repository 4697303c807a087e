/*
 * Derives from a photo's details the image to show for it and its entity record. The newest edit
 * leads: entityImage prefers it to the thumbnail and the original, and photoEntity also adds it as
 * the edited image. Title and place are taken from PhotoCardFacts, so that card and entity agree.
 */
#include "KorvaneCore/assistant/PhotoCardDetails.h"

#include "KorvaneCore/assistant/PhotoCardFacts.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

namespace {

std::optional<double> size(const std::optional<std::int64_t>& pixels) {
    return pixels ? std::optional<double>(static_cast<double>(*pixels)) : std::nullopt;
}

} // namespace

// Null when there are no edits. The strict comparison keeps the first of several edits with the
// same createdAt. The pointer refers into `edits`, so it must not be kept across a change to them.
const PhotoCardDetails::Edit* PhotoCardDetails::latestEdit() const {
    const Edit* latest = nullptr;
    for (const auto& edit : edits) {
        if (!latest || edit.createdAt > latest->createdAt) {
            latest = &edit;
        }
    }
    return latest;
}

AssistantEntityImage PhotoCardDetails::entityImage() const {
    if (const Edit* edit = latestEdit()) {
        return {trimmedNonEmpty(edit->thumbnailUrl).value_or(edit->url), static_cast<double>(edit->width),
                static_cast<double>(edit->height), edit->blurhash, 0};
    }
    if (auto thumbnail = trimmedNonEmpty(thumbnailUrl)) {
        return {*thumbnail, size(width), size(height), blurhash, rotation};
    }
    return {url, size(width), size(height), blurhash, originalRotation};
}

PhotoEntity PhotoCardDetails::photoEntity() const {
    PhotoCardFacts cardFacts(*this);
    auto fullsize = trimmedNonEmpty(fullsizeUrl);
    PhotoEntity entity;
    entity.id = id;
    entity.name = cardFacts.title;
    entity.thumbnail = entityImage();
    // This image gets no rotation of its own; its turn travels in entity.originalRotation, set
    // below.
    entity.original = {fullsize.value_or(url), size(width), size(height), blurhash, std::nullopt};
    entity.rotation = rotation;
    // The full-size rendition is turned like the thumbnail; the uploaded file has its own rotation.
    entity.originalRotation = fullsize ? rotation : originalRotation;
    if (const Edit* edit = latestEdit()) {
        entity.edited = AssistantEntityImage{edit->url, static_cast<double>(edit->width),
                                             static_cast<double>(edit->height), edit->blurhash, 0};
    }
    entity.capturedAt = capturedAt;
    entity.place = cardFacts.place;
    return entity;
}

PhotoCardFacts PhotoCardDetails::facts() const {
    return PhotoCardFacts(*this);
}

} // namespace korvane
