/*
 * Checks how loaded photos become the rows of the library grid: grouping by calendar day, the
 * labels and detail lines of each day, the footer, the split into columns and the day label for a
 * scroll position. The current time, time zone and locale are passed in as arguments, so the
 * expected labels hold on any machine and date. The helpers build photo records with only the
 * fields that matter here and wrap them in shared pointers, which lets a test check that grouping
 * passes on the very same records.
 */
#include "KorvaneApp/Library/LibraryDays.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// City and country are optional, so tests about dates can leave them out; the file name is the
// same for all photos.
PhotoSummary takenAt(std::int64_t id, std::optional<double> capturedAt, std::optional<std::string> city = {},
                     std::optional<std::string> country = {}) {
    PhotoSummary photo;
    photo.id = id;
    photo.filename = "p";
    photo.capturedAt = capturedAt;
    photo.details.city = std::move(city);
    photo.details.country = std::move(country);
    return photo;
}

// Copies each photo into a new record, so two calls with equal photos give different pointers.
std::vector<SharedPhoto> shared(const std::vector<PhotoSummary>& photos) {
    std::vector<SharedPhoto> all;
    for (const PhotoSummary& photo : photos) {
        all.push_back(std::make_shared<const PhotoSummary>(photo));
    }
    return all;
}

// Takes finite values only, as casting an infinite double to an integer is undefined. The infinite
// capture time below goes into a photo and not through here.
Instant at(double seconds) {
    return Instant(std::chrono::seconds(static_cast<std::int64_t>(seconds)));
}

// 2025-06-15T10:00:00Z, a Sunday.
constexpr double now = 1749981600;
constexpr double day = 86400;

TEST(LibraryDays, GroupsOnTheCalendarZonesDays) {
    const auto berlin = *Text::TimeZone::named("Europe/Berlin");
    const auto english = Text::Locale::named("en_US");
    // 00:30 in Berlin on the 10th of March is still the 9th in UTC.
    const double justAfterMidnight = 1741563000; // 2025-03-09T23:30:00Z
    EXPECT_EQ(dayKey(at(justAfterMidnight), berlin), "2025-03-10");
    EXPECT_EQ(dayKey(at(justAfterMidnight), Text::TimeZone::utc()), "2025-03-09");

    // The times are out of order on purpose: days must come out newest first, whatever order the
    // photos were loaded in.
    const auto photos = shared({takenAt(1, now - day), takenAt(2, std::nullopt), takenAt(3, now),
                                takenAt(4, justAfterMidnight), takenAt(5, now - 400 * day),
                                takenAt(6, INFINITY), takenAt(7, now - 3600)});
    const auto groups = groupPhotosByDay(photos, at(now), berlin, english);
    // Seven photos make five days: 3 and 7 today, 1 yesterday, 4 in March, 5 in the year before,
    // and 2 and 6 without a usable date.
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[0].label, "Today");
    EXPECT_EQ(groups[0].photos.size(), 2u);
    EXPECT_EQ(groups[0].photos[0], photos[2]); // the loaded photo itself, in loaded order within the day
    EXPECT_EQ(groups[1].label, "Yesterday");
    EXPECT_EQ(groups[2].date, "2025-03-10");
    EXPECT_EQ(groups[2].label, "Monday, March 10");
    // 400 days before 15 June 2025 is 11 May 2024. The year is written out because it is not the
    // current one, unlike in the March label above.
    EXPECT_EQ(groups[3].label, "Saturday, May 11, 2024");
    EXPECT_EQ(groups[4].date, "unknown");
    EXPECT_EQ(groups[4].label, "Unknown date");
    // A missing time and an infinite one end up in the same group, which comes last.
    EXPECT_EQ(groups[4].photos.size(), 2u);

    const auto german = groupPhotosByDay(shared({takenAt(4, justAfterMidnight)}), at(now), berlin,
                                         Text::Locale::named("de_DE"));
    // The locale decides the language as well as the order of day and month.
    EXPECT_EQ(german.at(0).label, "Montag, 10. M\u00e4rz");
}

TEST(LibraryDays, YesterdayIsTheCalendarDayBefore) {
    // The night the clocks go forward in Berlin: 2025-03-30 is 23 hours long.
    const auto berlin = *Text::TimeZone::named("Europe/Berlin");
    const double march31Morning = 1743400800; // 2025-03-31T06:00:00Z, 08:00 in Berlin
    const double march30Start = 1743289200;   // 2025-03-29T23:00:00Z, 00:00 on the 30th in Berlin
    // Midnight on the 31st is 22:00 UTC on the 30th. Taking 86400 seconds from it gives 23:00 on
    // the 29th in Berlin, one day too far, so yesterday has to be found by calendar date and not
    // by seconds.
    const auto groups = groupPhotosByDay(shared({takenAt(1, march30Start)}), at(march31Morning), berlin,
                                         Text::Locale::named("en_US"));
    EXPECT_EQ(groups.at(0).label, "Yesterday");
}

