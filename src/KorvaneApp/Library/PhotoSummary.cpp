/*
 * Cleans one photo's raw answer and then derives from it what screens show: picture address,
 * rotation, badge, place, stars and size. The constructor turns blank or zero values into absent
 * ones, which lets the later methods test mostly for presence. Choosing a picture starts from the
 * latest edit and falls back to the photo's own files. Rotation is applied only to the photo's own
 * files, while edits are drawn at 0. The derived values are worked out anew on each call and
 * nothing is cached.
 */
#include "KorvaneApp/Library/PhotoSummary.h"

#include "Text/NumberText.h"
#include "Text/PathExtension.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane {

namespace {

// Must stay in the order of the ImageDisplayType enumerators: one lookup uses the enum value as an
// index here, the other casts the index back to the enum.
constexpr std::array<std::string_view, 4> displayTypeRawValues{"edited-thumbnail", "edited", "thumbnail",
                                                               "original"};

constexpr std::array<std::string_view, 25> rawExtensions{
    "3fr", "arw", "cr2", "cr3", "crw", "dcr", "dng", "erf", "iiq", "kdc", "mef", "mos", "mrw",
    "nef", "nrw", "orf", "pef", "raf", "raw", "rw2", "rwl", "sr2", "srf", "srw", "x3f"};

// Only 0 is dropped; a negative number passes, which is why megapixelsText tests the sign again.
std::optional<std::int64_t> nonZero(const std::optional<std::int64_t>& value) {
    return value && *value != 0 ? value : std::nullopt;
}

// A NaN fails the comparison too and so becomes absent.
std::optional<double> positive(const std::optional<double>& value) {
    return value && *value > 0 ? value : std::nullopt;
}

} // namespace

std::string_view rawValue(ImageDisplayType type) noexcept {
    return displayTypeRawValues[static_cast<std::size_t>(type)];
}

std::optional<ImageDisplayType> imageDisplayTypeFromRawValue(std::string_view text) noexcept {
    for (std::size_t i = 0; i < displayTypeRawValues.size(); ++i) {
        if (displayTypeRawValues[i] == text) {
            return static_cast<ImageDisplayType>(i);
        }
    }
    return std::nullopt;
}

bool isRawPhotoExtension(std::string_view lowercasedExtension) {
    return std::find(rawExtensions.begin(), rawExtensions.end(), lowercasedExtension) != rawExtensions.end();
}

int normalisedRotation(std::optional<std::int64_t> rotation) {
    if (!rotation || *rotation == 0) {
        return 0;
    }
    // In C++ the remainder takes the sign of the left side: -90 stays -90 and is lifted to 270,
    // while 450 gives 90. Reducing in 64 bits first makes the cast to int fit.
    const std::int64_t r = *rotation % 360;
    return static_cast<int>(r < 0 ? r + 360 : r);
}

PhotoSummary::Details PhotoSummary::Details::normalised() const {
    // Starting from a copy carries over the fields not cleaned below, such as sizeBytes, rate and
    // originalRotation.
    Details out = *this;
    out.originalFilename = Text::nonEmpty(originalFilename);
    out.fullsizeUrl = Text::nonEmpty(fullsizeUrl);
    out.mimeType = Text::nonEmpty(mimeType);
    out.lensModel = Text::nonEmpty(lensModel);
    out.exposureTime = Text::nonEmpty(exposureTime);
    out.city = Text::nonEmpty(city);
    out.country = Text::nonEmpty(country);
    // Cleared first, so that a blank extension from the copy does not survive when the branch
    // below is skipped.
    out.fileExtension = std::nullopt;
    if (Text::hasText(fileExtension)) {
        // Only one leading dot goes: "..dng" stays ".dng", which no RAW extension matches.
        std::string_view extension = *fileExtension;
        if (extension.front() == '.') {
            extension.remove_prefix(1);
        }
        out.fileExtension = Text::lowercased(extension);
    }
    out.focalLength = positive(focalLength);
    out.aperture = positive(aperture);
    out.iso = iso && *iso >= 1 ? iso : std::nullopt;
    return out;
}

PhotoSummary::PhotoSummary(const Raw& raw)
    : id(raw.id.value_or(0))
    , filename(Text::hasText(raw.filename) ? *raw.filename : "Untitled photo")
    , thumbnailUrl(Text::nonEmpty(raw.thumbnailUrl))
    , url(Text::nonEmpty(raw.url))
    , blurhash(Text::nonEmpty(raw.blurhash))
    , width(nonZero(raw.width))
    , height(nonZero(raw.height))
    , cameraMake(Text::nonEmpty(raw.cameraMake))
    , cameraModel(Text::nonEmpty(raw.cameraModel))
    , status(Text::nonEmpty(raw.status))
    , rotation(raw.rotation) {
    // A NaN compares unequal to 0, so it needs its own test to be kept out.
    if (raw.capturedAt && *raw.capturedAt != 0 && !std::isnan(*raw.capturedAt)) {
        capturedAt = raw.capturedAt;
    }
    // An absent list stays absent and an empty one stays empty; latestEdit treats both as no
    // edits.
    if (raw.editedImages) {
        std::vector<EditedPhotoSummary> edits;
        edits.reserve(raw.editedImages->size());
        for (const RawEdit& edit : *raw.editedImages) {
            edits.push_back({edit.url.value_or(""), Text::nonEmpty(edit.thumbnailUrl), nonZero(edit.width),
                             nonZero(edit.height), Text::nonEmpty(edit.blurhash), edit.createdAt});
        }
        editedImages = std::move(edits);
    }
    if (raw.details) {
        details = raw.details->normalised();
    }
}

