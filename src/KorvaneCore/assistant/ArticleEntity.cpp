#include "KorvaneCore/assistant/ArticleEntity.h"

#include "KorvaneCore/assistant/EntityFallbackTitle.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

JSONValue JSONCoder<ArticleEntity>::encode(const ArticleEntity& value) {
    JSONValue::Object members;
    RecordCoding::put(members, "id", value.id);
    RecordCoding::put(members, "title", value.title);
    RecordCoding::put(members, "status", value.status);
    RecordCoding::put(members, "albumId", value.albumId);
    RecordCoding::put(members, "albumName", value.albumName);
    RecordCoding::putIfPresent(members, "cover", value.cover);
    RecordCoding::put(members, "languages", value.languages);
    RecordCoding::putIfPresent(members, "updatedAt", value.updatedAt);
    return members;
}

ArticleEntity JSONCoder<ArticleEntity>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "ArticleEntity");
    ArticleEntity e;
    e.id = decodeLenientInt(members, "id");
    auto title = decodeLenient<std::string>(members, "title");
    e.title = (title ? trimmedNonEmpty(*title) : std::nullopt).value_or(entityFallbackTitle(e.id));
    e.status = decodeLenient<std::string>(members, "status").value_or("draft");
    e.albumId = decodeLenient<std::int64_t>(members, "albumId").value_or(0);
    e.albumName = decodeLenient<std::string>(members, "albumName").value_or("");
    e.cover = decodeLenient<AssistantEntityImage>(members, "cover");
    e.languages =
        decodeLenient<std::vector<std::string>>(members, "languages").value_or(std::vector<std::string>{});
    e.updatedAt = decodeLenient<double>(members, "updatedAt");
    return e;
}

} // namespace korvane
