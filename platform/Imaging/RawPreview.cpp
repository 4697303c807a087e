/*
 * Pulls the preview image out of a camera RAW file through LibRaw and returns it upright and
 * within a size bound. LibRaw opens the file, unpacks the preview and hands it over as either JPEG
 * bytes or plain RGB pixels. The JPEG goes to ImageFile whole, while the RGB pixels are shrunk
 * first and then turned here by the file's orientation code. A failure at a step ends in an empty
 * result.
 */
#include "Imaging/RawPreview.h"

#include "Imaging/ImageFile.h"

#include <algorithm>
#include <cmath>
#include <libraw/libraw.h>
#include <memory>
#include <string_view>

namespace korvane {

namespace {

// Lets unique_ptr free LibRaw's handle on every early return; it is not called for a null pointer.
struct RawClose {
    void operator()(libraw_data_t* raw) const noexcept { libraw_close(raw); }
};
struct ProcessedClear {
    void operator()(libraw_processed_image_t* image) const noexcept { libraw_dcraw_clear_mem(image); }
};

// The bitmap turned clockwise by a quarter as many times as asked (four-byte pixels).
Bitmap turned(const Bitmap& bitmap, int quarters) {
    // Brings any count into 0 to 3, negatives too: -1 becomes 3, since C++ gives -1 % 4 as -1.
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0) {
        return bitmap;
    }
    const bool swaps = quarters % 2 == 1;
    Bitmap out{swaps ? bitmap.height : bitmap.width, swaps ? bitmap.width : bitmap.height, bitmap.layout, {}};
    out.pixels.resize(bitmap.pixels.size());
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            int nx = 0, ny = 0;
            // Finds where the source pixel lands. With a 3 × 2 bitmap and one quarter, the top
            // left pixel (0, 0) goes to (1, 0), the top right of the 2 × 3 result.
            switch (quarters) {
            case 1:
                nx = bitmap.height - 1 - y, ny = x;
                break;
            case 2:
                nx = bitmap.width - 1 - x, ny = bitmap.height - 1 - y;
                break;
            default:
                nx = y, ny = bitmap.width - 1 - x;
                break;
            }
            const auto from = (static_cast<std::size_t>(y) * bitmap.width + x) * 4;
            const auto to = (static_cast<std::size_t>(ny) * out.width + nx) * 4;
            std::copy_n(&bitmap.pixels[from], 4, &out.pixels[to]);
        }
    }
    return out;
}

// LibRaw's orientation code: 3 is upside down, 5 a quarter counter-clockwise, 6 a quarter
// clockwise; the preview is turned so that it shows upright.
int quartersFor(int flip) {
    switch (flip) {
    case 3:
        return 2;
    case 5:
        return 3;
    case 6:
        return 1;
    default:
        return 0;
    }
}

} // namespace

std::optional<Bitmap> RawPreview::embeddedPreview(const std::string& path, int maxPixelSize) {
    if (maxPixelSize < 1) {
        return std::nullopt;
    }
    std::unique_ptr<libraw_data_t, RawClose> raw(libraw_init(0));
    if (!raw || libraw_open_file(raw.get(), path.c_str()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    // Read before the preview is unpacked, which resets it.
    const int flip = raw->sizes.flip;
    if (libraw_unpack_thumb(raw.get()) != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    int error = 0;
    std::unique_ptr<libraw_processed_image_t, ProcessedClear> made(
        libraw_dcraw_make_mem_thumb(raw.get(), &error));
    if (!made || error != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    std::optional<Bitmap> preview;
    if (made->type == LIBRAW_IMAGE_JPEG) {
        // LibRaw writes the file's orientation into the JPEG it hands out, so the thumbnail
        // turns it upright.
        preview = ImageFile::orientedThumbnail(
            std::string_view(reinterpret_cast<const char*>(made->data), made->data_size), maxPixelSize);
    } else if (made->type == LIBRAW_IMAGE_BITMAP && made->colors == 3 && made->bits == 8 && made->width > 0 &&
               made->height > 0 &&
               made->data_size >= static_cast<unsigned>(made->width) * made->height * 3u) {
        Bitmap rgb{
            made->width, made->height, Bitmap::Layout::rgb,
            std::vector<std::uint8_t>(made->data, made->data + std::size_t(made->width) * made->height * 3)};
        // Capped at 1 so that a small preview is not enlarged. A 1620 × 1080 preview with a bound
        // of 400 gives 400 × 267; the floor of 1 below keeps a very narrow side from rounding to
        // 0.
        const double scale =
            std::min(1.0, static_cast<double>(maxPixelSize) / std::max(rgb.width, rgb.height));
        auto drawn = ImageFile::drawn(rgb, std::max(1, static_cast<int>(std::lround(rgb.width * scale))),
                                      std::max(1, static_cast<int>(std::lround(rgb.height * scale))));
        if (drawn) {
            // Turned only after drawing, because the turn moves four bytes a pixel and the RGB
            // source has three. A quarter turn swaps the sides, so the longer one stays within the
            // bound.
            preview = turned(*drawn, quartersFor(flip));
        }
    }
    return preview;
}

} // namespace korvane
