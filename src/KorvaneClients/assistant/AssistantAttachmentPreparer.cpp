/*
 * Turns the bytes of a picked file into an attachment whose data, media type and filename
 * extension agree. The type is read from the bytes: a PDF or an accepted picture within its limit
 * keeps its bytes, and other readable pictures are encoded again as JPEG. Failures are thrown as
 * `AssistantAttachmentError`.
 */
#include "KorvaneClients/assistant/AssistantAttachmentPreparer.h"

#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"
#include "Imaging/ImageSource.h"
#include "KorvaneClients/assistant/AssistantAttachmentError.h"
#include "KorvaneCore/assistant/AssistantAttachmentLimits.h"
#include "Text/PathExtension.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace korvane {

namespace {

constexpr std::string_view pdfSignature = "%PDF-";

// Built once, on first use, and only read afterwards, so worker threads can share it.
// `std::less<>` lets `find` take a `string_view` without making a string. The first extension of a
// row is the one appended to names, so the order within a row matters.
const std::map<std::string, std::vector<std::string>, std::less<>>& fileExtensions() {
    static const std::map<std::string, std::vector<std::string>, std::less<>> table{
        {"image/jpeg", {"jpg", "jpeg"}}, {"image/png", {"png"}},       {"image/webp", {"webp"}},
        {"image/gif", {"gif"}},          {"application/pdf", {"pdf"}},
    };
    return table;
}

// A plain comparison gives the same answer in every locale and takes the negative `char` values
// that UTF-8 bytes can have, which `std::isspace` does not.
bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

AssistantAttachmentFile validatedFile(std::string data, std::string_view filename, std::string mediaType) {
    const std::optional<std::int64_t> limit = AssistantAttachmentLimits::maxBytes(mediaType);
    if (!limit) {
        throw AssistantAttachmentError::unsupportedType();
    }
    // A file of exactly the limit passes.
    if (static_cast<std::int64_t>(data.size()) > *limit) {
        throw AssistantAttachmentError::tooLarge(*limit);
    }
    // The name is worked out before `mediaType` is moved into the result, since it depends on it.
    std::string name = AssistantAttachmentPreparer::normalizedFilename(filename, mediaType);
    return {std::move(data), std::move(name), std::move(mediaType)};
}

// No value means that the picture can't be sent as it is, not that it is refused: `prepare` then
// tries a JPEG.
std::optional<std::string> acceptedImageMediaType(const std::string& typeIdentifier) {
    std::optional<std::string> mime = ImageSource::preferredMIMEType(typeIdentifier);
    if (!mime) {
        return std::nullopt;
    }
    const auto& accepted = AssistantAttachmentLimits::imageMediaTypes;
    if (std::find(accepted.begin(), accepted.end(), *mime) == accepted.end()) {
        return std::nullopt;
    }
    return mime;
}

} // namespace

bool AssistantAttachmentPreparer::isPDF(std::string_view data) {
    // `substr` stops at the end of the data, so input shorter than the signature simply compares
    // unequal.
    return data.substr(0, pdfSignature.size()) == pdfSignature;
}

// With "image/jpeg", " /tmp/Scan.HEIC/ " is trimmed, loses its last slash and its folder, and ends
// as "Scan.jpg", while "photo.JPEG" is kept with its capitals because the comparison is made on a
// lowercased copy.
std::string AssistantAttachmentPreparer::normalizedFilename(std::string_view filename,
                                                            std::string_view mediaType) {
    while (!filename.empty() && isTrimmed(filename.front())) {
        filename.remove_prefix(1);
    }
    while (!filename.empty() && isTrimmed(filename.back())) {
        filename.remove_suffix(1);
    }
    // The last component, as paths go: slashes at the end do not count.
    std::string_view name = filename;
    while (name.size() > 1 && name.back() == '/') {
        name.remove_suffix(1);
    }
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos && name.size() > 1) {
        name = name.substr(slash + 1);
    }
    const auto row = fileExtensions().find(mediaType);
    if (row == fileExtensions().end() || row->second.empty()) {
        return std::string(name);
    }
    const std::optional<std::string_view> extension = Text::pathExtension(name);
    if (extension) {
        const std::string lowered = Text::lowercasedPathExtension(name);
        if (std::find(row->second.begin(), row->second.end(), lowered) != row->second.end()) {
            return std::string(name);
        }
    }
    // The extra 1 is the dot: "Scan.HEIC" has 9 characters, less 4 and 1 leaves "Scan".
    std::string_view base = extension ? name.substr(0, name.size() - extension->size() - 1) : name;
    std::string result = base.empty() ? std::string("attachment") : std::string(base);
    return result + "." + row->second.front();
}

AssistantAttachmentFile AssistantAttachmentPreparer::prepare(std::string data, std::string_view filename,
                                                             std::optional<std::string> contentType) {
    (void)contentType; // the leading bytes name the type more surely than any hint
    // This comes before the picture checks, so a PDF over its limit is refused and never reaches
    // the JPEG step.
    if (isPDF(data)) {
        return validatedFile(std::move(data), filename, std::string(AssistantAttachmentLimits::pdfMediaType));
    }
    // A picture needs a type and an image whose header reads; its pixels are not decoded here.
    const std::optional<std::string> type = ImageSource::typeIdentifierOfBytes(data);
    if (!type || !ImageSource::pixelSizeOfBytes(data)) {
        throw AssistantAttachmentError::unsupportedType();
    }
    if (std::optional<std::string> accepted = acceptedImageMediaType(*type)) {
        const std::optional<std::int64_t> limit = AssistantAttachmentLimits::maxBytes(*accepted);
        // The size is tested here as well because `validatedFile` would throw: an accepted picture
        // over its limit goes on to be encoded again, which may bring it under.
        if (limit && static_cast<std::int64_t>(data.size()) <= *limit) {
            return validatedFile(std::move(data), filename, std::move(*accepted));
        }
    }
    // Rounding matters because a product such as 28.999999 would be cut to 28 by the cast alone.
    std::optional<std::string> jpeg =
        ImageFile::uprightJPEG(data, maxPixelSize, static_cast<int>(std::lround(jpegQuality * 100)));
    if (!jpeg) {
        throw AssistantAttachmentError::unsupportedType();
    }
    // Only the encoded size counts here, so a large original is fine if its JPEG fits.
    if (static_cast<std::int64_t>(jpeg->size()) > AssistantAttachmentLimits::maxImageBytes) {
        throw AssistantAttachmentError::tooLarge(AssistantAttachmentLimits::maxImageBytes);
    }
    // The name follows the new type: "photo.png" encoded again becomes "photo.jpg".
    return {std::move(*jpeg), normalizedFilename(filename, "image/jpeg"), "image/jpeg"};
}

Async<AssistantAttachmentFile>
AssistantAttachmentPreparer::prepareInBackground(std::string data, std::string filename,
                                                 std::optional<std::string> contentType) {
    // The closure owns the strings, so the view of `filename` given to `prepare` stays valid
    // throughout the call. Without `mutable` the captures would be const and the moves would copy
    // the data.
    co_return co_await WorkerPool::shared().run([data = std::move(data), filename = std::move(filename),
                                                 contentType = std::move(contentType)]() mutable {
        return prepare(std::move(data), filename, std::move(contentType));
    });
}

} // namespace korvane
