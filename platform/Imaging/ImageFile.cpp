#include "Imaging/ImageFile.h"

#include "Imaging/ImageSource.h"
#include "Imaging/internal/Exiv2.h"
#include "Imaging/internal/SmallPicture.h"
#include "Imaging/internal/Vips.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

namespace korvane {

namespace {

using vips::asRGBA;
using vips::Image;
using vips::made;
using vips::pixelsOf;

// Pictures made from pixels in memory, and JPEGs written: libvips needs no codec of ours.
void startVips() {
    vips::start();
}

std::uint8_t premultiplied(std::uint8_t colour, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((colour * alpha + 127) / 255);
}

// Straight RGBA turned into premultiplied BGRA where it lies: each pixel reads only itself.
void premultiplyRGBAInPlace(std::vector<std::uint8_t>& pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        std::uint8_t* p = &pixels[i];
        const std::uint8_t alpha = p[3];
        const std::uint8_t red = p[0];
        p[0] = premultiplied(p[2], alpha);
        p[1] = premultiplied(p[1], alpha);
        p[2] = premultiplied(red, alpha);
    }
}

// Straight or premultiplied pixels of any layout as premultiplied BGRA.
std::vector<std::uint8_t> premultipliedBGRA(const Bitmap& bitmap) {
    if (bitmap.layout != Bitmap::Layout::rgb) {
        std::vector<std::uint8_t> out = bitmap.pixels;
        if (bitmap.layout == Bitmap::Layout::rgba) {
            premultiplyRGBAInPlace(out);
        }
        return out;
    }
    const std::size_t count =
        static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
    std::vector<std::uint8_t> out(count * 4);
    const std::uint8_t* in = bitmap.pixels.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = &out[i * 4];
        p[0] = in[i * 3 + 2];
        p[1] = in[i * 3 + 1];
        p[2] = in[i * 3];
        p[3] = 255;
    }
    return out;
}

} // namespace

std::optional<std::string> ImageFile::jpegData(const Bitmap& bitmap) {
    return jpegData(bitmap, jpegQuality);
}

std::optional<std::string> ImageFile::jpegData(const Bitmap& bitmap, int quality) {
    if (!bitmap.isWellFormed() || quality < 1 || quality > 100) {
        return std::nullopt;
    }
    startVips();
    // JPEG has no alpha: straight colours are written as they are, premultiplied ones as they
    // show over black.
    const std::size_t count =
        static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
    std::vector<std::uint8_t> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* in =
            &bitmap.pixels[i * static_cast<std::size_t>(Bitmap::bytesPerPixel(bitmap.layout))];
        std::uint8_t* out = &rgb[i * 3];
        if (bitmap.layout == Bitmap::Layout::bgraPremultiplied) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        } else {
            std::memcpy(out, in, 3);
        }
    }
    Image image(vips_image_new_from_memory(rgb.data(), rgb.size(), bitmap.width, bitmap.height, 3,
                                           VIPS_FORMAT_UCHAR));
    if (!image) {
        vips_error_clear();
        return std::nullopt;
    }
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", quality, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    std::string data(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return data;
}

