// The built program's upload island at 125 % on a desktop with a window manager: with a panel at
// the top of the screen the island sits in the panel's strip, over no window; without one it
// keeps clear of the focused window's title bar, menus and toolbar, the program's own main window
// or another application's, and follows the focus from one to the other; and it stands aside
// while the program's own window shows the uploads.
#include "ProgramRoadTesting.h"

namespace {

using namespace korvane::endtoend;
using Area = korvane::testing::ProgramSession::Area;
using Desktop = korvane::testing::ProgramSession::Desktop;

// Where the island is, and the windows it is judged against.
struct IslandWatching : ProgramRoad {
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
    // A batch of eight photos that runs for a while over a slow upstream, handed to the program
    // (signed in and started), whose window then shows the uploads with the first photo sent.
    void uploadSlowly(const std::string& firstName) {
        serve({.sftpUpstreamBytesPerSecond = 64 * 1024});
        const std::string batch = folder / "Pictures/Card";
        for (int i = 0; i < 8; ++i) {
            korvane::testing::makeEncodedPhoto(batch, firstName + std::to_string(i) + ".jpg", 1200 + 16 * i,
                                               900);
        }
        signInThroughSharedFile();
        launch();
        ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
        handOver({batch});
        ASSERT_TRUE(sendUntilLanded(1)) << log();
    }
};

struct IslandPlacementRoad : IslandWatching, ::testing::WithParamInterface<std::tuple<bool, const char*>> {
    bool topPanel() const { return std::get<0>(GetParam()); }

    IslandPlacementRoad() {
        desktop = Desktop{};
        if (topPanel()) {
            desktop->panel = Desktop::Edge::top;
        }
    }
};

TEST_P(IslandPlacementRoad, TheIslandHoldsNoWindowsControls) {
    const std::string appearance = std::get<1>(GetParam());
    setAppearance(appearance);
    environment.set("QT_SCALE_FACTOR", "1.25");
    // A slow upstream, so that the batch runs long enough to be looked at.
    ASSERT_NO_FATAL_FAILURE(uploadSlowly("IMG_20"));
    // Another screen of the window: over the uploads page the island stands aside.
    press("ctrl+2");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());
    const std::string main = windowNamed("Library");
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

// The island at 100 % and at 125 %, over the program's own window on a desktop without a panel:
// while the window shows the uploads page, whose status says what the island would, the island
// is off the screen and never covers the page; on another screen of the window it is back, and it
// goes again when the uploads are shown once more.
struct IslandOwnPageRoad : IslandWatching,
                           ::testing::WithParamInterface<std::tuple<const char*, const char*>> {
    IslandOwnPageRoad() { desktop = Desktop{}; }
};

TEST_P(IslandOwnPageRoad, TheIslandNeverCoversTheUploadsPage) {
    const auto [scale, appearance] = GetParam();
    setAppearance(appearance);
    environment.set("QT_SCALE_FACTOR", std::string(scale) == "125" ? "1.25" : "1");
    ASSERT_NO_FATAL_FAILURE(uploadSlowly("IMG_30"));
    const std::string prefix = std::string("korvane-island-own-page-") + scale + "-" + appearance;
    const std::string main = windowNamed("Upload");
    ASSERT_FALSE(main.empty());
    // Wherever the island is while the page shows, it is not on the window.
    const auto expectClearOfThePage = [&](const std::string& when) {
        const std::optional<Area> frame = session.frameArea(main);
        ASSERT_TRUE(frame);
        for (int reading = 0; reading < 5; ++reading) {
            const std::optional<Area> shown = island();
            EXPECT_FALSE(shown && shown->intersects(*frame))
                << when << ": the island lies on the uploads page: " << describe(shown) << " on "
                << describe(frame);
        }
    };
    ASSERT_NO_FATAL_FAILURE(expectClearOfThePage("the batch under way"));
    // Paused, the batch stays for the rest of the walk, and so would the island.
    press("ctrl+alt+p");
    ASSERT_NO_FATAL_FAILURE(expectClearOfThePage("the batch paused"));
    settledScreenshot(prefix + "-upload");

    // Another screen of the window: the island is back.
    press("ctrl+2");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());
    const std::optional<Area> back = settledIsland();
    ASSERT_TRUE(back) << "the island never came back";
    settledScreenshot(prefix + "-library");

    // The uploads again: it goes.
    press("ctrl+6");
    ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
    const std::optional<Area> frame = session.frameArea(main);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<Area> shown = island();
            return !shown || !shown->intersects(*frame);
        },
        20s))
        << "the island stayed on the uploads page: " << describe(island());
    ASSERT_NO_FATAL_FAILURE(expectClearOfThePage("the uploads shown again"));
}

INSTANTIATE_TEST_SUITE_P(Scales, IslandOwnPageRoad,
                         ::testing::Combine(::testing::Values("100", "125"),
                                            ::testing::Values("light", "dark")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

} // namespace
