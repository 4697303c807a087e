// The built program's upload island at 125 % on a desktop with a window manager: with a panel at
// the top of the screen the island sits in the panel's strip, over no window; without one it
// keeps clear of the focused window's title bar, menus and toolbar, the program's own main window
// or another application's, and follows the focus from one to the other.
#include "ProgramRoadTesting.h"

namespace {

using namespace korvane::endtoend;
using Area = korvane::testing::ProgramSession::Area;
using Desktop = korvane::testing::ProgramSession::Desktop;

struct IslandPlacementRoad : ProgramRoad, ::testing::WithParamInterface<std::tuple<bool, const char*>> {
    bool topPanel() const { return std::get<0>(GetParam()); }

    IslandPlacementRoad() {
        desktop = Desktop{};
        if (topPanel()) {
            desktop->panel = Desktop::Edge::top;
        }
    }

    // The island: the one window that places itself near the top of the screen, no taller than its
    // collapsed row.
    std::optional<Area> island() {
        for (const auto& [id, title] : session.shownPopupWindows()) {
            const std::optional<Area> area = session.windowArea(id);
            if (area && area->y < 400 && area->height <= 60 && area->width >= 150) {
                return area;
            }
        }
        return std::nullopt;
    }
    // The island once it holds still where it went (two readings in a row alike).
    std::optional<Area> settledIsland(const std::function<bool(const Area&)>& where = [](const Area&) {
        return true;
    }) {
        std::optional<Area> now, previous;
        waitUntil(
            [&] {
                previous = now;
                now = island();
                return now && previous && now->x == previous->x && now->y == previous->y && where(*now);
            },
            30s);
        return now;
    }
    std::string windowNamed(const std::string& title) {
        for (const auto& [id, shown] : shownWindows()) {
            if (shown.starts_with(title)) {
                return id;
            }
        }
        return {};
    }
    static std::string describe(const std::optional<Area>& area) {
        if (!area) {
            return "none";
        }
        return std::to_string(area->x) + "," + std::to_string(area->y) + " " + std::to_string(area->width) +
               "×" + std::to_string(area->height);
    }
};

TEST_P(IslandPlacementRoad, TheIslandHoldsNoWindowsControls) {
    const std::string appearance = std::get<1>(GetParam());
    setAppearance(appearance);
    environment.set("QT_SCALE_FACTOR", "1.25");
    // A slow upstream, so that the batch runs long enough to be looked at.
    serve({.sftpUpstreamBytesPerSecond = 64 * 1024});
    std::vector<std::string> photos;
    const std::string batch = folder / "Pictures/Card";
    for (int i = 0; i < 8; ++i) {
        photos.push_back(korvane::testing::makeEncodedPhoto(batch, "IMG_" + std::to_string(200 + i) + ".jpg",
                                                            1200 + 16 * i, 900));
    }
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    handOver({batch});
    ASSERT_TRUE(sendUntilLanded(1)) << log();
    const std::string main = windowNamed("Upload");
    ASSERT_FALSE(main.empty());
    const std::optional<Area> frame = session.frameArea(main);
    const std::optional<Area> client = session.windowArea(main);
    ASSERT_TRUE(frame && client);
    const std::string prefix = std::string("korvane-island-") + (topPanel() ? "top-panel-" : "no-panel-");

    if (topPanel()) {
        const std::optional<Area> work = session.workArea();
        ASSERT_TRUE(work);
        const std::optional<Area> shown = settledIsland();
        ASSERT_TRUE(shown) << "the island never showed";
        EXPECT_LE(shown->bottom(), work->y) << "out of the panel's strip: " << describe(shown);
        EXPECT_FALSE(shown->intersects(*frame)) << "on the window: " << describe(shown);
        settledScreenshot(prefix + appearance);
        return;
    }

    // The main window has the focus: the island keeps clear of its title bar, menu bar and
    // toolbar. What the screen shows of them is what the window itself draws there.
    ASSERT_EQ(session.activeWindow().value_or(""), main);
    const std::optional<Area> clear = settledIsland([&](const Area& at) { return at.y >= client->y; });
    ASSERT_TRUE(clear) << "the island never showed";
    EXPECT_GE(clear->y, client->y) << "on the window's title bar: " << describe(clear);
    const QImage screen = screenshot(prefix + "main-" + appearance);
    const QImage own = screenshot(prefix + "main-window-" + appearance, main);
    ASSERT_FALSE(screen.isNull());
    ASSERT_FALSE(own.isNull());
    // The menu bar and the toolbar: the top 100 pixels of the window at 125 %.
    int covered = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < own.width(); x += 2) {
            covered += screen.pixel(client->x + x, client->y + y) != own.pixel(x, y);
        }
    }
    EXPECT_EQ(covered, 0) << "the island lies on the menu bar or the toolbar: " << describe(clear);

    // Another application's window at the top of the screen takes the focus: the island moves
    // out of its way.
    korvane::testing::ChildProcess other({"xmessage", "-geometry", "520x90+540+0", "Another application"},
                                         folder / "xmessage.log");
    ASSERT_TRUE(waitUntil([&] { return !windowNamed("xmessage").empty(); }, 20s))
        << readIfAny(folder / "xmessage.log");
    const std::string otherId = windowNamed("xmessage");
    focus("xmessage");
    ASSERT_TRUE(waitUntil([&] { return session.activeWindow().value_or("") == otherId; }, 10s));
    const std::optional<Area> otherFrame = session.frameArea(otherId);
    ASSERT_TRUE(otherFrame);
    const std::optional<Area> moved =
        settledIsland([&](const Area& at) { return !at.intersects(*otherFrame); });
    ASSERT_TRUE(moved);
    EXPECT_FALSE(moved->intersects(*otherFrame))
        << "on the other window: " << describe(moved) << " against " << describe(otherFrame);
    settledScreenshot(prefix + "other-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Desktops, IslandPlacementRoad,
                         ::testing::Combine(::testing::Bool(), ::testing::Values("light", "dark")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "TopPanel" : "NoPanel") + "_" +
                                    std::get<1>(info.param);
                         });

} // namespace
