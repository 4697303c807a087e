#include "KorvaneApp/Profile/ProfileImaging.h"

#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace korvane {

std::string_view rawValue(ProfileImageKind kind) noexcept {
    return kind == ProfileImageKind::avatar ? "avatar" : "banner";
}

namespace ProfileImaging {

namespace {

// A source is shown at most 2048 pixels a side and exported from crops down to a fifth of its
// width at 2048 pixels: at 8192 pixels on its longer side, far above any real crop, it is decoded
// shrunk while it loads (at less where its pixels would take more than the memory one picture may
// have), a picture of more than 16384 × 16384 (above any camera's or phone's) is refused unread,
// and so is one its decoder would hold whole beyond that memory. A picture the decoder finds cut
// short or damaged is refused as one that does not decode, never exported grey where its data is
// missing.
constexpr PictureLimits sourceLimits{.shownSize = 8192, .maxPixels = 16384ull * 16384, .refuseDamaged = true};

[[noreturn]] void fail(const char* message) {
    throw UploadErrorText(message);
}

double aspect(ProfileImageKind kind) {
    return kind == ProfileImageKind::avatar ? 1.0 : 3.2;
}

double longestSide(ProfileImageKind kind) {
    return kind == ProfileImageKind::avatar ? 1024.0 : 2048.0;
}

// Transparent parts come out white: the premultiplied colours over an opaque white ground.
Bitmap overWhite(Bitmap image) {
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const std::uint8_t clear = static_cast<std::uint8_t>(255 - image.pixels[i + 3]);
        for (std::size_t c = 0; c < 3; ++c) {
            image.pixels[i + c] = static_cast<std::uint8_t>(std::min(255, image.pixels[i + c] + clear));
        }
        image.pixels[i + 3] = 255;
    }
    return image;
}

} // namespace

const std::vector<std::string>& supportedTypes() {
    static const std::vector<std::string> types{"public.jpeg", "public.png", "org.webmproject.webp"};
    return types;
}

void validateFile(const std::optional<std::string>& typeIdentifier, std::optional<std::uint64_t> byteCount) {
    if (!typeIdentifier) {
        fail("Choose a JPEG, PNG, or WebP image");
    }
    for (const std::string& type : supportedTypes()) {
        if (*typeIdentifier == type) {
            if (byteCount && *byteCount > maximumFileSize) {
                fail("Choose an image smaller than 100 MB");
            }
            return;
        }
    }
    fail("Choose a JPEG, PNG, or WebP image");
}

Bitmap decode(std::string_view bytes, int rotation) {
    LimitedPicture picture = ImageFile::orientedPicture(bytes, sourceLimits);
    if (picture.tooLarge) {
        fail("This image is too large to edit");
    }
    if (!picture.bitmap) {
        fail("This image could not be decoded");
    }
    return upright(std::move(*picture.bitmap), rotation);
}

std::optional<std::string> typeOfFile(const std::string& path) {
    return ImageSource::typeIdentifier(path);
}

