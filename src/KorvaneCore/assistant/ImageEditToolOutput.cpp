/*
 * Reads what the picture tools answer and turns it into images or a library item. The field table
 * fills the struct, after which resultImage and sourceImage need only a URL, while
 * generatedImageEntity goes through the shared template, which also asks for success and a
 * positive message id. An output can therefore give a result image and still give no library item.
 */
#include "KorvaneCore/assistant/ImageEditToolOutput.h"

#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

namespace korvane {

namespace {

std::optional<double> positive(std::optional<double> size) {
    // Zero and negative sizes become absent, and so does NaN, because its comparison with zero is
    // false. A width of 640 is kept as it is.
    return size && *size > 0 ? size : std::nullopt;
}

} // namespace

std::optional<AssistantEntityImage> ImageEditToolOutput::resultImage() const {
    // Success is not consulted here, only the URL. The last value below is the rotation, which
    // stays absent because the output carries one for the source picture alone.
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
    // With a single argument this picks the template overload, which makes the checks and then
    // calls the five-argument form.
    return generatedPictureEntity(*this);
}

std::optional<AssistantEntity> generatedPictureEntity(std::int64_t messageId, const std::string& url,
                                                      std::optional<double> width,
                                                      std::optional<double> height,
                                                      const std::optional<std::string>& blurhash) {
    // Neither the id nor the URL is checked at this point, so a direct caller must have done so.
    // Sizes and blurhash are filtered here, whereas resultImage passes them on as they were read.
    return AssistantEntity(
        GeneratedImageEntity{messageId,
                             {url, positive(width), positive(height),
                              blurhash ? trimmedNonEmpty(*blurhash) : std::nullopt, std::nullopt}});
}

namespace {

// Why the edit failed, as the service names it; a name this program does not know is a failure
// all the same.
struct ImageFailureReason {
    void read(const JSONValue::Object& members, ImageEditToolOutput& output) const {
        const std::optional<std::string> failure = decodeLenientText(members, "failure");
        // The three cases stay distinct: no readable text leaves the failure absent, a known name
        // gives its own value, and an unknown one gives ImageToolFailure::failed. Without the
        // fallback, an unknown name would look like no failure at all.
        output.failure = failure
                             ? std::optional(imageToolFailure(*failure).value_or(ImageToolFailure::failed))
                             : std::nullopt;
    }
};

// A missing "success" reads as false, so such an output yields no library item even when it has a
// message id and a URL. The table is used for reading only, which is why ImageFailureReason has no
// write.
const auto imageEditToolOutputFields =
    RecordCoding::FieldTable<ImageEditToolOutput>("ImageEditToolOutput")
        .member(LenientFields::defaulted("success", &ImageEditToolOutput::success, false))
        .member(LenientFields::optional("error", &ImageEditToolOutput::error))
        .member(ImageFailureReason{})
        .member(LenientFields::text("imageModel", &ImageEditToolOutput::imageModel))
        .member(LenientFields::text("imageModelLabel", &ImageEditToolOutput::imageModelLabel))
        .member(LenientFields::text("sourceName", &ImageEditToolOutput::sourceName))
        .member(LenientFields::optional("sourceImageId", &ImageEditToolOutput::sourceImageId))
        .member(LenientFields::optional("imageChatId", &ImageEditToolOutput::imageChatId))
        .member(LenientFields::optional("messageId", &ImageEditToolOutput::messageId))
        .member(LenientFields::text("imageUrl", &ImageEditToolOutput::imageUrl))
        .member(LenientFields::optional("imageWidth", &ImageEditToolOutput::imageWidth))
        .member(LenientFields::optional("imageHeight", &ImageEditToolOutput::imageHeight))
        .member(LenientFields::text("imageBlurhash", &ImageEditToolOutput::imageBlurhash))
        .member(LenientFields::text("sourceUrl", &ImageEditToolOutput::sourceUrl))
        .member(LenientFields::optional("sourceWidth", &ImageEditToolOutput::sourceWidth))
        .member(LenientFields::optional("sourceHeight", &ImageEditToolOutput::sourceHeight))
        .member(LenientFields::text("sourceBlurhash", &ImageEditToolOutput::sourceBlurhash))
        .member(LenientFields::optional("sourceRotation", &ImageEditToolOutput::sourceRotation));

} // namespace

ImageEditToolOutput JSONCoder<ImageEditToolOutput>::decode(const JSONValue& value) {
    return imageEditToolOutputFields.read(decodeObject(value, "ImageEditToolOutput"));
}

} // namespace korvane
