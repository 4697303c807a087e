/*
 * Checks how a pin is read aloud, how a coordinate is written as text and which differences make
 * two pins unequal. The tests work on plain values, with no service and no event loop.
 */
#include "KorvaneApp/Spots/SpotPin.h"
#include "Text/Locale.h"

#include <gtest/gtest.h>
#include <unordered_set>

using namespace korvane;

namespace {

// Named outright so that the plurals and the comma in "12,345" do not depend on the machine's own
// locale.
const auto english = Text::Locale::named("en_US");

SpotPin pin(std::string id, SpotPin::Kind kind, std::string title, std::int64_t photos) {
    return SpotPin{std::move(id),    std::move(kind), {38.7, -9.1}, GeoBounds{38, -10, 39, -9},
                   std::move(title), std::nullopt,    photos,       std::nullopt};
}

// A pin of several spots is counted in spots, so its 40 photos go unsaid. A single spot and a cell
// are counted in photos, zero included, and a dropped pin has no count at all.
TEST(SpotPin, AccessibilityLabelByKind) {
    EXPECT_EQ(pin("spot:a", SpotPin::Spot{"a", 12}, "Lisbon", 40).accessibilityLabel(true, english),
              "Lisbon, 12 spots, selected");
    // A single spot is spoken by its photos, never as "1 spots".
    EXPECT_EQ(pin("spot:b", SpotPin::Spot{"b", 1}, "Belém", 1).accessibilityLabel(false, english),
              "Belém, 1 photo");
    EXPECT_EQ(pin("cell:c", SpotPin::Shots{"c"}, "Photos here", 3).accessibilityLabel(false, english),
              "Photos here, 3 photos");
    EXPECT_EQ(pin("cell:c", SpotPin::Shots{"c"}, "Photos here", 0).accessibilityLabel(false, english),
              "Photos here, 0 photos");
    EXPECT_EQ(pin("cell:d", SpotPin::Shots{"d"}, "Photos here", 12345).accessibilityLabel(false, english),
              "Photos here, 12,345 photos");
    EXPECT_EQ(
        pin(SpotPin::droppedId, SpotPin::Dropped{}, "Dropped Pin", 0).accessibilityLabel(false, english),
        "Dropped Pin");
}

TEST(SpotPin, CoordinateTextUsesAPointAndHemispheres) {
    EXPECT_EQ(SpotPin::coordinateText(38.72231, -9.13934), "38.7223° N, 9.1393° W");
    // Zero counts as north and east. Negative zero must come out the same way, with no minus sign
    // and no "W".
    EXPECT_EQ(SpotPin::coordinateText(0, -0.0), "0.0000° N, 0.0000° E");
    // The sign becomes the hemisphere letter and the number is rounded to four decimals, so
    // -33.86785 reads 33.8679° S.
    EXPECT_EQ(SpotPin::coordinateText(-33.86785, 151.20732), "33.8679° S, 151.2073° E");
}

TEST(SpotPin, EqualityAndHashCoverEveryField) {
    auto first = pin(SpotPin::droppedId, SpotPin::Dropped{}, "Dropped Pin", 0);
    auto moved = first;
    // Dropped pins keep one id wherever they stand, so comparing ids alone would miss a move.
    moved.coordinate = {1, 2};
    EXPECT_EQ(first.id, moved.id);
    EXPECT_NE(first, moved);

    auto covered = first;
    covered.cover = SpotCover{"https://img/1.jpg", std::nullopt, 90, 1.5};
    EXPECT_NE(first, covered);

    // The same strings in another kind are another pin.
    EXPECT_NE(pin("x", SpotPin::Spot{"c", 1}, "t", 1), pin("x", SpotPin::Shots{"c"}, "t", 1));

    // Four pins go in and three stay, since the repeated one is dropped; the moved and the covered
    // pin count as their own although they share its id.
    std::unordered_set<SpotPin> pins{first, first, moved, covered};
    EXPECT_EQ(pins.size(), 3u);
    EXPECT_EQ(std::hash<SpotPin>{}(first), std::hash<SpotPin>{}(SpotPin(first)));

    const SpotDetail detail{
        "Lisbon",
        "Portugal",
        120,
        std::nullopt,
        std::vector<SpotPhotoItem>(
            8, SpotPhotoItem{1, "p", SpotCover{"u", std::nullopt, 0, std::nullopt}, false}),
        std::nullopt};
    EXPECT_EQ(detail.photos.size(), 8u);
    EXPECT_EQ(detail, detail);
}

} // namespace