Bitmap decodeFile(const std::string& path) {
    std::error_code failed;
    const auto size = std::filesystem::file_size(path, failed);
    validateFile(typeOfFile(path), failed ? std::nullopt : std::optional<std::uint64_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("This image could not be decoded");
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return decode(bytes, 0);
}

Bitmap upright(const Bitmap& image, int rotation) {
    const int degrees = ((rotation % 360) + 360) % 360;
    if (degrees == 0) {
        return image;
    }
    // The service keeps rotations in quarter turns; any other angle has no upright picture.
    if (degrees % 90 != 0 || image.width <= 0 || image.height <= 0) {
        fail("Image editing is unavailable");
    }
    auto turned = ImageFile::turnedClockwise(image, degrees / 90);
    if (!turned) {
        fail("Image editing is unavailable");
    }
    return std::move(*turned);
}

Bitmap upright(Bitmap&& image, int rotation) {
    if (((rotation % 360) + 360) % 360 == 0) {
        return std::move(image);
    }
    const Bitmap& kept = image;
    return upright(kept, rotation);
}

Bitmap preview(const Bitmap& image, int largestSide) {
    const int longer = std::max(image.width, image.height);
    if (largestSide >= longer || longer <= 0) {
        return image;
    }
    const double scale = static_cast<double>(largestSide) / longer;
    const int width = std::max(1, static_cast<int>(std::round(image.width * scale)));
    const int height = std::max(1, static_cast<int>(std::round(image.height * scale)));
    auto drawn = ImageFile::drawn(image, width, height);
    return drawn ? std::move(*drawn) : image;
}

CropGeometry cropGeometry(ProfileImageKind kind, double width, double height, double x, double y,
                          double zoom) {
    const double shape = aspect(kind);
    const double widest =
        kind == ProfileImageKind::avatar ? std::min(width, height) : std::min(width, shape * height);
    zoom = std::clamp(zoom, 1.0, 5.0);
    x = std::clamp(x, 0.0, 1.0);
    y = std::clamp(y, 0.0, 1.0);
    CropGeometry geometry;
    geometry.width = widest / zoom;
    geometry.height = geometry.width / shape;
    geometry.left = (width - geometry.width) * x;
    geometry.top = (height - geometry.height) * y;
    const double scale = std::min(1.0, longestSide(kind) / std::max(geometry.width, geometry.height));
    geometry.outputWidth = std::max(1, static_cast<int>(std::floor(geometry.width * scale + 0.5)));
    geometry.outputHeight = std::max(1, static_cast<int>(std::floor(geometry.height * scale + 0.5)));
    return geometry;
}

std::string exportJPEG(const Bitmap& image, ProfileImageKind kind, double x, double y, double zoom) {
    if (!image.isWellFormed()) {
        fail("Image editing is unavailable");
    }
    const CropGeometry geometry = cropGeometry(kind, image.width, image.height, x, y, zoom);
    if (geometry.outputWidth <= 0 || geometry.outputHeight <= 0) {
        fail("Image editing is unavailable");
    }
    // The crop in whole pixels, kept inside the picture: a fraction of a pixel at an edge is not
    // worth a second resampling.
    const int width = std::clamp(static_cast<int>(std::lround(geometry.width)), 1, image.width);
    const int height = std::clamp(static_cast<int>(std::lround(geometry.height)), 1, image.height);
    const int left = std::clamp(static_cast<int>(std::lround(geometry.left)), 0, image.width - width);
    const int top = std::clamp(static_cast<int>(std::lround(geometry.top)), 0, image.height - height);
    // Drawn from the picture where it lies: a crop of a 24-megapixel photo is tens of megabytes.
    auto drawn =
        ImageFile::drawnPart(image, left, top, width, height, geometry.outputWidth, geometry.outputHeight);
    if (!drawn) {
        fail("Unable to export the image");
    }
    return jpegData(overWhite(std::move(*drawn)), 0.95);
}

std::string jpegData(const Bitmap& image, double quality) {
    const int scaled = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    auto bytes = ImageFile::jpegData(image, scaled);
    if (!bytes) {
        fail("Unable to export the image");
    }
    return std::move(*bytes);
}

std::optional<std::pair<int, int>> pixelSize(std::string_view bytes) {
    auto image = ImageSource::decode(bytes);
    if (!image || image->width <= 0 || image->height <= 0) {
        return std::nullopt;
    }
    return std::pair{image->width, image->height};
}

std::pair<int, int> validateExport(std::string_view bytes, ProfileImageKind kind) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8) {
        fail("The exported image must be JPEG");
    }
    const auto size = pixelSize(bytes);
    if (!size) {
        fail("The image could not be decoded");
    }
    const auto [width, height] = *size;
    const bool fits =
        kind == ProfileImageKind::avatar
            ? std::max(width, height) <= 1024 && std::abs(width - height) <= 2
            : std::max(width, height) <= 2048 && std::abs(static_cast<double>(width) - 3.2 * height) <= 2;
    if (!fits) {
        fail("The crop dimensions are invalid");
    }
    return *size;
}

Async<Working> decodeWorking(std::string bytes, int rotation) {
    co_return co_await WorkerPool::shared().run([bytes = std::move(bytes), rotation] {
        Bitmap full = decode(bytes, rotation);
        Bitmap shown = preview(full, 2048);
        return Working{std::move(full), std::move(shown)};
    });
}

Async<std::string> exportCrop(Bitmap image, ProfileImageKind kind, CropPosition position) {
    co_return co_await WorkerPool::shared().run([image = std::move(image), kind, position] {
        return exportJPEG(image, kind, position.x, position.y, position.zoom);
    });
}

} // namespace ProfileImaging

} // namespace korvane
