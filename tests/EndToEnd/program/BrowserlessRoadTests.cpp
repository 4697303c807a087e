// The built program on a desktop where no browser opens web pages (xdg-open finds no method): Help
// says so in the window, with the link to copy, rather than only on the terminal (a spot's "Open in
// Maps" likewise: with the spots' roads).
#include "ProgramRoadTesting.h"

namespace {

using namespace korvane::endtoend;

struct BrowserlessRoad : ProgramRoad {
    void SetUp() override {
        ProgramRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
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

} // namespace
