#include "testing/HostilePictures.h"

#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace korvane::testing {

namespace {

std::string bigEndianWord(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A flat picture made by the vips program, once per process for each kind and size.
std::string madeOnce(const std::string& extension, int side, int bands, bool interlaced) {
    static std::mutex guard;
    static std::map<std::tuple<std::string, int, int, bool>, std::string> made;
    const std::lock_guard lock(guard);
    const auto key = std::tuple(extension, side, bands, interlaced);
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    const TemporaryDirectory folder;
    std::string bytes =
        readText(makeFlatPicture(folder.path(), "bomb." + extension, side, side, bands, interlaced));
    return made.emplace(key, std::move(bytes)).first->second;
}

} // namespace

std::string pngClaiming(int width, int height) {
    // Eight bits of grey, no interlace; the data is a zlib stream of nothing.
    const std::string header = bigEndianWord(static_cast<std::uint32_t>(width)) +
                               bigEndianWord(static_cast<std::uint32_t>(height)) +
                               std::string("\x08\x00\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + pngChunk("IEND", "");
}

std::string pngClaimingAHugeSize() {
    return pngClaiming(60000, 60000);
}

std::string greyPNGBomb(int side) {
    return madeOnce("png", side, 1, false);
}

std::string interlacedRGBAPNGBomb(int side) {
    return madeOnce("png", side, 4, true);
}

std::string jpegBomb(int side) {
    return madeOnce("jpg", side, 3, false);
}

std::string progressiveJPEGBomb(int side) {
    return madeOnce("jpg", side, 3, true);
}

std::string gifBomb(int side) {
    return madeOnce("gif", side, 1, false);
}

std::vector<PictureBomb> pictureBombs() {
    return {
        {"a PNG whose header claims 60000 × 60000", pngClaimingAHugeSize(), "image/png"},
        {"a grey PNG of 30000 × 30000", greyPNGBomb(), "image/png"},
        {"an interlaced RGBA PNG of 20000 × 20000", interlacedRGBAPNGBomb(), "image/png"},
        {"a JPEG of 20000 × 20000", jpegBomb(), "image/jpeg"},
    };
}

} // namespace korvane::testing
