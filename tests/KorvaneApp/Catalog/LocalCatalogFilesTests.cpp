/*
 * Runs the local photo catalog against real files in temporary folders: reading metadata, walking
 * folders, rendering and caching previews, and parsing preview addresses. Helpers build bitmaps
 * whose pixels can be told apart, encode them to photos and tag them, and the tests then compare
 * the results with tables of expected values. Tags have to be written before the metadata is read
 * or a preview is rendered. The folder permission test does its walk in a forked child and gets
 * the outcome back as an exit code.
 */
#include "Imaging/ImageFile.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/Catalog/LocalFileSystem.h"
#include "KorvaneApp/Catalog/LocalPhotoMetadata.h"
#include "KorvaneApp/Catalog/LocalPreviews.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
namespace fixtures = korvane::testing;

// The HEVC encoder behind the HEIC fixtures keeps two small blocks of its own until exit; the
// leak checker of sanitized builds would count them against this binary.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its exact name, hence the C linkage. The pattern drops
    // leaks whose stack passes through that library; leaks elsewhere are still reported.
    return "leak:libx265.so\n";
}

namespace {

// A picture whose every pixel differs, so that turns and flips show.
Bitmap numbered(int width, int height) {
    Bitmap bitmap{width, height, Bitmap::Layout::rgba, {}};
    // The red channel holds the pixel's index, row by row, so 3 by 2 gives 0 to 5. The cast wraps
    // at 256, so a larger picture would repeat values.
    for (int i = 0; i < width * height; ++i) {
        bitmap.pixels.insert(bitmap.pixels.end(), {static_cast<std::uint8_t>(i), 0, 0, 255});
    }
    return bitmap;
}

std::vector<int> reds(const Bitmap& bitmap) {
    std::vector<int> out;
    // Four bytes per RGBA pixel, red first. For a picture from numbered() the result lists the
    // source indexes in their new order.
    for (std::size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        out.push_back(bitmap.pixels[i]);
    }
    return out;
}

void writeFile(const std::string& path, std::string_view bytes) {
    // The stream closes when the function returns, so the bytes are in the file before a caller
    // reads it.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A photo written by libvips: a gradient, so it compresses like a picture.
std::string makePhoto(const std::string& path, int width, int height,
                      ImageSource::Encoding encoding = ImageSource::Encoding::jpeg) {
    Bitmap bitmap{width, height, Bitmap::Layout::rgba, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red grows to the right and green downwards: in a 64-pixel row the last red is 63 *
            // 255 / 64 = 251.
            bitmap.pixels.insert(bitmap.pixels.end(),
                                 {static_cast<std::uint8_t>(x * 255 / width),
                                  static_cast<std::uint8_t>(y * 255 / height), 128, 255});
        }
    }
    auto bytes = ImageSource::encoded(bitmap, encoding);
    if (!bytes) {
        throw std::runtime_error("libvips could not encode " + path);
    }
    writeFile(path, *bytes);
    // Returning the path lets the call sit directly inside a table row or another fixture's
    // arguments.
    return path;
}

// Returns void because ASSERT_EQ needs that; a failed assertion leaves this helper, not the
// calling test.
void exiv2(const std::string& path, const std::vector<std::string>& commands) {
    std::vector<std::string> argv{"exiv2"};
    for (const auto& command : commands) {
        // Each command is an argument of its own, so the spaces inside it need no quoting.
        argv.push_back("-M");
        argv.push_back(command);
    }
    argv.push_back(path);
    const auto result = fixtures::runCommand(argv);
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

std::vector<std::string> relativePaths(const std::vector<DiscoveredFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) {
        out.push_back(f.relativePath + "|" + f.fileExtension);
    }
    // Sorting makes the comparison independent of the order in which the walk meets the files.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(LocalPhotoMetadata, ReadsTheTypedFieldsAndFlatEntriesOfAJPEG) {
    fixtures::TemporaryDirectory folder;
    const std::string photo = makePhoto(folder / "shot.jpg", 64, 32);
    exiv2(photo,
          {"set Exif.Image.Make Ascii Canon  ", "set Exif.Image.Model Ascii EOS R6",
           "set Exif.Image.DateTime Ascii 2024:05:02 00:00:00",
           "set Exif.Photo.DateTimeOriginal Ascii 2024:05:01 10:20:30",
           "set Exif.Photo.SubSecTimeOriginal Ascii 5", "set Exif.Photo.OffsetTimeOriginal Ascii +02:00",
           "set Exif.Photo.ISOSpeedRatings Short 100", "set Exif.Photo.ApertureValue Rational 3/1",
           "set Exif.Photo.ExposureTime Rational 1/60", "set Exif.Photo.ExifVersion Undefined 48 50 51 49",
           "set Exif.Photo.LensSpecification Rational 24/1 70/1 28/10 4/1",
           "set Exif.GPSInfo.GPSLatitudeRef Ascii s",
           "set Exif.GPSInfo.GPSLatitude Rational 33/1 51/1 2160/100",
           "set Exif.GPSInfo.GPSLongitudeRef Ascii E",
           "set Exif.GPSInfo.GPSLongitude Rational 151/1 12/1 0/1", "set Iptc.Application2.Keywords String a",
           "add Iptc.Application2.Keywords String b"});

    const LocalPhotoMetadata m = readPhotoMetadata(photo, "jpg");
    EXPECT_EQ(m.fileType, "JPEG");
    EXPECT_EQ(m.mimeType, "image/jpeg");
    EXPECT_EQ(m.width, 64);
    EXPECT_EQ(m.height, 32);
    EXPECT_EQ(m.cameraMake, "Canon");
    EXPECT_EQ(m.cameraModel, "EOS R6");
    // DateTimeOriginal is used, not the DateTime of the day after. 10:20:30 at +02:00 is 08:20:30
    // UTC, and the sub-second text "5" is a decimal fraction, so it becomes .500000 and not 5
    // microseconds.
    EXPECT_EQ(m.capturedAt, "2024-05-01T08:20:30.500000Z");
    EXPECT_EQ(m.iso, "100");
    // ApertureValue is stored in APEX units, so 3/1 means an f-number of 2^(3/2) = 2.828.
    EXPECT_EQ(m.aperture, "2.82842712474619");
    // 1/60 written with ten significant digits.
    EXPECT_EQ(m.exposureTime, "0.01666666667");
    ASSERT_TRUE(m.latitude && m.longitude);
    // 33 + 51/60 + 21.6/3600 = 33.856, negative because the reference is south; the lower-case "s"
    // has to count as south too. The longitude is 151 + 12/60 = 151.2.
    EXPECT_NEAR(*m.latitude, -33.856, 1e-9);
    EXPECT_NEAR(*m.longitude, 151.2, 1e-9);

    const OrderedJSON json = OrderedJSON::parse(std::string_view(m.exifJSON));
    struct Entry {
        const char* key;
        OrderedJSON value;
    };
    // The flat entries keep their own forms. The version bytes 48 50 51 49 are the ASCII text
    // "0231", the four lens rationals are joined by spaces with 28/10 as 2.8, and repeated
    // keywords are joined by a comma and a space. ISO is a number here, while the typed field
    // above is text.
    const Entry entries[] = {
        {"File:FileType", "JPEG"},       {"File:MIMEType", "image/jpeg"},
        {"File:ImageWidth", 64},         {"ExifIFD:ISO", 100},
        {"ExifIFD:ExifVersion", "0231"}, {"ExifIFD:LensInfo", "24 70 2.8 4"},
        {"IFD0:Make", "Canon"},          {"IFD0:ModifyDate", "2024:05:02 00:00:00"},
        {"GPS:GPSLatitudeRef", "s"},     {"IPTC:Keywords", "a, b"},
    };
    for (const Entry& entry : entries) {
        const OrderedJSON* value = json.member(entry.key);
        ASSERT_TRUE(value) << entry.key << " in " << m.exifJSON;
        EXPECT_EQ(*value, entry.value) << entry.key;
    }
    // Keys in the English collation: case does not come before the letters.
    const auto keys = json.objectValue()->keys();
    // A missing first key would be found at the end and so fail the comparison.
    EXPECT_LT(std::find(keys.begin(), keys.end(), "ExifIFD:ISO"),
              std::find(keys.begin(), keys.end(), "File:FileType"));
    EXPECT_LT(std::find(keys.begin(), keys.end(), "GPS:GPSLatitude"),
              std::find(keys.begin(), keys.end(), "IFD0:Make"));
}

TEST(LocalPhotoMetadata, KnowsHEICAVIFAndDNGByTheirBytes) {
    fixtures::TemporaryDirectory folder;
    const std::string heic = makePhoto(folder / "a.heic", 48, 32, ImageSource::Encoding::heic);
    const std::string avif = makePhoto(folder / "b.avif", 48, 32, ImageSource::Encoding::avif);
    const std::string preview = makePhoto(folder / "preview.jpg", 96, 64);
    const std::string dng = fixtures::makeDNG(folder.path(), "c.dng", preview, 1);
    // A JPEG under another name is still a JPEG.
    std::filesystem::copy_file(preview, folder / "d.png");
    struct Case {
        std::string path, extension, fileType, mimeType;
        int width, height;
    };
    // The DNG is expected at 64 by 64 although its embedded preview is 96 by 64, so the size must
    // not be taken from the preview. The last row shows that the bytes win over the extension
    // passed in.
    const Case cases[] = {
        {heic, "heic", "HEIC", "image/heic", 48, 32},
        {avif, "avif", "AVIF", "image/avif", 48, 32},
        {dng, "dng", "DNG", "image/x-adobe-dng", 64, 64},
        {folder / "d.png", "png", "JPEG", "image/jpeg", 96, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const LocalPhotoMetadata m = readPhotoMetadata(c.path, c.extension);
        EXPECT_EQ(m.fileType, c.fileType);
        EXPECT_EQ(m.mimeType, c.mimeType);
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
        // The second argument marks the file as RAW, which holds only for the DNG here.
        const Bitmap grid = renderLocalPreview(c.path, c.extension == "dng", 512);
        EXPECT_GT(grid.width, 0);
    }
    writeFile(folder / "broken.jpg", "not a photo");
    // Bytes of no known format must throw rather than give metadata with empty fields.
    EXPECT_THROW(readPhotoMetadata(folder / "broken.jpg", "jpg"), LocalCatalogError);
}

// The catalog's capture time of every photo type that carries EXIF, the ISO media ones (HEIC,
// AVIF) laid out as cameras write them; each still gives its picture.
TEST(LocalPhotoMetadata, CaptureTimesOfEveryPhotoTypeThatCarriesEXIF) {
    fixtures::TemporaryDirectory folder;
    const std::string preview = makePhoto(folder / "preview.jpg", 96, 64);
    struct Case {
        std::string path, extension, taken, capturedAt;
    };
    // The files are created while the table is filled. Every row has a time of its own, and each
    // expected value is two hours earlier for the +02:00 offset, with "25" read as a quarter of a
    // second.
    const Case cases[] = {
        {makePhoto(folder / "a.jpg", 48, 32), "jpg", "2024:05:01 10:20:30", "2024-05-01T08:20:30.250000Z"},
        {fixtures::makeEncodedPhoto(folder.path(), "b.heic", 48, 32), "heic", "2024:05:02 11:21:31",
         "2024-05-02T09:21:31.250000Z"},
        {fixtures::makeEncodedPhoto(folder.path(), "c.avif", 48, 32), "avif", "2024:05:03 12:22:32",
         "2024-05-03T10:22:32.250000Z"},
        {fixtures::makeEncodedPhoto(folder.path(), "d.png", 48, 32), "png", "2024:05:04 13:23:33",
         "2024-05-04T11:23:33.250000Z"},
        {fixtures::makeDNG(folder.path(), "e.dng", preview, 1), "dng", "2024:05:05 14:24:34",
         "2024-05-05T12:24:34.250000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fixtures::setExifTexts(c.path, {{"Exif.Photo.DateTimeOriginal", c.taken},
                                        {"Exif.Photo.SubSecTimeOriginal", "25"},
                                        {"Exif.Photo.OffsetTimeOriginal", "+02:00"}});
        const LocalPhotoMetadata m = readPhotoMetadata(c.path, c.extension);
        EXPECT_EQ(m.capturedAt, c.capturedAt);
        // Rendering after the tags are written shows that adding them left the picture readable.
        EXPECT_GT(renderLocalPreview(c.path, c.extension == "dng", 512).width, 0);
    }
}

TEST(LocalPhotoMetadata, ConcurrencyFollowsCoresAndMemory) {
    constexpr double gib = 1073741824.0, mib = 1048576.0;
    struct Case {
        std::optional<std::int64_t> override;
        double cores, physical, free;
        int expected;
    };
    // Without an override, the rows with 4 GiB or more free expect two readers per core, and those
    // with 512 MiB or less expect one. An override replaces the calculation: 200 is taken as it
    // stands, while 0 and -3 are raised to 1.
    const Case cases[] = {
        {std::nullopt, 8, 16 * gib, 4 * gib, 16},
        {std::nullopt, 8, 8 * gib, 512 * mib, 8},
        {std::nullopt, 4, 2 * gib, 100 * mib, 4},
        {std::nullopt, 1, 1 * gib, 0, 1},
        {std::nullopt, 12, 64 * gib, 20 * gib, 24},
        {std::nullopt, 32, 128 * gib, 60 * gib, 64},
        {200, 8, 16 * gib, 4 * gib, 200},
        {0, 8, 16 * gib, 4 * gib, 1},
        {-3, 8, 16 * gib, 4 * gib, 1},
    };
    for (const Case& c : cases) {
        // The function takes free memory before physical memory, the reverse of the table's
        // columns. Both are doubles, so a swap would still compile.
        EXPECT_EQ(metadataConcurrency(c.override, c.cores, c.free, c.physical), c.expected) << c.cores;
    }
    // This reads the machine running the test, so only the sign can be checked.
    EXPECT_GT(freeMemoryBytes(), 0);
}

TEST(LocalFileSystem, WalksPhotosWithoutFollowingLinksOrTrippingOnNames) {
    fixtures::TemporaryDirectory folder;
    const std::string root = folder / "root";
    std::filesystem::create_directories(root + "/sub/deeper");
    // Only three of these names must be left out: ".jpg" is all name and no extension, "photo."
    // has an empty extension, and "notes.txt" is no photo. A leading dot alone does not exclude a
    // file, and extensions come back in lower case.
    for (const char* name :
         {"IMG.JPEG", "._IMG_0001.JPG", ".jpg", "photo.", "notes.txt", "sub/a.dng", "sub/deeper/b.heic"}) {
        writeFile(root + "/" + name, "x");
    }
    // Following these links would list the files below "sub" and IMG.JPEG a second time. They are
    // passed over silently: the skip list below holds just the badly named file.
    std::filesystem::create_directory_symlink(root + "/sub", root + "/linked-folder");
    std::filesystem::create_symlink(root + "/IMG.JPEG", root + "/linked.jpg");
    // Bytes that are no UTF-8: a name the catalog could not name again.
    writeFile(root + "/bad\xff.jpg", "x");

    std::vector<LocalFileSystem::Skipped> skipped;
    std::vector<DiscoveredFile> plain, slashed;
    LocalFileSystem::walk(root, root, plain,
                          [&](const LocalFileSystem::Skipped& s) { skipped.push_back(s); });
    // A trailing slash on the root must not change the relative paths. This call also leaves out
    // the skip callback, which is optional.
    LocalFileSystem::walk(root + "/", root + "/", slashed);
    const std::vector<std::string> expected{"._IMG_0001.JPG|jpg", "IMG.JPEG|jpeg", "sub/a.dng|dng",
                                            "sub/deeper/b.heic|heic"};
    EXPECT_EQ(relativePaths(plain), expected);
    EXPECT_EQ(relativePaths(slashed), expected);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].reason, LocalFileSystem::Skipped::Reason::invalidName);
    // The report gives the folder that holds the file, not the file itself.
    EXPECT_EQ(skipped[0].path, root);

    std::vector<DiscoveredFile> none;
    // A root that cannot be opened is an error for the caller, with the errno and the failing call
    // kept, not an entry in the skip list.
    try {
        LocalFileSystem::walk(folder / "missing", folder / "missing", none);
        ADD_FAILURE() << "a missing root walked";
    } catch (const LocalFileSystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(error.syscall(), "scandir");
    }
}

