#pragma once

#include <functional>
#include <memory>

typedef struct _VipsImage VipsImage;

// What every libvips caller in this module shares: the one start-up, images owned by a
// unique_ptr, and the conversion to the 8-bit sRGB with alpha the bitmaps hold.
namespace korvane::vips {

void start();

struct ImageUnref {
    void operator()(VipsImage* image) const noexcept;
};
using Image = std::unique_ptr<VipsImage, ImageUnref>;

// Runs one libvips call that makes a new image; none (with libvips' error text dropped) when it fails.
Image made(const std::function<int(VipsImage**)>& call);

// An image libvips made, as 8-bit sRGB with alpha.
Image asRGBA(Image image);

} // namespace korvane::vips
