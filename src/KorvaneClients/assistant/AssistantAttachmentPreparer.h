#pragma once

#include "Concurrency/Async.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A chat attachment ready to upload.
struct AssistantAttachmentFile {
    std::string data;     // the bytes given, or the re-encoded JPEG
    std::string filename; // the normalised name
    std::string mimeType; // lower case: a PDF or one of the four accepted picture types

    bool operator==(const AssistantAttachmentFile&) const = default;
};

// Turns the bytes of a picked or pasted file into an attachment: a PDF goes as it is, a picture
// of an accepted type within its limit too (metadata, frames and all), every other picture is
// re-encoded as a JPEG of at most 4096 pixels on its long side, turned upright and without
// metadata. Throws AssistantAttachmentError (`tooLarge`, `unsupportedType`).
struct AssistantAttachmentPreparer {
    static constexpr int maxPixelSize = 4096;
    static constexpr double jpegQuality = 0.85;

    // `contentType`: a type the caller already knows; the bytes decide here, so it is not needed.
    static AssistantAttachmentFile prepare(std::string data, std::string_view filename,
                                           std::optional<std::string> contentType = std::nullopt);
    // The same on the worker pool, so that decoding a large picture never blocks the caller's
    // executor.
    static Async<AssistantAttachmentFile>
    prepareInBackground(std::string data, std::string filename,
                        std::optional<std::string> contentType = std::nullopt);

    static bool isPDF(std::string_view data);
    // The name without blanks around it and without folders, its extension made to match the
    // media type ("Photos/IMG_1.HEIC" as a JPEG is "IMG_1.jpg"; an empty one is "attachment.jpg").
    static std::string normalizedFilename(std::string_view filename, std::string_view mediaType);
};

} // namespace korvane