std::optional<EditedPhotoSummary> PhotoSummary::latestEdit() const {
    if (!editedImages || editedImages->empty()) {
        return std::nullopt;
    }
    const auto& edits = *editedImages;
    // One edit without a time makes the times useless for ordering, so the first in the list is
    // taken. This test also makes the dereferences in the loop below valid.
    if (std::any_of(edits.begin(), edits.end(), [](const EditedPhotoSummary& e) { return !e.createdAt; })) {
        return edits.front();
    }
    const EditedPhotoSummary* latest = &edits.front();
    for (const EditedPhotoSummary& edit : edits) {
        // The strict comparison keeps the earlier entry on a tie: times 5, 9, 9 pick the second
        // edit.
        if (*edit.createdAt > *latest->createdAt) {
            latest = &edit;
        }
    }
    return *latest;
}

// Tries the edit's thumbnail, the edit itself, the photo's thumbnail, then its original. An edit
// with neither address falls through to the photo's own files, and size and blurhash come from the
// same source as the address.
std::optional<ImageDisplayInfo> PhotoSummary::displayImage() const {
    if (const auto edit = latestEdit()) {
        if (Text::hasText(edit->thumbnailUrl)) {
            return ImageDisplayInfo{*edit->thumbnailUrl, edit->width, edit->height, edit->blurhash,
                                    ImageDisplayType::editedThumbnail};
        }
        if (!edit->url.empty()) {
            return ImageDisplayInfo{edit->url, edit->width, edit->height, edit->blurhash,
                                    ImageDisplayType::edited};
        }
    }
    if (Text::hasText(thumbnailUrl)) {
        return ImageDisplayInfo{*thumbnailUrl, width, height, blurhash, ImageDisplayType::thumbnail};
    }
    if (Text::hasText(url)) {
        return ImageDisplayInfo{*url, width, height, blurhash, ImageDisplayType::original};
    }
    return std::nullopt;
}

ImageSource PhotoSummary::displaySource() const {
    const auto image = displayImage();
    if (!image) {
        return {};
    }
    switch (image->type) {
    case ImageDisplayType::editedThumbnail:
    case ImageDisplayType::edited:
        return {image->url, 0};
    case ImageDisplayType::thumbnail:
        return {image->url, normalisedRotation(rotation)};
    case ImageDisplayType::original:
        break;
    }
    // The original file carries its own rotation, even one of 0.
    return {image->url, normalisedRotation(details.originalRotation ? details.originalRotation : rotation)};
}

// Works on a picture already chosen and reads only the photo's rotation, so for an original it can
// differ from displaySource, which prefers originalRotation.
int PhotoSummary::rotationForDisplay(const ImageDisplayInfo& image) const {
    if (image.type == ImageDisplayType::editedThumbnail || image.type == ImageDisplayType::edited) {
        return 0;
    }
    return normalisedRotation(rotation);
}

// Thumbnails are passed over here, so an edit that has only a thumbnail gives way to the photo's
// full-size file and then to its original.
ImageSource PhotoSummary::fullImageSource() const {
    if (const auto edit = latestEdit(); edit && !edit->url.empty()) {
        return {edit->url, 0};
    }
    if (details.fullsizeUrl) {
        return {details.fullsizeUrl, normalisedRotation(rotation)};
    }
    if (Text::hasText(url)) {
        return {url, normalisedRotation(details.originalRotation ? details.originalRotation : rotation)};
    }
    return {};
}

// The extension is judged first: the one stated in the details, else the one cut from the original
// filename, else from filename. The MIME type is asked only when that does not settle it.
bool PhotoSummary::isRaw() const {
    const std::string extension =
        details.fileExtension
            ? *details.fileExtension
            : Text::lowercased(
                  Text::pathExtension(details.originalFilename ? *details.originalFilename : filename)
                      .value_or(""));
    if (!extension.empty() && isRawPhotoExtension(extension)) {
        return true;
    }
    if (!details.mimeType) {
        return false;
    }
    const std::string mime = Text::lowercased(*details.mimeType);
    if (!mime.starts_with("image/x-")) {
        return false;
    }
    // The prefix test above guarantees a dash, so rfind finds one. "image/x-canon-cr2" leaves
    // "cr2", which is in the list.
    const std::size_t dash = mime.rfind('-');
    return isRawPhotoExtension(std::string_view(mime).substr(dash + 1));
}

std::optional<std::string> PhotoSummary::statusBadgeText() const {
    return Text::hasText(status) && *status != "completed" ? status : std::nullopt;
}

// The separator is added only once something stands before it, so a city alone or a country alone
// comes out without a comma.
std::optional<std::string> PhotoSummary::place() const {
    std::string out;
    for (const auto* part : {&details.city, &details.country}) {
        if (Text::hasText(*part)) {
            out += (out.empty() ? "" : ", ") + **part;
        }
    }
    return out.empty() ? std::nullopt : std::optional(out);
}

int PhotoSummary::starRating() const {
    // Infinite and NaN rates go out here, because clamp would let a NaN through and casting that
    // to int is undefined. Of the rest, 4.5 rounds to 5 and -1 is raised to 0.
    if (!details.rate || !std::isfinite(*details.rate)) {
        return 0;
    }
    return static_cast<int>(std::clamp(std::round(*details.rate), 0.0, 5.0));
}

std::optional<std::string> PhotoSummary::megapixelsText() const {
    if (!width || !height || *width <= 0 || *height <= 0) {
        return std::nullopt;
    }
    // Multiplying as doubles avoids overflowing 64-bit integers on huge sizes. 6000 × 4000 comes
    // to 24 before formatting.
    return Text::fixedDecimal(static_cast<double>(*width) * static_cast<double>(*height) / 1'000'000.0, 1) +
           " MP";
}

} // namespace korvane
