#include "Imaging/ImageFile.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

// Blue, green, red and alpha of a premultiplied pixel.
std::array<int, 4> bgra(const Bitmap& bitmap, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * bitmap.width + x) * 4;
    return {bitmap.pixels[at], bitmap.pixels[at + 1], bitmap.pixels[at + 2], bitmap.pixels[at + 3]};
}
bool isRed(std::array<int, 4> p) {
    return p[2] > 200 && p[0] < 60 && p[3] == 255;
}
bool isBlue(std::array<int, 4> p) {
    return p[0] > 200 && p[2] < 60 && p[3] == 255;
}

} // namespace

TEST(ImageFile, ThumbnailsShrinkToTheBoxUprightAndNeverGrow) {
    fixtures::TemporaryDirectory folder;
    std::string path = fixtures::makeHalvesJPEG(folder.path(), "halves.jpg", 160, 96);
    std::string plain = fixtures::readText(path);

    auto small = ImageFile::orientedThumbnail(plain, 64);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->layout, Bitmap::Layout::bgraPremultiplied);
    EXPECT_EQ(small->width, 64);
    EXPECT_NEAR(small->height, 38, 1);
    EXPECT_TRUE(small->isWellFormed());
    EXPECT_TRUE(isRed(bgra(*small, 4, small->height / 2)));
    EXPECT_TRUE(isBlue(bgra(*small, 60, small->height / 2)));

    auto whole = ImageFile::orientedThumbnail(plain, 1000);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, 160);
    EXPECT_EQ(whole->height, 96);

    // Orientation 6: the camera was turned a quarter clockwise, so the left half shows on top.
    fixtures::setOrientation(path, 6);
    auto turned = ImageFile::orientedThumbnail(fixtures::readText(path), 64);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->height, 64);
    EXPECT_EQ(turned->width, small->height);
    EXPECT_TRUE(isRed(bgra(*turned, turned->width / 2, 4)));
    EXPECT_TRUE(isBlue(bgra(*turned, turned->width / 2, 60)));
}

TEST(ImageFile, ThumbnailColoursArePremultiplied) {
    fixtures::TemporaryDirectory folder;
    auto clear = ImageFile::orientedThumbnail(
        fixtures::readText(fixtures::makeWhitePNG(folder.path(), "clear.png", 0)), 64);
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->width, 8);
    for (std::uint8_t byte : clear->pixels) {
        EXPECT_EQ(byte, 0);
    }
    auto half = ImageFile::orientedThumbnail(
        fixtures::readText(fixtures::makeWhitePNG(folder.path(), "half.png", 0.5)), 64);
    ASSERT_TRUE(half);
    auto p = bgra(*half, 3, 3);
    EXPECT_NEAR(p[3], 128, 1);
    EXPECT_EQ(p[0], p[3]);
    EXPECT_EQ(p[2], p[3]);
}

TEST(ImageFile, RefusesWhatIsNoImage) {
    EXPECT_FALSE(ImageFile::orientedThumbnail("not an image", 64));
    EXPECT_FALSE(ImageFile::orientedThumbnail("", 64));
    fixtures::TemporaryDirectory folder;
    std::string jpeg = fixtures::readText(fixtures::makeHalvesJPEG(folder.path(), "halves.jpg", 16, 16));
    EXPECT_FALSE(ImageFile::orientedThumbnail(jpeg, 0));
    EXPECT_FALSE(ImageFile::jpegData(Bitmap{2, 2, Bitmap::Layout::rgb, std::vector<std::uint8_t>(5)}));
    EXPECT_FALSE(ImageFile::jpegData(Bitmap{}));
}

