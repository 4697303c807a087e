// The built program's upload island at 125 % on a desktop with a window manager: with a panel at
// the top of the screen the island sits in the panel's strip, over no window; without one it
// never lies on the program's own main window in front, keeps clear of the title bar, menus and
// toolbar of another application's window in front of it, and follows the focus from one to the
// other; and it stands aside while the program's own window shows the uploads.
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
    // The island once it holds still where it went, or stays off the screen: two readings in a row
    // alike.
    std::optional<Area> settledOrGone() {
        std::optional<Area> now = island(), previous;
        waitUntil(
            [&] {
                previous = now;
                now = island();
                return now ? previous && now->x == previous->x && now->y == previous->y : !previous;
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

    // The main window has the focus: the island is nowhere on it, so not on its title bar, menu
    // bar or toolbar either. What the screen shows of them is what the window itself draws there.
    ASSERT_EQ(session.activeWindow().value_or(""), main);
    // Paused, the batch stays for the rest of the walk, and so does the island.
    press("ctrl+alt+p");
    const auto expectUncovered = [&](const std::string& name, const std::string& window, const Area& area) {
        // The window's own picture alike before and after the screen's: no photo landed between.
        QImage screen, own;
        waitUntil(
            [&] {
                own = screenshot(prefix + name + "-window-" + appearance, window);
                screen = screenshot(prefix + name + "-" + appearance);
                return !own.isNull() && own == screenshot(prefix + name + "-window-" + appearance, window);
            },
            20s);
        ASSERT_FALSE(screen.isNull());
        ASSERT_FALSE(own.isNull());
        // The menu bar and the toolbar: the top 100 pixels of the window at 125 %.
        int covered = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < own.width(); x += 2) {
                covered += screen.pixel(area.x + x, area.y + y) != own.pixel(x, y);
            }
        }
        EXPECT_EQ(covered, 0) << name
                              << ": the island lies on the menu bar or the toolbar: " << describe(island());
    };
    settledOrGone();
    for (int reading = 0; reading < 5; ++reading) {
        const std::optional<Area> shown = island();
        EXPECT_FALSE(shown && shown->intersects(*frame))
            << "on the program's window: " << describe(shown) << " on " << describe(frame);
    }
    ASSERT_NO_FATAL_FAILURE(expectUncovered("main", main, *client));

    {
        // Another application's window across the top of the screen, in front of the program's and
        // focused: the island keeps clear of its title bar, menus and toolbar.
        korvane::testing::ChildProcess wide({"xmessage", "-geometry", "1600x600+0+0", "In front"},
                                            folder / "xmessage-wide.log");
        ASSERT_TRUE(waitUntil([&] { return !windowNamed("xmessage").empty(); }, 20s))
            << readIfAny(folder / "xmessage-wide.log");
        const std::string wideId = windowNamed("xmessage");
        ASSERT_EQ(runCommand({"xdotool", "windowactivate", "--sync", wideId}).exitCode, 0);
        ASSERT_TRUE(waitUntil([&] { return session.activeWindow().value_or("") == wideId; }, 10s));
        const std::optional<Area> wideClient = session.windowArea(wideId);
        ASSERT_TRUE(wideClient);
        const std::optional<Area> clear =
            settledIsland([&](const Area& at) { return at.y >= wideClient->y; });
        ASSERT_TRUE(clear) << "the island never showed over the other window";
        EXPECT_GE(clear->y, wideClient->y) << "on the other window's title bar: " << describe(clear);
        ASSERT_NO_FATAL_FAILURE(expectUncovered("wide", wideId, *wideClient));
    }
    ASSERT_TRUE(waitUntil([&] { return windowNamed("xmessage").empty(); }, 10s));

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
// is off the screen and never covers the page; on another screen of the window it never lies on
// the window either, and it is back at its place once the window has moved clear of it; it goes
// again when the uploads are shown once more.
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
    // Wherever the island is while the window is in front, it is not on the window.
    const auto expectClearOfThePage = [&](const std::string& when) {
        const std::optional<Area> frame = session.frameArea(main);
        ASSERT_TRUE(frame);
        for (int reading = 0; reading < 5; ++reading) {
            const std::optional<Area> shown = island();
            EXPECT_FALSE(shown && shown->intersects(*frame))
                << when << ": the island lies on the window: " << describe(shown) << " on "
                << describe(frame);
        }
    };
    ASSERT_NO_FATAL_FAILURE(expectClearOfThePage("the batch under way"));
    // Paused, the batch stays for the rest of the walk, and so would the island.
    press("ctrl+alt+p");
    ASSERT_NO_FATAL_FAILURE(expectClearOfThePage("the batch paused"));
    settledScreenshot(prefix + "-upload");

    // Another screen of the window: the island is not on it there either.
    press("ctrl+2");
    ASSERT_TRUE(waitForTitle("Library")) << ::testing::PrintToString(windowTitles());
    ASSERT_EQ(session.activeWindow().value_or(""), main);
    settledOrGone();
    ASSERT_NO_FATAL_FAILURE(expectClearOfThePage("the library shown"));
    settledScreenshot(prefix + "-library");

    // The window moved down, clear of the island's place near the top: the island is back there,
    // and still not on the window.
    const std::optional<Area> before = session.frameArea(main);
    ASSERT_TRUE(before);
    ASSERT_EQ(runCommand({"xdotool", "windowmove", main, std::to_string(before->x), "140"}).exitCode, 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<Area> now = session.frameArea(main);
            return now && now->y >= 100;
        },
        10s))
        << describe(session.frameArea(main));
    const std::optional<Area> moved = session.frameArea(main);
    ASSERT_TRUE(moved);
    const std::optional<Area> back = settledIsland([&](const Area& at) { return at.bottom() <= moved->y; });
    ASSERT_TRUE(back) << "the island never came back above the window: " << describe(island());
    EXPECT_FALSE(back->intersects(*moved)) << describe(back) << " on " << describe(moved);
    ASSERT_NO_FATAL_FAILURE(expectClearOfThePage("the library shown lower"));
    settledScreenshot(prefix + "-library-lower");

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