namespace {

// A shrunk picture from libvips as premultiplied BGRA.
std::optional<Bitmap> thumbnailBitmap(Image made) {
    Image image = asRGBA(std::move(made));
    if (!image || image->Bands != 4) {
        return std::nullopt;
    }
    auto pixels = pixelsOf(image.get());
    if (!pixels) {
        return std::nullopt;
    }
    premultiplyRGBAInPlace(*pixels);
    Bitmap bitmap{image->Xsize, image->Ysize, Bitmap::Layout::bgraPremultiplied, std::move(*pixels)};
    if (!bitmap.isWellFormed()) {
        return std::nullopt;
    }
    return bitmap;
}

// Within twice the box on its long side: a JPEG decoder could not have shrunk it while it loads.
bool withinTwiceTheBox(const VipsImage* image, int maxPixelSize) {
    return std::max(image->Xsize, image->Ysize) < 2 * maxPixelSize;
}

// A picture within twice the box decoded whole and shrunk here, turned by `orientation`. None for a picture
// with a colour profile of its own, which the thumbnailer converts from.
std::optional<Bitmap> smallThumbnail(Image loaded, int orientation, int maxPixelSize) {
    if (!loaded || !withinTwiceTheBox(loaded.get(), maxPixelSize) ||
        vips_image_get_typeof(loaded.get(), VIPS_META_ICC_NAME) != 0) {
        return std::nullopt;
    }
    std::optional<Bitmap> whole;
    if (vips_image_get_interpretation(loaded.get()) == VIPS_INTERPRETATION_sRGB && loaded->Bands == 3 &&
        loaded->BandFmt == VIPS_FORMAT_UCHAR) {
        // Most photos: their RGB is read as it is and made BGRA here, one libvips operation fewer.
        auto pixels = pixelsOf(loaded.get());
        if (!pixels) {
            return std::nullopt;
        }
        Bitmap rgb{loaded->Xsize, loaded->Ysize, Bitmap::Layout::rgb, std::move(*pixels)};
        if (!rgb.isWellFormed()) {
            return std::nullopt;
        }
        whole = Bitmap{rgb.width, rgb.height, Bitmap::Layout::bgraPremultiplied, premultipliedBGRA(rgb)};
    } else {
        whole = thumbnailBitmap(std::move(loaded));
    }
    if (!whole) {
        return std::nullopt;
    }
    return smallpicture::shrunkToFit(ImageFile::upright(std::move(*whole), orientation), maxPixelSize);
}

int orientationOf(VipsImage* header) {
    int orientation = 1;
    if (vips_image_get_typeof(header, VIPS_META_ORIENTATION) != 0 &&
        vips_image_get_int(header, VIPS_META_ORIENTATION, &orientation) != 0) {
        vips_error_clear();
        return 1;
    }
    return orientation;
}

} // namespace

std::optional<Bitmap> ImageFile::orientedThumbnail(std::string_view bytes, int maxPixelSize) {
    return orientedPicture(
               bytes, {.shownSize = maxPixelSize, .maxPixels = thumbnailPixelLimit, .usersOwnFile = true})
        .bitmap;
}

LimitedPicture ImageFile::orientedPicture(std::string_view bytes, const PictureLimits& limits) {
    vips::Limited shrunk = vips::shrunkWithin(bytes, limits, true);
    if (!shrunk.image) {
        return {.tooLarge = shrunk.tooLarge, .width = shrunk.width, .height = shrunk.height};
    }
    return {
        .bitmap = thumbnailBitmap(std::move(shrunk.image)), .width = shrunk.width, .height = shrunk.height};
}

std::optional<std::string> ImageFile::uprightJPEG(std::string_view bytes, int maxPixelSize, int quality) {
    // Shrunk while it loads (a JPEG is decoded at an eighth if that is enough) and turned by its
    // orientation tag; the colours come out in sRGB.
    const vips::Limited shrunk = vips::shrunkWithin(
        bytes, {.shownSize = maxPixelSize, .maxPixels = thumbnailPixelLimit, .usersOwnFile = true}, true);
    if (!shrunk.image) {
        return std::nullopt;
    }
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_jpegsave_buffer(shrunk.image.get(), &buffer, &length, "Q", quality, "strip", TRUE, nullptr) !=
        0) {
        vips_error_clear();
        return std::nullopt;
    }
    std::string data(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return data;
}

