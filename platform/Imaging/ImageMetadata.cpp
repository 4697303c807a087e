#include "Imaging/ImageMetadata.h"

#include "Imaging/ImageSource.h"
#include "Imaging/internal/Exiv2.h"
#include "Imaging/internal/Vips.h"

#include <cstring>
#include <exiv2/exiv2.hpp>
#include <vips/vips.h>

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

bool isHEIF(const std::string& path) {
    const auto type = ImageSource::typeIdentifier(path);
    return type == "public.heic" || type == "public.heif" || type == "public.avif";
}

// exiv2 0.27 finds the EXIF item of a HEIF file only in some of the layouts writers use; the one
// libheif writes (and with it every libvips or libheif based exporter) it reads as no metadata at
// all. libvips reads that item through libheif, so its copy of the block is decoded instead.
Exiv2::ExifData exifThroughLibheif(const std::string& path) {
    Exiv2::ExifData exif;
    vips::start();
    vips::Image header = vips::made([&](VipsImage** out) {
        *out = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        return *out ? 0 : -1;
    });
    const void* data = nullptr;
    std::size_t length = 0;
    if (!header || vips_image_get_typeof(header.get(), VIPS_META_EXIF_NAME) == 0 ||
        vips_image_get_blob(header.get(), VIPS_META_EXIF_NAME, &data, &length) != 0)
        return exif;
    auto bytes = static_cast<const Exiv2::byte*>(data);
    // The block as it is stored in a file starts with the APP1 marker's "Exif" and two zeros.
    if (length >= 6 && std::memcmp(bytes, "Exif\0\0", 6) == 0) {
        bytes += 6;
        length -= 6;
    }
    Exiv2::ExifParser::decode(exif, bytes, static_cast<std::uint32_t>(length));
    return exif;
}

} // namespace

std::optional<ExifCaptureTexts> ImageMetadata::captureTexts(const std::string& path) {
    exiv2::start();
    try {
        auto image = Exiv2::ImageFactory::open(path);
        if (!image.get())
            return std::nullopt;
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        if (exif.empty() && isHEIF(path))
            exif = exifThroughLibheif(path);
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
