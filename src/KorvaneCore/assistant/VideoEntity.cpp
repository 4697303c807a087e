#include "KorvaneCore/assistant/VideoEntity.h"

#include "KorvaneCore/assistant/EntityFallbackTitle.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

JSONValue JSONCoder<VideoEntity>::encode(const VideoEntity& value) {
    JSONValue::Object members;
    RecordCoding::put(members, "id", value.id);
    RecordCoding::put(members, "title", value.title);
    RecordCoding::putIfPresent(members, "poster", value.poster);
    RecordCoding::putIfPresent(members, "durationSeconds", value.durationSeconds);
    RecordCoding::put(members, "status", value.status);
    RecordCoding::putIfPresent(members, "createdAt", value.createdAt);
    return members;
}

VideoEntity JSONCoder<VideoEntity>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "VideoEntity");
    VideoEntity e;
    e.id = decodeLenientInt(members, "id");
    auto title = decodeLenient<std::string>(members, "title");
    e.title = (title ? trimmedNonEmpty(*title) : std::nullopt).value_or(entityFallbackTitle(e.id));
    e.poster = decodeLenient<AssistantEntityImage>(members, "poster");
    e.durationSeconds = decodeLenient<double>(members, "durationSeconds");
    e.status = decodeLenient<std::string>(members, "status").value_or("completed");
    e.createdAt = decodeLenient<double>(members, "createdAt");
    return e;
}

} // namespace korvane
