#include "KorvaneCore/assistant/PhotoEntity.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/EntityFallbackTitle.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

JSONValue JSONCoder<PhotoEntity>::encode(const PhotoEntity& value) {
    JSONValue::Object members;
    RecordCoding::put(members, "id", value.id);
    RecordCoding::put(members, "name", value.name);
    RecordCoding::put(members, "thumbnail", value.thumbnail);
    RecordCoding::put(members, "original", value.original);
    RecordCoding::put(members, "rotation", value.rotation);
    RecordCoding::putIfPresent(members, "originalRotation", value.originalRotation);
    RecordCoding::putIfPresent(members, "edited", value.edited);
    RecordCoding::putIfPresent(members, "capturedAt", value.capturedAt);
    RecordCoding::putIfPresent(members, "place", value.place);
    RecordCoding::putIfPresent(members, "latitude", value.latitude);
    RecordCoding::putIfPresent(members, "longitude", value.longitude);
    return members;
}

PhotoEntity JSONCoder<PhotoEntity>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "PhotoEntity");
    PhotoEntity e;
    e.id = decodeLenientInt(members, "id");
    e.name = decodeLenient<std::string>(members, "name").value_or(entityFallbackTitle(e.id));
    auto thumbnail = decodeLenient<AssistantEntityImage>(members, "thumbnail");
    auto original = decodeLenient<AssistantEntityImage>(members, "original");
    if (!thumbnail && !original) {
        throw AssistantDecodingError("thumbnail", "A photo needs a picture");
    }
    e.thumbnail = thumbnail ? *thumbnail : *original;
    e.original = original ? *original : *thumbnail;
    e.rotation = decodeLenient<std::int64_t>(members, "rotation").value_or(0);
    e.originalRotation = decodeLenient<std::int64_t>(members, "originalRotation");
    e.edited = decodeLenient<AssistantEntityImage>(members, "edited");
    e.capturedAt = decodeLenient<double>(members, "capturedAt");
    if (auto place = decodeLenient<std::string>(members, "place")) {
        e.place = trimmedNonEmpty(*place);
    }
    e.latitude = decodeLenient<double>(members, "latitude");
    e.longitude = decodeLenient<double>(members, "longitude");
    return e;
}

} // namespace korvane