TEST(ImageFile, WritesJPEGsThatReadBack) {
    Bitmap picture{32, 16, Bitmap::Layout::rgb, {}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            bool left = x < 16;
            picture.pixels.insert(picture.pixels.end(),
                                  {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255)});
        }
    }
    auto jpeg = ImageFile::jpegData(picture);
    ASSERT_TRUE(jpeg);
    ASSERT_GT(jpeg->size(), 2u);
    EXPECT_EQ(std::uint8_t((*jpeg)[0]), 0xFF);
    EXPECT_EQ(std::uint8_t((*jpeg)[1]), 0xD8);
    auto back = ImageFile::orientedThumbnail(*jpeg, 64);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 32);
    EXPECT_EQ(back->height, 16);
    EXPECT_TRUE(isRed(bgra(*back, 4, 8)));
    EXPECT_TRUE(isBlue(bgra(*back, 28, 8)));
}

TEST(ImageFile, DrawsABitmapIntoAnySize) {
    Bitmap straight{2, 1, Bitmap::Layout::rgba, {255, 0, 0, 255, 255, 255, 255, 0}};
    auto same = ImageFile::drawn(straight, 2, 1);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->pixels, (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0, 0, 0}));
    auto bigger = ImageFile::drawn(straight, 8, 3);
    ASSERT_TRUE(bigger);
    EXPECT_EQ(bigger->width, 8);
    EXPECT_EQ(bigger->height, 3);
    EXPECT_TRUE(isRed(bgra(*bigger, 0, 1)));
    EXPECT_EQ(bgra(*bigger, 7, 1), (std::array<int, 4>{0, 0, 0, 0}));
    for (std::size_t i = 0; i < bigger->pixels.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_LE(bigger->pixels[i + c], bigger->pixels[i + 3]);
        }
    }
    auto smaller =
        ImageFile::drawn(Bitmap{4, 4, Bitmap::Layout::rgb, std::vector<std::uint8_t>(48, 200)}, 1, 1);
    ASSERT_TRUE(smaller);
    EXPECT_EQ(bgra(*smaller, 0, 0), (std::array<int, 4>{200, 200, 200, 255}));
    EXPECT_FALSE(ImageFile::drawn(straight, 0, 1));
}

// A rectangle drawn where it lies comes out as the same rectangle cut out and then drawn, in every
// layout and at a smaller, the same and a larger size; a rectangle reaching outside is refused.
TEST(ImageFile, APartDrawnWhereItLiesIsTheCutOutPartDrawn) {
    const int width = 40;
    const int height = 30;
    for (const Bitmap::Layout layout :
         {Bitmap::Layout::rgb, Bitmap::Layout::rgba, Bitmap::Layout::bgraPremultiplied}) {
        const int pixel = Bitmap::bytesPerPixel(layout);
        Bitmap picture{width, height, layout, std::vector<std::uint8_t>(std::size_t{width} * height * pixel)};
        for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
            picture.pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 97) % 256);
        }
        if (layout != Bitmap::Layout::rgb) {
            for (std::size_t i = 3; i < picture.pixels.size(); i += 4) {
                picture.pixels[i] = 255;
            }
        }
        const auto part = ImageFile::cropped(picture, 7, 5, 24, 16);
        ASSERT_TRUE(part);
        for (const auto& [outWidth, outHeight] : {std::pair{6, 4}, std::pair{24, 16}, std::pair{48, 32}}) {
            const auto expected = ImageFile::drawn(*part, outWidth, outHeight);
            const auto drawn = ImageFile::drawnPart(picture, 7, 5, 24, 16, outWidth, outHeight);
            ASSERT_TRUE(expected);
            ASSERT_TRUE(drawn) << static_cast<int>(layout) << " " << outWidth;
            EXPECT_EQ(*drawn, *expected) << static_cast<int>(layout) << " " << outWidth;
        }
        EXPECT_EQ(ImageFile::drawnPart(picture, 0, 0, width, height, 10, 8),
                  ImageFile::drawn(picture, 10, 8));
        EXPECT_FALSE(ImageFile::drawnPart(picture, 17, 5, 24, 16, 6, 4));
        EXPECT_FALSE(ImageFile::drawnPart(picture, -1, 0, 24, 16, 6, 4));
        EXPECT_FALSE(ImageFile::drawnPart(picture, 0, 0, 0, 16, 6, 4));
    }
}

