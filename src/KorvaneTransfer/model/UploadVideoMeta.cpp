/*
 * Turns a video's row facts into an ordered JSON object and back. Reading goes key by key and
 * stops at the first one that is missing, mistyped or out of range, so no half-filled value is
 * ever returned.
 */
#include "KorvaneTransfer/model/UploadVideoMeta.h"

#include "KorvaneTransfer/model/UploadDecodingError.h"

#include <limits>

namespace korvane {

OrderedJSON::Object UploadVideoMeta::json() const {
    OrderedJSON::Object object{{"durationSeconds", OrderedJSON(durationSeconds)},
                               {"width", OrderedJSON(width)},
                               {"height", OrderedJSON(height)},
                               {"codec", OrderedJSON(codec)}};
    // Set between "codec" and "hasAudio" because the object keeps insertion order; moving this
    // step would change the written key order.
    if (frameRate) {
        object.setValue("frameRate", OrderedJSON(*frameRate));
    }
    object.setValue("hasAudio", OrderedJSON(hasAudio));
    return object;
}

namespace {

int pixels(const OrderedJSON::Object& object, std::string_view key) {
    const std::int64_t value = UploadDecoding::integer(object, key);
    // Checked while still 64 bits wide: 3000000000 exceeds 2147483647 and throws here, where a
    // bare cast would lose the value. Zero and negative numbers pass.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw UploadDecodingError("\"" + std::string(key) + "\" is out of range");
    }
    return static_cast<int>(value);
}

} // namespace

UploadVideoMeta UploadVideoMeta::fromJSON(const OrderedJSON& value) {
    const auto& object = UploadDecoding::object(value, "UploadVideoMeta");
    UploadVideoMeta meta;
    meta.durationSeconds = UploadDecoding::number(object, "durationSeconds");
    meta.width = pixels(object, "width");
    meta.height = pixels(object, "height");
    meta.codec = UploadDecoding::string(object, "codec");
    if (const OrderedJSON* rate = object.value("frameRate"); rate && !rate->isNull()) {
        meta.frameRate = UploadDecoding::number(object, "frameRate");
    }
    meta.hasAudio = UploadDecoding::boolean(object, "hasAudio");
    return meta;
}

} // namespace korvane
