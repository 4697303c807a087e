/*
 * Checks the plain functions behind the library's filter bar and photo grid by comparing what they
 * return with fixed values. The bar tests share one set of choices, turn a filter into chips and
 * menus, then feed a menu's own rows to filterAfterChoosing to get the next filter. The grid tests
 * pass in widths, photo groups and flags and compare the columns, row numbers, hit results and
 * labels that come back. Text is formatted for en_US, so the expected strings do not follow the
 * machine's locale.
 */
#include "KorvaneApp/LibraryScreen/LibraryFilterBarRules.h"
#include "KorvaneApp/LibraryScreen/LibraryGridRules.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <gtest/gtest.h>

using namespace korvane;
using Kind = LibraryFilter::Kind;
using Role = FilterMenuItem::Role;

namespace {

const Text::Locale english = Text::Locale::named("en_US");

// The count 1234 is there for the digit grouping: its menu row must read "C  1,234". The
// identifiers differ from the titles in case only, which shows whether a chip used the choice or
// fell back to the raw value.
LibraryFilterOptions lensOptions() {
    LibraryFilterOptions options;
    options.lenses = {{"a", "A", 212}, {"b", "B", 48}, {"c", "C", 1234}};
    options.places = {{"Paris", "Paris", 3}};
    return options;
}

// Flattens a menu to one string a row so that a whole menu compares at once. A separator becomes a
// dash, and a count follows its title after two spaces, as in "Paris  3". Role, checked and
// enabled are lost here and are tested on the rows themselves.
std::vector<std::string> titles(const std::vector<FilterMenuItem>& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu) {
        out.push_back(item.role == Role::separator ? "—"
                                                   : item.title + (item.count ? "  " + *item.count : ""));
    }
    return out;
}

TEST(LibraryFilterBarRules, ChipsSummariseWhatIsChosen) {
    const auto options = lensOptions();
    LibraryFilter filter;
    // With nothing chosen a chip carries its kind's name. Archived is a switch without a menu, so
    // it is the one kind with no chevron.
    for (const auto kind : libraryFilterKinds) {
        const auto chip = filterChipState(kind, filter, &options);
        EXPECT_EQ(chip.title, filterKindName(kind));
        EXPECT_FALSE(chip.active);
        EXPECT_EQ(chip.chevron, kind != Kind::archived);
        EXPECT_EQ(chip.accessibleValue, "Off");
    }
    EXPECT_TRUE(clearAllHidden(filter));

    // The title names one chosen value and counts the others, so three lenses give "A" and "+2".
    // The values are written backwards here to show that the order of writing does not decide
    // which one is named.
    filter.lenses = {"c", "b", "a"};
    const auto lens = filterChipState(Kind::lens, filter, &options);
    EXPECT_EQ(lens.title, "A +2");
    EXPECT_TRUE(lens.active);
    EXPECT_FALSE(lens.chevron);
    EXPECT_EQ(lens.accessibleLabel, "Lens: A +2");
    EXPECT_EQ(lens.accessibleValue, "On");
    // Before the choices load the chosen value itself stands in.
    EXPECT_EQ(filterChipState(Kind::lens, filter, nullptr).title, "a +2");
    EXPECT_FALSE(clearAllHidden(filter));

    // Five is the top rating, so it has no "& up", and 7 is shown as 5.
    for (const auto& [stars, title] : std::vector<std::pair<int, std::string>>{
             {5, "5\u2605"}, {7, "5\u2605"}, {3, "3\u2605 & up"}, {2, "2\u2605 & up"}}) {
        LibraryFilter rated;
        rated.minimumStars = stars;
        EXPECT_EQ(filterChipState(Kind::rating, rated, &options).title, title);
    }

    // Only a search: nothing for "Clear All", which keeps the search.
    LibraryFilter searched;
    searched.search = "sea";
    EXPECT_TRUE(clearAllHidden(searched));
    searched.archived = true;
    searched.places = {"Paris"};
    EXPECT_FALSE(clearAllHidden(searched));
    const LibraryFilter reset = resetFacets(searched);
    EXPECT_EQ(reset.search, "sea");
    EXPECT_TRUE(clearAllHidden(reset));
    // Toggling twice must give back an equal filter, so the toggle may touch nothing but the
    // archived flag.
    EXPECT_EQ(filterWithArchivedToggled(filterWithArchivedToggled(searched)), searched);
}

