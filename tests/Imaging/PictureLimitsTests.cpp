#include "Imaging/ImageFile.h"
#include "Imaging/ImageSource.h"
#include "Imaging/PictureLimits.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/HostilePictures.h"
#include "testing/MediaFixtures.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"
#include "testing/TemporaryFolderWatch.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

std::chrono::nanoseconds processorTime() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

constexpr std::uint64_t memoryBound = std::uint64_t{64} << 20;

// A place that shows pictures at 256 pixels and takes up to a hundred million.
constexpr PictureLimits shownSmall{.shownSize = 256, .maxPixels = 100'000'000};

std::pair<int, int> sizeOf(const std::optional<Bitmap>& bitmap) {
    return bitmap ? std::pair(bitmap->width, bitmap->height) : std::pair(0, 0);
}

} // namespace

// Few bytes that claim, or hold, far more pixels than the place allows, or than a decoder that
// must hold the picture whole can keep: refused from the header, before a row is decoded.
TEST(PictureLimits, PictureBombsAreRefusedFromTheirHeaders) {
    struct Case {
        const char* name;
        std::string bytes;
        PictureLimits limits;
    };
    const Case cases[] = {
        {"a PNG whose header claims 60000 × 60000", fixtures::pngClaimingAHugeSize(), shownSmall},
        {"a grey PNG of 30000 × 30000", fixtures::greyPNGBomb(), shownSmall},
        {"a JPEG of 20000 × 20000", fixtures::jpegBomb(), shownSmall},
        {"a grey PNG of 12000 × 12000 where a hundred thousand pixels are allowed",
         fixtures::greyPNGBomb(12000),
         {.shownSize = 256, .maxPixels = 100'000}},
        {"an interlaced PNG of 9000 × 9000 with alpha, held whole to be decoded",
         fixtures::interlacedRGBAPNGBomb(9000), shownSmall},
        {"a progressive JPEG of 10000 × 10000, its coefficients held whole",
         fixtures::progressiveJPEGBomb(10000), shownSmall},
        {"a GIF of 9000 × 9000, held whole to be decoded", fixtures::gifBomb(9000), shownSmall},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Small files just under what a decoder was once let hold whole: no place takes one, neither a
    // thumbnail nor a stage, however large the stage.
    const std::vector<fixtures::PictureBomb> nearBound = fixtures::nearBoundBombs();
    for (const fixtures::PictureBomb& bomb : nearBound) {
        all.push_back({bomb.name.c_str(), bomb.bytes, {.shownSize = 512, .maxPixels = 16384ull * 16384}});
        all.push_back({bomb.name.c_str(), bomb.bytes, {.shownSize = 4096, .maxPixels = 16384ull * 16384}});
    }
    fixtures::TemporaryFolderWatch temporary;
    for (const Case& c : all) {
        SCOPED_TRACE(std::string(c.name) + " shown at " + std::to_string(c.limits.shownSize));
        ASSERT_LT(c.bytes.size(), std::size_t{8} << 20);
        const fixtures::PeakMemoryWatch memory;
        const auto start = processorTime();
        const LimitedPicture upright = ImageFile::orientedPicture(c.bytes, c.limits);
        const LimitedPicture recorded = ImageSource::decode(c.bytes, c.limits);
        EXPECT_FALSE(upright.bitmap);
        EXPECT_TRUE(upright.tooLarge);
        EXPECT_FALSE(recorded.bitmap);
        EXPECT_TRUE(recorded.tooLarge);
        // Nothing is decoded: a header takes no work and no memory. The process's processor time,
        // every decoding thread's included, and not the clock's, which a loaded machine stretches.
        EXPECT_LT(processorTime() - start, std::chrono::seconds(2));
        if (fixtures::PeakMemoryWatch::isMeaningful) {
            EXPECT_LT(memory.grownBytes(), memoryBound);
        }
    }
    // The callers without limits of their own are held to the wrapper's.
    EXPECT_FALSE(ImageFile::orientedThumbnail(cases[0].bytes, 256));
    EXPECT_FALSE(ImageFile::orientedThumbnail(cases[4].bytes, 256));
    EXPECT_FALSE(ImageFile::uprightJPEG(cases[0].bytes, 256, 80));
    EXPECT_FALSE(ImageFile::orientedThumbnail(fixtures::avifBomb(), 256));
    EXPECT_EQ(temporary.created(), std::vector<std::string>());
}

// Large pictures within the limits come out at the size they are shown at, and the decoders that
// read from the top shrink them as the rows come: never the whole picture in memory.
TEST(PictureLimits, PicturesWithinTheirLimitsAreShrunkWhileTheyLoad) {
    fixtures::TemporaryDirectory folder;
    struct Case {
        const char* name;
        std::string bytes;
        std::pair<int, int> shown;
        bool bounded;
        PictureLimits limits = shownSmall;
    };
    const Case cases[] = {
        {"a JPEG of 8000 × 6000",
         fixtures::readText(fixtures::makeFlatPicture(folder.path(), "photo.jpg", 8000, 6000, 3)),
         {256, 192},
         true},
        {"a PNG of 8000 × 6000",
         fixtures::readText(fixtures::makeFlatPicture(folder.path(), "scan.png", 8000, 6000, 3)),
         {256, 192},
         true},
        {"an interlaced PNG of 3000 × 2000",
         fixtures::readText(fixtures::makeFlatPicture(folder.path(), "small-adam7.png", 3000, 2000, 3, true)),
         {256, 171},
         true},
        // Its coefficients alone are beyond a thumbnail's bound; on a stage it fits only at half the
        // stage's size.
        {"a progressive JPEG of 8192 × 5464, a 45-megapixel photo saved so, held whole, on a stage",
         fixtures::readText(fixtures::makeFlatPicture(folder.path(), "camera.jpg", 8192, 5464, 3, true)),
         {2048, 1366},
         false,
         {.shownSize = 4096, .maxPixels = 100'000'000}},
        {"a JPEG smaller than the place, never enlarged",
         fixtures::readText(fixtures::makeFlatPicture(folder.path(), "small.jpg", 200, 100, 3)),
         {200, 100},
         true},
    };
    fixtures::TemporaryFolderWatch temporary;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each decode on its own: the decoders' threads keep what they freed for their next picture.
        const auto expectBounded = [&](const fixtures::PeakMemoryWatch& memory) {
            if (fixtures::PeakMemoryWatch::isMeaningful && c.bounded) {
                EXPECT_LT(memory.grownBytes(), memoryBound);
            }
        };
        const fixtures::PeakMemoryWatch uprightMemory;
        const LimitedPicture upright = ImageFile::orientedPicture(c.bytes, c.limits);
        expectBounded(uprightMemory);
        EXPECT_EQ(sizeOf(upright.bitmap), c.shown);
        EXPECT_FALSE(upright.tooLarge);
        EXPECT_EQ(upright.bitmap->layout, Bitmap::Layout::bgraPremultiplied);
        const fixtures::PeakMemoryWatch recordedMemory;
        const LimitedPicture recorded = ImageSource::decode(c.bytes, c.limits);
        expectBounded(recordedMemory);
        EXPECT_EQ(sizeOf(recorded.bitmap), c.shown);
        EXPECT_EQ(recorded.bitmap->layout, Bitmap::Layout::rgba);
    }
    EXPECT_EQ(temporary.created(), std::vector<std::string>());
}

// A picture shown only until the next comes is shrunk only as far as its decoder goes while it
// loads, never below the size shown (a JPEG by a power of two up to an eighth); another kind is
// shrunk to the size shown. Each tells its own size as its header gives it.
TEST(PictureLimits, APictureShrunkOnlyWhileItLoadsKeepsAtLeastTheSizeShown) {
    fixtures::TemporaryDirectory folder;
    const std::string jpeg =
        fixtures::readText(fixtures::makeFlatPicture(folder.path(), "frame.jpg", 1920, 1280, 3));
    const std::string png =
        fixtures::readText(fixtures::makeFlatPicture(folder.path(), "frame.png", 1920, 1280, 3));
    struct Case {
        const std::string& bytes;
        int shownSize;
        std::pair<int, int> made;
    };
    const Case cases[] = {
        {jpeg, 3840, {1920, 1280}}, {jpeg, 1920, {1920, 1280}}, {jpeg, 1000, {1920, 1280}},
        {jpeg, 960, {960, 640}},    {jpeg, 600, {960, 640}},    {jpeg, 100, {240, 160}},
        {png, 600, {600, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(&c.bytes == &jpeg ? "JPEG" : "PNG") + " shown at " +
                     std::to_string(c.shownSize));
        const LimitedPicture picture = ImageSource::decode(
            c.bytes, {.shownSize = c.shownSize, .maxPixels = 100'000'000, .loaderShrinkOnly = true});
        EXPECT_EQ(sizeOf(picture.bitmap), c.made);
        EXPECT_EQ(picture.width, 1920);
        EXPECT_EQ(picture.height, 1280);
    }
    // Refused for its size, a picture still tells its own.
    const LimitedPicture refused = ImageSource::decode(jpeg, {.shownSize = 600, .maxPixels = 1'000'000});
    EXPECT_TRUE(refused.tooLarge);
    EXPECT_EQ(std::pair(refused.width, refused.height), std::pair(1920, 1280));
}

// Turned upright for the screens that draw it so, kept as recorded for those that do not.
TEST(PictureLimits, TheOrientationTagTurnsOnlyTheUprightPicture) {
    fixtures::TemporaryDirectory folder;
    const std::string path = fixtures::makeHalvesJPEG(folder.path(), "turned.jpg", 160, 96);
    fixtures::setOrientation(path, 6);
    const std::string bytes = fixtures::readText(path);
    EXPECT_EQ(sizeOf(ImageFile::orientedPicture(bytes, shownSmall).bitmap), std::pair(96, 160));
    EXPECT_EQ(sizeOf(ImageSource::decode(bytes, shownSmall).bitmap), std::pair(160, 96));
}

// A picture that ends early or whose data is damaged decodes with grey where the data is missing;
// a place that must not pass such a picture on refuses it as one that does not decode.
TEST(PictureLimits, DamagedPicturesAreRefusedWhereThePlaceAsks) {
    fixtures::TemporaryDirectory folder;
    const std::string jpeg =
        fixtures::readText(fixtures::makeNoiseJPEG(folder.path(), "noise.jpg", 400, "2024:05:01 10:00:00"));
    const std::string png =
        fixtures::readText(fixtures::makeFlatPicture(folder.path(), "flat.png", 400, 300, 3));
    std::string corrupt = jpeg;
    for (std::size_t at = corrupt.size() / 2; at < corrupt.size() / 2 + 200; ++at) {
        corrupt[at] = static_cast<char>((at * 7919) & 0xFF);
    }
    struct Case {
        const char* name;
        std::string bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"a whole JPEG", jpeg, false},
        {"a whole PNG", png, false},
        {"a JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), true},
        {"a JPEG with garbage in its scan", corrupt, true},
        {"a PNG cut in half", png.substr(0, png.size() / 2), true},
    };
    PictureLimits strict = shownSmall;
    strict.refuseDamaged = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LimitedPicture refused = ImageFile::orientedPicture(c.bytes, strict);
        EXPECT_EQ(refused.bitmap.has_value(), !c.damaged);
        EXPECT_FALSE(refused.tooLarge);
        EXPECT_TRUE(ImageFile::orientedPicture(c.bytes, shownSmall).bitmap);
    }
}

// libvips decodes a picture it cannot stream into a file of the temporary folder when it is large,
// which a killed run leaves behind; here every such picture stays in memory.
TEST(PictureLimits, NoDecodeWritesATemporaryFile) {
    fixtures::TemporaryDirectory folder;
    // 110 MB of pixels as the decoder holds them, over libvips' own threshold of 100 MB: on a stage
    // (at three quarters of its size, its bound leaves no more), and decoded whole as the program's own
    // bytes.
    const std::string interlaced =
        fixtures::readText(fixtures::makeFlatPicture(folder.path(), "adam7.png", 11000, 10000, 1, true));
    const std::string png =
        fixtures::readText(fixtures::makeFlatPicture(folder.path(), "grey.png", 11000, 10000));
    fixtures::TemporaryFolderWatch temporary;
    EXPECT_EQ(
        sizeOf(ImageFile::orientedPicture(interlaced, {.shownSize = 4096, .maxPixels = 200'000'000}).bitmap),
        std::pair(3072, 2793));
    EXPECT_EQ(sizeOf(ImageSource::decode(png)), std::pair(11000, 10000));
    EXPECT_EQ(temporary.created(), std::vector<std::string>());
}

// A place takes a picture its decoder holds whole up to its bound, its decoder's working memory
// counted: pictures of noise of each such format just under a thumbnail's bound are shown, and
// none takes more than the bound while it decodes.
TEST(PictureLimits, APictureAPlaceTakesDecodesWithinThePlacesBound) {
    constexpr PictureLimits thumbnail{.shownSize = 512, .maxPixels = 16384ull * 16384};
    const std::vector<fixtures::PictureBomb> pictures = fixtures::picturesNearTheThumbnailBound();
    fixtures::TemporaryFolderWatch temporary;
    for (const fixtures::PictureBomb& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const fixtures::PeakMemoryWatch memory;
        const LimitedPicture shown = ImageFile::orientedPicture(picture.bytes, thumbnail);
        ASSERT_TRUE(shown.bitmap) << "refused: " << shown.tooLarge;
        EXPECT_EQ(std::max(shown.bitmap->width, shown.bitmap->height), 512);
        if (fixtures::PeakMemoryWatch::isMeaningful) {
            EXPECT_LE(memory.grownBytes(), PictureLimits::decodingBound(thumbnail.shownSize));
        }
    }
    EXPECT_EQ(temporary.created(), std::vector<std::string>());
}

// Twenty of each at once, each on a thread of its own as a grid's decodes run: every one is shown,
// those beyond the process's budget waiting their turn, and together they hold no more than it.
TEST(PictureLimits, ManyPicturesDecodingAtOnceTakeNoMoreThanTheBudget) {
    constexpr PictureLimits thumbnail{.shownSize = 512, .maxPixels = 16384ull * 16384};
    const std::vector<fixtures::PictureBomb> pictures = fixtures::picturesNearTheThumbnailBound();
    ByteBudget& budget = PictureLimits::decodingBudget();
    for (const fixtures::PictureBomb& picture : pictures) {
        SCOPED_TRACE(picture.name);
        budget.resetPeak();
        const fixtures::PeakMemoryWatch memory;
        std::atomic<int> shown{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 20; ++i) {
            threads.emplace_back(
                [&] { shown += ImageFile::orientedPicture(picture.bytes, thumbnail).bitmap ? 1 : 0; });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(shown, 20);
        EXPECT_LE(budget.peak(), PictureLimits::decodingCapacity);
        // More than one ran at once, and not all of them: the budget was full.
        EXPECT_GT(budget.peak(), PictureLimits::decodingCapacity / 2);
        EXPECT_EQ(budget.inUse(), 0u);
        // The pictures' bytes and twenty threads' stacks and arenas beside the budget.
        if (fixtures::PeakMemoryWatch::isMeaningful) {
            EXPECT_LE(memory.grownBytes(), PictureLimits::decodingCapacity + (std::uint64_t{48} << 20));
        }
    }
}

// Of an animation only the first frame is decoded, however many follow: a GIF of 10,000 frames is
// a picture of its first frame (black, where each later frame would paint its corner blue), made
// as fast as one frame.
TEST(PictureLimits, AnAnimatedPictureDecodesItsFirstFrameOnly) {
    const std::string gif = fixtures::animatedGIF(1000, 10000);
    const auto start = std::chrono::steady_clock::now();
    const LimitedPicture shown =
        ImageFile::orientedPicture(gif, {.shownSize = 1024, .maxPixels = 100'000'000});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(shown.bitmap);
    ASSERT_EQ(sizeOf(shown.bitmap), std::pair(1000, 1000));
    const std::uint8_t* corner = shown.bitmap->pixels.data();
    EXPECT_EQ(corner[0], 0) << "blue: a later frame was drawn";
    EXPECT_EQ(corner[3], 255);
}

// A PNG of a few dozen bytes whose text chunk claims 2 GB: refused before libpng reads it, by every
// way in (bytes from outside, the local catalog's files), at once and without the memory it claims.
// A picture whose image data ends early is still the decoder's to judge.
TEST(PictureLimits, APNGWhoseChunkClaimsMoreThanItHoldsIsRefusedUnread) {
    fixtures::TemporaryDirectory folder;
    std::string text = fixtures::pngChunk("tEXt", "Comment\0x");
    text.replace(0, 4, std::string("\x7f\xff\xff\xf0", 4));
    const std::string claiming = fixtures::pngClaiming(1, 1);
    // Between the header and the data.
    const std::size_t afterHeader = 8 + 12 + 13;
    const std::string bytes = claiming.substr(0, afterHeader) + text + claiming.substr(afterHeader);
    const std::string path = folder.path() + "/claims.png";
    fixtures::writeText(path, bytes);
    const fixtures::PeakMemoryWatch memory;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ImageSource::pixelSize(path));
    EXPECT_FALSE(ImageSource::properties(path));
    EXPECT_FALSE(ImageSource::thumbnail(path, 256, ImageSource::Thumbnail::always));
    EXPECT_FALSE(ImageFile::orientedThumbnailOfFile(path, 256));
    EXPECT_FALSE(ImageSource::pixelSizeOfBytes(bytes));
    EXPECT_FALSE(ImageSource::decode(bytes));
    const LimitedPicture limited = ImageFile::orientedPicture(bytes, shownSmall);
    EXPECT_FALSE(limited.bitmap);
    EXPECT_FALSE(limited.tooLarge);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    if (fixtures::PeakMemoryWatch::isMeaningful) {
        EXPECT_LT(memory.grownBytes(), memoryBound);
    }
    // The same chunk holding what it claims is an ordinary picture.
    const std::string honest = claiming.substr(0, afterHeader) + fixtures::pngChunk("tEXt", "Comment\0x") +
                               claiming.substr(afterHeader);
    EXPECT_EQ(ImageSource::pixelSizeOfBytes(honest), std::pair(1, 1));
}

// A WebP's decoder holds a lossless picture whole as ARGB, and a lossy one's alpha plane twice at
// its full size; a lossy one without alpha it decodes a few rows at a time at the size asked for.
// Pictures of noise of each: a thumbnail takes only what fits its bound, a stage takes them all,
// and none holds more than its place's bound while it decodes.
TEST(PictureLimits, WhatAWebPDecoderHoldsWholeIsCountedAgainstThePlacesBound) {
    fixtures::TemporaryDirectory folder;
    const auto webp = [&](const char* name, int side, int bands, const char* options) {
        // In the vips program's own format, which it writes without compressing (noise does not
        // compress), for the WebP encoder to read.
        const std::string noise =
            fixtures::makeNoisePicture(folder.path(), std::string(name) + ".v", side, side, bands);
        const std::string path = folder / (std::string(name) + ".webp");
        EXPECT_EQ(fixtures::runCommand({"vips", "copy", noise, path + options}).exitCode, 0);
        return fixtures::readText(path);
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool thumbnail; // shown at 512 pixels, else refused
    };
    const Case cases[] = {
        {"a lossy WebP of 6000 × 6000", webp("lossy", 6000, 3, "[Q=50,effort=0]"), true},
        {"a lossy WebP of 5400 × 5400 with alpha", webp("alpha", 5400, 4, "[Q=50,effort=0]"), false},
        {"a lossless WebP of 3900 × 3900", webp("lossless", 3900, 3, "[lossless,effort=0]"), false},
    };
    for (const Case& c : cases) {
        for (const int shownSize : {512, 2048}) {
            SCOPED_TRACE(std::string(c.name) + " shown at " + std::to_string(shownSize));
            const PictureLimits limits{.shownSize = shownSize, .maxPixels = 16384ull * 16384};
            const fixtures::PeakMemoryWatch memory;
            const LimitedPicture shown = ImageFile::orientedPicture(c.bytes, limits);
            const bool taken = shownSize > 512 || c.thumbnail;
            EXPECT_EQ(bool(shown.bitmap), taken);
            EXPECT_EQ(shown.tooLarge, !taken);
            if (shown.bitmap) {
                // At the size shown, or smaller where only that fits.
                EXPECT_LE(std::max(shown.bitmap->width, shown.bitmap->height), shownSize);
                EXPECT_GE(std::max(shown.bitmap->width, shown.bitmap->height), shownSize / 2);
            }
            if (fixtures::PeakMemoryWatch::isMeaningful) {
                EXPECT_LE(memory.grownBytes(), PictureLimits::decodingBound(shownSize));
            }
        }
    }
}

// A picture file is decoded as bytes from outside are, read by the decoder as it needs it: shrunk
// to the size shown and turned upright, within the place's bound, or refused from its header,
// telling its own size.
TEST(PictureLimits, APictureFileIsDecodedWithinTheLimitsOfItsPlace) {
    fixtures::TemporaryDirectory folder;
    const PictureLimits stage{.shownSize = 1600, .maxPixels = 100'000'000};
    // 48 megapixels, turned a quarter by its tag.
    const std::string photo = fixtures::makeHalvesJPEG(folder.path(), "photo.jpg", 8000, 6000);
    fixtures::setOrientation(photo, 6);
    const std::string notPicture = folder / "notes.jpg";
    fixtures::writeText(notPicture, "not a picture");
    struct Case {
        const char* name;
        std::string path;
        std::pair<int, int> shown;
        bool tooLarge;
        std::pair<int, int> own;
    };
    const Case cases[] = {
        {"a 48-megapixel photo turned by its tag", photo, {1200, 1600}, false, {8000, 6000}},
        {"a PNG its decoder holds whole",
         fixtures::makeFlatPicture(folder.path(), "adam7.png", 8000, 8000, 4, true),
         {0, 0},
         true,
         {8000, 8000}},
        {"a PNG of more pixels than the place takes",
         fixtures::makeFlatPicture(folder.path(), "wide.png", 12000, 9000, 1),
         {0, 0},
         true,
         {12000, 9000}},
        {"no picture", notPicture, {0, 0}, false, {0, 0}},
        {"no file", folder / "missing.jpg", {0, 0}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fixtures::PeakMemoryWatch memory;
        const LimitedPicture picture = ImageFile::orientedPictureOfFile(c.path, stage);
        EXPECT_EQ(sizeOf(picture.bitmap), c.shown);
        EXPECT_EQ(picture.tooLarge, c.tooLarge);
        EXPECT_EQ(std::pair(picture.width, picture.height), c.own);
        if (fixtures::PeakMemoryWatch::isMeaningful) {
            EXPECT_LT(memory.grownBytes(), memoryBound);
        }
    }
    const LimitedPicture upright = ImageFile::orientedPictureOfFile(photo, stage);
    ASSERT_TRUE(upright.bitmap);
    EXPECT_EQ(upright.bitmap->layout, Bitmap::Layout::bgraPremultiplied);
}

// The local catalog's thumbnails of the user's own files: a picture its decoder holds whole as a
// plain buffer is held to what a user's file may take that way, and an interlaced picture with
// alpha, decoded whole anyway, is averaged down on its own bytes before it is thumbnailed, not
// worked on as rows of floating point beside it.
TEST(PictureLimits, ThumbnailsOfTheUsersFilesAreHeldToWhatTheirDecodersKeepWhole) {
    fixtures::TemporaryDirectory folder;
    const std::string flat = folder / "flat.v";
    ASSERT_EQ(fixtures::runCommand({"vips", "black", flat, "8000", "8000", "--bands", "4"}).exitCode, 0);
    // Written from eight bits a channel, or from floating point, which the PNG holds at sixteen.
    const auto coloured = [&](const std::string& name, bool eightBits) {
        std::vector<std::string> argv{"vips", "linear", flat, folder / name, "1 1 1 1", "240 140 20 255"};
        if (eightBits) {
            argv.push_back("--uchar");
        }
        EXPECT_EQ(fixtures::runCommand(argv).exitCode, 0);
    };
    coloured("orange.png[interlace]", true);
    coloured("deep.png[interlace]", false);
    const std::string halves = fixtures::makeHalvesJPEG(folder.path(), "halves.jpg", 8000, 8000);
    const std::string fine = folder / "fine.jpg";
    ASSERT_EQ(
        fixtures::runCommand({"vips", "copy", halves, fine + "[interlace,Q=95,subsample-mode=off]"}).exitCode,
        0);
    struct Case {
        const char* name;
        std::string path;
        bool shown;
    };
    const Case cases[] = {
        {"an interlaced PNG of 8000² with alpha, 256 MB whole", folder / "orange.png", true},
        {"the same at sixteen bits a channel, 512 MB whole", folder / "deep.png", false},
        {"a progressive JPEG of 8000² without subsampled colour, 384 MB of coefficients", fine, false},
    };
    for (const Case& c : cases) {
        for (const int size : {512, 2048}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size));
            const fixtures::PeakMemoryWatch memory;
            const std::optional<Bitmap> thumbnail =
                ImageSource::thumbnail(c.path, size, ImageSource::Thumbnail::always);
            EXPECT_EQ(bool(thumbnail), c.shown);
            if (thumbnail) {
                EXPECT_EQ(std::pair(thumbnail->width, thumbnail->height), std::pair(size, size));
                // Orange throughout: the averaged picture keeps its colour.
                const std::size_t middle = (static_cast<std::size_t>(size / 2) * size + size / 2) * 4;
                EXPECT_NEAR(thumbnail->pixels[middle], 240, 2);
                EXPECT_NEAR(thumbnail->pixels[middle + 1], 140, 2);
            }
            // The picture's own 256 MB and little beside; its rows as floating point took 164 MB more.
            if (fixtures::PeakMemoryWatch::isMeaningful) {
                EXPECT_LT(memory.grownBytes(), std::uint64_t{290} << 20);
            }
        }
    }
}
