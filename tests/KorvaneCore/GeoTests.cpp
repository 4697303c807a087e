/*
 * Covers the map geometry: longitude wrapping, boxes that may cross the antimeridian, zoom levels,
 * tile keys and small offsets from a point. A box whose west is greater than its east is read as
 * running across the 180 degree line, and the span, centre and containment checks depend on that
 * reading. Where a result must be exact to the bit the tests use EXPECT_EQ, and tolerances are
 * kept for values that pass through trigonometry or division.
 */
#include "KorvaneCore/geo/Geo.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

using namespace korvane;

namespace {

// The range is [-180, 180), so 180 itself becomes -180. Whole turns are added or removed: 540 -
// 720 = -180 and -600 + 720 = 120. NaN and infinity have no place in the range and give NaN.
TEST(GeoLongitude, WrapsIntoTheHalfOpenRangeExactly) {
    struct Case {
        double longitude;
        double wrapped;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, 0},
             {-180, -180},
             {180, -180},
             {540, -180},
             {181, -179},
             {-181, 179},
             // Rounding a shift by half a turn would give 180 here.
             {-180.00000000000003, 179.99999999999997},
             {179.99999999999997, 179.99999999999997},
             // Already in range: kept to the last bit.
             {177.3, 177.3},
             {-0.1, -0.1},
             {-600, 120},
         }) {
        SCOPED_TRACE(c.longitude);
        EXPECT_EQ(wrappedLongitude(c.longitude), c.wrapped);
    }
    EXPECT_TRUE(std::isnan(wrappedLongitude(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(wrappedLongitude(-std::numeric_limits<double>::infinity())));
    // A box centred far west still comes out inside the range.
    EXPECT_EQ(GeoBounds::around(0, -601, 2, 2), (GeoBounds{-1, 118, 1, 120}));
}

// Half of each span goes to either side of the centre: 179 - 2 = 177 in the west, and 179 + 2 =
// 181, wrapped to -179, in the east. The span then needs a full turn added back: -179 - 177 + 360
// = 4.
TEST(GeoBounds, AroundWrapsAcrossTheAntimeridianAndClampsLatitudes) {
    const auto wrapping = GeoBounds::around(0, 179, 2, 4);
    EXPECT_EQ(wrapping, (GeoBounds{-1, 177, 1, -179}));
    EXPECT_TRUE(wrapping.crossesAntimeridian());
    EXPECT_DOUBLE_EQ(wrapping.longitudeSpan(), 4);
    EXPECT_DOUBLE_EQ(wrapping.center().latitude, 0);
    EXPECT_DOUBLE_EQ(wrapping.center().longitude, 179);

    // Latitudes are clamped, not wrapped: 89 + 5 = 94 stops at 90 while the southern edge stays at
    // 84, so the box ends up shorter than asked.
    const auto polar = GeoBounds::around(89, 10, 10, 20);
    EXPECT_EQ(polar.north, 90);
    EXPECT_EQ(polar.south, 84);
    EXPECT_FALSE(polar.crossesAntimeridian());

    // From a full turn upwards the centre no longer matters. East is 180 here, outside the
    // half-open range, because wrapping it to -180 would collapse the box to zero width.
    for (const double span : {360.0, 500.0}) {
        const auto world = GeoBounds::around(12, 77, 1, span);
        EXPECT_EQ(world.west, -180);
        EXPECT_EQ(world.east, 180);
    }
    // A NaN latitude edge falls back to the limit rather than leaking NaN into the query.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto unknown = GeoBounds::around(nan, 0, 1, 1);
    EXPECT_EQ(unknown.south, -90);
    EXPECT_EQ(unknown.north, 90);
}

// With west 170 and east -170 a longitude is inside when it is at least 170 or at most -170; a
// plain box needs both limits at once. Points on an edge or corner count as inside.
TEST(GeoBounds, ContainsOnWrappingAndPlainBoxesWithTheEdgesIncluded) {
    const GeoBounds wrapping{-10, 170, 10, -170};
    EXPECT_TRUE(wrapping.contains({0, 175}));
    EXPECT_TRUE(wrapping.contains({0, -175}));
    EXPECT_TRUE(wrapping.contains({10, 170}));
    EXPECT_TRUE(wrapping.contains({-10, -170}));
    EXPECT_FALSE(wrapping.contains({0, 0}));
    EXPECT_FALSE(wrapping.contains({11, 175}));

    const GeoBounds plain{40, 10, 50, 20};
    EXPECT_TRUE(plain.contains({45, 15}));
    EXPECT_TRUE(plain.contains({40, 20}));
    EXPECT_FALSE(plain.contains({45, 21}));
    // A box outside the invariant holds nothing and does not end the program.
    EXPECT_FALSE((GeoBounds{50, 10, 40, 20}).contains({45, 15}));
}

// 0.0 and -0.0 compare equal although their bits differ, so a hash over raw bits would break the
// rule that equal keys hash alike, and the set below would hold two points.
TEST(GeoBounds, EqualityAndHashTreatNegativeZeroAsZero) {
    const GeoBounds a{0.0, 1, 2, 3};
    const GeoBounds b{-0.0, 1, 2, 3};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<GeoBounds>{}(a), std::hash<GeoBounds>{}(b));
    std::unordered_set<GeoPoint> points{{0.0, -0.0}, {-0.0, 0.0}};
    EXPECT_EQ(points.size(), 1u);
}

