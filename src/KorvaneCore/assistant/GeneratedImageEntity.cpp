/*
 * Reads and writes the JSON of a generated picture through a field table with one custom member
 * for the image. A bad image fails the whole payload instead of falling back to a default.
 */
#include "KorvaneCore/assistant/GeneratedImageEntity.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

namespace {

// The picture is what this payload is for, so its own reading error is the payload's.
struct GeneratedPicture {
    // A missing key and an explicit null are treated alike and raise an error that names the key.
    // For any other value, an error from the image's own coder passes to the caller unchanged.
    void read(const JSONValue::Object& members, GeneratedImageEntity& entity) const {
        const auto image = members.find("image");
        if (image == members.end() || image->second.isNull()) {
            throw AssistantDecodingError("image", "No value associated with key \"image\"");
        }
        entity.image = JSONCoder<AssistantEntityImage>::decode(image->second);
    }
    template <class Writer> void write(Writer& writer, const GeneratedImageEntity& entity) const {
        writer.put("image", entity.image);
    }
};

// GeneratedPicture takes a place in the table beside the ready-made id field, supplying its own
// read and write.
const auto generatedImageEntityFields = RecordCoding::FieldTable<GeneratedImageEntity>("GeneratedImageEntity")
                                            .member(LenientFields::integer("id", &GeneratedImageEntity::id))
                                            .member(GeneratedPicture{});

} // namespace

JSONValue JSONCoder<GeneratedImageEntity>::encode(const GeneratedImageEntity& value) {
    return generatedImageEntityFields.encode(value);
}

GeneratedImageEntity JSONCoder<GeneratedImageEntity>::decode(const JSONValue& value) {
    return generatedImageEntityFields.read(decodeObject(value, "GeneratedImageEntity"));
}

} // namespace korvane
