/*
 * Checks how the raw details of a photo turn into the short texts shown on its card, into an
 * assistant entity, and into the facts a group of photos has in common. PhotoCardFacts is built
 * from PhotoCardDetails and leaves a field empty when its input is blank, missing or out of range,
 * so the joined lines skip it. SharedPhotoFacts then compares the facts of several cards.
 */
#include "KorvaneCore/assistant/PhotoCardDetails.h"
#include "KorvaneCore/assistant/PhotoCardFacts.h"
#include "KorvaneCore/assistant/SharedPhotoFacts.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;

namespace {

// The smallest card the tests start from: an id, a file name and an address, with the other fields
// left at their defaults.
PhotoCardDetails card() {
    PhotoCardDetails d;
    d.id = 42;
    d.filename = "IMG_1.JPG";
    d.url = "https://k.example/o/42.jpg";
    return d;
}

// Changes a fresh copy of the base card, so rows in a table cannot influence one another.
PhotoCardDetails with(const std::function<void(PhotoCardDetails&)>& change) {
    PhotoCardDetails d = card();
    change(d);
    return d;
}

} // namespace

// The title is the first usable of display name, generated title, file name and "#" plus the id,
// with surrounding whitespace removed. A display name that merely repeats the file name is passed
// over in favour of the generated title. The file name is reported separately only when it is not
// already the title, so the card does not show it twice.
TEST(PhotoCardFactsTest, TitlesAndFileNames) {
    struct Case {
        const char* what;
        PhotoCardDetails details;
        const char* title;
        std::optional<std::string> filename;
    };
    const Case cases[] = {
        {"file name only", card(), "IMG_1.JPG", std::nullopt},
        {"blank file name", with([](auto& d) { d.filename = "  "; }), "#42", std::nullopt},
        {"display name", with([](auto& d) { d.displayName = " Harbour "; }), "Harbour", "IMG_1.JPG"},
        {"display name repeating the file", with([](auto& d) {
             d.displayName = "IMG_1.JPG";
             d.aiTitle = "Boats at dusk";
         }),
         "Boats at dusk", "IMG_1.JPG"},
        {"display name repeating the file, no title", with([](auto& d) { d.displayName = "IMG_1.JPG"; }),
         "IMG_1.JPG", std::nullopt},
        {"generated title", with([](auto& d) { d.aiTitle = "\nBoats\t"; }), "Boats", "IMG_1.JPG"},
        {"long display name", with([](auto& d) { d.displayName = std::string(250, 'a'); }), nullptr,
         "IMG_1.JPG"},
    };
    for (const auto& c : cases) {
        PhotoCardFacts facts(c.details);
        // A null title in the table stands for the long-name row, where 250 letters are cut to
        // 200.
        EXPECT_EQ(facts.title, c.title ? std::string(c.title) : std::string(200, 'a')) << c.what;
        EXPECT_EQ(facts.filename, c.filename) << c.what;
    }
}

