/*
 * Makes test pictures, many of them with the vips command, and takes them through the steps a
 * profile picture goes through: file check, decoding, crop, JPEG export and the final check of the
 * export. Most pictures are red on the left and blue on the right, so a sampled pixel shows
 * whether a crop or turn landed where it should. The crop arithmetic is tested on its own with
 * exact numbers, and later tests rely on the same sizes. Refusals are compared by their exact
 * sentence, because different stages word theirs differently.
 */
#include "Concurrency/TestLoop.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/Profile/ProfileImaging.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/HostilePictures.h"
#include "testing/MediaFixtures.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"
#include "testing/TemporaryFolderWatch.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::runCommand;

namespace {

// Returns nothing because ASSERT_EQ can only be used in a void function. A failing command marks
// the test as failed and ends this helper, with the command's output in the message.
void vips(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"vips"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = runCommand(argv);
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

// A JPEG of the size made with libvips: left half red, right half blue.
std::string halvesJPEG(const std::string& folder, int width, int height) {
    // These three working files are overwritten by each call in the same folder; only the final
    // JPEG has its size in its name.
    const std::string half = folder + "/half.v";
    const std::string red = folder + "/red.v";
    const std::string blue = folder + "/blue.v";
    const std::string path = folder + "/" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
    // Each half is width / 2 wide, so the width should be even: 4000 gives 2000 and 2000, while
    // 401 would come out as 400.
    vips({"black", half, std::to_string(width / 2), std::to_string(height), "--bands", "3"});
    // The black image is all zeros, so multiplying by 1 and adding 255 to one band gives the pure
    // colour; --uchar keeps it at 8 bits.
    vips({"linear", half, red, "1 1 1", "255 0 0", "--uchar"});
    vips({"linear", half, blue, "1 1 1", "0 0 255", "--uchar"});
    vips({"join", red, blue, path, "horizontal"});
    return korvane::testing::readText(path);
}

// The colour at a point of a bitmap as red, green, blue.
std::array<int, 3> colourAt(const Bitmap& image, int x, int y) {
    // Rows follow each other without padding, 4 bytes a pixel. In a picture 200 wide, the point
    // (100, 10) is at (10 × 200 + 100) × 4 = 8400.
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    EXPECT_EQ(image.layout, Bitmap::Layout::bgraPremultiplied);
    // Blue is stored first, so the bytes are read in reverse to return red, green, blue.
    return {image.pixels[at + 2], image.pixels[at + 1], image.pixels[at]};
}

// The wide margins allow for JPEG compression, which does not give back exactly 255 and 0.
bool isRed(std::array<int, 3> c) {
    return c[0] > 200 && c[1] < 60 && c[2] < 60;
}
bool isBlue(std::array<int, 3> c) {
    return c[0] < 60 && c[1] < 60 && c[2] > 200;
}

struct ImagingTest : ::testing::Test {
    TestLoop loop;
    korvane::testing::TemporaryDirectory folder;

    std::string failureOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const UploadErrorText& error) {
            return error.what();
        }
        return "(no failure)";
    }
};

