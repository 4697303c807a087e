#pragma once

#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/assistant/ImageToolFailure.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// What the picture tools ("editImage", "generateImage") answer: the new picture and the one it
// was made from, or why none was made. Nothing is required; an output that is not an object does
// not read.
struct ImageEditToolOutput {
    bool success = false;
    std::optional<std::string> error; // as sent, not trimmed
    std::optional<ImageToolFailure> failure;
    std::optional<std::string> imageModel;
    std::optional<std::string> imageModelLabel;
    std::optional<std::string> sourceName;
    std::optional<std::int64_t> sourceImageId;
    std::optional<std::int64_t> imageChatId;
    std::optional<std::int64_t> messageId; // the new picture's id, which its entity takes
    std::optional<std::string> imageUrl;
    std::optional<double> imageWidth;
    std::optional<double> imageHeight;
    std::optional<std::string> imageBlurhash;
    std::optional<std::string> sourceUrl;
    std::optional<double> sourceWidth;
    std::optional<double> sourceHeight;
    std::optional<std::string> sourceBlurhash;
    std::optional<std::int64_t> sourceRotation;

    // The new picture and the starting one, sizes as sent; none without a URL.
    std::optional<AssistantEntityImage> resultImage() const;
    std::optional<AssistantEntityImage> sourceImage() const;
    // The new picture as a library item, for a successful output with a positive message id and a
    // URL; only positive sizes are kept.
    std::optional<AssistantEntity> generatedImageEntity() const;

    bool operator==(const ImageEditToolOutput&) const = default;
};

// The new picture of any output that carries one (`success`, `messageId`, `imageUrl`,
// `imageWidth`, `imageHeight`, `imageBlurhash`) as a library item, as
// `ImageEditToolOutput::generatedImageEntity` says.
std::optional<AssistantEntity> generatedPictureEntity(std::int64_t messageId, const std::string& url,
                                                      std::optional<double> width,
                                                      std::optional<double> height,
                                                      const std::optional<std::string>& blurhash);
template <class Output> std::optional<AssistantEntity> generatedPictureEntity(const Output& output) {
    if (!output.success || !output.messageId || *output.messageId <= 0 || !output.imageUrl ||
        output.imageUrl->empty()) {
        return std::nullopt;
    }
    return generatedPictureEntity(*output.messageId, *output.imageUrl, output.imageWidth, output.imageHeight,
                                  output.imageBlurhash);
}

template <> struct JSONCoder<ImageEditToolOutput> {
    static ImageEditToolOutput decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::ImageEditToolOutput> {
    std::size_t operator()(const korvane::ImageEditToolOutput& v) const {
        return korvane::hashValues(v.success, v.error, v.failure, v.imageModel, v.imageModelLabel,
                                   v.sourceName, v.sourceImageId, v.imageChatId, v.messageId, v.imageUrl,
                                   v.imageWidth, v.imageHeight, v.imageBlurhash, v.sourceUrl, v.sourceWidth,
                                   v.sourceHeight, v.sourceBlurhash, v.sourceRotation);
    }
};
