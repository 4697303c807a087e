#include "KorvaneCore/assistant/GeneratedImageEntity.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

JSONValue JSONCoder<GeneratedImageEntity>::encode(const GeneratedImageEntity& value) {
    JSONValue::Object members;
    RecordCoding::put(members, "id", value.id);
    RecordCoding::put(members, "image", value.image);
    return members;
}

GeneratedImageEntity JSONCoder<GeneratedImageEntity>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "GeneratedImageEntity");
    GeneratedImageEntity e;
    e.id = decodeLenientInt(members, "id");
    // The picture is what this payload is for, so its own reading error is the payload's.
    auto image = members.find("image");
    if (image == members.end() || image->second.isNull()) {
        throw AssistantDecodingError("image", "No value associated with key \"image\"");
    }
    e.image = JSONCoder<AssistantEntityImage>::decode(image->second);
    return e;
}

} // namespace korvane