// Root reads every folder whatever its mode, so the walk runs in a child that has given up root.
TEST(LocalFileSystem, SkipsASubfolderItMayNotReadButFailsOnTheRoot) {
    // Only root may switch to another user, so the test cannot run without it.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to walk as the unprivileged uid 65534";
    }
    fixtures::TemporaryDirectory folder;
    const std::string root = folder / "disk";
    std::filesystem::create_directories(root + "/lost+found");
    std::filesystem::create_directories(root + "/DCIM");
    // Root owns these files. The modes set below let the child reach DCIM and its photo, while
    // 0700 closes lost+found to it.
    writeFile(root + "/DCIM/a.jpg", "x");
    writeFile(root + "/lost+found/hidden.jpg", "x");
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(root.c_str(), 0755);
    ::chmod((root + "/DCIM").c_str(), 0755);
    ::chmod((root + "/DCIM/a.jpg").c_str(), 0644);
    ::chmod((root + "/lost+found").c_str(), 0700);

    // The child leaves through _exit on every path, so it neither deletes the temporary folder,
    // which the parent still uses, nor runs on into the other tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to go first: once the user id is given up, the process may no longer
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(10);
        }
        // One bit per broken expectation: 1 for the files found, 2 for the skip report, 4 when
        // walking the closed folder does not throw, 8 when it throws the wrong error.
        int failures = 0;
        std::vector<DiscoveredFile> files;
        std::vector<LocalFileSystem::Skipped> skipped;
        try {
            LocalFileSystem::walk(root, root, files,
                                  [&](const LocalFileSystem::Skipped& s) { skipped.push_back(s); });
        } catch (...) {
            ::_exit(11);
        }
        // The size is tested first, so files[0] is read only when it exists.
        if (files.size() != 1 || files[0].relativePath != "DCIM/a.jpg") {
            failures |= 1;
        }
        // rfind from position 0 is a prefix test, so the error text may go on after the part named
        // here.
        if (skipped.size() != 1 || skipped[0].reason != LocalFileSystem::Skipped::Reason::unreadableFolder ||
            skipped[0].path != root + "/lost+found" ||
            skipped[0].error.rfind("EACCES: permission denied", 0) != 0) {
            failures |= 2;
        }
        try {
            std::vector<DiscoveredFile> rest;
            // The same folder that is skipped inside a walk must make the walk fail when it is the
            // root.
            LocalFileSystem::walk(root + "/lost+found", root + "/lost+found", rest);
            failures |= 4;
        } catch (const LocalFileSystemError& error) {
            if (error.code() != EACCES || error.syscall() != "scandir") {
                failures |= 8;
            }
        }
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child exited by itself and was not ended by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LocalPreviews, TurnsEveryOrientationPixelForPixel) {
    const Bitmap source = numbered(3, 2);
    struct Case {
        int orientation, width, height;
        std::vector<int> pixels;
    };
    // The source rows are 0 1 2 and 3 4 5. Orientation 6 is a quarter turn clockwise, so the first
    // new row is the left column read upwards, 3 0. Orientations 5 to 8 swap width and height, and
    // 9, outside the EXIF range, leaves the picture as it is.
    const Case cases[] = {
        {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}},
        {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
        {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}}, {9, 3, 2, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        const Bitmap turned = ImageFile::upright(source, c.orientation);
        EXPECT_EQ(turned.width, c.width) << c.orientation;
        EXPECT_EQ(turned.height, c.height) << c.orientation;
        EXPECT_EQ(reds(turned), c.pixels) << c.orientation;
    }
    // Through PNG and back, unchanged.
    EXPECT_EQ(decodeImage(encodePNG(source)), source);
}

