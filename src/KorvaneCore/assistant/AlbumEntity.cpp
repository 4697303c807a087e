#include "KorvaneCore/assistant/AlbumEntity.h"

#include "KorvaneCore/assistant/EntityFallbackTitle.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

JSONValue JSONCoder<AlbumEntity>::encode(const AlbumEntity& value) {
    JSONValue::Object members;
    RecordCoding::put(members, "id", value.id);
    RecordCoding::put(members, "name", value.name);
    RecordCoding::putIfPresent(members, "cover", value.cover);
    RecordCoding::put(members, "photoCount", value.photoCount);
    RecordCoding::put(members, "visibility", value.visibility);
    RecordCoding::putIfPresent(members, "dateFrom", value.dateFrom);
    RecordCoding::putIfPresent(members, "dateTo", value.dateTo);
    RecordCoding::put(members, "owned", value.owned);
    return members;
}

AlbumEntity JSONCoder<AlbumEntity>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "AlbumEntity");
    AlbumEntity e;
    e.id = decodeLenientInt(members, "id");
    e.name = decodeLenient<std::string>(members, "name").value_or(entityFallbackTitle(e.id));
    e.cover = decodeLenient<AssistantEntityImage>(members, "cover");
    e.photoCount = decodeLenient<std::int64_t>(members, "photoCount").value_or(0);
    e.visibility = decodeLenient<std::string>(members, "visibility").value_or("private");
    e.dateFrom = decodeLenient<double>(members, "dateFrom");
    e.dateTo = decodeLenient<double>(members, "dateTo");
    e.owned = decodeLenient<bool>(members, "owned").value_or(false);
    return e;
}

} // namespace korvane
