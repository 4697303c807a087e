#include "KorvaneCore/assistant/DreamEntity.h"

#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

JSONValue JSONCoder<DreamEntity>::encode(const DreamEntity& value) {
    JSONValue::Object members;
    RecordCoding::put(members, "id", value.id);
    RecordCoding::putIfPresent(members, "title", value.title);
    RecordCoding::put(members, "date", value.date);
    RecordCoding::put(members, "status", value.status);
    RecordCoding::putIfPresent(members, "cover", value.cover);
    RecordCoding::put(members, "photoCount", value.photoCount);
    return members;
}

DreamEntity JSONCoder<DreamEntity>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "DreamEntity");
    DreamEntity e;
    e.id = decodeLenientInt(members, "id");
    e.title = decodeLenient<std::string>(members, "title");
    e.date = decodeLenient<std::string>(members, "date").value_or("");
    e.status = decodeLenient<std::string>(members, "status").value_or("pending");
    e.cover = decodeLenient<AssistantEntityImage>(members, "cover");
    e.photoCount = decodeLenient<std::int64_t>(members, "photoCount").value_or(0);
    return e;
}

std::string DreamEntity::label() const {
    return title && !title->empty() ? *title : date;
}

} // namespace korvane