TEST(LibraryFilterBarRules, MenusListChoicesAndKeepChosenOnesNoLongerOffered) {
    const auto options = lensOptions();
    LibraryFilter filter;
    // Only Paris is among the choices. Lyon and Zagreb follow it in sorted order, which puts Paris
    // at index 2, Lyon at 3 and Zagreb at 4.
    filter.places = {"Paris", "Zagreb", "Lyon"};
    const auto place = filterMenu(Kind::place, filter, &options, {}, english);
    EXPECT_EQ(titles(place), (std::vector<std::string>{"Clear Place", "—", "Paris  3", "Lyon", "Zagreb"}));
    EXPECT_TRUE(place[3].checked);
    EXPECT_FALSE(place[3].count) << "a value no longer offered has no count";
    EXPECT_TRUE(place[4].checked);

    // Counts in the locale's digits; nothing chosen, no clear item.
    const auto lens = filterMenu(Kind::lens, LibraryFilter{}, &options, {}, english);
    EXPECT_EQ(titles(lens), (std::vector<std::string>{"A  212", "B  48", "C  1,234"}));

    // Choices not there: loading, failed (with a retry), none yet; chosen values still follow.
    LibraryFilter camera;
    camera.cameras = {"X100"};
    EXPECT_EQ(titles(filterMenu(Kind::camera, camera, nullptr, {true, true, false}, english)),
              (std::vector<std::string>{"Clear Camera", "—", "Loading\u2026", "X100"}));
    const auto failed = filterMenu(Kind::camera, camera, nullptr, {false, false, true}, english);
    EXPECT_EQ(titles(failed), (std::vector<std::string>{"Clear Camera", "—", "Couldn't load the choices",
                                                        "Try Again", "X100"}));
    // The failure text is a row that cannot be chosen; the row after it carries the retry.
    EXPECT_FALSE(failed[2].enabled);
    EXPECT_EQ(failed[3].role, Role::retry);
    const LibraryFilterOptions loadedEmpty;
    EXPECT_EQ(titles(filterMenu(Kind::lens, {}, &loadedEmpty, {}, english)),
              std::vector<std::string>{"No lenses yet"});

    // Rating: the four minimums, the chosen one on; choosing it again clears it.
    LibraryFilter rated;
    rated.minimumStars = 3;
    const auto rating = filterMenu(Kind::rating, rated, &options, {}, english);
    EXPECT_EQ(titles(rating), (std::vector<std::string>{"Clear Rating", "—", "5\u2605", "4\u2605 & up",
                                                        "3\u2605 & up", "2\u2605 & up"}));
    EXPECT_TRUE(rating[4].checked);
    // The chosen minimum sits at index 4, after the clear item, the separator, 5 and 4. Choosing
    // it or the clear item at index 0 leaves no minimum, while index 2 replaces 3 with 5.
    EXPECT_FALSE(filterAfterChoosing(rated, rating[4]).minimumStars);
    EXPECT_EQ(filterAfterChoosing(rated, rating[2]).minimumStars, 5);
    EXPECT_FALSE(filterAfterChoosing(rated, rating[0]).minimumStars);

    // Options toggle in and out of their kind's set only.
    const auto added = filterAfterChoosing(filter, place[2]);
    EXPECT_EQ(added.places, (std::set<std::string>{"Lyon", "Zagreb"}));
    // The same row works in both directions: the filter passed in, not the row's checked mark from
    // when the menu was built, decides whether Paris is added or removed.
    EXPECT_EQ(filterAfterChoosing(added, place[2]).places, filter.places);
    EXPECT_TRUE(filterMenu(Kind::archived, filter, &options, {}, english).empty());
}

TEST(LibraryGridRules, TilesColumnsAndPlaceholders) {
    // Too narrow for two tiles by the rule, or no width at all: still two columns.
    for (const double width : {0.0, -5.0, 100.0, 200.0}) {
        EXPECT_EQ(libraryColumns(LibraryTileSize::medium, width), 2) << width;
    }
    EXPECT_EQ(libraryColumns(LibraryTileSize::medium, 1040), 6);
    // Of the 1040 points, 1000 are left for content. Six tiles have five gaps, 20 points together,
    // so a tile is 980 / 6 = 163.3 wide. The skeleton's height keeps its fraction, unlike the
    // tile's.
    const auto metrics = libraryTileMetrics(1040, 6);
    EXPECT_DOUBLE_EQ(metrics.contentWidth, 1000);
    EXPECT_DOUBLE_EQ(metrics.width, (1000 - 20) / 6.0);
    EXPECT_DOUBLE_EQ(metrics.height, 123); // 0.75 × 163.3 = 122.5, away from zero
    EXPECT_DOUBLE_EQ(metrics.skeletonHeight, 0.75 * metrics.width);

    const auto loading = librarySnapshot(LibraryScreenState::Loading{}, 3);
    ASSERT_EQ(loading.sections.size(), 1u);
    EXPECT_EQ(loading.sections[0].kind, LibraryGridSection::Kind::skeleton);
    EXPECT_EQ(loading.itemCount(), 12);
    const auto failed = librarySnapshot(LibraryScreenState::Failed{"boom"}, 3);
    EXPECT_EQ(failed.sections[0].kind, LibraryGridSection::Kind::message);
    EXPECT_EQ(failed.itemCount(), 1);
}

