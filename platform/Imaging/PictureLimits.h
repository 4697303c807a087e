#pragma once

#include "Imaging/Bitmap.h"

#include <cstdint>
#include <optional>

namespace korvane {

// What a picture from outside (a server's answer, a camera's frame, a file someone chose) is
// decoded within, for one place that shows it. Its header is read before any pixel: a picture
// that claims more than `maxPixels`, or one its decoder can only hold whole (an interlaced PNG, a
// progressive JPEG, HEIF, GIF, TIFF, BMP) whose decoding would take more than `wholeDecodeBytes`,
// is refused unread. Any other is decoded shrunk while it loads (a JPEG at an eighth, a quarter or
// a half of its size, a PNG row by row) to at most `shownSize` pixels on its longer side; it is
// never enlarged.
struct PictureLimits {
    int shownSize = 0;
    std::uint64_t maxPixels = 0;
    // A picture that ends early, or whose data its decoder finds damaged, is refused instead of
    // being drawn grey where the data is missing.
    bool refuseDamaged = false;
    // For a picture shown only until the next one comes (a live view's frame): a JPEG is shrunk
    // only as far as its decoder goes while it loads, by a half, a quarter or an eighth, never to
    // less than `shownSize`, so it may come out up to twice that size and the screen scales it.
    // An exact resize costs more than the decode when the shrink is small.
    bool loaderShrinkOnly = false;

    // A bound on memory rather than on pixels: far above any photo saved so, far below what a
    // picture of a few small bytes can claim.
    static constexpr std::uint64_t wholeDecodeBytes = std::uint64_t{256} << 20;
};

// A picture decoded within its limits: its bitmap, or none, and then whether it was refused for
// its size (else it is no picture that decodes); and the picture's own pixel size as its header
// gives it, before any shrinking or turning (0 × 0 when no header could be read).
struct LimitedPicture {
    std::optional<Bitmap> bitmap;
    bool tooLarge = false;
    int width = 0;
    int height = 0;
};

} // namespace korvane
