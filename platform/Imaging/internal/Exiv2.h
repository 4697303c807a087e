#pragma once

#include "Imaging/ImageMetadata.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Exiv2 {
class ExifData;
}

// What every exiv2 reader in this module shares: the one set-up, made before any file is opened.
namespace korvane::exiv2 {

void start();

// What the EXIF block of a JPEG says of its preview: the thumbnail it carries (JPEG bytes, empty
// when it has none) and the orientation tag of the main picture (1 when absent), which the
// thumbnail is stored in as well.
struct JPEGPreview {
    std::string thumbnail;
    int orientation = 1;
};
// Read from the leading bytes of a JPEG alone: its APP1 "Exif" segment among the segments before
// the first scan. Empty when the bytes hold no such segment in full.
JPEGPreview jpegPreview(std::string_view head);

// The capture texts of decoded EXIF.
ExifCaptureTexts captureTexts(const Exiv2::ExifData& exif);
// The capture texts of the image held in `bytes`, as exiv2 reads them. None when it knows no image
// there or fails to read the image's metadata.
std::optional<ExifCaptureTexts> captureTexts(std::span<const std::uint8_t> bytes);

} // namespace korvane::exiv2
