#include "Imaging/ImageMetadata.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace korvane;
namespace fixtures = korvane::testing;

TEST(ImageMetadata, CaptureTextsOfTaggedPartlyTaggedAndUntaggedPhotos) {
    fixtures::TemporaryDirectory folder;
    auto tagged = fixtures::makeHalvesJPEG(folder.path(), "tagged.jpg", 16, 8);
    fixtures::setExifTexts(tagged, {{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:20:30"},
                                    {"Exif.Photo.SubSecTimeOriginal", "5"},
                                    {"Exif.Photo.OffsetTimeOriginal", "+02:00"},
                                    {"Exif.Photo.OffsetTime", "+01:00"}});
    auto dateOnly = fixtures::makeHalvesJPEG(folder.path(), "date-only.jpg", 16, 8);
    fixtures::setExifTexts(dateOnly, {{"Exif.Photo.DateTimeOriginal", "2023:01:02 03:04:05"}});
    // An orientation tag gives the file EXIF, just none of the capture texts.
    auto oriented = fixtures::makeHalvesJPEG(folder.path(), "oriented.jpg", 16, 8);
    fixtures::setOrientation(oriented, 6);
    auto plain = fixtures::makeHalvesJPEG(folder.path(), "plain.jpg", 16, 8);

    struct Case {
        std::string path;
        ExifCaptureTexts texts;
    };
    const Case cases[] = {
        {tagged, {"2024:05:01 10:20:30", "5", "+02:00", "+01:00"}},
        {dateOnly, {"2023:01:02 03:04:05", std::nullopt, std::nullopt, std::nullopt}},
        {oriented, {}},
        {plain, {}},
    };
    for (const auto& c : cases) {
        auto texts = ImageMetadata::captureTexts(c.path);
        ASSERT_TRUE(texts) << c.path;
        EXPECT_EQ(*texts, c.texts) << c.path;
    }
}

TEST(ImageMetadata, FilesThatAreNoImageAreUnreadable) {
    fixtures::TemporaryDirectory folder;
    auto text = folder.path() + "/notes.jpg";
    fixtures::writeText(text, "not a photo at all\n");
    auto cut = fixtures::makeHalvesJPEG(folder.path(), "cut.jpg", 16, 8);
    fixtures::writeText(cut, fixtures::readText(cut).substr(0, 2));
    for (const auto& path : {text, cut, folder.path() + "/missing.jpg", folder.path()}) {
        EXPECT_FALSE(ImageMetadata::captureTexts(path)) << path;
    }
}

// Every photo type the upload road takes that can carry EXIF, each with its own capture time. The
// HEIC and AVIF files are the ISO media kind, which the metadata library reads only once told to;
// they are made by a program of their own, so nothing in this process has told it before. The CR3
// is of the same kind.
TEST(ImageMetadata, CaptureTextsOfEveryPhotoTypeThatCarriesEXIF) {
    fixtures::TemporaryDirectory folder;
    const std::string preview = fixtures::makeHalvesJPEG(folder.path(), "preview.jpg", 32, 16);
    struct Case {
        std::string path;
        std::string taken;
    };
    const Case cases[] = {
        {fixtures::makeHalvesJPEG(folder.path(), "a.jpg", 16, 8), "2024:05:01 10:20:30"},
        {fixtures::makeEncodedPhoto(folder.path(), "b.heic", 48, 32), "2024:05:02 11:21:31"},
        {fixtures::makeEncodedPhoto(folder.path(), "c.avif", 48, 32), "2024:05:03 12:22:32"},
        {fixtures::makeEncodedPhoto(folder.path(), "d.png", 16, 8), "2024:05:04 13:23:33"},
        {fixtures::makeDNG(folder.path(), "e.dng", preview, 1), "2024:05:05 14:24:34"},
        {fixtures::makeCR3(folder.path(), "f.cr3"), "2024:05:06 15:25:35"},
    };
    for (const auto& c : cases) {
        fixtures::setExifTexts(c.path, {{"Exif.Photo.DateTimeOriginal", c.taken},
                                        {"Exif.Photo.SubSecTimeOriginal", "25"},
                                        {"Exif.Photo.OffsetTimeOriginal", "+02:00"}});
    }
    for (const auto& c : cases) {
        auto texts = ImageMetadata::captureTexts(c.path);
        ASSERT_TRUE(texts) << c.path;
        EXPECT_EQ(*texts, (ExifCaptureTexts{c.taken, "25", "+02:00", std::nullopt})) << c.path;
    }
}

// libheif lays out the EXIF item of the HEIC files it writes (libvips and its exporters among
// them) so that exiv2 alone finds no metadata there.
TEST(ImageMetadata, CaptureTextsOfAHEICWrittenByLibheif) {
    fixtures::TemporaryDirectory folder;
    const std::string jpeg = fixtures::makeHalvesJPEG(folder.path(), "taken.jpg", 64, 48);
    fixtures::setExifTexts(jpeg, {{"Exif.Photo.DateTimeOriginal", "2024:05:07 16:26:36"},
                                  {"Exif.Photo.OffsetTimeOriginal", "-05:00"}});
    const std::string heic = folder.path() + "/taken.heic";
    const auto converted = fixtures::runCommand({"vips", "copy", jpeg, heic});
    ASSERT_EQ(converted.exitCode, 0) << converted.output;
    auto texts = ImageMetadata::captureTexts(heic);
    ASSERT_TRUE(texts);
    EXPECT_EQ(*texts, (ExifCaptureTexts{"2024:05:07 16:26:36", std::nullopt, "-05:00", std::nullopt}));
}

// A JPEG's metadata is read from the start of the file, from a longer start where its segments
// reach past the first read, and from the whole file where they reach further still: segments of
// 64 KB before the EXIF, or between it and the picture, and a picture that is itself larger than
// what is read first.
TEST(ImageMetadata, CaptureTextsOfJPEGsWhoseSegmentsReachFarIntoTheFile) {
    fixtures::TemporaryDirectory folder;
    const std::string tagged = fixtures::makeHalvesJPEG(folder.path(), "tagged.jpg", 16, 8);
    fixtures::setExifTexts(tagged, {{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:20:30"}});
    const std::string bytes = fixtures::readText(tagged);
    // Where the EXIF segment ends: the segments after the start marker, each a marker and its length.
    std::size_t afterExif = 2;
    for (bool exif = false; !exif && afterExif + 4 <= bytes.size();) {
        exif = bytes[afterExif + 1] == '\xE1';
        afterExif +=
            2 + (std::size_t(std::uint8_t(bytes[afterExif + 2])) << 8 | std::uint8_t(bytes[afterExif + 3]));
    }
    ASSERT_LT(afterExif, bytes.size());
    // Application segments of the largest size: two (128 KB) reach past the first read, six
    // (384 KB) past the longer one.
    const auto padding = [](int segments) {
        std::string padding;
        for (int i = 0; i < segments; ++i) {
            padding += std::string("\xFF\xEF\xFF\xFF", 4) + std::string(0xFFFF - 2, 'p');
        }
        return padding;
    };
    const std::string large =
        fixtures::makeNoiseJPEG(folder.path(), "large.jpg", 1024, "2024:05:02 11:21:31");
    ASSERT_GT(fixtures::readText(large).size(), 300u * 1024);

    struct Case {
        std::string name;
        std::string text;
        std::string taken;
    };
    const Case cases[] = {
        {"padded-before.jpg", bytes.substr(0, 2) + padding(6) + bytes.substr(2), "2024:05:01 10:20:30"},
        {"padded-after.jpg", bytes.substr(0, afterExif) + padding(6) + bytes.substr(afterExif),
         "2024:05:01 10:20:30"},
        {"reaching-before.jpg", bytes.substr(0, 2) + padding(2) + bytes.substr(2), "2024:05:01 10:20:30"},
        {"reaching-after.jpg", bytes.substr(0, afterExif) + padding(2) + bytes.substr(afterExif),
         "2024:05:01 10:20:30"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.path() + "/" + c.name;
        fixtures::writeText(path, c.text);
        auto texts = ImageMetadata::captureTexts(path);
        ASSERT_TRUE(texts) << c.name;
        EXPECT_EQ(texts->dateTimeOriginal, c.taken) << c.name;
    }
    auto texts = ImageMetadata::captureTexts(large);
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->dateTimeOriginal, "2024:05:02 11:21:31");
}