// Empty parts are left out together with their separator. The make is dropped when the model
// already begins with it, ignoring case, so "Acme" and "ACME X1" give "ACME X1". 6000 * 4000 is 24
// million pixels, shown as 24.0 MP.
TEST(PhotoCardFactsTest, ExposureCameraPlaceAndImageLines) {
    PhotoCardFacts full(with([](auto& d) {
        d.focalLength = 50.0;
        d.aperture = 2.8;
        d.exposureTime = " 1/250 ";
        d.iso = 100;
        d.cameraMake = "Acme";
        d.cameraModel = "ACME X1";
        d.lensModel = "35mm f/1.4";
        d.city = "Oslo";
        d.country = "Norway";
        d.width = 6000;
        d.height = 4000;
        d.sizeBytes = 2500000;
    }));
    EXPECT_EQ(full.exposure.summary(), "50mm · f/2.8 · 1/250s · ISO 100");
    EXPECT_EQ(full.cameraLine(), "ACME X1 · 35mm f/1.4");
    EXPECT_EQ(full.place, "Oslo, Norway");
    EXPECT_EQ(full.imageLine(), "6000 × 4000 · 24.0 MP · 2.5 MB");

    struct ExposureCase {
        std::optional<double> focal;
        std::optional<double> aperture;
        std::optional<std::string> time;
        std::optional<std::int64_t> iso;
        PhotoCardExposure expected;
    };
    // Focal lengths are rounded to one decimal and lose a ".0", so 35.04 becomes "35mm", while
    // apertures keep theirs, as in "f/8.0". Zero, negative, infinite and NaN values give no text.
    // The exposure time is cut to 20 characters before the "s" is added.
    const ExposureCase exposures[] = {
        {23.46, 8.0, "1/8000", 0, {"23.5mm", "f/8.0", "1/8000s", {}}},
        {35.04, 11.0, "  ", -5, {"35mm", "f/11.0", {}, {}}},
        {0.0,
         std::numeric_limits<double>::infinity(),
         std::string(30, '1'),
         1,
         {{}, {}, std::string(20, '1') + "s", "1"}},
        {std::nan(""), -2.0, {}, {}, {}},
    };
    for (const auto& c : exposures) {
        PhotoCardFacts facts(with([&](auto& d) {
            d.focalLength = c.focal;
            d.aperture = c.aperture;
            d.exposureTime = c.time;
            d.iso = c.iso;
        }));
        EXPECT_EQ(facts.exposure, c.expected);
    }
    EXPECT_TRUE(PhotoCardFacts(card()).exposure.isEmpty());
    EXPECT_EQ(PhotoCardFacts(card()).exposure.summary(), "");

    struct CameraCase {
        std::optional<std::string> make, model, city, country, camera, place;
    };
    // Make and model are joined when the model does not repeat the make, and a city equal to its
    // country is written once. Blank texts count as missing, so a card with blanks alone has no
    // camera and no place.
    const CameraCase cameras[] = {
        {"Acme", "Z9", "Singapore", "Singapore", "Acme Z9", "Singapore"},
        {"  Acme ", {}, {}, " Norway", "Acme", "Norway"},
        {{}, "X1", " ", {}, "X1", {}},
        {" ", " ", {}, {}, {}, {}},
    };
    for (const auto& c : cameras) {
        PhotoCardFacts facts(with([&](auto& d) {
            d.cameraMake = c.make;
            d.cameraModel = c.model;
            d.city = c.city;
            d.country = c.country;
        }));
        EXPECT_EQ(facts.camera, c.camera);
        EXPECT_EQ(facts.place, c.place);
    }
    // One side of zero makes both the pixel text and the megapixels disappear, and with the
    // negative size gone as well there is no image line at all. A width without a height is
    // likewise no size.
    PhotoCardFacts flat(with([](auto& d) {
        d.width = 0;
        d.height = 10;
        d.sizeBytes = -1;
    }));
    EXPECT_EQ(flat.pixels, std::nullopt);
    EXPECT_EQ(flat.megapixels, std::nullopt);
    EXPECT_EQ(flat.size, std::nullopt);
    EXPECT_EQ(flat.imageLine(), std::nullopt);
    EXPECT_EQ(PhotoCardFacts(with([](auto& d) { d.width = 10; })).pixels, std::nullopt);
}

