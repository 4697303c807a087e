#include "testing/HostilePictures.h"

#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/SharedFixtures.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace korvane::testing {

namespace {

std::string bigEndianWord(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Bytes made once per process under `key` (once per run where the run shares its pictures).
std::string keptOnce(const std::string& key, const std::function<std::string(const std::string&)>& make) {
    static std::mutex guard;
    static std::map<std::string, std::string> made;
    const std::lock_guard lock(guard);
    if (const auto found = made.find(key); found != made.end()) {
        return found->second;
    }
    std::string bytes = madeOrShared(key, make);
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

// A noise picture made once per process for each kind and size.
std::string noiseOnce(const std::string& extension, int width, int height, int bands, bool interlaced) {
    const std::string key = "noise " + extension + " " + std::to_string(width) + "x" +
                            std::to_string(height) + " " + std::to_string(bands) +
                            (interlaced ? " interlaced" : "");
    return keptOnce(key, [&](const std::string& folder) {
        return readText(makeNoisePicture(folder, "noise." + extension, width, height, bands, interlaced));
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
    for (std::size_t index = 0; index < bombCount; ++index) {
        rows.push_back({"APictureBombAs" + place + "_" + bombKeys[index],
                        [index] { return bombNumber(index); }, false, sentence});
    }
    for (HostilePicture& row : ordinary) {
        rows.push_back(std::move(row));
    }
    return rows;
}

// The keys of `nearBoundBombs()` and `picturesNearTheThumbnailBound()`, in their order, so that a
// table is listed without making a picture.
constexpr const char* nearBoundKeys[] = {"AVIF9000", "HEIC9000", "InterlacedRGBAPNG8000",
                                         "GIF8000Of10000Frames", "ProgressiveJPEG8000"};
constexpr const char* nearTheBoundKeys[] = {"AVIF", "HEIC", "InterlacedRGBAPNG", "GIF", "ProgressiveJPEG"};

// `count` of each of the near-bound bombs at once, refused; only the PNG and the JPEG where the
// place takes no other type.
void addNearBoundBombs(std::vector<HostilePicture>& rows, const std::string& place,
                       const std::string& sentence, int count, bool onlyPNGAndJPEG = false) {
    for (std::size_t index = 0; index < std::size(nearBoundKeys); ++index) {
        const std::string_view key = nearBoundKeys[index];
        if (onlyPNGAndJPEG && !key.ends_with("PNG8000") && !key.ends_with("JPEG8000")) {
            continue;
        }
        rows.push_back({"NearBoundPicturesAs" + place + "_" + std::string(key),
                        [index] { return nearBoundBomb(nearBoundKeys[index]); }, false, sentence, count});
    }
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

std::string heicBomb(int side) {
    return madeOnce("heic", side, 3, false);
}

std::string avifBomb(int side) {
    return madeOnce("avif", side, 3, false);
}

std::string animatedGIF(int side, int frames) {
    // Its first frame made first: what is made once is made under one lock, which is not taken twice.
    const std::string first = madeOnce("gif", side, 1, false);
    return keptOnce("animated gif " + std::to_string(side) + " " + std::to_string(frames),
                    [&](const std::string&) {
                        std::string gif = first;
                        // The vips program writes one frame and the trailer (";"): the other frames go before
                        // it.
                        if (gif.empty() || gif.back() != ';') {
                            return std::string();
                        }
                        gif.pop_back();
                        // One pixel at the top left corner, from a local table of two blues: its image data
                        // is the clear code, index 0 and the end code, three bits each from the least
                        // significant.
                        const std::string frame("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x80"
                                                "\x00\x00\xff\x00\x00\xff"
                                                "\x02\x02\x44\x01\x00",
                                                21);
                        gif.reserve(gif.size() + frame.size() * static_cast<std::size_t>(frames) + 1);
                        for (int i = 0; i < frames; ++i) {
                            gif += frame;
                        }
                        return gif + ';';
                    });
}

PictureBomb nearBoundBomb(std::string_view key) {
    if (key == "AVIF9000") {
        return {"a 9000² AVIF", avifBomb(), "image/avif", "AVIF9000"};
    }
    if (key == "HEIC9000") {
        return {"a 9000² HEIC", heicBomb(), "image/heic", "HEIC9000"};
    }
    if (key == "InterlacedRGBAPNG8000") {
        return {"an 8000² interlaced RGBA PNG", interlacedRGBAPNGBomb(8000), "image/png",
                "InterlacedRGBAPNG8000"};
    }
    if (key == "GIF8000Of10000Frames") {
        return {"an 8000² GIF of 10,000 frames", animatedGIF(), "image/gif", "GIF8000Of10000Frames"};
    }
    if (key == "ProgressiveJPEG8000") {
        return {"an 8000² progressive JPEG", progressiveJPEGBomb(8000), "image/jpeg", "ProgressiveJPEG8000"};
    }
    return {};
}

PictureBomb largestWebP(std::string_view key) {
    const bool lossless = key == "LosslessWebP16383";
    if (!lossless && key != "WebPWithAlpha12000") {
        return {};
    }
    const std::string bytes = keptOnce(std::string(key), [&](const std::string& folder) {
        const std::string webp = folder + "/bomb.webp";
        const std::string side = lossless ? "16383" : "12000";
        runCommand({"vips", "black", webp + (lossless ? "[lossless,effort=0]" : "[Q=50,effort=0]"), side,
                    side, "--bands", lossless ? "3" : "4"});
        return readText(webp);
    });
    return {lossless ? "a 16383² lossless WebP" : "a 12000² WebP with alpha", bytes, "image/webp",
            std::string(key)};
}

std::vector<PictureBomb> nearBoundBombs() {
    std::vector<PictureBomb> bombs;
    for (const char* key : nearBoundKeys) {
        bombs.push_back(nearBoundBomb(key));
    }
    return bombs;
}

PictureBomb pictureNearTheThumbnailBound(std::string_view key) {
    if (key == "AVIF") {
        return {"a 1700² AVIF of noise", noiseOnce("avif", 1700, 1700, 3, false), "image/avif", "AVIF"};
    }
    if (key == "HEIC") {
        return {"a 1700² HEIC of noise", noiseOnce("heic", 1700, 1700, 3, false), "image/heic", "HEIC"};
    }
    if (key == "InterlacedRGBAPNG") {
        return {"an 1800² interlaced RGBA PNG of noise", noiseOnce("png", 1800, 1800, 4, true), "image/png",
                "InterlacedRGBAPNG"};
    }
    if (key == "GIF") {
        return {"a 1500² GIF of noise", noiseOnce("gif", 1500, 1500, 1, false), "image/gif", "GIF"};
    }
    if (key == "ProgressiveJPEG") {
        return {"a 4400 × 3300 progressive JPEG of noise", noiseOnce("jpg", 4400, 3300, 3, true),
                "image/jpeg", "ProgressiveJPEG"};
    }
    return {};
}

std::vector<PictureBomb> picturesNearTheThumbnailBound() {
    std::vector<PictureBomb> pictures;
    for (const char* key : nearTheBoundKeys) {
        pictures.push_back(pictureNearTheThumbnailBound(key));
    }
    return pictures;
}

std::vector<PictureBomb> pictureBombs() {
    std::vector<PictureBomb> bombs;
    for (std::size_t index = 0; index < bombCount; ++index) {
        bombs.push_back(bombNumber(index));
    }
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
    std::vector<HostilePicture> rows = bombsAs(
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
    addNearBoundBombs(rows, "Tile", "", 1);
    return rows;
}

std::vector<HostilePicture> hostileThumbnails() {
    std::vector<HostilePicture> rows = bombsAs("Thumbnail", "", {aRealPhotoAs("Thumbnail")});
    addNearBoundBombs(rows, "Thumbnail", "", 20);
    for (std::size_t index = 0; index < std::size(nearTheBoundKeys); ++index) {
        rows.push_back({std::string("PicturesNearTheBoundAsThumbnail_") + nearTheBoundKeys[index],
                        [index] { return pictureNearTheThumbnailBound(nearTheBoundKeys[index]); }, true, "",
                        20});
    }
    return rows;
}

std::vector<HostilePicture> hostileAvatars() {
    std::vector<HostilePicture> rows = bombsAs("Avatar", "", {aRealPhotoAs("Avatar")});
    addNearBoundBombs(rows, "Avatar", "", 1);
    return rows;
}

std::vector<HostilePicture> hostileGeneratedPictures() {
    std::vector<HostilePicture> rows = bombsAs("GeneratedPicture", "", {aRealPhotoAs("GeneratedPicture")});
    addNearBoundBombs(rows, "GeneratedPicture", "", 1);
    return rows;
}

std::vector<HostilePicture> hostileProfileSources() {
    const std::string sentence = "This image is too large to edit";
    std::vector<HostilePicture> rows = bombsAs("ProfileSource", sentence, {aRealPhotoAs("ProfileSource")});
    addNearBoundBombs(rows, "ProfileSource", sentence, 1, true);
    return rows;
}

std::vector<HostilePicture> hostileCameraThumbnails() {
    std::vector<HostilePicture> rows =
        bombsAs("CameraThumbnail", "",
                {{"ACamerasOwnThumbnail",
                  [] {
                      return PictureBomb{"a camera's thumbnail of 160 × 120", aLiveViewFrame(160, 120),
                                         "image/jpeg", "Own"};
                  },
                  true}});
    addNearBoundBombs(rows, "CameraThumbnail", "", 1);
    return rows;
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