TEST(LibraryDays, DetailLinesAndCounts) {
    const auto english = Text::Locale::named("en_US");
    const auto german = Text::Locale::named("de_DE");
    // Paris and Lyon have two photos each; the line names Paris, the city of the first photo.
    EXPECT_EQ(dayDetail(english, shared({takenAt(1, 1, "Paris"), takenAt(2, 1, "Lyon"), takenAt(3, 1, "Lyon"),
                                         takenAt(4, 1, "Paris")})),
              "Paris \u00B7 4 photos");
    // The photo without a place does not stop the line from naming Lyon, yet it is counted. The
    // country is added when it is known.
    EXPECT_EQ(dayDetail(english, shared({takenAt(1, 1, "Lyon", "France"), takenAt(2, 1)})),
              "Lyon, France \u00B7 2 photos");
    EXPECT_EQ(dayDetail(english, shared({takenAt(1, 1)})), "1 photo");
    EXPECT_EQ(footerText(english, LibraryFooter::allLoaded(1)), "All 1 photo loaded");
    // The locale sets only the digit grouping here, 1.234 for 1234; the words stay English.
    EXPECT_EQ(footerText(german, LibraryFooter::allLoaded(1234)), "All 1.234 photos loaded");
    EXPECT_EQ(footerText(english, LibraryFooter::of(LibraryFooter::Kind::loadingMore)),
              "Loading more photos\u2026");
    EXPECT_EQ(footerText(english, LibraryFooter::of(LibraryFooter::Kind::loadMoreFailed)),
              "Couldn't load more photos.");
    EXPECT_EQ(footerText(english, LibraryFooter::of(LibraryFooter::Kind::scrollForMore)),
              "Scroll to load more");
}

TEST(LibraryDays, GridRowsAndColumns) {
    std::vector<SharedPhoto> five, two;
    for (int i = 0; i < 5; ++i) {
        five.push_back(std::make_shared<const PhotoSummary>(takenAt(i, 1)));
    }
    two = shared({takenAt(10, 1), takenAt(11, 1)});
    const auto rows = gridRows({{"2025-01-02", "A", five}, {"2025-01-01", "B", two}}, 3);
    // Five photos in three columns give a full row of 3 and a short one of 2. The gap stands only
    // between days, with none before the first heading or after the last row.
    EXPECT_EQ(rows, (std::vector<LibraryGridRow>{
                        LibraryGridRow::header("A"),
                        LibraryGridRow::row({five.begin(), five.begin() + 3}),
                        LibraryGridRow::row({five.begin() + 3, five.end()}),
                        LibraryGridRow::gap(),
                        LibraryGridRow::header("B"),
                        LibraryGridRow::row(two),
                    }));
    // With 0 raised to one column, the two photos take a row each: one heading and two rows make
    // 3.
    EXPECT_EQ(gridRows({{"k", "A", two}}, 0).size(), 3u); // at least one column

    // Without a usable width the result stays at two columns.
    EXPECT_EQ(columnCount(LibraryTileSize::medium, 0, 4), 2);
    EXPECT_EQ(columnCount(LibraryTileSize::medium, 1000, 4), 6);
    EXPECT_EQ(columnCount(LibraryTileSize::large, 250, 4), 2);
    // NaN has to be caught before any conversion, because turning it into an integer is undefined.
    EXPECT_EQ(columnCount(LibraryTileSize::small, std::nan(""), 4), 2);
    EXPECT_EQ(libraryTileSizeFromRawValue("large"), LibraryTileSize::large);
    EXPECT_EQ(libraryTileSizeFromRawValue("huge"), std::nullopt);
}

TEST(LibraryDays, TheDayUnderAScrollPosition) {
    // For the second day, 500 is where its section begins, and 520 to 550 is its heading. From 500
    // to 520 the first day's label still holds.
    const LibraryRowGeometry geometry{{{0, 10, 40, "First"}, {500, 520, 550, "Second"}}};
    EXPECT_EQ(dayLabel(geometry, 5), std::nullopt);  // above the first heading
    EXPECT_EQ(dayLabel(geometry, 20), std::nullopt); // on the first heading
    EXPECT_EQ(dayLabel(geometry, 100), "First");
    EXPECT_EQ(dayLabel(geometry, 510), "First");      // in the second day's gap
    EXPECT_EQ(dayLabel(geometry, 530), std::nullopt); // on the second heading
    EXPECT_EQ(dayLabel(geometry, 900), "Second");
    // No days at all give no label, however far down the position is.
    EXPECT_EQ(dayLabel({}, 900), std::nullopt);
}

} // namespace
