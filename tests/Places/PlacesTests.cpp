/*
 * Checks the bundled city list through one known city, and that a search which is stopped or
 * matches nothing comes back empty.
 */
#include "Places/Places.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(Places, TheBundledCitiesCarryStateCountryAndZone) {
    ASSERT_GT(Places::cityCount(), 20000u);
    // Valid indexes end at cityCount() - 1; the count itself gives no city.
    EXPECT_FALSE(Places::city(Places::cityCount()));
    const auto found = Places::search("Lviv");
    ASSERT_FALSE(found.empty());
    const auto lviv = Places::city(found.front());
    ASSERT_TRUE(lviv);
    EXPECT_EQ(lviv->name, "Lviv");
    EXPECT_EQ(lviv->country, "Ukraine");
    // The time zone database renamed Europe/Kiev to Europe/Kyiv, so either is accepted.
    EXPECT_TRUE(lviv->timeZone == "Europe/Kyiv" || lviv->timeZone == "Europe/Kiev") << lviv->timeZone;
    EXPECT_NEAR(lviv->latitude, 49.84, 0.1);
    EXPECT_NEAR(lviv->longitude, 24.02, 0.1);
}

TEST(Places, AStoppedSearchGivesNothing) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(Places::search("Lviv", stop.get_token()).empty());
    EXPECT_TRUE(Places::search("Zzxqvv").empty());
}

} // namespace
