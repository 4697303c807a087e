#include "KorvaneCore/assistant/AssistantAttachmentLimits.h"

#include "Text/ASCIICase.h"

namespace korvane::AssistantAttachmentLimits {

std::optional<std::int64_t> maxBytes(std::string_view mediaType) {
    // Every accepted type is ASCII, and no other character lower-cases to one of its letters, so
    // comparing ASCII letters without case is the full lower-casing comparison here.
    for (auto type : imageMediaTypes) {
        if (Text::asciiCaseInsensitiveEqual(mediaType, type)) {
            return maxImageBytes;
        }
    }
    if (Text::asciiCaseInsensitiveEqual(mediaType, pdfMediaType)) {
        return maxPDFBytes;
    }
    return std::nullopt;
}

bool isSupported(std::string_view mediaType) {
    return maxBytes(mediaType).has_value();
}

std::optional<Rejection> rejection(std::string_view mediaType, std::int64_t sizeBytes, std::int64_t count) {
    if (count >= maxCount) {
        return Rejection::count();
    }
    auto limit = maxBytes(mediaType);
    if (!limit) {
        return Rejection::type();
    }
    if (sizeBytes <= 0 || sizeBytes > *limit) {
        return Rejection::size(*limit);
    }
    return std::nullopt;
}

} // namespace korvane::AssistantAttachmentLimits