TEST(ProfileCropGeometry, TheCropOfEachKindAtItsZoomAndPlace) {
    struct Case {
        ProfileImageKind kind;
        double width, height, x, y, zoom;
        // In order: the crop's left, top, width and height in the source, then the width and
        // height it is exported at.
        CropGeometry expected;
    };
    // At zoom 1 an avatar takes the largest square: from 4000 × 3000 that is 3000, and half of the
    // spare 1000 puts its left at 500. A banner is 3.2 times as wide as high, so 4000 / 3.2 = 1250
    // high, with its top at (3000 - 1250) / 2 = 875. Zoom 5 divides both sides by five, to 800 ×
    // 250, and the export stays that size because crops are not enlarged. In the last row x is
    // held at 1, so the left is 500 - 60 = 440.
    const std::vector<Case> cases{
        {ProfileImageKind::avatar, 4000, 3000, 0.5, 0.5, 1, {500, 0, 3000, 3000, 1024, 1024}},
        {ProfileImageKind::banner, 4000, 3000, 0.5, 0.5, 1, {0, 875, 4000, 1250, 2048, 640}},
        {ProfileImageKind::banner, 4000, 3000, 0.5, 0.5, 5, {1600, 1375, 800, 250, 800, 250}},
        {ProfileImageKind::avatar, 500, 300, 0.5, 0.5, 1, {100, 0, 300, 300, 300, 300}},
        // Out of range: zoom 0.5 as 1, 7 as 5, x -1 as 0.
        {ProfileImageKind::avatar, 500, 300, -1, 0.5, 0.5, {0, 0, 300, 300, 300, 300}},
        {ProfileImageKind::avatar, 500, 300, 2, 0.5, 7, {440, 120, 60, 60, 60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ProfileImaging::cropGeometry(c.kind, c.width, c.height, c.x, c.y, c.zoom), c.expected);
    }
}

TEST_F(ImagingTest, ExportsTheCropAtItsKindsSizeAndPassesTheCheck) {
    const std::string photo = halvesJPEG(folder.path(), 4000, 3000);
    const auto working = loop.run(ProfileImaging::decodeWorking(photo, 0), std::chrono::seconds(60));
    EXPECT_EQ(working.full.width, 4000);
    EXPECT_EQ(working.full.height, 3000);
    // The preview's long side is brought down to 2048 and the other follows: 3000 × 2048 / 4000 =
    // 1536. Exports are cut from the full bitmap, not from this one.
    EXPECT_EQ(working.preview.width, 2048);
    EXPECT_EQ(working.preview.height, 1536);
    struct Case {
        ProfileImageKind kind;
        CropPosition position;
        std::pair<int, int> size;
    };
    const std::vector<Case> cases{
        {ProfileImageKind::avatar, {0.5, 0.5, 1}, {1024, 1024}},
        {ProfileImageKind::banner, {0.5, 0.5, 1}, {2048, 640}},
        {ProfileImageKind::banner, {0.5, 0.5, 5}, {800, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.first);
        const std::string jpeg =
            loop.run(ProfileImaging::exportCrop(working.full, c.kind, c.position), std::chrono::seconds(60));
        EXPECT_EQ(ProfileImaging::validateExport(jpeg, c.kind), c.size);
        // The crop is the middle: red on the left, blue on the right.
        const auto shown = ImageSource::decode(jpeg);
        ASSERT_TRUE(shown);
        EXPECT_EQ(std::pair(shown->width, shown->height), c.size);
        // This decoder's pixels are read red first, unlike the bitmaps colourAt reads, so that
        // helper cannot be used here.
        const auto at = [&](int x, int y) {
            const std::size_t i = (static_cast<std::size_t>(y) * shown->width + x) * 4;
            return std::array<int, 3>{shown->pixels[i], shown->pixels[i + 1], shown->pixels[i + 2]};
        };
        // Even at zoom 5 the crop spans 1600 to 2400 across the seam at 2000, so both colours must
        // appear, each near its own edge.
        EXPECT_TRUE(isRed(at(4, c.size.second / 2)));
        EXPECT_TRUE(isBlue(at(c.size.first - 5, c.size.second / 2)));
    }
    // A source smaller than the export size: the avatar comes out at 300 × 300, the photo's short
    // side, and still passes the check.
    const std::string small = halvesJPEG(folder.path(), 500, 300);
    const Bitmap smallImage = ProfileImaging::decode(small, 0);
    EXPECT_EQ(ProfileImaging::validateExport(
                  ProfileImaging::exportJPEG(smallImage, ProfileImageKind::avatar, 0.5, 0.5, 1),
                  ProfileImageKind::avatar),
              std::pair(300, 300));
}

TEST_F(ImagingTest, AnOrientedPhotoCropsAsItIsShown) {
    // Stored 400 × 200 with red on the left; orientation 6 shows it turned clockwise: 200 × 400,
    // red on top.
    const std::string path = folder.path() + "/turned.jpg";
    korvane::testing::writeText(path, halvesJPEG(folder.path(), 400, 200));
    korvane::testing::setOrientation(path, 6);
    const Bitmap shown = ProfileImaging::decode(korvane::testing::readText(path), 0);
    ASSERT_EQ(std::pair(shown.width, shown.height), std::pair(200, 400));
    EXPECT_TRUE(isRed(colourAt(shown, 100, 10)));
    EXPECT_TRUE(isBlue(colourAt(shown, 100, 390)));
    // The avatar's crop at the top is all red, at the bottom all blue.
    for (const double y : {0.0, 1.0}) {
        // The crop is 200 square with 200 rows to spare, so y = 0 takes rows 0 to 199 and y = 1
        // takes rows 200 to 399, exactly on either side of the seam.
        const auto jpeg = ProfileImaging::exportJPEG(shown, ProfileImageKind::avatar, 0.5, y, 1);
        EXPECT_EQ(ProfileImaging::validateExport(jpeg, ProfileImageKind::avatar), std::pair(200, 200));
        const auto decoded = ImageSource::decode(jpeg);
        ASSERT_TRUE(decoded);
        // The centre of the 200 × 200 export, well away from its edges.
        const std::size_t middle = (100 * 200 + 100) * 4;
        const std::array<int, 3> c{decoded->pixels[middle], decoded->pixels[middle + 1],
                                   decoded->pixels[middle + 2]};
        EXPECT_TRUE(y == 0 ? isRed(c) : isBlue(c));
    }
    // A further turn asked by the service: a quarter back leaves it as stored, red on the left.
    const Bitmap back = ProfileImaging::upright(shown, -90);
    ASSERT_EQ(std::pair(back.width, back.height), std::pair(400, 200));
    EXPECT_TRUE(isRed(colourAt(back, 10, 100)));
    EXPECT_TRUE(isBlue(colourAt(back, 390, 100)));
}

TEST_F(ImagingTest, TransparencyExportsWhite) {
    const std::string path = korvane::testing::makeWhitePNG(folder.path(), "clear.png", 0);
    const Bitmap image = ProfileImaging::decode(korvane::testing::readText(path), 0);
    const auto decoded =
        ImageSource::decode(ProfileImaging::exportJPEG(image, ProfileImageKind::avatar, 0.5, 0.5, 1));
    ASSERT_TRUE(decoded);
    // JPEG has no transparency, so clear pixels need a ground under them. In a premultiplied
    // bitmap they hold zeros and would otherwise come out black. The margin below 255 allows for
    // compression.
    EXPECT_GT(decoded->pixels[0], 245);
    EXPECT_GT(decoded->pixels[1], 245);
    EXPECT_GT(decoded->pixels[2], 245);
}

TEST_F(ImagingTest, TheExportCheckRefusesWrongShapesAndOtherFormats) {
    const auto jpegOf = [&](int width, int height) {
        const std::string path = folder.path() + "/check.jpg";
        vips({"black", path, std::to_string(width), std::to_string(height), "--bands", "3"});
        return korvane::testing::readText(path);
    };
    // Two pixels off square still passes, which leaves room for rounding; four off, just below,
    // does not.
    EXPECT_EQ(ProfileImaging::validateExport(jpegOf(1024, 1022), ProfileImageKind::avatar),
              std::pair(1024, 1022));
    EXPECT_EQ(
        failureOf([&] { ProfileImaging::validateExport(jpegOf(1024, 1020), ProfileImageKind::avatar); }),
        "The crop dimensions are invalid");
    // Two pixels wider than the 2048 × 640 of a full-size banner.
    EXPECT_EQ(failureOf([&] { ProfileImaging::validateExport(jpegOf(2050, 640), ProfileImageKind::banner); }),
              "The crop dimensions are invalid");
    const std::string png =
        korvane::testing::readText(korvane::testing::makeWhitePNG(folder.path(), "w.png", 1));
    EXPECT_EQ(failureOf([&] { ProfileImaging::validateExport(png, ProfileImageKind::avatar); }),
              "The exported image must be JPEG");
    // Starts with the JPEG marker, so it gets past the format check and fails only at decoding,
    // with a different sentence from the PNG's.
    EXPECT_EQ(failureOf([&] { ProfileImaging::validateExport("\xFF\xD8garbage", ProfileImageKind::avatar); }),
              "The image could not be decoded");
    // Decoding a source says "This image" where the export check says "The image", so the text
    // tells which stage refused.
    EXPECT_EQ(failureOf([&] { ProfileImaging::decode("not an image", 0); }),
              "This image could not be decoded");
}

// A source within the pixel limit that its decoder must hold whole beyond its bound: refused with
// its sentence before it is decoded. (The bombs over the pixel limit are the picker's hostile rows.)
TEST_F(ImagingTest, APictureBombAsProfileSourceIsRefusedAsTooLargeToEdit) {
    namespace fixtures = korvane::testing;
    // Small files with huge pixel counts. Held whole at 4 bytes a pixel, the PNG would take 9000 ×
    // 9000 × 4 = 324 million bytes, far over the 64 MiB growth allowed below. Both are built
    // before the memory watch starts, so making them is not counted.
    const struct {
        const char* name;
        std::string bytes;
    } bombs[] = {
        {"an interlaced PNG of 9000 × 9000 with alpha", fixtures::interlacedRGBAPNGBomb(9000)},
        {"a progressive JPEG of 10000 × 10000", fixtures::progressiveJPEGBomb(10000)},
    };
    fixtures::TemporaryFolderWatch temporary;
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(bomb.name);
        const fixtures::PeakMemoryWatch memory;
        EXPECT_EQ(failureOf([&] { loop.run(ProfileImaging::decodeWorking(bomb.bytes, 0)); }),
                  "This image is too large to edit");
        // The peak is compared only where the watch says its figures mean something; the refusal
        // itself is checked regardless.
        if (fixtures::PeakMemoryWatch::isMeaningful) {
            EXPECT_LT(memory.grownBytes(), std::uint64_t{64} << 20);
        }
    }
    // The refusal must also come before anything is written to the temporary folder.
    EXPECT_EQ(temporary.created(), std::vector<std::string>());
}

// A photo the camera or the phone wrote whole is edited at its own size; one wider than any crop
// needs, or whose pixels at that size would take more than one picture's memory, is shrunk while it
// loads (to three quarters of that size), and both export.
TEST_F(ImagingTest, ALargePhotoAsProfileSourceIsEditedAtItsOwnSizeOrShrunkWhileItLoads) {
    // At 4 bytes a pixel, 6000 × 4000 takes 96 million bytes and is kept as it is. 10000 × 5000
    // would take 200 million; shrunk to 6144 × 3072 it takes about 75 million and keeps its 2:1
    // shape.
    const struct {
        int width, height;
        std::pair<int, int> full;
    } cases[] = {
        {6000, 4000, {6000, 4000}},
        {10000, 5000, {6144, 3072}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string photo = halvesJPEG(folder.path(), c.width, c.height);
        const auto working = loop.run(ProfileImaging::decodeWorking(photo, 0), std::chrono::seconds(60));
        EXPECT_EQ(std::pair(working.full.width, working.full.height), c.full);
        // Sampled 8 pixels in from each side, so a shrink that cropped or mirrored the picture
        // instead of scaling it would show.
        EXPECT_TRUE(isRed(colourAt(working.full, 8, c.full.second / 2)));
        EXPECT_TRUE(isBlue(colourAt(working.full, c.full.first - 8, c.full.second / 2)));
        const std::string jpeg = loop.run(
            ProfileImaging::exportCrop(working.full, ProfileImageKind::banner, {}), std::chrono::seconds(60));
        EXPECT_EQ(ProfileImaging::validateExport(jpeg, ProfileImageKind::banner), std::pair(2048, 640));
    }
}

// A JPEG cut short or with garbage in its data decodes with grey where the data is missing: as a
// profile picture it is refused as a file that does not decode, and nothing is exported.
TEST_F(ImagingTest, ACorruptOrTruncatedJPEGAsProfileSourceIsRefused) {
    const std::string photo = korvane::testing::readText(
        korvane::testing::makeNoiseJPEG(folder.path(), "noise.jpg", 800, "2024:05:01 10:00:00"));
    std::string corrupt = photo;
    // Overwrites 300 bytes from the middle on and leaves the start of the file alone. Because 7919
    // is odd, the low byte of the product runs through all 256 values within any 256 steps, and
    // the damage is the same for the same file.
    for (std::size_t at = corrupt.size() / 2; at < corrupt.size() / 2 + 300; ++at) {
        corrupt[at] = static_cast<char>((at * 7919) & 0xFF);
    }
    // The second case loses only its last 40 bytes, so nearly the whole picture could be shown; it
    // must be refused like the one cut in half.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in half", photo.substr(0, photo.size() / 2)},
        {"without its last bytes", photo.substr(0, photo.size() - 40)},
        {"with garbage in its scan", corrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { loop.run(ProfileImaging::decodeWorking(c.bytes, 0)); }),
                  "This image could not be decoded");
    }
    // The undamaged photo decodes at its full width, so the refusals above come from the damage
    // and not from the fixture.
    EXPECT_EQ(ProfileImaging::decode(photo, 0).width, 800);
}

TEST(ProfileFileCheck, TypesAndSizes) {
    // Returns the refusal's text, or an empty string when the file is accepted.
    const auto failure = [](std::optional<std::string> type,
                            std::optional<std::uint64_t> size) -> std::string {
        try {
            ProfileImaging::validateFile(type, size);
        } catch (const UploadErrorText& error) {
            return error.what();
        }
        return "";
    };
    // Exactly 104857600 bytes is accepted and one more is refused, the same bound the download
    // keeps. An unknown size passes, but an unknown type is refused like an unsupported one.
    EXPECT_EQ(failure("public.jpeg", 104'857'600), "");
    EXPECT_EQ(failure("org.webmproject.webp", std::nullopt), "");
    EXPECT_EQ(failure("public.png", 104'857'601), "Choose an image smaller than 100 MB");
    EXPECT_EQ(failure("com.compuserve.gif", 10), "Choose a JPEG, PNG, or WebP image");
    EXPECT_EQ(failure(std::nullopt, 10), "Choose a JPEG, PNG, or WebP image");
}

} // namespace