namespace {

// libjpeg looks for each marker byte by byte: a file that begins as a JPEG and then holds no further
// marker (gigabytes of zeros, say) is read to its end at full speed, its header or, in a progressive
// picture, its next scan never found. The decoder therefore sees only as much of a JPEG as a
// picture can use: its header within the first 32 MiB, and in all at most 16 bytes a pixel beyond
// that, far above what any encoder writes.
constexpr std::uint64_t jpegHeaderLimit = std::uint64_t{32} << 20;
constexpr std::uint64_t jpegBytesPerPixel = 16;

struct Descriptor {
    int value;
    ~Descriptor() {
        if (value >= 0) {
            ::close(value);
        }
    }
};

// The header alone: opening is lazy, and a picture too large to decode in good time is refused
// before a pixel is read. Its pixel count; none when it is no picture or beyond the limit.
std::optional<std::uint64_t> pixelsWithinLimit(const Image& header) {
    if (!header) {
        return std::nullopt;
    }
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(header->Xsize) * static_cast<std::uint64_t>(header->Ysize);
    if (pixels > ImageFile::thumbnailPixelLimit) {
        return std::nullopt;
    }
    return pixels;
}

Image openedSequentially(VipsSource* source) {
    return made([&](VipsImage** out) {
        *out = vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        return *out ? 0 : -1;
    });
}

// The EXIF block sits in the first segments of a JPEG and is at most 64 KiB.
constexpr std::size_t jpegPreviewSearch = 128 << 10;

// The thumbnail a JPEG carries in its EXIF block, turned upright by the main picture's
// orientation tag and shrunk into the box: decoding a few kilobytes instead of every scan of the
// photo. Only a thumbnail that fills the box (or is as large as the photo) and shows the photo's
// whole frame (the same proportions, so no bars the camera added) stands in for the photo; none
// otherwise.
std::optional<Bitmap> jpegPreviewThumbnail(int descriptor, std::uint64_t size, int width, int height,
                                           int maxPixelSize) {
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, jpegPreviewSearch)), '\0');
    std::size_t filled = 0;
    while (filled < head.size()) {
        const ssize_t read =
            ::pread(descriptor, head.data() + filled, head.size() - filled, static_cast<off_t>(filled));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(read);
    }
    head.resize(filled);
    const exiv2::JPEGPreview preview = exiv2::jpegPreview(head);
    if (preview.thumbnail.empty() || width < 1 || height < 1) {
        return std::nullopt;
    }
    Image small = made([&](VipsImage** out) {
        *out = vips_image_new_from_buffer(preview.thumbnail.data(), preview.thumbnail.size(), "", nullptr);
        return *out ? 0 : -1;
    });
    if (!small || small->Xsize < 1 || small->Ysize < 1) {
        return std::nullopt;
    }
    const int longSide = std::max(small->Xsize, small->Ysize);
    if (longSide < std::min(maxPixelSize, std::max(width, height))) {
        return std::nullopt;
    }
    const double photoRatio = static_cast<double>(width) / height;
    const double previewRatio = static_cast<double>(small->Xsize) / small->Ysize;
    // A pixel of rounding either way on a thumbnail of about 160 pixels.
    if (std::abs(previewRatio - photoRatio) > 0.02 * photoRatio) {
        return std::nullopt;
    }
    g_object_ref(small.get());
    if (auto shrunk = smallThumbnail(Image(small.get()), preview.orientation, maxPixelSize)) {
        return shrunk;
    }
    // The thumbnail holds no orientation of its own: it is stored as the photo is.
    Image tagged = made([&](VipsImage** out) { return vips_copy(small.get(), out, nullptr); });
    if (!tagged) {
        return std::nullopt;
    }
    vips_image_set_int(tagged.get(), VIPS_META_ORIENTATION, preview.orientation);
    return thumbnailBitmap(made([&](VipsImage** out) {
        return vips_thumbnail_image(tagged.get(), out, maxPixelSize, "height", maxPixelSize, "size",
                                    VIPS_SIZE_DOWN, nullptr);
    }));
}

} // namespace