TEST(LibraryGridRules, RowOfTheLastVisibleTile) {
    std::vector<PhotoDateGroup> groups(2);
    groups[0].photos.resize(10);
    groups[1].photos.resize(3);
    // Header, then rows; the second day adds its three photo rows, header and gap first.
    struct Case {
        int section, item;
        std::int64_t row;
    };
    // With four columns the ten photos fill rows 1 to 3 under the header in row 0, so item 8 is in
    // row 1 + 8 / 4 = 3. Item 11 is past the last photo and still gives row 3. The gap is row 4
    // and the second header row 5, so that day's photos are in row 6.
    for (const auto& c :
         std::vector<Case>{{0, 0, 1}, {0, 8, 3}, {0, 11, 3}, {1, 0, (3 + 1) + 2}, {1, 2, 6}}) {
        EXPECT_EQ(libraryRowOfItem(groups, 4, c.section, c.item), c.row) << c.section << "/" << c.item;
    }
    // The count has to match the rows that gridRows builds, or row numbers and the real layout
    // drift apart. Eleven columns is wider than either day; a single day is tried as well, since
    // it has no gap before a following one.
    for (int columns : {1, 3, 4, 11}) {
        EXPECT_EQ(libraryRowCount(groups, columns),
                  static_cast<std::int64_t>(gridRows(groups, columns).size()));
        std::vector<PhotoDateGroup> one(groups.begin(), groups.begin() + 1);
        EXPECT_EQ(libraryRowCount(one, columns), static_cast<std::int64_t>(gridRows(one, columns).size()));
    }
    EXPECT_EQ(libraryRowCount(groups, 4), 7);
    EXPECT_EQ(libraryRowCount({}, 4), 0);
}

TEST(LibraryGridRules, CheckHitAreaAndStates) {
    const LibraryCheckFrame check{7, 7, 22, 22};
    // 3 points outside each edge still hits; 5 points outside does not; a hidden mark never.
    EXPECT_TRUE(libraryCheckHit(check, true, 4, 18));
    EXPECT_TRUE(libraryCheckHit(check, true, 18, 32));
    EXPECT_TRUE(libraryCheckHit(check, true, 32, 4));
    EXPECT_FALSE(libraryCheckHit(check, true, 2, 18));
    EXPECT_FALSE(libraryCheckHit(check, true, 18, 34));
    EXPECT_FALSE(libraryCheckHit(check, false, 18, 18));

    // The first flag wins over the second. Without it, either of the other two is enough to offer
    // the mark.
    EXPECT_EQ(libraryCheckState(true, false, false), LibraryCheckState::checked);
    EXPECT_EQ(libraryCheckState(true, true, false), LibraryCheckState::checked);
    EXPECT_EQ(libraryCheckState(false, true, false), LibraryCheckState::offered);
    EXPECT_EQ(libraryCheckState(false, false, true), LibraryCheckState::offered);
    EXPECT_EQ(libraryCheckState(false, false, false), LibraryCheckState::hidden);

    EXPECT_EQ(librarySelectionCountText(1234, english), "1,234 selected");
    EXPECT_EQ(librarySelectionCountText(0, english), "0 selected");
}

TEST(LibraryGridRules, TileSources) {
    PhotoSummary photo;
    photo.filename = "a.jpg";
    photo.thumbnailUrl = "http://127.0.0.1/t.jpg";
    photo.blurhash = "LEHV6nWB2yk8pyo0adR*.7kCMdnj";
    photo.width = 4000;
    EXPECT_FALSE(libraryTileSource(photo)->aspect) << "no height, no aspect";
    photo.height = 3000;
    // Rotation is brought into one turn: -90 + 360 = 270, 450 - 360 = 90, and none counts as 0.
    // The aspect stays 4000 / 3000 even for a quarter turn, so whoever draws the tile has to
    // account for the rotation.
    for (const auto& [rotation, shown] :
         std::vector<std::pair<std::optional<std::int64_t>, int>>{{-90, 270}, {450, 90}, {std::nullopt, 0}}) {
        photo.rotation = rotation;
        const auto source = libraryTileSource(photo);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->rotation, shown);
        EXPECT_EQ(source->url, "http://127.0.0.1/t.jpg");
        EXPECT_EQ(source->blurhash, photo.blurhash);
        EXPECT_DOUBLE_EQ(*source->aspect, 4000.0 / 3000.0);
    }
    // The blurhash is still set at this point, so a blurhash alone does not make a source.
    photo.thumbnailUrl.reset();
    EXPECT_FALSE(libraryTileSource(photo)) << "no picture at all";
    photo.status = "completed";
    photo.details.originalFilename = "IMG_1.CR3";
    photo.details.fileExtension = "cr3";
    // The original filename wins over "a.jpg", and the extension cr3 is read out as RAW. A
    // completed photo says nothing of its status; another status is added at the end.
    EXPECT_EQ(libraryTileAccessibleLabel(photo, Text::TimeZone::utc(), english), "IMG_1.CR3, RAW");
    photo.status = "processing";
    EXPECT_EQ(libraryTileAccessibleLabel(photo, Text::TimeZone::utc(), english),
              "IMG_1.CR3, RAW, processing");
}

} // namespace
