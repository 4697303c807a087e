#include "KorvaneCore/assistant/PersonEntity.h"

#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

JSONValue JSONCoder<PersonEntity>::encode(const PersonEntity& value) {
    JSONValue::Object members;
    RecordCoding::put(members, "id", value.id);
    RecordCoding::putIfPresent(members, "name", value.name);
    RecordCoding::put(members, "photoCount", value.photoCount);
    RecordCoding::putIfPresent(members, "portraitUrl", value.portraitUrl);
    return members;
}

PersonEntity JSONCoder<PersonEntity>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "PersonEntity");
    PersonEntity e;
    e.id = decodeLenientInt(members, "id");
    e.name = decodeLenient<std::string>(members, "name");
    e.photoCount = decodeLenient<std::int64_t>(members, "photoCount").value_or(0);
    if (auto portraitUrl = decodeLenient<std::string>(members, "portraitUrl")) {
        e.portraitUrl = trimmedNonEmpty(*portraitUrl);
    }
    return e;
}

} // namespace korvane