std::optional<Bitmap> ImageFile::orientedThumbnailOfFile(const std::string& path, int maxPixelSize) {
    if (maxPixelSize < 1) {
        return std::nullopt;
    }
    // Not blocking: what is a regular file when looked at may be a FIFO by the time it is opened.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat info {};
    if (file.value < 0 || ::fstat(file.value, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size == 0 || size > thumbnailFileLimit) {
        return std::nullopt;
    }
    // Only a file whose leading bytes name an image type reaches the decoders: libvips asks every
    // loader in turn, and some read a file that is no image to its end looking for a first line.
    const std::optional<std::string> type = ImageSource::typeIdentifier(path);
    if (!type || (*type == "public.png" && !vips::pngFileChunksFit(file.value))) {
        return std::nullopt;
    }
    vips::startFor(type);
    if (*type == "public.jpeg") {
        vips::Source head = vips::fileSourceUpTo(file.value, std::min(size, jpegHeaderLimit));
        const Image header = head ? openedSequentially(head.get()) : nullptr;
        const std::optional<std::uint64_t> pixels = pixelsWithinLimit(header);
        if (!pixels) {
            return std::nullopt;
        }
        if (auto preview =
                jpegPreviewThumbnail(file.value, size, header->Xsize, header->Ysize, maxPixelSize)) {
            return preview;
        }
        const vips::DecodingLease lease(vips::decodingCost(header.get(), size, maxPixelSize).total);
        const int orientation = orientationOf(header.get());
        const bool small = withinTwiceTheBox(header.get(), maxPixelSize);
        head.reset();
        const auto wholeFile = [&] {
            return vips::fileSourceUpTo(file.value,
                                        std::min(size, jpegHeaderLimit + *pixels * jpegBytesPerPixel));
        };
        if (small) {
            vips::Source whole = wholeFile();
            if (!whole) {
                return std::nullopt;
            }
            if (auto shrunk = smallThumbnail(openedSequentially(whole.get()), orientation, maxPixelSize)) {
                return shrunk;
            }
        }
        vips::Source source = wholeFile();
        if (!source) {
            return std::nullopt;
        }
        return thumbnailBitmap(made([&](VipsImage** out) {
            return vips_thumbnail_source(source.get(), out, maxPixelSize, "height", maxPixelSize, "size",
                                         VIPS_SIZE_DOWN, nullptr);
        }));
    }
    const Image header = made([&](VipsImage** out) {
        *out = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        return *out ? 0 : -1;
    });
    if (!pixelsWithinLimit(header)) {
        return std::nullopt;
    }
    vips::noteEncodingOfFile(header.get(), path);
    // The user's own files are held to no place's bound, but they wait for their memory beside
    // every other decode.
    const vips::DecodingLease lease(vips::decodingCost(header.get(), size, maxPixelSize).total);
    // Loaded in one pass from the top (libvips' thumbnail opens its file for sequential access) and
    // shrunk as the rows arrive, so that a scan of gigapixels is never held whole.
    return thumbnailBitmap(made([&](VipsImage** out) {
        return vips_thumbnail(path.c_str(), out, maxPixelSize, "height", maxPixelSize, "size", VIPS_SIZE_DOWN,
                              nullptr);
    }));
}

LimitedPicture ImageFile::orientedPictureOfFile(const std::string& path, const PictureLimits& limits) {
    if (limits.shownSize < 1) {
        return {};
    }
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat info {};
    if (file.value < 0 || ::fstat(file.value, &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size == 0) {
        return {};
    }
    if (size > thumbnailFileLimit) {
        return {.tooLarge = true};
    }
    const std::optional<std::string> type = ImageSource::typeIdentifier(path);
    if (!type || (*type == "public.png" && !vips::pngFileChunksFit(file.value))) {
        return {};
    }
    vips::startFor(type);
    const bool jpeg = *type == "public.jpeg";
    // The header alone: nothing of a picture beyond the limits is decoded.
    vips::Source head = jpeg ? vips::fileSourceUpTo(file.value, std::min(size, jpegHeaderLimit)) : nullptr;
    const Image header =
        jpeg ? (head ? openedSequentially(head.get()) : nullptr) : made([&](VipsImage** out) {
            *out = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
            return *out ? 0 : -1;
        });
    if (!header || header->Xsize < 1 || header->Ysize < 1) {
        return {};
    }
    vips::noteEncodingOfFile(header.get(), path);
    const int width = header->Xsize;
    const int height = header->Ysize;
    const vips::DecodingPlan plan = vips::planWithin(header.get(), size, limits);
    if (plan.tooLarge) {
        return {.tooLarge = true, .width = width, .height = height};
    }
    head.reset();
    const vips::DecodingLease lease(plan.cost);
    Image shrunk;
    if (jpeg) {
        const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        vips::Source source =
            vips::fileSourceUpTo(file.value, std::min(size, jpegHeaderLimit + pixels * jpegBytesPerPixel));
        if (!source) {
            return {.width = width, .height = height};
        }
        shrunk = made([&](VipsImage** out) {
            return vips_thumbnail_source(source.get(), out, plan.size, "height", plan.size, "size",
                                         VIPS_SIZE_DOWN, nullptr);
        });
    } else {
        // Loaded in one pass from the top and shrunk as the rows arrive.
        shrunk = made([&](VipsImage** out) {
            return vips_thumbnail(path.c_str(), out, plan.size, "height", plan.size, "size", VIPS_SIZE_DOWN,
                                  nullptr);
        });
    }
    return {.bitmap = thumbnailBitmap(std::move(shrunk)), .width = width, .height = height};
}

std::optional<Bitmap> ImageFile::drawn(const Bitmap& bitmap, int width, int height) {
    return drawnPart(bitmap, 0, 0, bitmap.width, bitmap.height, width, height);
}

std::optional<Bitmap> ImageFile::drawnPart(const Bitmap& bitmap, int left, int top, int partWidth,
                                           int partHeight, int width, int height) {
    if (!bitmap.isWellFormed() || width < 1 || height < 1 || partWidth < 1 || partHeight < 1 || left < 0 ||
        top < 0 || left > bitmap.width - partWidth || top > bitmap.height - partHeight) {
        return std::nullopt;
    }
    const bool whole = partWidth == bitmap.width && partHeight == bitmap.height;
    if (width == partWidth && height == partHeight) {
        std::optional<Bitmap> part =
            whole ? std::optional<Bitmap>(bitmap) : cropped(bitmap, left, top, width, height);
        if (part && part->layout != Bitmap::Layout::bgraPremultiplied) {
            part->pixels = premultipliedBGRA(*part);
            part->layout = Bitmap::Layout::bgraPremultiplied;
        }
        return part;
    }
    // A premultiplied picture is read where it lies; any other is converted once.
    std::vector<std::uint8_t> converted;
    if (bitmap.layout != Bitmap::Layout::bgraPremultiplied) {
        converted = premultipliedBGRA(bitmap);
    }
    const std::vector<std::uint8_t>& source = converted.empty() ? bitmap.pixels : converted;
    startVips();
    Image picture(vips_image_new_from_memory(source.data(), source.size(), bitmap.width, bitmap.height, 4,
                                             VIPS_FORMAT_UCHAR));
    if (!picture) {
        vips_error_clear();
        return std::nullopt;
    }
    Image image = whole ? std::move(picture) : made([&](VipsImage** out) {
        return vips_extract_area(picture.get(), out, left, top, partWidth, partHeight, nullptr);
    });
    if (!image) {
        return std::nullopt;
    }
    // The colours are premultiplied already: the bands are plain numbers to resample, never an
    // alpha channel libvips should apply again.
    image->Type = VIPS_INTERPRETATION_MULTIBAND;
    const double horizontal = static_cast<double>(width) / partWidth;
    const double vertical = static_cast<double>(height) / partHeight;
    Image resized = made([&](VipsImage** out) {
        return vips_resize(image.get(), out, horizontal, "vscale", vertical, nullptr);
    });
    if (!resized || resized->Xsize != width || resized->Ysize != height || resized->Bands != 4) {
        return std::nullopt;
    }
    Image bytes = resized->BandFmt == VIPS_FORMAT_UCHAR
                      ? std::move(resized)
                      : made([&](VipsImage** out) { return vips_cast_uchar(resized.get(), out, nullptr); });
    if (!bytes) {
        return std::nullopt;
    }
    auto pixels = pixelsOf(bytes.get());
    if (!pixels || pixels->size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return std::nullopt;
    }
    // Resampling can ring a colour a little above its alpha; a premultiplied colour never is.
    for (std::size_t i = 0; i < pixels->size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            (*pixels)[i + c] = std::min((*pixels)[i + c], (*pixels)[i + 3]);
        }
    }
    return Bitmap{width, height, Bitmap::Layout::bgraPremultiplied, std::move(*pixels)};
}

std::optional<Bitmap> ImageFile::cropped(const Bitmap& bitmap, int left, int top, int width, int height) {
    if (!bitmap.isWellFormed() || width < 1 || height < 1 || left < 0 || top < 0 ||
        left > bitmap.width - width || top > bitmap.height - height) {
        return std::nullopt;
    }
    const std::size_t pixel = static_cast<std::size_t>(Bitmap::bytesPerPixel(bitmap.layout));
    const std::size_t sourceRow = static_cast<std::size_t>(bitmap.bytesPerRow());
    const std::size_t row = static_cast<std::size_t>(width) * pixel;
    Bitmap out{width, height, bitmap.layout,
               std::vector<std::uint8_t>(row * static_cast<std::size_t>(height))};
    for (int y = 0; y < height; ++y) {
        std::memcpy(&out.pixels[static_cast<std::size_t>(y) * row],
                    &bitmap.pixels[static_cast<std::size_t>(top + y) * sourceRow +
                                   static_cast<std::size_t>(left) * pixel],
                    row);
    }
    return out;
}

std::optional<Bitmap> ImageFile::turnedClockwise(const Bitmap& bitmap, int quarterTurns) {
    if (!bitmap.isWellFormed()) {
        return std::nullopt;
    }
    // The EXIF orientations that a quarter, a half and three quarters of a clockwise turn make
    // upright.
    constexpr int orientationOfTurns[] = {1, 6, 3, 8};
    return upright(bitmap, orientationOfTurns[((quarterTurns % 4) + 4) % 4]);
}

Bitmap ImageFile::upright(Bitmap picture, int orientation) {
    if (orientation < 2 || orientation > 8 || !picture.isWellFormed()) {
        return picture;
    }
    const int w = picture.width;
    const int h = picture.height;
    const bool turned = orientation >= 5;
    const int outWidth = turned ? h : w;
    const int outHeight = turned ? w : h;
    const auto bytes = static_cast<std::size_t>(Bitmap::bytesPerPixel(picture.layout));
    std::vector<std::uint8_t> out(picture.pixels.size());
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            // Where the upright pixel (x, y) lies in the picture as stored.
            int sx = x;
            int sy = y;
            switch (orientation) {
            case 2:
                sx = w - 1 - x;
                break;
            case 3:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;
            case 4:
                sy = h - 1 - y;
                break;
            case 5:
                sx = y;
                sy = x;
                break;
            case 6:
                sx = y;
                sy = h - 1 - x;
                break;
            case 7:
                sx = w - 1 - y;
                sy = h - 1 - x;
                break;
            case 8:
                sx = w - 1 - y;
                sy = x;
                break;
            }
            std::memcpy(&out[(static_cast<std::size_t>(y) * outWidth + x) * bytes],
                        &picture.pixels[(static_cast<std::size_t>(sy) * w + sx) * bytes], bytes);
        }
    }
    return Bitmap{outWidth, outHeight, picture.layout, std::move(out)};
}

} // namespace korvane
