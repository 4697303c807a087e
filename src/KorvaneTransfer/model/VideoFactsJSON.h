#pragma once

#include "KorvaneCore/video/VideoMetadata.h"
#include "KorvaneHome/json/OrderedJSON.h"

namespace korvane {

// The facts of a video that its row shows and the queue's file keeps: duration, size, codec (as
// "codec"), frame rate and audio. The other facts of the probe are sent with the upload and never
// stored.
struct VideoFactsJSON {
    // Only the kept facts of a probe's answer: those its JSON carries.
    static VideoMetadata kept(const VideoMetadata& facts);
    // The keys in field order; "frameRate" is left out when absent.
    static OrderedJSON::Object json(const VideoMetadata& facts);
    // The same facts as the video queue's file has always written them, "frameRate" (when
    // present) last, after "hasAudio".
    static OrderedJSON::Object queueFileJSON(const VideoMetadata& facts);
    // Every key but "frameRate" is required with its type (a missing or null "frameRate" reads as
    // absent); throws UploadDecodingError otherwise.
    static VideoMetadata fromJSON(const OrderedJSON& value);
};

} // namespace korvane