TEST(LocalPreviews, PNGKeepsEveryPixelWhetherOpaqueOrNot) {
    // Opaque pictures are written without their alpha band; one translucent pixel anywhere,
    // the last included, must keep it.
    Bitmap lastTranslucent = numbered(5, 3);
    // The last byte is the alpha of the last pixel, so a search for translucency that stops early
    // would lose it.
    lastTranslucent.pixels.back() = 0;
    Bitmap halfTranslucent = numbered(4, 4);
    // Index 3 is the first alpha byte and a step of 8 covers two pixels, so every second pixel
    // becomes translucent.
    for (std::size_t at = 3; at < halfTranslucent.pixels.size(); at += 8) {
        halfTranslucent.pixels[at] = 128;
    }
    for (const Bitmap& source : {numbered(7, 5), lastTranslucent, halfTranslucent}) {
        const auto decoded = decodeImage(encodePNG(source));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, source) << source.width;
    }
}

TEST(LocalPreviews, KeepsPicturesAsRecordedAndUsesLargeEnoughRAWPreviews) {
    fixtures::TemporaryDirectory folder;
    const std::string turned = makePhoto(folder / "turned.jpg", 64, 32);
    fixtures::setOrientation(turned, 6);
    const Bitmap grid = renderLocalPreview(turned, false, 512);
    // Applying orientation 6 would give 32 by 64. The size also shows that a picture smaller than
    // the requested 512 is not enlarged.
    EXPECT_EQ(std::pair(grid.width, grid.height), std::pair(64, 32));

    // A 2400-pixel sensor asked for at 2048: a 1620-pixel preview serves, a 160-pixel one does not.
    const std::string large =
        fixtures::makeDNG(folder.path(), "large.dng", makePhoto(folder / "l.jpg", 1620, 1080), 1, 2400);
    const std::string small =
        fixtures::makeDNG(folder.path(), "small.dng", makePhoto(folder / "s.jpg", 160, 120), 1, 2400);
    // The embedded preview comes back at its own 1620 pixels and is not stretched to 2048.
    const Bitmap fromPreview = renderLocalPreview(large, true, 2048);
    EXPECT_EQ(std::pair(fromPreview.width, fromPreview.height), std::pair(1620, 1080));
    // The small preview is passed over, so the picture is developed from the sensor data and
    // reduced from 2400 to 2048.
    const Bitmap developed = renderLocalPreview(small, true, 2048);
    EXPECT_EQ(std::max(developed.width, developed.height), 2048);
    // The same two preview widths against a 6000 by 4000 sensor: a preview may fall somewhat short
    // of the requested size and still serve.
    EXPECT_TRUE(embeddedPreviewServes(1620, 6000, 4000, 2048));
    EXPECT_FALSE(embeddedPreviewServes(160, 6000, 4000, 2048));
}

