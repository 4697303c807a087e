/*
 * Checks three plain decisions behind the camera screen's root, with no widget or event loop
 * involved. cameraRootPage turns a state and a route into a page, and cameraRootChange compares
 * that page with what is up and answers keep, install or applySearch. cameraHeaderName gives the
 * header's title. The first two are checked as tables whose rows carry a sentence that is printed
 * when the row fails.
 */
#include "KorvaneApp/CameraScreen/CameraRootRules.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The model counts only together with a camera: with `camera` false the state has no summary at
// all and a given model is dropped.
CameraState stateOf(CameraPhase phase, bool camera, std::optional<std::string> model = std::nullopt) {
    CameraState state;
    state.phase = phase;
    if (camera) {
        CameraDeviceSummary summary;
        summary.host = "192.168.1.2";
        summary.model = std::move(model);
        state.camera = summary;
    }
    return state;
}

// Connected alone is not enough for the hub, since the state must hold a camera summary too.
// Without a connection, home falls back to the connect page, while the live and controls routes
// give the unconnected page.
TEST(CameraRootRulesTest, ThePhaseAndTheRouteChooseThePage) {
    const CameraRoute live = CameraRoute::live();
    struct Case {
        const char* what;
        CameraState state;
        CameraRoute route;
        CameraRootPage page;
    };
    const Case cases[] = {
        {"connected with a camera, home", stateOf(CameraPhase::connected, true), CameraRoute::home(),
         CameraRootPage::hub()},
        {"connected without a camera summary, home", stateOf(CameraPhase::connected, false),
         CameraRoute::home(), CameraRootPage::connect()},
        {"connecting, home", stateOf(CameraPhase::connecting, true), CameraRoute::home(),
         CameraRootPage::connect()},
        {"connecting, live", stateOf(CameraPhase::connecting, true), live, CameraRootPage::unconnected()},
        {"failed, live", stateOf(CameraPhase::failed, false), live, CameraRootPage::unconnected()},
        {"idle, controls", stateOf(CameraPhase::idle, false), CameraRoute::controls(),
         CameraRootPage::unconnected()},
        {"connected, live", stateOf(CameraPhase::connected, true), live, CameraRootPage::of(live)},
        {"connected, a photo", stateOf(CameraPhase::connected, true), CameraRoute::photo("X"),
         CameraRootPage::of(CameraRoute::photo("X"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cameraRootPage(c.state, c.route), c.page) << c.what;
    }
}

TEST(CameraRootRulesTest, OnlyAChangedPageIsMadeAndTheAlbumPageTakesANewSearch) {
    // `b` differs from `a` only in its second field and `pageOne` only in its third, where an
    // unset value and 1 must count as different searches.
    const CameraAlbumSearch a{std::string("card1"), std::nullopt, std::nullopt, std::nullopt};
    const CameraAlbumSearch b{std::string("card1"), std::string("100CANON"), std::nullopt, std::nullopt};
    const CameraAlbumSearch pageOne{std::string("card1"), std::nullopt, 1, std::nullopt};
    const auto album = [](const CameraAlbumSearch& search) {
        return CameraRootPage::of(CameraRoute::album(search));
    };
    const auto photo = [](const char* id) { return CameraRootPage::of(CameraRoute::photo(id)); };
    struct Case {
        const char* what;
        // What is up is told in three parts: the page chosen last (none before the first update),
        // whether the widget up is an album page, and the search that widget holds.
        std::optional<CameraRootPage> shown;
        bool showingAlbum;
        std::optional<CameraAlbumSearch> albumSearch;
        CameraRootPage chosen;
        CameraRootChange change;
    };
    // With album(a) up and album(b) chosen, the answer hangs on showingAlbum: true gives
    // applySearch and false gives install, because there is no album widget to hand the search to.
    // Photos have no such way, so going from X to Y installs a new page.
    const Case cases[] = {
        {"the first update", std::nullopt, false, std::nullopt, CameraRootPage::connect(),
         CameraRootChange::install},
        {"the same album search again", album(a), true, a, album(a), CameraRootChange::keep},
        {"another album search", album(a), true, a, album(b), CameraRootChange::applySearch},
        {"page unset, then page 1", album(a), true, a, album(pageOne), CameraRootChange::applySearch},
        {"an album search over another page's controller", album(a), false, std::nullopt, album(b),
         CameraRootChange::install},
        {"another photo", photo("X"), false, std::nullopt, photo("Y"), CameraRootChange::install},
        {"the same photo", photo("X"), false, std::nullopt, photo("X"), CameraRootChange::keep},
        {"the hub after the hub", CameraRootPage::hub(), false, std::nullopt, CameraRootPage::hub(),
         CameraRootChange::keep},
        {"the hub after the connect page", CameraRootPage::connect(), false, std::nullopt,
         CameraRootPage::hub(), CameraRootChange::install},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cameraRootChange(c.shown, c.showingAlbum, c.albumSearch, c.chosen), c.change) << c.what;
    }
}

// "Camera" stands in both when the summary has no model and when there is no summary.
TEST(CameraRootRulesTest, TheHeaderIsTitledByTheModelOrCamera) {
    EXPECT_EQ(cameraHeaderName(stateOf(CameraPhase::connected, true, "EOS R5")), "EOS R5");
    EXPECT_EQ(cameraHeaderName(stateOf(CameraPhase::connected, true)), "Camera");
    EXPECT_EQ(cameraHeaderName(stateOf(CameraPhase::idle, false)), "Camera");
}

} // namespace
