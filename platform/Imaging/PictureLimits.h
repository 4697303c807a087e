#pragma once

#include "Concurrency/ByteBudget.h"
#include "Imaging/Bitmap.h"

#include <cstdint>
#include <optional>

namespace korvane {

// What a picture from outside (a server's answer, a camera's frame, a file someone chose) is
// decoded within, for one place that shows it. Its header is read before any pixel: a picture
// that claims more than `maxPixels`, or whose decoding would take more memory than the place's
// `decodingBound` (its decoder's own working memory counted: a picture it can only hold whole, an
// interlaced PNG, a progressive JPEG, HEIF, GIF, TIFF, BMP, is held at full size, and rows of a
// wide picture with alpha are worked on as floating point), is refused unread. Any other is
// decoded shrunk while it loads (a JPEG at an eighth, a quarter or a half of its size, a PNG row by
// row) to at most `shownSize` pixels on its longer side; it is never enlarged. One that fits the
// bound only smaller comes out smaller, at three quarters of `shownSize` down to a quarter (a
// 45-megapixel progressive JPEG on a stage of 4096 pixels). Of an animated picture the first frame
// alone is decoded.
//
// Every decode, of whatever place, also waits for its memory in the one `decodingBudget` of the
// process: any number of pictures at once takes no more than that together.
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
    // The user's own file (one chosen to attach, a photo to upload), which no place bounds: held
    // only to what its decoder keeps whole (`ownFileWholeBytes`), its decode waiting for its memory
    // in the budget as every other does, alone when it needs more than the budget holds.
    bool usersOwnFile = false;

    // The memory every decode in flight takes together; a decode beyond it waits until the ones
    // before it are done. Far above what a screen of thumbnails needs at once (a few megabytes)
    // and what the largest photo a stage shows takes (a 45-megapixel progressive JPEG, 190 MiB),
    // and so far below what the program may grow by that a page of pictures never passes it.
    static constexpr std::uint64_t decodingCapacity = std::uint64_t{192} << 20;
    // The most one picture may take where it is shown at `shownSize` pixels: 128 KiB for each
    // pixel of the shown size, between 64 MiB (many times what any real thumbnail takes) and the
    // whole budget (a stage of 1,536 pixels or more). A thumbnail takes no 8000 × 8000 picture its
    // decoder holds whole.
    static constexpr std::uint64_t decodingBound(int shownSize) {
        const std::uint64_t linear = static_cast<std::uint64_t>(shownSize > 0 ? shownSize : 0) * (128 << 10);
        return linear < (std::uint64_t{64} << 20) ? std::uint64_t{64} << 20
               : linear > decodingCapacity        ? decodingCapacity
                                                  : linear;
    }

    // What the decoder of a user's own file may hold whole: far above any photo saved so (a
    // 48-megapixel scan in one strip is 144 MB), far below what a picture of a few bytes can claim.
    static constexpr std::uint64_t ownFileWholeBytes = std::uint64_t{256} << 20;

    // The process's one budget of decoding memory, of `decodingCapacity`.
    static ByteBudget& decodingBudget();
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
