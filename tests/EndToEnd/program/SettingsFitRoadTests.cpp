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

    // Started signed in at 125 %, the settings opened from the main window; the settings window's
    // id. Call it in ASSERT_NO_FATAL_FAILURE.
    std::string openSettings() {
        launch();
        EXPECT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
        focus(windowTitles().front());
        press("ctrl+comma");
        EXPECT_TRUE(waitForTitle("General")) << ::testing::PrintToString(windowTitles()) << log();
        const std::string id = settingsWindow();
        EXPECT_FALSE(id.empty());
        return id;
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
    const std::string id = openSettings();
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

// Every pane, chosen in turn, keeps the whole window inside the part of the screen the panel
// leaves, also once the window is moved low with the tallest on show; so does each again in the
// next launch, which opens the window where it was left.
TEST_P(SettingsFitRoad, EveryPaneStaysInsideTheAvailableArea) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    environment.set("QT_SCALE_FACTOR", "1.25");
    signInThroughSharedFile();
    const std::optional<Area> work = session.workArea();
    ASSERT_TRUE(work);
    struct Tab {
        const char* title;
        std::pair<int, int> at; // in the window's own pixels at 125 %
    };
    const std::vector<Tab> tabs{{"General", {206, 35}},
                                {"Uploads", {294, 35}},
                                {"Tobrin & AI", {392, 35}},
                                {"Account", {489, 35}},
                                {"Advanced", {585, 35}}};
    for (int run = 0; run < 2; ++run) {
        const std::string id = openSettings();
        ASSERT_FALSE(id.empty());
        ChildProcess& program = session.launched(session.launchCount() - 1);
        for (const Tab& tab : tabs) {
            std::string title;
            for (const auto& [shown, shownTitle] : shownWindows()) {
                if (shown == id) {
                    title = shownTitle;
                }
            }
            ASSERT_TRUE(session.click(title, tab.at.first, tab.at.second)) << tab.title;
            ASSERT_TRUE(waitForTitle(tab.title)) << ::testing::PrintToString(windowTitles());
            // Inside once the window manager has framed it and the window fitted itself.
            std::optional<Area> frame;
            EXPECT_TRUE(waitUntil(
                [&] {
                    frame = session.frameArea(id);
                    return frame && work->contains(*frame);
                },
                10s))
                << "launch " << run << ", " << tab.title << ": the window's frame "
                << frame.value_or(Area{}).x << "," << frame.value_or(Area{}).y << " "
                << frame.value_or(Area{}).width << "×" << frame.value_or(Area{}).height
                << " against the work area " << work->x << "," << work->y << " " << work->width << "×"
                << work->height;
        }
        if (run == 0) {
            shot("korvane-settings-every-pane-125-" + appearance, "Advanced");
            // Moved low with Advanced on show, as a hand or the window manager's placing moves it:
            // it ends at the panel and keeps its top; the next launch opens it there.
            const std::string kept = folder / "config/Korvane/standard.json";
            const std::string before = readIfAny(kept);
            const int low = work->bottom() - 420;
            ASSERT_EQ(
                runCommand({"xdotool", "windowmove", "--sync", id, "300", std::to_string(low)}).exitCode, 0);
            std::optional<Area> frame;
            EXPECT_TRUE(waitUntil(
                [&] {
                    frame = session.frameArea(id);
                    return frame && work->contains(*frame) && frame->bottom() >= work->bottom() - 2;
                },
                10s))
                << "moved low: the window's frame " << frame.value_or(Area{}).y << "+"
                << frame.value_or(Area{}).height << " on " << work->bottom();
            EXPECT_TRUE(waitUntil([&] { return readIfAny(kept) != before; }, 10s))
                << "the place was not kept";
            shot("korvane-settings-advanced-moved-125-" + appearance, "Advanced");
        }
        focus("Advanced");
        press("ctrl+q");
        ASSERT_EQ(waitForExit(program), 0) << log();
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, SettingsFitRoad, ::testing::Values("light", "dark"));

} // namespace
