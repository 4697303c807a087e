#pragma once

#include "Imaging/PictureLimits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _VipsImage VipsImage;
typedef struct _VipsSource VipsSource;

// What every libvips caller in this module shares: the one start-up, images owned by a
// unique_ptr, and the conversion to the 8-bit sRGB with alpha the bitmaps hold.
namespace korvane::vips {

// libvips with the formats it reads by itself (JPEG and PNG among them), started once.
void start();
// Started, and with it the HEIF (HEIC and AVIF, read and written) and ImageMagick (BMP) codecs,
// loaded once: for a picture of any other format, or one to be written as HEIF.
void startWithCodecs();
// Started for a picture of the type its leading bytes name (`ImageSource::typeIdentifier` and
// `typeIdentifierOfBytes`): a JPEG or a PNG needs no codec of ours, any other type or none does.
void startFor(const std::optional<std::string>& typeIdentifier);

struct ImageUnref {
    void operator()(VipsImage* image) const noexcept;
};
using Image = std::unique_ptr<VipsImage, ImageUnref>;

struct SourceUnref {
    void operator()(VipsSource* source) const noexcept;
};
using Source = std::unique_ptr<VipsSource, SourceUnref>;

// The open file `descriptor` as a source that ends after its first `limit` bytes (the file itself
// stays open for the caller; the source reads through a copy of the descriptor). Seekable, so that
// a loader can go back to the start without the source holding what it read. None when the
// descriptor cannot be copied.
Source fileSourceUpTo(int descriptor, std::uint64_t limit);

// Runs one libvips call that makes a new image; none (with libvips' error text dropped) when it fails.
Image made(const std::function<int(VipsImage**)>& call);

// An image libvips made, as 8-bit sRGB with alpha.
Image asRGBA(Image image);

// The image's pixels computed straight into the vector that keeps them: a picture of megapixels is
// never held twice, once by libvips and once by us. None when it cannot be made (a damaged
// picture fails here).
std::optional<std::vector<std::uint8_t>> pixelsOf(VipsImage* image);

// Bytes from outside, held to their limits: the header read first and a picture beyond them
// refused (`tooLarge`), else the picture shrunk while it loads, turned upright by its orientation
// tag or left as recorded. No image, and not `tooLarge`, for bytes that are no picture we read;
// the pixels are decoded only when the image is written out, so a picture that turns out damaged
// then fails there.
struct Limited {
    Image image;
    bool tooLarge = false;
    // The picture's own size, from its header.
    int width = 0;
    int height = 0;
};
Limited shrunkWithin(std::string_view bytes, const PictureLimits& limits, bool upright);

} // namespace korvane::vips
