/*
 * Carries a probe's video facts to JSON in two key orders and reads either one back. Two field
 * tables name the same six facts, and encoding walks one of them to fill an ordered writer.
 * Reading looks keys up by name, so one reader serves both layouts. Trimming a probe's answer is a
 * round trip through the row layout, which means a fact survives only if the row table writes it
 * and the reader picks it up.
 */
#include "KorvaneTransfer/model/VideoFactsJSON.h"

#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneTransfer/model/UploadDecodingError.h"

#include <limits>

namespace korvane {

namespace {

// Writes the members in the order they come, as the stored files keep them.
class OrderedFactsWriter {
public:
    template <class T> OrderedFactsWriter& put(std::string_view key, const T& value) {
        object_.setValue(key, OrderedJSON(value));
        return *this;
    }
    template <class T> OrderedFactsWriter& putIfPresent(std::string_view key, const std::optional<T>& value) {
        if (value) {
            put(key, *value);
        }
        return *this;
    }
    // Moves the object out, so this is the last call on a writer; further puts would not add to
    // what was taken.
    OrderedJSON::Object take() { return std::move(object_); }

private:
    OrderedJSON::Object object_;
};

using FactsTable = RecordCoding::FieldTable<VideoMetadata, OrderedFactsWriter>;

// Order matters here, since the encoded keys follow it. A new stored fact has to be added to this
// table, to the queue file's table and to fromJSON, or it is lost on one of the paths.
const auto rowFactsFields = FactsTable("UploadVideoMeta")
                                .required("durationSeconds", &VideoMetadata::durationSeconds)
                                .required("width", &VideoMetadata::width)
                                .required("height", &VideoMetadata::height)
                                .required("codec", &VideoMetadata::videoCodec)
                                .optional("frameRate", &VideoMetadata::frameRate)
                                .required("hasAudio", &VideoMetadata::hasAudio);

// Differs from the row table only in placing "frameRate" after "hasAudio". Merging the two would
// change the key order of one output whenever a rate is present.
const auto queueFileFactsFields = FactsTable("UploadVideoMeta")
                                      .required("durationSeconds", &VideoMetadata::durationSeconds)
                                      .required("width", &VideoMetadata::width)
                                      .required("height", &VideoMetadata::height)
                                      .required("codec", &VideoMetadata::videoCodec)
                                      .required("hasAudio", &VideoMetadata::hasAudio)
                                      .optional("frameRate", &VideoMetadata::frameRate);

} // namespace

VideoMetadata VideoFactsJSON::kept(const VideoMetadata& facts) {
    // Read back from the values themselves, never from text: a duration or rate that JSON has no
    // text for stays what it was.
    return fromJSON(json(facts));
}

OrderedJSON::Object VideoFactsJSON::json(const VideoMetadata& facts) {
    return rowFactsFields.encode(facts);
}

OrderedJSON::Object VideoFactsJSON::queueFileJSON(const VideoMetadata& facts) {
    return queueFileFactsFields.encode(facts);
}

namespace {

int pixels(const OrderedJSON::Object& object, std::string_view key) {
    const std::int64_t value = UploadDecoding::integer(object, key);
    // The bounds are tested before narrowing: 2147483648 is one above the largest 32-bit int and
    // throws instead of turning into another number.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw UploadDecodingError("\"" + std::string(key) + "\" is out of range");
    }
    return static_cast<int>(value);
}

} // namespace

// Starts from a default VideoMetadata and fills six members, so the facts without a key here keep
// their defaults; kept relies on this to drop them.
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
