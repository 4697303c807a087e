#pragma once

#include "Imaging/Bitmap.h"
#include "Imaging/PictureLimits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Reading and writing image files. Every operation blocks; callers on an executor hand it to the
// WorkerPool. Any thread may call them at once.
struct ImageFile {
    // The quality of every JPEG the program makes, on libjpeg's scale of 1 to 100.
    static constexpr int jpegQuality = 82;

    // The bitmap as a baseline JPEG (alpha dropped); none for a malformed bitmap or when the
    // encoder fails.
    static std::optional<std::string> jpegData(const Bitmap& bitmap);
    // The same at another quality, 1 to 100.
    static std::optional<std::string> jpegData(const Bitmap& bitmap, int quality);

    // Files larger than this, or of more pixels than this, give no thumbnail from a file: the
    // picture would take minutes to decode, and a file this large is rarely a picture at all.
    // Bytes in memory are held to the same number of pixels unless their caller names its own.
    static constexpr std::uint64_t thumbnailFileLimit = std::uint64_t{4} << 30;
    static constexpr std::uint64_t thumbnailPixelLimit = 1'000'000'000;

    // The first image of the file's bytes, turned upright by its orientation tag and shrunk so
    // that its longer side is at most `maxPixelSize` (never enlarged), as premultiplied sRGB
    // BGRA, within the limits of `PictureLimits` of the user's own file with `thumbnailPixelLimit`.
    // None when the bytes are no image we read, are beyond those limits, or the size is below 1.
    static std::optional<Bitmap> orientedThumbnail(std::string_view bytes, int maxPixelSize);
    // The same within the limits of the place that shows it, telling a picture refused for its
    // size from one that does not decode.
    static LimitedPicture orientedPicture(std::string_view bytes, const PictureLimits& limits);

    // The first image of the bytes as a JPEG of the given quality: decoded at a reduced size
    // where the format allows, turned upright by its orientation tag, shrunk so that its longer
    // side is at most `maxPixelSize` (never enlarged), in sRGB and without any metadata (no EXIF,
    // XMP or colour profile), transparency flattened onto black, within the limits
    // `orientedThumbnail` holds bytes to. None when the bytes do not decode, are beyond those
    // limits, or the encoder fails.
    static std::optional<std::string> uprightJPEG(std::string_view bytes, int maxPixelSize, int quality);

    // The same from the file at `path`, read by the decoder as it needs it and shrunk while it is
    // loaded, so that neither the file nor the full-size picture is ever held in memory; of a
    // JPEG only as much is read as a picture of its size can use. None for what is no regular
    // file, is beyond the limits above, or does not begin as an image of a type we know.
    static std::optional<Bitmap> orientedThumbnailOfFile(const std::string& path, int maxPixelSize);

    // The file at `path` turned upright and shrunk while it loads within the limits of the place
    // that shows it, read by the decoder as it needs it (the file is never held in memory whole),
    // telling a picture refused for its size from one that does not decode. For a picture file
    // shown whole: `refuseDamaged` and `loaderShrinkOnly` are for bytes in memory only.
    static LimitedPicture orientedPictureOfFile(const std::string& path, const PictureLimits& limits);

    // The whole bitmap drawn into exactly width × height pixels (stretched as needed), as
    // premultiplied sRGB BGRA. None for a malformed bitmap or a size below 1.
    static std::optional<Bitmap> drawn(const Bitmap& bitmap, int width, int height);
    // The rectangle of the bitmap (origin top left) drawn so, read where it lies: no copy of the
    // rectangle is made first. None as for `drawn`, or for a rectangle not wholly inside it.
    static std::optional<Bitmap> drawnPart(const Bitmap& bitmap, int left, int top, int partWidth,
                                           int partHeight, int width, int height);
    // The pixels of the rectangle (origin top left), in the bitmap's own layout. None for a
    // malformed bitmap or a rectangle not wholly inside it or below 1 pixel.
    static std::optional<Bitmap> cropped(const Bitmap& bitmap, int left, int top, int width, int height);
    // The bitmap turned clockwise by a number of quarter turns (any integer; 4 is a whole turn),
    // in its own layout. None for a malformed bitmap.
    static std::optional<Bitmap> turnedClockwise(const Bitmap& bitmap, int quarterTurns);
    // The bitmap turned upright by an EXIF orientation (2 to 8 mirror and turn it), in its own
    // layout; the same bitmap for any other value or a malformed one.
    static Bitmap upright(Bitmap bitmap, int orientation);
};

} // namespace korvane