// Ratings are rounded with halves going up and then held between 0 and 5: 2.5 gives 3, 7 gives 5,
// and -3, NaN or no rating give 0.
TEST(PhotoCardFactsTest, RatingsRawFilesAndSizes) {
    struct RateCase {
        std::optional<double> rate;
        std::int64_t stars;
    };
    for (const auto& c :
         {RateCase{4.6, 5}, {7, 5}, {0.4, 0}, {2.5, 3}, {-3, 0}, {std::nan(""), 0}, {{}, 0}}) {
        // The -99 appears in the failure message alone and marks a row without a rating.
        EXPECT_EQ(PhotoCardFacts(with([&](auto& d) { d.rate = c.rate; })).rating, c.stars)
            << c.rate.value_or(-99);
    }

    struct RawCase {
        const char* filename;
        std::optional<std::string> extension;
        bool raw;
    };
    // A non-blank extension field decides over the file name, so "a.dng" with ".JPG" is not raw; a
    // blank one falls back to the name. Case, surrounding spaces and dots do not matter, and a
    // name without a dot is itself taken as the extension, which is why "raw" counts.
    const RawCase raws[] = {
        {"IMG_1.JPG", "DNG", true}, {"raw", {}, true},         {"IMG_1.JPG", {}, false},
        {"a.CR3", {}, true},        {"a.nef.", {}, true},      {"a.dng", ".JPG", false},
        {"a.dng", " ", true},       {"a.jpg", " .ARW ", true}, {"", {}, false},
    };
    for (const auto& c : raws) {
        EXPECT_EQ(PhotoCardFacts::isRawFile(c.filename, c.extension), c.raw) << c.filename;
    }
    // A card whose file name is blank is not raw, even though its extension field says dng.
    EXPECT_FALSE(PhotoCardFacts(with([](auto& d) {
                     d.filename = " ";
                     d.fileExtension = "dng";
                 })).isRaw);

    struct SizeCase {
        double bytes;
        const char* text;
    };
    // Steps are 1000 here, with no decimals for KB, one for MB and two for GB: 1536 gives "2 KB"
    // and 1234567890 gives "1.23 GB". Rounding does carry into the next unit, so 999999 becomes "1
    // MB" and not "1000 KB". Zero, negative and non-finite sizes read "0 KB", but a positive 0.3
    // reads "0 bytes".
    const SizeCase sizes[] = {
        {512, "512 bytes"},
        {1, "1 bytes"},
        {0.3, "0 bytes"},
        {1536, "2 KB"},
        {999999, "1 MB"},
        {2500000, "2.5 MB"},
        {3000000, "3 MB"},
        {1234567890, "1.23 GB"},
        {2e12, "2 TB"},
        {999999999, "1 GB"},
        {0, "0 KB"},
        {-5, "0 KB"},
        {std::numeric_limits<double>::infinity(), "0 KB"},
        {std::nan(""), "0 KB"},
    };
    for (const auto& c : sizes) {
        EXPECT_EQ(PhotoCardFacts::byteSizeText(c.bytes), c.text) << c.bytes;
    }
}