namespace {

// The peak resident size of this process so far, in bytes.
std::uint64_t peakResidentBytes() {
    return static_cast<std::uint64_t>(fixtures::peakMemoryKilobytes()) * 1024;
}

// A file of `size` bytes that starts with `head` and holds nothing on disk after it.
void writeSparse(const std::string& path, const std::string& head, std::uint64_t size) {
    fixtures::writeText(path, head);
    std::filesystem::resize_file(path, size);
}

// The bytes this process has read from files and sockets so far.
std::uint64_t bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// Where the n-th (from 0) marker of that kind begins in a JPEG.
std::size_t markerAt(const std::string& jpeg, char kind, int n) {
    std::size_t at = 0;
    for (int seen = 0;; ++seen, at += 2) {
        at = jpeg.find(std::string{'\xFF', kind}, at);
        if (at == std::string::npos || seen == n) {
            return at;
        }
    }
}

} // namespace

TEST(ImageFile, ThumbnailsOfFilesShrinkWhileTheyLoad) {
    fixtures::TemporaryDirectory folder;
    const std::uint64_t before = peakResidentBytes();
    // 48 megapixels: whole, as RGBA, it would take 192 MB.
    std::string big = fixtures::makeHalvesJPEG(folder.path(), "big.jpg", 8000, 6000);
    auto small = ImageFile::orientedThumbnailOfFile(big, 128);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->layout, Bitmap::Layout::bgraPremultiplied);
    EXPECT_EQ(std::pair(small->width, small->height), std::pair(128, 96));
    EXPECT_TRUE(isRed(bgra(*small, 8, 48)));
    EXPECT_TRUE(isBlue(bgra(*small, 120, 48)));
    EXPECT_LT(peakResidentBytes(), before + (96u << 20));

    fixtures::setOrientation(big, 6);
    auto turned = ImageFile::orientedThumbnailOfFile(big, 128);
    ASSERT_TRUE(turned);
    EXPECT_EQ(std::pair(turned->width, turned->height), std::pair(96, 128));
    EXPECT_TRUE(isRed(bgra(*turned, 48, 8)));
}

// A photo a couple of hundred pixels across is decoded whole and shrunk without a resampling
// operation; it comes out the same size and as upright as a large one.
TEST(ImageFile, ThumbnailsOfSmallFilesAreUprightAndFillTheBox) {
    fixtures::TemporaryDirectory folder;
    for (int orientation : {1, 6, 3}) {
        SCOPED_TRACE(orientation);
        const std::string photo =
            fixtures::makeHalvesJPEG(folder.path(), "small" + std::to_string(orientation) + ".jpg", 160, 120);
        fixtures::setOrientation(photo, orientation);
        auto thumbnail = ImageFile::orientedThumbnailOfFile(photo, 128);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->layout, Bitmap::Layout::bgraPremultiplied);
        // Where the recorded left (red) half is once upright: left, on top, or right.
        if (orientation == 6) {
            EXPECT_EQ(std::pair(thumbnail->width, thumbnail->height), std::pair(96, 128));
            EXPECT_TRUE(isRed(bgra(*thumbnail, 48, 8)));
            EXPECT_TRUE(isBlue(bgra(*thumbnail, 48, 120)));
        } else {
            EXPECT_EQ(std::pair(thumbnail->width, thumbnail->height), std::pair(128, 96));
            EXPECT_TRUE(isRed(bgra(*thumbnail, orientation == 1 ? 8 : 120, 48)));
            EXPECT_TRUE(isBlue(bgra(*thumbnail, orientation == 1 ? 120 : 8, 48)));
        }
    }
}

