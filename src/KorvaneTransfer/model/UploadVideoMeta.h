#pragma once

#include "KorvaneHome/json/OrderedJSON.h"

#include <optional>
#include <string>

namespace korvane {

// The facts of a video that its row shows.
struct UploadVideoMeta {
    double durationSeconds = 0;
    int width = 0;
    int height = 0;
    std::string codec;
    std::optional<double> frameRate; // absent when unknown
    bool hasAudio = false;

    bool operator==(const UploadVideoMeta&) const = default;

    // The keys in field order; "frameRate" is left out when absent.
    OrderedJSON::Object json() const;
    // Every key but "frameRate" is required with its type (a missing or null "frameRate" reads as
    // absent); throws UploadDecodingError otherwise.
    static UploadVideoMeta fromJSON(const OrderedJSON& value);
};

} // namespace korvane
