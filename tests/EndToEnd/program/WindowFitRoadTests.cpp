// The built program's main window on a desktop with a window manager and a panel: on a small
// screen and on one whose text and controls are scaled to 125 %, the whole window, its title bar
// and borders included, opens inside the part of the screen the panel leaves, and a size kept
// from a larger screen is held to it.
#include "ProgramRoadTesting.h"

namespace {

using namespace korvane::endtoend;
using Area = korvane::testing::ProgramSession::Area;

struct Screen {
    const char* name;
    const char* size;
    const char* scale;
};

struct WindowFitRoad : ProgramRoad, ::testing::WithParamInterface<std::tuple<Screen, const char*>> {
    WindowFitRoad() {
        screenSize = std::get<0>(GetParam()).size;
        desktop = korvane::testing::SessionDesktop{.panel = korvane::testing::SessionDesktop::Edge::bottom};
    }

    std::string mainWindow() {
        for (const auto& [id, title] : shownWindows()) {
            if (title.starts_with("Tobrin") || title.starts_with("Upload")) {
                return id;
            }
        }
        return {};
    }

    // The window and its frame inside the windows' part of the screen, once the window manager
    // has framed it and it holds still.
    void expectInsideWorkArea(const std::string& what) {
        const std::optional<Area> work = session.workArea();
        ASSERT_TRUE(work);
        std::optional<Area> frame;
        const bool inside = waitUntil(
            [&] {
                const std::string id = mainWindow();
                frame = id.empty() ? std::nullopt : session.frameArea(id);
                return frame && work->contains(*frame);
            },
            20s);
        EXPECT_TRUE(inside) << what << ": the window's frame " << (frame ? frame->x : -1) << ","
                            << (frame ? frame->y : -1) << " " << (frame ? frame->width : -1) << "×"
                            << (frame ? frame->height : -1) << " against the work area " << work->x << ","
                            << work->y << " " << work->width << "×" << work->height;
    }
};

TEST_P(WindowFitRoad, TheWholeWindowOpensInsideTheScreenAndAKeptSizeIsHeldToIt) {
    const auto& [screen, appearance] = GetParam();
    setAppearance(appearance);
    signInThroughSharedFile();
    if (std::string(screen.scale) != "1") {
        // First at 100 %, where the window opens at its own size and keeps it for the next launch.
        environment.set("QT_SCALE_FACTOR", "1");
        ChildProcess& first = launch();
        ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
        expectInsideWorkArea("at 100 %");
        // The kept frame is written a moment after the window settles.
        ASSERT_TRUE(waitUntil(
            [&] {
                return readIfAny(folder / "config/Korvane/standard.json").find("KorvaneMainWindow") !=
                       std::string::npos;
            },
            20s));
        focus(windowTitles().front());
        press("ctrl+q");
        ASSERT_EQ(waitForExit(first), 0) << log();
    }
    environment.set("QT_SCALE_FACTOR", screen.scale);
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    expectInsideWorkArea(std::string("at ") + screen.scale);
    const std::string name = std::string("korvane-window-fit-") + screen.name + "-" + appearance;
    const QImage shot = settledScreenshot(name);
    // The account row at the sidebar's foot is on the screen, above the panel: the picture's
    // lower left corner, just above the panel's strip, is the sidebar's, not the desktop's black.
    const std::optional<Area> work = session.workArea();
    ASSERT_TRUE(work);
    const QColor foot = shot.pixelColor(work->x + 40, work->bottom() - 12);
    EXPECT_GT(std::max({foot.red(), foot.green(), foot.blue()}), 8) << "nothing drawn above the panel";
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFitRoad,
                         ::testing::Combine(::testing::Values(Screen{"small", "1280x720x24", "1"},
                                                              Screen{"125", "1600x1000x24", "1.25"}),
                                            ::testing::Values("light", "dark")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

} // namespace
