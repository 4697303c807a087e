#include "KorvaneTransfer/model/VideoFactsJSON.h"

#include "KorvaneTransfer/model/UploadDecodingError.h"

#include <limits>

namespace korvane {

VideoMetadata VideoFactsJSON::kept(const VideoMetadata& facts) {
    VideoMetadata kept;
    kept.durationSeconds = facts.durationSeconds;
    kept.width = facts.width;
    kept.height = facts.height;
    kept.videoCodec = facts.videoCodec;
    kept.frameRate = facts.frameRate;
    kept.hasAudio = facts.hasAudio;
    return kept;
}

OrderedJSON::Object VideoFactsJSON::json(const VideoMetadata& facts) {
    OrderedJSON::Object object{{"durationSeconds", OrderedJSON(facts.durationSeconds)},
                               {"width", OrderedJSON(facts.width)},
                               {"height", OrderedJSON(facts.height)},
                               {"codec", OrderedJSON(facts.videoCodec)}};
    if (facts.frameRate) {
        object.setValue("frameRate", OrderedJSON(*facts.frameRate));
    }
    object.setValue("hasAudio", OrderedJSON(facts.hasAudio));
    return object;
}

namespace {

int pixels(const OrderedJSON::Object& object, std::string_view key) {
    const std::int64_t value = UploadDecoding::integer(object, key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw UploadDecodingError("\"" + std::string(key) + "\" is out of range");
    }
    return static_cast<int>(value);
}

} // namespace

VideoMetadata VideoFactsJSON::fromJSON(const OrderedJSON& value) {
    const auto& object = UploadDecoding::object(value, "UploadVideoMeta");
    VideoMetadata meta;
    meta.durationSeconds = UploadDecoding::number(object, "durationSeconds");
    meta.width = pixels(object, "width");
    meta.height = pixels(object, "height");
    meta.videoCodec = UploadDecoding::string(object, "codec");
    if (const OrderedJSON* rate = object.value("frameRate"); rate && !rate->isNull()) {
        meta.frameRate = UploadDecoding::number(object, "frameRate");
    }
    meta.hasAudio = UploadDecoding::boolean(object, "hasAudio");
    return meta;
}

} // namespace korvane