TEST(LocalPreviews, ACachedFileThatDoesNotDecodeIsRenderedOnceMore) {
    fixtures::TemporaryDirectory folder;
    const std::string photo = makePhoto(folder / "a.jpg", 40, 20);
    int renders = 0;
    // The cache gets its renderer from outside, so the test can count how often a picture is
    // really made.
    LocalPreviewCache cache{folder / "previews", [&](const std::string& path, bool raw, int size) {
                                ++renders;
                                return renderLocalPreview(path, raw, size);
                            }};
    const LocalPreviewSource source{"11111111-2222-4333-8444-555555555555", photo, 1000.5, false};
    // The number in the name is rounded to the nearest whole: 1000.5 becomes 1001 and, in the next
    // check, 1000.4 becomes 1000. A changed number therefore leads to another cache file.
    EXPECT_EQ(LocalPreviewCache::fileName(source, 512), "11111111-2222-4333-8444-555555555555-1001-512.png");
    EXPECT_EQ(LocalPreviewCache::uprightFileName({source.id, photo, 1000.4, false}, 6),
              "11111111-2222-4333-8444-555555555555-1000-2048-upright-6.png");
    const std::string cached = folder / "previews/" + LocalPreviewCache::fileName(source, 512);
    EXPECT_EQ(cache.imageNow(source, false).width, 40);
    // The second request must be served without rendering, so the count stays at 1.
    EXPECT_EQ(cache.imageNow(source, false).width, 40);
    EXPECT_EQ(renders, 1);
    // Damages the stored file behind the cache's back. The next request has to notice that it does
    // not decode, render again and replace it with a readable one.
    writeFile(cached, "broken");
    EXPECT_EQ(cache.imageNow(source, false).width, 40);
    EXPECT_EQ(renders, 2);
    EXPECT_TRUE(decodeImage(fixtures::readText(cached)));

    const LocalPreviewSource other{"99999999-2222-4333-8444-555555555555", photo, 1000.5, false};
    // Stored at the detail size, 2048, under another id, to show that removal goes by id and
    // leaves the other photos' files alone.
    cache.imageNow(other, true);
    cache.removeNow({source.id});
    EXPECT_FALSE(std::filesystem::exists(cached));
    EXPECT_TRUE(std::filesystem::exists(folder / "previews/" + LocalPreviewCache::fileName(other, 2048)));
}

