// The built program's settings window at 125 % on a desktop with a panel at the bottom of the
// screen: switching its tabs never moves its top edge (the tabs stay under the pointer), and the
// tallest pane, Advanced, never runs under the panel; where the room below the window's top is
// short, the pane scrolls.
#include "ProgramRoadTesting.h"

namespace {

using namespace korvane::endtoend;
using Area = korvane::testing::ProgramSession::Area;

struct SettingsFitRoad : ProgramRoad, ::testing::WithParamInterface<const char*> {
    SettingsFitRoad() {
        desktop = korvane::testing::SessionDesktop{.panel = korvane::testing::SessionDesktop::Edge::bottom};
    }

    std::string settingsWindow() {
        for (const auto& [id, title] : shownWindows()) {
            for (const char* tab : {"General", "Uploads", "Tobrin & AI", "Account", "Advanced"}) {
                if (title == tab || title.starts_with(std::string(tab) + " ")) {
                    return id;
                }
            }
        }
        return {};
    }
};

TEST_P(SettingsFitRoad, TheTabsStayPutAndAdvancedStaysAboveThePanel) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    environment.set("QT_SCALE_FACTOR", "1.25");
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    focus(windowTitles().front());
    press("ctrl+comma");
    ASSERT_TRUE(waitForTitle("General")) << ::testing::PrintToString(windowTitles()) << log();
    const std::string id = settingsWindow();
    ASSERT_FALSE(id.empty());
    const std::optional<Area> work = session.workArea();
    ASSERT_TRUE(work);
    // The frame once the window manager has framed the window and the window fitted itself: two
    // readings in a row alike.
    auto frame = [&] {
        std::optional<Area> area, previous;
        waitUntil(
            [&] {
                previous = area;
                area = session.frameArea(id);
                return area && previous && area->x == previous->x && area->y == previous->y &&
                       area->height == previous->height;
            },
            10s);
        return area.value_or(Area{});
    };
    // A tab chosen as a hand chooses it, in the window's own pixels at 125 %.
    auto choose = [&](std::pair<int, int> tab) {
        for (const auto& [shown, title] : shownWindows()) {
            if (shown == id) {
                return session.click(title, tab.first, tab.second);
            }
        }
        return false;
    };
    const Area first = frame();
    EXPECT_TRUE(work->contains(first));
    shot("korvane-settings-general-125-" + appearance, "General");

    constexpr std::pair<int, int> general{206, 35}, advanced{585, 35};
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(choose(advanced));
        ASSERT_TRUE(waitForTitle("Advanced")) << ::testing::PrintToString(windowTitles());
        const Area shown = frame();
        EXPECT_EQ(shown.y, first.y) << "the tabs moved under the pointer";
        EXPECT_TRUE(work->contains(shown))
            << "under the panel: " << shown.y << "+" << shown.height << " on " << work->bottom();
        if (round == 0) {
            shot("korvane-settings-advanced-125-" + appearance, "Advanced");
        }
        ASSERT_TRUE(choose(general));
        ASSERT_TRUE(waitForTitle("General")) << ::testing::PrintToString(windowTitles());
        EXPECT_EQ(frame().y, first.y);
    }

    // Dragged low, where Advanced is taller than the room below the window's top: the window
    // keeps its top and ends at the panel, and the pane scrolls.
    const int low = work->bottom() - 560;
    ASSERT_EQ(
        runCommand({"xdotool", "windowmove", "--sync", id, std::to_string(first.x), std::to_string(low)})
            .exitCode,
        0);
    const Area moved = frame();
    ASSERT_TRUE(choose(advanced));
    ASSERT_TRUE(waitForTitle("Advanced")) << ::testing::PrintToString(windowTitles());
    const Area cut = frame();
    EXPECT_EQ(cut.y, moved.y) << "the tabs moved under the pointer";
    EXPECT_TRUE(work->contains(cut)) << "under the panel: " << cut.y << "+" << cut.height << " on "
                                     << work->bottom();
    EXPECT_GE(cut.bottom(), work->bottom() - 2) << "the window could have been taller";
    settledScreenshot("korvane-settings-advanced-low-125-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Appearances, SettingsFitRoad, ::testing::Values("light", "dark"));

} // namespace
