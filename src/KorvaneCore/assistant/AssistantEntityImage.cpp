/*
 * Reads and writes a library picture as a JSON object through one field table, so both directions
 * share the same member list. The URL is the strict field and can make a read throw; the others go
 * through the lenient readers. The aspect ratio is worked out on demand from the stored size.
 */
#include "KorvaneCore/assistant/AssistantEntityImage.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

std::optional<double> AssistantEntityImage::aspectRatio() const {
    // The positive test keeps zero out of the division and also refuses NaN, since NaN > 0 is
    // false. A 300 by 200 picture gives 1.5.
    if (width && height && *width > 0 && *height > 0) {
        return *width / *height;
    }
    return std::nullopt;
}

namespace {

// The picture's address: there, a string and not empty.
struct PictureURL {
    void read(const JSONValue::Object& members, AssistantEntityImage& image) const {
        image.url = decodeRequiredString(members, "url");
        // Encoding makes no such check, so an image built in code with an empty URL is written but
        // cannot be read back.
        if (image.url.empty()) {
            throw AssistantDecodingError("url", "An entity image needs a URL");
        }
    }
    template <class Writer> void write(Writer& writer, const AssistantEntityImage& image) const {
        writer.put("url", image.url);
    }
};

const auto entityImageFields =
    RecordCoding::FieldTable<AssistantEntityImage>("AssistantEntityImage")
        .member(PictureURL{})
        .member(LenientFields::optional("width", &AssistantEntityImage::width))
        .member(LenientFields::optional("height", &AssistantEntityImage::height))
        .member(LenientFields::trimmedText("blurhash", &AssistantEntityImage::blurhash))
        .member(LenientFields::optional("rotation", &AssistantEntityImage::rotation));

} // namespace

JSONValue JSONCoder<AssistantEntityImage>::encode(const AssistantEntityImage& image) {
    return entityImageFields.encode(image);
}

AssistantEntityImage JSONCoder<AssistantEntityImage>::decode(const JSONValue& value) {
    return entityImageFields.read(decodeObject(value, "AssistantEntityImage"));
}

} // namespace korvane
