#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

// Picture bombs: files of a few bytes to a few megabytes that claim or hold far more pixels than any
// place shows, as a hostile server, proxy or camera sends them. Each is made once per process (the
// vips program makes the flat ones in a folder of its own, removed at once) and its bytes kept, so a
// table may use it in many rows; make them before watching the temporary folder. Where
// KORVANE_TEST_PICTURES names a folder, the processes of a run share it: each picture is made once
// there, by the first process that needs it.

// A PNG of a few dozen bytes whose header claims a picture of width × height and whose data holds
// no row of it.
std::string pngClaiming(int width, int height);
// The tiny PNG claiming 60000 × 60000.
std::string pngClaimingAHugeSize();
// A grey PNG of side × side, under a megabyte at 30000².
std::string greyPNGBomb(int side = 30000);
// An Adam7-interlaced RGBA PNG of side × side (a decoder holds it whole), 1.6 MB at 20000².
std::string interlacedRGBAPNGBomb(int side = 20000);
// A baseline JPEG of side × side, 6 MB at 20000².
std::string jpegBomb(int side = 20000);
// A progressive JPEG of side × side (a decoder holds its coefficients whole).
std::string progressiveJPEGBomb(int side = 10000);
// A GIF of side × side (a decoder holds it whole).
std::string gifBomb(int side = 9000);
// A HEIC, and an AVIF, of side × side (libheif holds it whole, in the codec's planes and
// interleaved): some 50 KB and 1 KB at 9000².
std::string heicBomb(int side = 9000);
std::string avifBomb(int side = 9000);
// An animated GIF of side × side: a first frame of black, then `frames` frames of one blue pixel
// at its top left corner, a few hundred kilobytes at 8000² of 10,000 frames.
std::string animatedGIF(int side = 8000, int frames = 10000);

// One bomb as a server sends it: what it is (for a test's trace), its bytes and its media type.
struct PictureBomb {
    std::string name;
    std::string bytes;
    std::string contentType;
    std::string key = {}; // the bomb in a test's name: letters and digits
};
// The bombs found served to the program at their found sizes: the tiny PNG claiming 60000², the
// 30000² grey PNG, the 20000² interlaced RGBA PNG and the 20000² JPEG.
std::vector<PictureBomb> pictureBombs();
// Pictures of a few kilobytes that were just under what a decoder was once let hold whole
// (256 MiB), found served many at once: a 9000² AVIF and HEIC, an 8000² interlaced RGBA PNG, an
// 8000² GIF of 10,000 frames and an 8000² progressive JPEG. No place takes them now.
std::vector<PictureBomb> nearBoundBombs();
// One of them by its key ("AVIF9000", "HEIC9000", "InterlacedRGBAPNG8000", "GIF8000Of10000Frames",
// "ProgressiveJPEG8000"), made alone: the AVIF and the HEIC each take seconds of every processor to
// encode, which a row that sends another has no use for. None for another key.
PictureBomb nearBoundBomb(std::string_view key);
// Pictures of noise just under the bound of a place that shows them at 512 pixels, one of each
// format a decoder holds whole (AVIF, HEIC, an interlaced RGBA PNG, GIF, a progressive JPEG): taken
// and shown, each touching every byte it holds, so that many at once need the process's budget.
std::vector<PictureBomb> picturesNearTheThumbnailBound();
// One of them by its key ("AVIF", "HEIC", "InterlacedRGBAPNG", "GIF", "ProgressiveJPEG"), made
// alone; none for another key.
PictureBomb pictureNearTheThumbnailBound(std::string_view key);

// WebPs near the format's largest size whose decoder holds what libvips' header does not tell:
// "LosslessWebP16383" (the largest, held whole as ARGB) and "WebPWithAlpha12000" (lossy, its alpha
// plane held twice at full size; libwebp writes none with alpha much larger); a few hundred
// kilobytes each. None for another key.
PictureBomb largestWebP(std::string_view key);

// Ordinary pictures, for the rows that catch a limit too strict: a 6000 × 4000 JPEG of a test
// pattern under noise, as a 24-megapixel camera saves it, and a JPEG frame of width × height as a
// camera's live view sends it; each made once per process by ffmpeg.
std::string aPhotoOf24Megapixels();
std::string aLiveViewFrame(int width, int height);

// One picture a server or a camera sends where the program shows one: the case (a test's name), the
// picture (made when the row runs, not when the table is listed), whether the place shows it (an
// ordinary picture) or refuses it (a bomb), the sentence the user reads then (empty: none; the
// place shows its placeholder or goes on with the next picture), and how many of it the place
// shows at once, each from an address of its own (a page of thumbnails, an album of a camera).
struct HostilePicture {
    std::string name;
    std::function<PictureBomb()> picture;
    bool shown = false;
    std::string sentence = {};
    int count = 1;
};
inline void PrintTo(const HostilePicture& row, std::ostream* out) {
    *out << row.name;
}

// One table per place that shows pictures from outside: a row per bomb of `pictureBombs()`, named
// "APictureBombAs<Place>_<bomb>", and the ordinary pictures the place must still show. Where a
// place shows many pictures at once, also each of `nearBoundBombs()` as every picture of the
// place ("NearBoundPicturesAs<Place>_<bomb>", refused).
// A map tile, and an 8192² grey PNG far beyond a tile though within other places' limits; and a
// normal 256² tile.
std::vector<HostilePicture> hostileTiles();
// A remote thumbnail, the near-bound bombs twenty at once; and a 24 MP photo, and twenty of each of
// `picturesNearTheThumbnailBound()` at once ("PicturesNearTheBoundAsThumbnail_<format>", shown).
std::vector<HostilePicture> hostileThumbnails();
std::vector<HostilePicture> hostileAvatars();           // an avatar; and a 24 MP photo
std::vector<HostilePicture> hostileGeneratedPictures(); // the assistant's picture; and a 24 MP photo
// A profile source, refused with "This image is too large to edit"; and a 24 MP photo.
std::vector<HostilePicture> hostileProfileSources();
// A thumbnail of a camera's album, every tile of the album showing it; and a camera's own
// thumbnail of 160 × 120.
std::vector<HostilePicture> hostileCameraThumbnails();
// A live-view frame, dropped, and an 8192² JPEG far beyond a camera's screen though within other
// places' limits; and frames at the camera's own sizes, 640 × 424 to 1920 × 1280.
std::vector<HostilePicture> hostileLiveViewFrames();

} // namespace korvane::testing
