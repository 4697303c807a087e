#include "Imaging/ImageMetadata.h"

#include "Imaging/internal/Exiv2.h"

#include <exiv2/exiv2.hpp>

namespace korvane {

namespace {

std::optional<std::string> asciiText(const Exiv2::ExifData& exif, const char* key) {
    auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end() || found->typeId() != Exiv2::asciiString)
        return std::nullopt;
    std::string text = found->toString();
    // The stored text ends with its terminator, which is no part of the value.
    if (auto nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return text;
}

} // namespace

std::optional<ExifCaptureTexts> ImageMetadata::captureTexts(const std::string& path) {
    exiv2::start();
    try {
        auto image = Exiv2::ImageFactory::open(path);
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        return ExifCaptureTexts{
            asciiText(exif, "Exif.Photo.DateTimeOriginal"),
            asciiText(exif, "Exif.Photo.SubSecTimeOriginal"),
            asciiText(exif, "Exif.Photo.OffsetTimeOriginal"),
            asciiText(exif, "Exif.Photo.OffsetTime"),
        };
    } catch (const std::exception&) {
        // Not an image the library knows, or one whose metadata is broken: unreadable.
        return std::nullopt;
    }
}

} // namespace korvane
