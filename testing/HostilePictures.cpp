#include "testing/HostilePictures.h"

#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace korvane::testing {

namespace {

std::string bigEndianWord(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Bytes made once per process under `key`.
std::string keptOnce(const std::string& key, const std::function<std::string(const std::string&)>& make) {
    static std::mutex guard;
    static std::map<std::string, std::string> made;
    const std::lock_guard lock(guard);
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    const TemporaryDirectory folder;
    std::string bytes = make(folder.path());
    return made.emplace(key, std::move(bytes)).first->second;
}

// A flat picture made by the vips program, once per process for each kind and size.
std::string madeOnce(const std::string& extension, int side, int bands, bool interlaced) {
    const std::string key = "flat " + extension + " " + std::to_string(side) + " " + std::to_string(bands) +
                            (interlaced ? " interlaced" : "");
    return keptOnce(key, [&](const std::string& folder) {
        return readText(makeFlatPicture(folder, "bomb." + extension, side, side, bands, interlaced));
    });
}

constexpr std::size_t bombCount = 4;
constexpr const char* bombKeys[bombCount] = {"TinyPNGClaiming60000", "GreyPNG30000", "InterlacedRGBAPNG20000",
                                             "JPEG20000"};

// The bombs of `pictureBombs()`, one at a time: only the one a row sends is made.
PictureBomb bombNumber(std::size_t index) {
    switch (index) {
    case 0:
        return {"a PNG whose header claims 60000 × 60000", pngClaimingAHugeSize(), "image/png", bombKeys[0]};
    case 1:
        return {"a grey PNG of 30000 × 30000", greyPNGBomb(), "image/png", bombKeys[1]};
    case 2:
        return {"an interlaced RGBA PNG of 20000 × 20000", interlacedRGBAPNGBomb(), "image/png", bombKeys[2]};
    default:
        return {"a JPEG of 20000 × 20000", jpegBomb(), "image/jpeg", bombKeys[3]};
    }
}

std::vector<HostilePicture> bombsAs(const std::string& place, const std::string& sentence,
                                    std::vector<HostilePicture> ordinary) {
    std::vector<HostilePicture> rows;
    for (std::size_t index = 0; index < bombCount; ++index)
        rows.push_back({"APictureBombAs" + place + "_" + bombKeys[index],
                        [index] { return bombNumber(index); }, false, sentence});
    for (HostilePicture& row : ordinary)
        rows.push_back(std::move(row));
    return rows;
}

HostilePicture aRealPhotoAs(const std::string& place) {
    return {"ARealPhotoAs" + place,
            [] {
                return PictureBomb{"a 24-megapixel photo", aPhotoOf24Megapixels(), "image/jpeg", "Photo"};
            },
            true};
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
    std::vector<PictureBomb> bombs;
    for (std::size_t index = 0; index < bombCount; ++index)
        bombs.push_back(bombNumber(index));
    return bombs;
}

std::string aPhotoOf24Megapixels() {
    return aLiveViewFrame(6000, 4000);
}

std::string aLiveViewFrame(int width, int height) {
    return keptOnce("frame " + std::to_string(width) + "x" + std::to_string(height),
                    [&](const std::string& folder) {
                        return readText(makeJPEGFrames(folder, 1, width, height).front());
                    });
}

std::vector<HostilePicture> hostileTiles() {
    return bombsAs(
        "Tile", "",
        {// Far beyond any tile, though other places take it: the tile's own limit.
         {"APictureBombAsTile_GreyPNG8192",
          [] {
              return PictureBomb{"a grey PNG of 8192 × 8192", greyPNGBomb(8192), "image/png", "GreyPNG8192"};
          },
          false},
         {"ANormalTile",
          [] {
              return PictureBomb{"a PNG tile of 256 × 256",
                                 keptOnce("tile",
                                          [](const std::string& folder) {
                                              return readText(
                                                  makeFlatPicture(folder, "tile.png", 256, 256, 3));
                                          }),
                                 "image/png", "Tile"};
          },
          true}});
}

std::vector<HostilePicture> hostileThumbnails() {
    return bombsAs("Thumbnail", "", {aRealPhotoAs("Thumbnail")});
}

std::vector<HostilePicture> hostileAvatars() {
    return bombsAs("Avatar", "", {aRealPhotoAs("Avatar")});
}

std::vector<HostilePicture> hostileGeneratedPictures() {
    return bombsAs("GeneratedPicture", "", {aRealPhotoAs("GeneratedPicture")});
}

std::vector<HostilePicture> hostileProfileSources() {
    return bombsAs("ProfileSource", "This image is too large to edit", {aRealPhotoAs("ProfileSource")});
}

std::vector<HostilePicture> hostileLiveViewFrames() {
    std::vector<HostilePicture> frames;
    for (const auto& [width, height] : {std::pair(640, 424), std::pair(1024, 680), std::pair(1920, 1280)}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        frames.push_back({"ALiveViewFrameOf" + size,
                          [width, height, size] {
                              return PictureBomb{"a live-view frame of " + size,
                                                 aLiveViewFrame(width, height), "image/jpeg", "Frame" + size};
                          },
                          true});
    }
    // Far beyond any camera's screen, though other places take it: the frame's own limit.
    frames.insert(frames.begin(),
                  {"APictureBombAsLiveViewFrame_JPEG8192",
                   [] {
                       return PictureBomb{"a JPEG of 8192 × 8192", jpegBomb(8192), "image/jpeg", "JPEG8192"};
                   },
                   false});
    return bombsAs("LiveViewFrame", "", std::move(frames));
}

} // namespace korvane::testing
