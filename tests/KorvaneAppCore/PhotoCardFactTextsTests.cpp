/*
 * Checks the words a photo card shows: the summary line, the capture date, the rating and the file
 * type label, and the key lists behind the chat's picture texts. The time zone is passed in with
 * each call, so the dates do not depend on the zone of the machine. The summary test takes its
 * date from the date function and checks only where it stands in the line, while the date's own
 * wording is checked separately.
 */
#include "KorvaneAppCore/assistant/ChatPictureStrings.h"
#include "KorvaneAppCore/assistant/PhotoCardFactTexts.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>

using namespace korvane;

namespace {

// 2025-01-31 15:04:05 UTC.
constexpr double lateAfternoon = 1738335845;

PhotoCardFacts titled(std::string title) {
    PhotoCardFacts facts;
    facts.title = std::move(title);
    return facts;
}

TEST(PhotoCardFactTexts, SummaryKeepsTheSlotsPresentInOrder) {
    const auto utc = Text::TimeZone::utc();
    auto facts = titled("Harbour");
    EXPECT_EQ(photoCardSummaryLine(facts, utc), "Harbour");

    // Focal length and ISO share one slot, as do camera and lens, each pair joined by a middle
    // dot. Commas stand between slots only.
    facts.filename = "IMG_0042.CR3";
    facts.rating = 4;
    facts.exposure.focal = "50mm";
    facts.exposure.iso = "100";
    facts.camera = "Camera X";
    facts.lens = "Lens Y";
    facts.place = "Lisbon";
    facts.capturedAt = lateAfternoon;
    EXPECT_EQ(photoCardSummaryLine(facts, utc),
              "Harbour, IMG_0042.CR3, Rated 4 of 5, 50mm · ISO 100, Camera X · Lens Y, "
              "Lisbon, " +
                  *photoCardDateTime(lateAfternoon, utc));

    // No rating adds nothing; an empty place still takes its separator.
    auto sparse = titled("Harbour");
    sparse.place = "";
    EXPECT_EQ(photoCardSummaryLine(sparse, utc), "Harbour, ");
}

TEST(PhotoCardFactTexts, OneCaptureTimeReadsInTheCallersZone) {
    const auto tokyo = Text::TimeZone::named("Asia/Tokyo");
    // An unknown zone name gives no zone, and reading through it below would be undefined, so the
    // test stops here.
    ASSERT_TRUE(tokyo);
    const auto inUTC = photoCardDateTime(lateAfternoon, Text::TimeZone::utc());
    const auto inTokyo = photoCardDateTime(lateAfternoon, *tokyo);
    ASSERT_TRUE(inUTC && inTokyo);
    // ICU puts a narrow no-break space before the day period.
    EXPECT_EQ(*inUTC, "Jan 31, 2025, 3:04\u202FPM");
    // 15:04 UTC plus nine hours is 00:04 on the next day, so both the date and the half of the day
    // change.
    EXPECT_EQ(*inTokyo, "Feb 1, 2025, 12:04\u202FAM");
}

TEST(PhotoCardFactTexts, NoDateForAMissingOrMeaninglessTime) {
    const auto utc = Text::TimeZone::utc();
    // Absent, zero, negative, infinite and not-a-number times all give no date.
    for (const std::optional<double> time :
         {std::optional<double>{}, std::optional<double>{0.0}, std::optional<double>{-5.0},
          std::optional<double>{std::numeric_limits<double>::infinity()},
          std::optional<double>{std::nan("")}}) {
        EXPECT_FALSE(photoCardDateTime(time, utc));
        // In the summary such a time leaves out its separator as well, unlike the empty place
        // above, which gives "Harbour, ".
        auto facts = titled("T");
        facts.capturedAt = time;
        EXPECT_EQ(photoCardSummaryLine(facts, utc), "T");
    }
}

// Also run by ctest with the process's locale set to German and to Egyptian Arabic, whose own
// digits differ.
TEST(PhotoCardFactTexts, RatingDigitInAnyLocale) {
    auto facts = titled("T");
    facts.rating = 4;
    EXPECT_EQ(photoCardSummaryLine(facts, Text::TimeZone::utc()), "T, Rated 4 of 5");
    // Set only for the runs under another locale. It checks that the locale really took effect,
    // since otherwise the digit check above would pass without having tested anything.
    if (const char* wanted = std::getenv("KORVANE_EXPECTED_LOCALE")) {
        EXPECT_TRUE(Text::Locale::current().identifier().starts_with(wanted))
            << Text::Locale::current().identifier();
    }
}

TEST(PhotoCardFactTexts, FileTypeLabels) {
    // A known MIME type decides first, in upper or lower case, so "x.bin" sent as a PDF is "PDF".
    // Otherwise the part after the last dot is used, as in "archive.tar.gz" giving "GZ". An ending
    // that is empty, six letters long or has a hyphen gives no label. Upper-casing follows
    // Unicode, so "ß" becomes "SS".
    const struct {
        const char* mime;
        std::optional<std::string> filename;
        std::optional<std::string> label;
    } cases[] = {
        {"image/jpeg", std::nullopt, "JPEG"},
        {"IMAGE/JPG", std::nullopt, "JPEG"},
        {"Application/PDF", "x.bin", "PDF"},
        {"image/avif", std::nullopt, "AVIF"},
        {"image/tiff", "scan.tiff", "TIFF"},
        {"application/octet-stream", "archive.tar.gz", "GZ"},
        {"", "notes.", std::nullopt},
        {"", "movie.abcdef", std::nullopt},
        {"", "photo.x-y", std::nullopt},
        {"", "noextension", std::nullopt},
        {"image/tiff", std::nullopt, std::nullopt},
        {"", "straße.ß", "SS"},
        {"", "bild.jpg2", "JPG2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileTypeLabel(c.mime, c.filename), c.label) << c.mime << " " << c.filename.value_or("-");
    }
}

TEST(ChatPictureStrings, EachFamilyListsItsKeysOnceAndEveryKeyHasAText) {
    const auto check = [](const auto& all, std::size_t size) {
        EXPECT_EQ(all.size(), size);
        // The set drops repeats, so equal sizes mean that no key is listed twice.
        std::set<std::string_view> seen(all.begin(), all.end());
        EXPECT_EQ(seen.size(), all.size());
        for (const auto key : all) {
            // A lookup that finds nothing returns the key itself, so a text that differs from its
            // key proves there is an entry.
            EXPECT_NE(TobrinTexts::text(key), key);
        }
    };
    // The sizes are fixed here, so adding or removing a key in either family means changing its
    // number too.
    check(ChatPictureStrings::all, 37);
    check(ChatPhotoCardStrings::all, 9);
    EXPECT_EQ(ChatPictureStrings::all.front(), "chat.picture.original");
    EXPECT_EQ(ChatPictureStrings::all.back(), "chat.message.sourceImage");
    EXPECT_EQ(TobrinTexts::format(ChatPictureStrings::noPictureFrom, {"Model Z"}),
              "Model Z didn’t return a picture.");
    EXPECT_EQ(TobrinTexts::format(ChatPhotoCardStrings::rating, {std::int64_t{3}}), "Rated 3 of 5");
}

} // namespace
