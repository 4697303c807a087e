#pragma once

#include "Concurrency/ByteBudget.h"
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

// The memory decoding the picture whose header this is takes when it is shrunk to `shownSize`
// pixels on its longer side (0: kept at its own size), its decoder's working memory counted: what
// a decoder that cannot stream holds whole (by its loader, at the picture's full size), the rows
// a shrink works on at once (as floating point for a picture with alpha, which is premultiplied
// first) and the bitmap that comes out. `encodedBytes` is the size of the file or buffer, which
// some decoders copy. Measured on each loader with pictures of noise, and rounded up. Beside it,
// what of that the decoder holds whole.
struct DecodingCost {
    std::uint64_t heldWhole = 0;
    std::uint64_t total = 0;
};
DecodingCost decodingCost(VipsImage* header, std::uint64_t encodedBytes, int shownSize);

// Notes on the header of a WebP what its decoder holds whole, read from the picture's first
// bytes (the chunk its picture is in), for `decodingCost`: libvips' header does not tell a
// lossless picture, held whole as ARGB, from a lossy one, decoded a few rows at a time. A WebP
// whose first bytes are not noted so is counted as held whole. Nothing for any other picture.
void noteEncoding(VipsImage* header, std::string_view leadingBytes);
void noteEncodingOfFile(VipsImage* header, const std::string& path);

// How the picture whose header this is is decoded within `limits`: refused for its pixels or its
// memory, or shrunk while it loads to `size` pixels on its longer side (the size shown, or down to
// a quarter of it where only that fits the place's bound), its decoding taking `cost`.
struct DecodingPlan {
    bool tooLarge = false;
    int size = 0;
    std::uint64_t cost = 0;
};
DecodingPlan planWithin(VipsImage* header, std::uint64_t encodedBytes, const PictureLimits& limits);

// The memory of one decode on the process's decoding budget, for `cost`, waited for in turn; a
// cost beyond the whole budget (a file of our own beyond every limit) waits for all of it and runs
// alone. Handed back when it goes; after a large decode the memory the decoder freed is handed
// back to the system as well, so that what stays resident after a picture is shown is what the
// program keeps of it, not what its decoder's threads once held.
class DecodingLease {
public:
    DecodingLease() = default;
    explicit DecodingLease(std::uint64_t cost);
    DecodingLease(DecodingLease&&) noexcept = default;
    DecodingLease& operator=(DecodingLease&& other) noexcept;
    ~DecodingLease();

private:
    void release();
    ByteBudget::Lease lease_;
};

// Whether the chunks of PNG bytes, or of the PNG file open as `file`, claim no more than the bytes
// that follow them: libpng takes a text chunk's claimed length at its word and reads or allocates
// that much (a chunk of 63 bytes claiming 2 GB costs seconds and gigabytes). Only the image data is
// read as it comes, however long it claims to be, so a picture cut short still decodes as far as
// it goes. True for what is no PNG.
bool pngChunksFit(std::string_view bytes);
bool pngFileChunksFit(int file);

// Bytes from outside, held to their limits: the header read first and a picture beyond them
// refused (`tooLarge`), else the picture shrunk while it loads, turned upright by its orientation
// tag or left as recorded. No image, and not `tooLarge`, for bytes that are no picture we read;
// the pixels are decoded only when the image is written out, so a picture that turns out damaged
// then fails there. The lease holds the decode's memory in the process's budget until the limited
// picture is let go: keep it while the image is written out.
struct Limited {
    Image image;
    bool tooLarge = false;
    // The picture's own size, from its header.
    int width = 0;
    int height = 0;
    DecodingLease lease = {};
};
Limited shrunkWithin(std::string_view bytes, const PictureLimits& limits, bool upright);

} // namespace korvane::vips
