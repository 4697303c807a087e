#include "KorvaneCore/assistant/ImageEditToolOutput.h"

#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

namespace {

std::optional<double> positive(std::optional<double> size) {
    return size && *size > 0 ? size : std::nullopt;
}

} // namespace

std::optional<AssistantEntityImage> ImageEditToolOutput::resultImage() const {
    if (!imageUrl || imageUrl->empty()) {
        return std::nullopt;
    }
    return AssistantEntityImage{*imageUrl, imageWidth, imageHeight, imageBlurhash, std::nullopt};
}

std::optional<AssistantEntityImage> ImageEditToolOutput::sourceImage() const {
    if (!sourceUrl || sourceUrl->empty()) {
        return std::nullopt;
    }
    return AssistantEntityImage{*sourceUrl, sourceWidth, sourceHeight, sourceBlurhash, sourceRotation};
}

std::optional<AssistantEntity> ImageEditToolOutput::generatedImageEntity() const {
    if (!success || !messageId || *messageId <= 0 || !imageUrl || imageUrl->empty()) {
        return std::nullopt;
    }
    std::optional<std::string> blurhash = imageBlurhash ? trimmedNonEmpty(*imageBlurhash) : std::nullopt;
    return AssistantEntity(GeneratedImageEntity{
        *messageId,
        {*imageUrl, positive(imageWidth), positive(imageHeight), std::move(blurhash), std::nullopt}});
}

ImageEditToolOutput JSONCoder<ImageEditToolOutput>::decode(const JSONValue& value) {
    const auto& m = decodeObject(value, "ImageEditToolOutput");
    ImageEditToolOutput o;
    o.success = decodeLenient<bool>(m, "success").value_or(false);
    o.error = decodeLenient<std::string>(m, "error");
    if (auto failure = decodeLenientText(m, "failure")) {
        o.failure = imageToolFailure(*failure).value_or(ImageToolFailure::failed);
    }
    o.imageModel = decodeLenientText(m, "imageModel");
    o.imageModelLabel = decodeLenientText(m, "imageModelLabel");
    o.sourceName = decodeLenientText(m, "sourceName");
    o.sourceImageId = decodeLenient<std::int64_t>(m, "sourceImageId");
    o.imageChatId = decodeLenient<std::int64_t>(m, "imageChatId");
    o.messageId = decodeLenient<std::int64_t>(m, "messageId");
    o.imageUrl = decodeLenientText(m, "imageUrl");
    o.imageWidth = decodeLenient<double>(m, "imageWidth");
    o.imageHeight = decodeLenient<double>(m, "imageHeight");
    o.imageBlurhash = decodeLenientText(m, "imageBlurhash");
    o.sourceUrl = decodeLenientText(m, "sourceUrl");
    o.sourceWidth = decodeLenient<double>(m, "sourceWidth");
    o.sourceHeight = decodeLenient<double>(m, "sourceHeight");
    o.sourceBlurhash = decodeLenientText(m, "sourceBlurhash");
    o.sourceRotation = decodeLenient<std::int64_t>(m, "sourceRotation");
    return o;
}

} // namespace korvane
