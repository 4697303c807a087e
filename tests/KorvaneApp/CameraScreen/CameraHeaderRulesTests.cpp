/*
 * Checks the plain rules behind the camera header without building a widget: which tab a route
 * selects, which route a tab or menu title opens, and when the thumb may slide. Routes and tabs do
 * not map back one to one, since a photo selects the album tab but that tab opens the album.
 */
#include "KorvaneApp/CameraScreen/CameraHeaderRules.h"

#include <gtest/gtest.h>

using namespace korvane;
namespace H = korvane::CameraHeaderRules;

namespace {

TEST(CameraHeaderRulesTest, TheRouteSelectsItsTabAndTabsAndMenuTitlesGiveTheirRoutes) {
    // A search with every field filled, to show that the album tab is selected whatever the album
    // is showing.
    const CameraAlbumSearch search{std::string("card1"), std::string("100CANON"), 2,
                                   CameraAlbumFilter::movies};
    const std::pair<CameraRoute, int> routes[] = {
        {CameraRoute::live(), 0},      {CameraRoute::album(search), 1}, {CameraRoute::photo("X"), 1},
        {CameraRoute::info(), 2},      {CameraRoute::home(), -1},       {CameraRoute::settings(), -1},
        {CameraRoute::controls(), -1},
    };
    for (const auto& [route, index] : routes) {
        EXPECT_EQ(H::tabIndex(route), index) << static_cast<int>(route.page);
    }

    EXPECT_EQ(H::tabRoute(1), CameraRoute::album({})) << "the card of no particular folder";
    EXPECT_EQ(H::tabRoute(0), CameraRoute::live());
    // Tabs run from 0 to 2, so -1 and 3 lie just outside at either end and give no route.
    EXPECT_EQ(H::tabRoute(-1), std::nullopt);
    EXPECT_EQ(H::tabRoute(3), std::nullopt);
    EXPECT_EQ(H::menuRoute("Overview"), CameraRoute::home());
    EXPECT_EQ(H::menuRoute("Camera Controls"), CameraRoute::controls());
    EXPECT_EQ(H::menuRoute("More camera pages"), std::nullopt);
}

TEST(CameraHeaderRulesTest, TheThumbSlidesOnlyFromASelectedTabInAWindowWithMotion) {
    // The arguments are the tab selected before, whether the picker is in a window, and whether
    // motion is reduced.
    EXPECT_FALSE(H::animatesThumb(-1, true, false)) << "the first selection";
    EXPECT_TRUE(H::animatesThumb(0, true, false));
    EXPECT_FALSE(H::animatesThumb(0, false, false));
    EXPECT_FALSE(H::animatesThumb(0, true, true));
}

} // namespace