TEST(LocalPreviews, ParsesOnlyTheCatalogsOwnAddresses) {
    const std::string id = "11111111-2222-4333-8444-555555555555";
    // No value means that the address is refused; otherwise it tells whether the detail size was
    // asked for.
    struct Case {
        std::string url;
        std::optional<bool> detail;
    };
    // Only the exact value "detail" selects the large size; other values, an empty one or none
    // fall back to the grid. The id may contain capitals, but the scheme may not, and a trailing
    // slash, a user part, another host or a malformed id is refused.
    const Case cases[] = {
        {"korvane-local://preview/" + id + "?size=detail&v=1", true},
        {"korvane-local://preview/" + id + "?size=DETAIL", false},
        {"korvane-local://preview/" + id + "?size=", false},
        {"korvane-local://preview/" + id, false},
        {"korvane-local://preview/11111111-2222-4333-8444-55555555555A?size=grid", false},
        {"korvane-local://preview/" + id + "/", std::nullopt},
        {"Korvane-local://preview/" + id, std::nullopt},
        {"korvane-local://user@preview/" + id, std::nullopt},
        {"korvane-local://other/" + id, std::nullopt},
        {"korvane-local://preview/not-a-uuid", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto request = parseLocalPreviewRequest(c.url, "get");
        // Has to stop the test on a mismatch, because the comparison below reads both optionals.
        ASSERT_EQ(request.has_value(), c.detail.has_value()) << c.url;
        if (request) {
            EXPECT_EQ(request->detail, *c.detail) << c.url;
        }
    }
    // The same address is accepted with "get" in the table above, so here the method alone is the
    // reason for refusal.
    EXPECT_FALSE(parseLocalPreviewRequest("korvane-local://preview/" + id, "POST"));
}

} // namespace
