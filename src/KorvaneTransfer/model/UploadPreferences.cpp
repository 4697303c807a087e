/*
 * Turns stored settings into the value the queues carry, and that value into JSON and back, with
 * the same three key names both ways.
 */
#include "KorvaneTransfer/model/UploadPreferences.h"

#include "KorvaneTransfer/model/UploadDecodingError.h"

#include <limits>

namespace korvane {

UploadPreferences::UploadPreferences(const DesktopUploadPreferences& stored)
    : concurrency(UploadConcurrency::clamp(stored.concurrency))
    , autoStart(stored.autoStart)
    , autoStartOffered(stored.autoStartOffered) {}

OrderedJSON::Object UploadPreferences::json() const {
    return OrderedJSON::Object{{"concurrency", OrderedJSON(concurrency)},
                               {"autoStart", OrderedJSON(autoStart)},
                               {"autoStartOffered", OrderedJSON(autoStartOffered)}};
}

UploadPreferences UploadPreferences::fromJSON(const OrderedJSON& value) {
    const auto& object = UploadDecoding::object(value, "UploadPreferences");
    const std::int64_t concurrency = UploadDecoding::integer(object, "concurrency");
    // Checked while the number is still 64 bits wide: with a 32-bit int, the cast below would turn
    // 4294967297 into 1 and accept it. A number within int's range is kept as read, without the
    // clamp applied to stored settings.
    if (concurrency < std::numeric_limits<int>::min() || concurrency > std::numeric_limits<int>::max()) {
        throw UploadDecodingError("\"concurrency\" is out of range");
    }
    return UploadPreferences(static_cast<int>(concurrency), UploadDecoding::boolean(object, "autoStart"),
                             UploadDecoding::boolean(object, "autoStartOffered"));
}

} // namespace korvane
