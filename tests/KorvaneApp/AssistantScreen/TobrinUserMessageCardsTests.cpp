/*
 * Builds the cards for photos, ratings, exposures and uploads straight from plain data, then reads
 * back their rows, symbols, captions and accessible names. Where a card opens something, a
 * recording host takes the route it asks for. The text and symbol rules are also called directly,
 * without a view, for inputs such as an out-of-range rating.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/AssistantScreen/TobrinCardsTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinUserMessageCards.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "testing/GeneratedLocale.h"

#include <cctype>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// An id of 1 gives "IMG_1.jpg". The camera is the same for all, so a list shares one unless a test
// changes it.
PhotoCardDetails details(std::int64_t id, std::string title) {
    PhotoCardDetails d;
    d.id = id;
    d.filename = "IMG_" + std::to_string(id) + ".jpg";
    d.displayName = std::move(title);
    d.cameraModel = "X100V";
    return d;
}

struct TobrinUserCards : ::testing::Test {
    TestLoop loop;
    // Refers to the loop, so it is declared after it and destroyed before it.
    ScopedMainExecutor main{loop};
    korvane::testing::RecordingTobrinHost host;
};

TEST_F(TobrinUserCards, TwoPhotosGiveAListWithTwoRowsAndTheirCount) {
    TobrinPhotoListView list({details(1, "Dawn"), details(2, "Dusk")}, &host);
    ASSERT_EQ(list.rows().size(), 2u);
    ASSERT_TRUE(list.footer());
    EXPECT_EQ(list.footer()->accessibleName().toStdString(), "2 photos · X100V") << "the shared camera";

    // onClick() returns the row's handler and the second pair of parentheses runs it. Row 1 is the
    // second photo, hence the route to "2".
    list.rows()[1]->onClick()();
    ASSERT_EQ(host.screens.size(), 1u);
    EXPECT_EQ(host.screens[0], ScreenRoute::photo("2"));

    PhotoCardDetails other = details(3, "Noon");
    other.cameraModel = "Z6";
    EXPECT_EQ(
        TobrinUserCardRules::listFooterText({PhotoCardFacts(details(1, "Dawn")), PhotoCardFacts(other)}),
        "2 photos")
        << "cameras that differ are left out";
}

TEST_F(TobrinUserCards, StarsFillUpToTheRating) {
    TobrinStarsView stars(3);
    ASSERT_EQ(stars.stars().size(), 5u);
    std::vector<std::string> names;
    for (ImageView* star : stars.stars()) {
        names.push_back(star->objectName().toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"star.fill", "star.fill", "star.fill", "star", "star"}));
    EXPECT_EQ(stars.accessibleName().toStdString(), "Rated 3 of 5");
    EXPECT_EQ(TobrinUserCardRules::starSymbols(0), std::vector<std::string>(5, "star"));
    // A rating above 5 is held to the five stars: 9 gives five filled ones, not nine.
    EXPECT_EQ(TobrinUserCardRules::starSymbols(9), std::vector<std::string>(5, "star.fill"));
}

TEST_F(TobrinUserCards, AnExposureOfOnlyAnISOShowsDashesForTheRest) {
    PhotoCardExposure exposure;
    exposure.iso = "200";
    TobrinExposureGrid grid(exposure);
    ASSERT_EQ(grid.cells().size(), 4u);
    std::vector<std::pair<std::string, std::string>> cells;
    for (TobrinExposureCell* cell : grid.cells()) {
        cells.emplace_back(cell->caption(), cell->value());
    }
    EXPECT_EQ(cells, (std::vector<std::pair<std::string, std::string>>{
                         {"FOCAL", "—"}, {"APERTURE", "—"}, {"SHUTTER", "—"}, {"ISO", "200"}}));
    // The dividers stand between cells, so the first has none.
    EXPECT_FALSE(grid.cells()[0]->hasDivider());
    EXPECT_TRUE(grid.cells()[3]->hasDivider());
    EXPECT_EQ(grid.cells()[3]->accessibleName().toStdString(), "ISO 200");
    // A missing value is left out of the spoken name, though the cell shows a dash for it.
    EXPECT_EQ(grid.cells()[0]->accessibleName().toStdString(), "Focal");
}

// Captions are capitals by the Unicode rules, whatever the C library's locale says: under a
// Turkish one its toupper leaves "i" as it is.
TEST_F(TobrinUserCards, ExposureCaptionsAreCapitalsWhateverTheLocale) {
    korvane::testing::GeneratedLocale turkish("tr_TR");
    if (!turkish.available()) {
        // Skipped, not failed: without the generated locale the test would prove nothing.
        GTEST_SKIP() << "localedef could not make tr_TR.UTF-8 (the locales package holds its source)";
    }
    ASSERT_EQ(std::toupper('i'), 'i') << "the locale is in force";
    struct Case {
        const char* label;
        const char* caption;
    };
    // "ß" becomes "SS", so a caption can be longer than its label, and "É" takes two bytes in
    // UTF-8, which rules out converting byte by byte.
    for (const Case& c : {Case{"Distance", "DISTANCE"}, Case{"iso", "ISO"}, Case{"Größe", "GRÖSSE"},
                          Case{"Éclairage", "ÉCLAIRAGE"}}) {
        EXPECT_EQ(TobrinUserCardRules::exposureCaption(c.label), c.caption);
    }
}

TEST_F(TobrinUserCards, AnUploadCardNamesItsFile) {
    TobrinUploadCardView unnamed(AssistantFilePart{"application/pdf", "https://files/x", std::nullopt});
    EXPECT_EQ(unnamed.accessibleName().toStdString(), "Attachment, Uploaded to this chat");
    struct Case {
        AssistantFilePart file;
        std::string title;
        std::string symbol;
    };
    // The name is trimmed, and one of blanks alone counts as missing. The media type is compared
    // by case, so "IMAGE/PNG" gets the document symbol.
    for (const Case& c : {Case{{"image/png", "u", "  beach.png "}, "beach.png", "photo"},
                          Case{{"IMAGE/PNG", "u", "beach.png"}, "beach.png", "doc.text"},
                          Case{{"image/jpeg", "u", "   "}, "Attachment", "photo"}}) {
        EXPECT_EQ(TobrinUserCardRules::uploadTitle(c.file), c.title);
        EXPECT_EQ(TobrinUserCardRules::uploadSymbol(c.file), c.symbol) << c.file.mediaType;
    }
}

TEST_F(TobrinUserCards, APhotoCardOpensItsPhotoOnlyWhileTheHostLives) {
    // Destroyed between making the second card and pressing it, so that card must notice that its
    // host has gone instead of calling through a stale pointer.
    auto gone = std::make_unique<korvane::testing::RecordingTobrinHost>();
    TobrinPhotoCardView card(details(42, "Ridge"), &host);
    card.openPressed();
    ASSERT_EQ(host.screens.size(), 1u);
    EXPECT_EQ(host.screens[0], ScreenRoute::photo("42"));
    TobrinPhotoCardView orphan(details(43, "Ridge"), gone.get());
    gone.reset();
    orphan.openPressed(); // nothing to reach, nothing happens
}

} // namespace
