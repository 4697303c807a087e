// The built program on a desktop where no browser opens web pages (xdg-open finds no method): Help
// and a spot's "Open in Maps" say so in the window, with the link to copy, rather than only on the
// terminal.
#include "ProgramRoadTesting.h"

namespace {

using namespace korvane::endtoend;

struct BrowserlessRoad : ProgramRoad {
    void SetUp() override {
        ProgramRoad::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        standInForTheBrowser(false);
    }
};

struct BrowserlessHelp : BrowserlessRoad,
                         ::testing::WithParamInterface<std::tuple<const char*, const char*>> {};

TEST_P(BrowserlessHelp, HelpSaysInTheWindowThatNoBrowserOpenedIt) {
    const auto& [scale, appearance] = GetParam();
    setAppearance(appearance);
    environment.set("QT_SCALE_FACTOR", scale);
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    focus(windowTitles().front());
    const auto before = shownWindows();
    press("F1");
    ASSERT_TRUE(waitUntil([&] { return !pagesAsked().empty(); }, 20s)) << log();
    EXPECT_EQ(pagesAsked(), "https://korvane.com\n");
    const std::string notice =
        newWindowShot(std::string("korvane-no-browser-help-") + (std::string(scale) == "1" ? "100" : "125") +
                          "-" + appearance,
                      before);
    ASSERT_FALSE(notice.empty());
    // Escape closes it and leaves the window as it was.
    press("Escape");
    EXPECT_TRUE(waitForWindowCount(before.size())) << ::testing::PrintToString(windowTitles());
}

INSTANTIATE_TEST_SUITE_P(Looks, BrowserlessHelp,
                         ::testing::Combine(::testing::Values("1", "1.25"),
                                            ::testing::Values("light", "dark")),
                         [](const auto& info) {
                             return std::string(std::string(std::get<0>(info.param)) == "1" ? "At100"
                                                                                            : "At125") +
                                    "_" + std::get<1>(info.param);
                         });

// A spot's "Open in Maps", reached as a person reaches it: the spot found by name and its
// inspector scrolled to its end (at 100 % on the session's screen).
TEST_F(BrowserlessRoad, OpenInMapsSaysInTheWindowThatNoBrowserOpenedIt) {
    setAppearance("light");
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+5", "Spots"));
    ASSERT_TRUE(waitForJournal([&] { return !asked("SpotsMap").empty(); })) << log();
    focus("Spots");
    press("ctrl+f");
    EXPECT_TRUE(session.type("Lisbon"));
    press("Return");
    ASSERT_TRUE(waitForMenu()) << log();
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return !asked("Spot").empty() && !asked("SpotSunPlan").empty(); }))
        << log();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(session.click("Spots", 1140, 500, 5));
    settledScreenshot("korvane-no-browser-spot");
    const auto before = shownWindows();
    ASSERT_TRUE(session.click("Spots", 1218, 830));
    ASSERT_TRUE(waitUntil([&] { return !pagesAsked().empty(); }, 20s)) << log();
    EXPECT_NE(pagesAsked().find("ll=38.691570,-9.215980"), std::string::npos) << pagesAsked();
    ASSERT_FALSE(newWindowShot("korvane-no-browser-maps", before).empty());
}

} // namespace