// The level is floor(log2(360 / span)), held between 0 and 20. A span of 45 gives exactly 3, 46
// gives about 2.97 and so 2, and 0.0001 would give 21 and is capped. Zero, negative and NaN spans
// have no usable logarithm and take the closest zoom.
TEST(MapZoom, LevelIsTheFloorOfLog2Clamped) {
    const struct {
        double span;
        int level;
    } cases[] = {{360, 0}, {720, 0},     {1, 8},  {45, 3},  {44.9, 3},
                 {46, 2},  {0.0001, 20}, {0, 20}, {-5, 20}, {std::numeric_limits<double>::quiet_NaN(), 20}};
    for (const auto& c : cases) {
        EXPECT_EQ(MapZoom::level(c.span), c.level) << c.span;
    }
}

// A key is the zoom 18 followed by two tile numbers below 2^18 = 262144. One plus sign before a
// number is accepted on reading but not written back, so "18-+5-7" and "18-5-7" name the same
// tile; compare parsed tiles, not key texts.
TEST(SpotTile, KeysParseOnlyInTheirExactForm) {
    EXPECT_EQ(SpotTile::fromKey("18-0-0"), (SpotTile{0, 0}));
    EXPECT_EQ(SpotTile::fromKey("18-262143-262143"), (SpotTile{262143, 262143}));
    EXPECT_EQ(SpotTile::fromKey("18-+5-7"), (SpotTile{5, 7}));
    for (const char* refused : {"18-262144-0", "17-1-1", "18-1", "18-1-2-3", "18--1-2", "18-a-2", "18-1-", "",
                                "18-1-2 ", "18-++1-2", "18-+-1-2", "018-1-2"}) {
        EXPECT_FALSE(SpotTile::fromKey(refused)) << refused;
    }
    const SpotTile tile{5, 7};
    EXPECT_EQ(tile.key(), "18-5-7");
    EXPECT_EQ(SpotTile::fromKey(tile.key()), tile);
}

// Tile 131072 is half of 262144, so its corner lies at latitude 0, longitude 0. A tile is 360 /
// 262144, about 0.00137 degrees wide, and half of that is 0.00069; the latitude is negative
// because the second number grows southwards.
TEST(SpotTile, CenterIsHalfATileFromTheCorner) {
    const auto center = SpotTile{131072, 131072}.center();
    EXPECT_NEAR(center.latitude, -0.00069, 0.000005);
    EXPECT_NEAR(center.longitude, 0.00069, 0.000005);
}

// The arguments are a bearing in degrees and a distance in degrees of latitude. An eastward step
// is divided by the cosine of the latitude: at 60 degrees 1 / 0.5 = 2. At 89.9 the cosine is about
// 0.0017 and would give a step of some 57 degrees; a lower limit on the divisor keeps it at 2,
// from 10 to 12.
TEST(GeoPoint, OffsetFloorsTheLongitudeStepNearThePoles) {
    const auto east = GeoPoint{89.9, 10}.offset(90, 0.1);
    EXPECT_NEAR(east.longitude, 12, 1e-9);
    EXPECT_NEAR(east.latitude, 89.9, 1e-9);
    const auto north = GeoPoint{0, 0}.offset(0, 1);
    EXPECT_NEAR(north.latitude, 1, 1e-12);
    EXPECT_NEAR(north.longitude, 0, 1e-12);
    const auto equatorEast = GeoPoint{60, 0}.offset(90, 1);
    EXPECT_NEAR(equatorEast.longitude, 2, 1e-9);
}

} // namespace
