#pragma once

#include "Imaging/ImageMetadata.h"

#include <cstdint>
#include <optional>
#include <span>

namespace korvane::jpeg {

// The capture texts of a JPEG read straight from its leading bytes, without the metadata library
// and without allocating more than the texts: its segments up to the first scan, the one EXIF
// segment among them, and the EXIF directory that IFD0 points to. This takes only the plain shape
// that cameras and phones write, where exiv2 would read the same; none for anything else (a
// broken marker run, bytes that end before the scan, a second EXIF segment, offsets out of range,
// a directory loop, a segment exiv2 may reject), which exiv2 then reads as before.
std::optional<ExifCaptureTexts> captureTexts(std::span<const std::uint8_t> head);

} // namespace korvane::jpeg