// A camera's JPEG carries a small copy of itself in its EXIF block: where that copy fills the box
// and shows the whole frame, it is the thumbnail (here its halves are swapped, so that the test
// sees which picture was drawn), turned as the photo is; otherwise the photo itself is shrunk.
TEST(ImageFile, ThumbnailsOfFilesComeFromTheEXIFPreviewWhereItIsGoodEnough) {
    fixtures::TemporaryDirectory folder;
    struct Case {
        const char* name;
        int previewWidth, previewHeight, orientation;
        bool fromPreview;
        std::pair<int, int> size;
    };
    const Case cases[] = {
        {"upright", 160, 120, 1, true, {128, 96}},
        {"turned", 160, 120, 6, true, {96, 128}},
        {"mirrored and turned", 160, 120, 7, true, {96, 128}},
        {"too small", 80, 60, 1, false, {128, 96}},
        {"with bars", 160, 90, 1, false, {128, 96}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stem = "photo" + std::to_string(index++);
        const std::string photo = fixtures::makeHalvesJPEG(folder.path(), stem + ".jpg", 1600, 1200);
        const std::string unswapped =
            fixtures::makeHalvesJPEG(folder.path(), stem + "-p.jpg", c.previewWidth, c.previewHeight);
        const std::string preview = folder / (stem + "-preview.jpg");
        ASSERT_EQ(std::system(("vips rot " + unswapped + " " + preview + " d180").c_str()), 0);
        fixtures::setExifThumbnail(photo, preview);
        fixtures::setOrientation(photo, c.orientation);

        auto thumbnail = ImageFile::orientedThumbnailOfFile(photo, 128);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(std::pair(thumbnail->width, thumbnail->height), c.size);
        // Where the recorded left half ends up once the picture is upright: on top for 6, at the
        // bottom for 7 (a turn and a mirror).
        const auto recordedLeft = c.orientation == 6   ? bgra(*thumbnail, thumbnail->width / 2, 4)
                                  : c.orientation == 7 ? bgra(*thumbnail, thumbnail->width / 2, 123)
                                                       : bgra(*thumbnail, 4, thumbnail->height / 2);
        EXPECT_EQ(isBlue(recordedLeft), c.fromPreview);
        EXPECT_EQ(isRed(recordedLeft), !c.fromPreview);
    }
}

// A huge file named as a photo must neither be read whole nor decoded for minutes: the upload
// list asks for four of them at once.
TEST(ImageFile, ThumbnailsOfFilesRefuseWhatIsTooLargeOrNoImage) {
    fixtures::TemporaryDirectory folder;
    const std::string jpeg =
        fixtures::readText(fixtures::makeHalvesJPEG(folder.path(), "halves.jpg", 160, 96));
    // The frame header's height and width, patched to 60,000 × 60,000: 3.6 gigapixels.
    std::string huge = jpeg;
    const std::size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    for (std::size_t at : {frame + 5, frame + 7}) {
        huge[at] = static_cast<char>(60000 >> 8);
        huge[at + 1] = static_cast<char>(60000 & 0xFF);
    }
    fixtures::writeText(folder / "huge.jpg", huge);
    writeSparse(folder / "zeros.jpg", "", 10ull << 30);
    writeSparse(folder / "tail.jpg", jpeg, 10ull << 30);
    writeSparse(folder / "under.jpg", "", 2ull << 30);
    std::filesystem::create_directory(folder / "folder.jpg");

    const std::uint64_t before = peakResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    for (const char* name : {"huge.jpg", "zeros.jpg", "tail.jpg", "under.jpg", "folder.jpg", "missing.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ImageFile::orientedThumbnailOfFile(folder / name, 128));
    }
    EXPECT_FALSE(ImageFile::orientedThumbnailOfFile(folder / "halves.jpg", 0));
    EXPECT_LT(peakResidentBytes(), before + (64u << 20));
    // Nothing is read beyond a header: a generous bound for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // A photo followed by empty space within the limit is read up to its end only.
    writeSparse(folder / "padded.jpg", jpeg, 1ull << 30);
    auto padded = ImageFile::orientedThumbnailOfFile(folder / "padded.jpg", 64);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->width, 64);
    EXPECT_LT(peakResidentBytes(), before + (64u << 20));
}

// The upload list and the photo grids make thumbnails on several pool threads at once, and each
// shrink by a fraction builds its own resampling operation. Many at once, of pictures whose
// shrink is no whole factor, must all come out whole.
TEST(ImageFile, ThumbnailsMadeOnManyThreadsAtOnceAllComeOut) {
    fixtures::TemporaryDirectory folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        paths.push_back(fixtures::makeHalvesJPEG(folder.path(), "p" + std::to_string(i) + ".jpg",
                                                 301 + 37 * i, 203 + 29 * i));
    }
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    constexpr int threadCount = 16;
    constexpr int rounds = 60;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                // Sizes that are no whole fraction of the pictures' own.
                if (ImageFile::orientedThumbnailOfFile(paths[(t + r) % paths.size()], 97 + (r % 5) * 13)) {
                    ++made;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(made.load(), threadCount * rounds);
}

// Files that begin as a JPEG and then hold only zeros, under the size limit: the decoder looks for
// the next marker byte by byte, and must give up long before the file's end, whether what it
// misses is the header or a progressive picture's next scan.
TEST(ImageFile, ThumbnailsOfJPEGsWhoseMarkersNeverComeEndEarly) {
    fixtures::TemporaryDirectory folder;
    const std::string jpeg =
        fixtures::readText(fixtures::makeHalvesJPEG(folder.path(), "halves.jpg", 160, 96));
    const std::string progressivePath =
        fixtures::makeHalvesProgressiveJPEG(folder.path(), "progressive.jpg", 160, 96);
    const std::string progressive = fixtures::readText(progressivePath);
    const std::size_t secondScan = markerAt(progressive, '\xDA', 1);
    ASSERT_NE(secondScan, std::string::npos);
    writeSparse(folder / "header.jpg", jpeg.substr(0, markerAt(jpeg, '\xC0', 0)), 3ull << 30);
    writeSparse(folder / "scan.jpg", progressive.substr(0, secondScan), 3ull << 30);

    const std::uint64_t before = peakResidentBytes();
    const std::uint64_t read = bytesRead();
    EXPECT_FALSE(ImageFile::orientedThumbnailOfFile(folder / "header.jpg", 128));
    // The first scan alone may give a coarse picture; what matters is that the rest is not read.
    (void)ImageFile::orientedThumbnailOfFile(folder / "scan.jpg", 128);
    EXPECT_LT(bytesRead() - read, std::uint64_t{256} << 20);
    EXPECT_LT(peakResidentBytes(), before + (64u << 20));

    // A whole progressive picture still comes out.
    auto whole = ImageFile::orientedThumbnailOfFile(progressivePath, 128);
    ASSERT_TRUE(whole);
    EXPECT_EQ(std::pair(whole->width, whole->height), std::pair(128, 77));
    EXPECT_TRUE(isRed(bgra(*whole, 8, 38)));
    EXPECT_TRUE(isBlue(bgra(*whole, 120, 38)));
}

// Starting the picture library writes its home into the environment when it is not set; that must
// happen as the program loads, before any thread runs, not when the first picture is made (often
// on a pool thread while the main thread reads the environment, which can crash it). The check
// runs in a process of its own started without the variable, before it makes any picture.
TEST(ImagingEnvironment, TheLibrarysHomeIsSetBeforeAnyPictureIsMade) {
    if (std::getenv("KORVANE_IMAGING_CHILD")) {
        EXPECT_NE(std::getenv("VIPSHOME"), nullptr);
        return;
    }
    const auto result = korvane::testing::runCommand(
        {"env", "-u", "VIPSHOME", "KORVANE_IMAGING_CHILD=1",
         std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=ImagingEnvironment.TheLibrarysHomeIsSetBeforeAnyPictureIsMade"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

namespace {

// Runs the test of that name again in a process of its own, where no picture made before it has
// loaded anything; true in that process, which then runs the test's body.
bool runsAlone(const std::string& name) {
    if (std::getenv("KORVANE_IMAGING_CHILD")) {
        return true;
    }
    const auto result = korvane::testing::runCommand(
        {"env", "KORVANE_IMAGING_CHILD=1", std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=ImagingEnvironment." + name});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
    return false;
}

std::string loadedLibraries() {
    std::ifstream mapsFile("/proc/self/maps");
    return std::string((std::istreambuf_iterator<char>(mapsFile)), std::istreambuf_iterator<char>());
}

} // namespace

// The HEIF and ImageMagick codecs come with the first picture that needs one, never with a JPEG
// or a PNG, and no other module of the library's ever loads. The check runs in a process of its
// own, so that no picture made before it has loaded anything.
TEST(ImagingEnvironment, EachCodecLoadsWithTheFirstPictureThatNeedsIt) {
    if (!runsAlone("EachCodecLoadsWithTheFirstPictureThatNeedsIt")) {
        return;
    }
    fixtures::TemporaryDirectory folder;
    const std::string jpeg = fixtures::makeHalvesJPEG(folder.path(), "a.jpg", 48, 32);
    const std::string png = fixtures::readText(fixtures::makeWhitePNG(folder.path(), "b.png", 1));
    const std::string heic = fixtures::readText(fixtures::makeEncodedPhoto(folder.path(), "c.heic", 48, 32));
    const std::string bmp = folder.path() + "/d.bmp";
    const auto made = fixtures::runCommand(
        {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=48x32", "-frames:v", "1", bmp});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    ASSERT_TRUE(ImageFile::orientedThumbnailOfFile(jpeg, 16));
    ASSERT_TRUE(ImageFile::orientedThumbnail(fixtures::readText(jpeg), 16));
    ASSERT_TRUE(ImageFile::orientedThumbnail(png, 16));
    for (const char* codec : {"/vips-heif.so", "/vips-magick.so"}) {
        EXPECT_EQ(loadedLibraries().find(codec), std::string::npos) << codec << " loaded for a JPEG or a PNG";
    }

    // HEIF handed over as bytes, then BMP as a file: each still reads.
    const auto fromHEIC = ImageFile::orientedThumbnail(heic, 16);
    ASSERT_TRUE(fromHEIC);
    EXPECT_EQ(fromHEIC->width, 16);
    const auto fromBMP = ImageFile::orientedThumbnailOfFile(bmp, 16);
    ASSERT_TRUE(fromBMP);
    EXPECT_EQ(fromBMP->width, 16);
    const std::string maps = loadedLibraries();
    for (const char* needed : {"/vips-heif.so", "/vips-magick.so"}) {
        EXPECT_NE(maps.find(needed), std::string::npos) << needed;
    }
    for (const char* unused : {"/vips-poppler.so", "/vips-openslide.so", "/vips-jxl.so", "/libpoppler"}) {
        EXPECT_EQ(maps.find(unused), std::string::npos) << unused;
    }
    // What the programs we start see of the library's home is what it was.
    ASSERT_NE(std::getenv("VIPSHOME"), nullptr);
    EXPECT_FALSE(std::string(std::getenv("VIPSHOME")).ends_with('/'));
}

// The codecs load on whichever thread first needs them, while others read JPEGs and, on other
// threads, HEIC and BMP pictures wait for the same load: every picture still comes out.
TEST(ImagingEnvironment, CodecsLoadedWhileOtherPicturesAreReadLeaveEveryPictureWhole) {
    if (!runsAlone("CodecsLoadedWhileOtherPicturesAreReadLeaveEveryPictureWhole")) {
        return;
    }
    fixtures::TemporaryDirectory folder;
    const std::vector<std::string> paths{fixtures::makeHalvesJPEG(folder.path(), "a.jpg", 301, 203),
                                         fixtures::makeEncodedPhoto(folder.path(), "b.heic", 64, 48),
                                         folder.path() + "/c.bmp"};
    const auto made = fixtures::runCommand(
        {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=48x32", "-frames:v", "1", paths[2]});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    constexpr int threadCount = 12;
    constexpr int rounds = 6;
    std::latch start(threadCount);
    std::atomic<int> madeCount{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int r = 0; r < rounds; ++r) {
                if (ImageFile::orientedThumbnailOfFile(paths[(t + r) % paths.size()], 24)) {
                    ++madeCount;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(madeCount.load(), threadCount * rounds);
}