// The entity's picture comes from the newest edit, else the thumbnail, else the original file, and
// the rotation has to match the picture chosen. The test changes one card step by step, so the
// order of the blocks matters.
TEST(PhotoCardFactsTest, ThePhotoAsTheAssistantsEntity) {
    PhotoCardDetails d = with([](auto& d) {
        d.thumbnailUrl = " https://k.example/t/42.jpg ";
        d.width = 4000;
        d.height = 3000;
        d.blurhash = "LEHV";
        d.rotation = 90;
        d.originalRotation = 270;
        d.capturedAt = 1700000000;
        d.city = "Porto";
    });
    // The trimmed thumbnail address goes with rotation 90. The original file has its own rotation,
    // 270, which the entity carries in originalRotation instead of inside the image.
    EXPECT_EQ(d.entityImage(),
              (AssistantEntityImage{"https://k.example/t/42.jpg", 4000.0, 3000.0, "LEHV", 90}));
    PhotoEntity plain = d.photoEntity();
    EXPECT_EQ(plain.name, "IMG_1.JPG");
    EXPECT_EQ(plain.original,
              (AssistantEntityImage{"https://k.example/o/42.jpg", 4000.0, 3000.0, "LEHV", {}}));
    EXPECT_EQ(plain.originalRotation, 270);
    EXPECT_EQ(plain.edited, std::nullopt);
    EXPECT_EQ(plain.place, "Porto");
    EXPECT_EQ(plain.capturedAt, 1700000000.0);

    d.fullsizeUrl = "https://k.example/f/42.jpg";
    // With a full-size address present, originalRotation follows the card's rotation of 90 instead
    // of 270.
    EXPECT_EQ(d.photoEntity().originalRotation, 90);

    // The full-size address has to go again, or the 270 expected for the edited photo below would
    // be 90.
    d.fullsizeUrl.reset();
    d.edits = {{"https://k.example/e/1.jpg", "https://k.example/e/1t.jpg", 800, 600, "A", 5},
               {"https://k.example/e/2.jpg", std::nullopt, 1600, 1200, "B", 9},
               {"https://k.example/e/3.jpg", " ", 10, 10, {}, 9}};
    ASSERT_NE(d.latestEdit(), nullptr);
    EXPECT_EQ(d.latestEdit()->url, "https://k.example/e/2.jpg"); // the first of equal times
    PhotoEntity edited = d.photoEntity();
    // The chosen edit has no thumbnail, so its own address serves for both images, with the edit's
    // width and height. Edits carry rotation 0, so the card's rotation is not applied to them.
    EXPECT_EQ(edited.thumbnail, (AssistantEntityImage{"https://k.example/e/2.jpg", 1600.0, 1200.0, "B", 0}));
    EXPECT_EQ(edited.edited, (AssistantEntityImage{"https://k.example/e/2.jpg", 1600.0, 1200.0, "B", 0}));
    EXPECT_EQ(edited.original.url, "https://k.example/o/42.jpg");
    EXPECT_EQ(edited.originalRotation, 270);

    d.edits = {{"https://k.example/e/1.jpg", "https://k.example/e/1t.jpg", 800, 600, "A", 5}};
    // When the edit does have a thumbnail, it replaces the card's own.
    EXPECT_EQ(d.entityImage().url, "https://k.example/e/1t.jpg");
    d.edits.clear();
    // A blank thumbnail counts as missing; the original file is used instead and brings its
    // rotation of 270 with it.
    d.thumbnailUrl = "  ";
    EXPECT_EQ(d.entityImage(),
              (AssistantEntityImage{"https://k.example/o/42.jpg", 4000.0, 3000.0, "LEHV", 270}));
}

// A fact is shared when every photo has it and the values agree; one photo without a date is
// enough to drop the day. Places that differ only in how an accented letter is encoded agree, and
// the first photo's spelling is expected back.
TEST(PhotoCardFactsTest, SharedFactsNeedEveryPhotoToAgree) {
    auto facts = [](std::optional<std::string> camera, std::optional<std::string> place,
                    std::optional<double> capturedAt) {
        PhotoCardFacts f;
        f.title = "t";
        f.camera = std::move(camera);
        f.place = std::move(place);
        f.capturedAt = capturedAt;
        return f;
    };
    // Days are compared through the text this function returns, not through the seconds: 3 * 86400
    // + 5 and 3 * 86400 + 50 both give "day 3". Passing it in keeps zones and locales out of the
    // test.
    auto dayText = [](double seconds) -> std::optional<std::string> {
        if (seconds < 0) {
            return std::nullopt;
        }
        return "day " + std::to_string(static_cast<long long>(seconds) / 86400);
    };
    SharedPhotoFacts placesDiffer({facts("X1", "Oslo", 86400 * 3 + 5), facts("X1", "Bergen", 86400 * 3 + 50)},
                                  dayText);
    EXPECT_EQ(placesDiffer, (SharedPhotoFacts{"X1", std::nullopt, "day 3"}));
    EXPECT_EQ(placesDiffer.line(), "X1 · day 3");

    SharedPhotoFacts oneUndated(
        {facts("X1", "Oslo", 86400), facts("X1", "Oslo", std::nullopt), facts("X1", "Oslo", 86400)}, dayText);
    EXPECT_EQ(oneUndated, (SharedPhotoFacts{"X1", "Oslo", std::nullopt}));
    // Canonically equal texts agree.
    EXPECT_EQ(SharedPhotoFacts({facts({}, "Malm\u00F6", {}), facts({}, "Malmo\u0308", {})}, dayText).place,
              "Malm\u00F6");
    // With no photos nothing is shared, so there is no line to show.
    SharedPhotoFacts none({}, dayText);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.line(), std::nullopt);
}
