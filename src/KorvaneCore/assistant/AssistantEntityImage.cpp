#include "KorvaneCore/assistant/AssistantEntityImage.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

std::optional<double> AssistantEntityImage::aspectRatio() const {
    if (width && height && *width > 0 && *height > 0) {
        return *width / *height;
    }
    return std::nullopt;
}

JSONValue JSONCoder<AssistantEntityImage>::encode(const AssistantEntityImage& image) {
    JSONValue::Object members;
    RecordCoding::put(members, "url", image.url);
    RecordCoding::putIfPresent(members, "width", image.width);
    RecordCoding::putIfPresent(members, "height", image.height);
    RecordCoding::putIfPresent(members, "blurhash", image.blurhash);
    RecordCoding::putIfPresent(members, "rotation", image.rotation);
    return members;
}

AssistantEntityImage JSONCoder<AssistantEntityImage>::decode(const JSONValue& value) {
    const auto& members = decodeObject(value, "AssistantEntityImage");
    AssistantEntityImage image;
    image.url = decodeRequiredString(members, "url");
    if (image.url.empty()) {
        throw AssistantDecodingError("url", "An entity image needs a URL");
    }
    if (const JSONValue* width = value["width"]) {
        image.width = width->doubleValue();
    }
    if (const JSONValue* height = value["height"]) {
        image.height = height->doubleValue();
    }
    if (const JSONValue* blurhash = value["blurhash"]; blurhash && blurhash->stringValue()) {
        image.blurhash = trimmedNonEmpty(*blurhash->stringValue());
    }
    if (const JSONValue* rotation = value["rotation"]) {
        try {
            image.rotation = decodeLenientInt(*rotation, "rotation");
        } catch (const JSONValue::DecodingError&) {
        }
    }
    return image;
}

} // namespace korvane
