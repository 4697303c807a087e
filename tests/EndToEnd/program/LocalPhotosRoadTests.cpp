// The built program's local photos screen on the road a person takes: a folder of photos added
// from the no-folder state, three of them taken in the grid with a dragged rectangle and added to
// the upload, the Uploads screen sending exactly those, and the grid then marking them as already
// in the service. Judged from the service's journal and pictures of the screen.
#include "ProgramRoadTesting.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace korvane::endtoend;

struct LocalPhotosRoad : ProgramRoad {

    // `count` distinct noise JPEGs, IMG_0001.jpg onwards, each taken a second after the one
    // before, so the grid (newest first) lists them from the last.
    std::vector<std::string> photos(const std::string& where, int count) {
        fs::create_directories(where);
        const auto made = runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "nullsrc=s=64x48,geq=random(1)*255:128:128", "-frames:v",
                                      std::to_string(count), "-q:v", "5", where + "/IMG_%04d.jpg"});
        if (made.exitCode != 0)
            throw std::runtime_error("ffmpeg failed: " + made.output);
        std::vector<std::string> paths;
        for (int i = 1; i <= count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
            char taken[32];
            std::snprintf(taken, sizeof taken, "2024:05:01 10:%02d:%02d", i / 60, i % 60);
            paths.push_back(where + "/" + name);
            korvane::testing::setExifTexts(paths.back(), {{"Exif.Photo.DateTimeOriginal", taken}});
        }
        return paths;
    }
};

struct LocalPhotosRoadIn : LocalPhotosRoad, ::testing::WithParamInterface<const char*> {};

TEST_P(LocalPhotosRoadIn, ThreePhotosPickedInTheGridLandAndThenReadAlreadyInKorvane) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    const std::string where = folder / "Pictures/Local";
    const auto made = photos(where, 300);
    // Beside the chosen folder: a photo that only a wrong choice (the home folder) would list.
    korvane::testing::makeHalvesJPEG(folder.path(), "decoy.jpg", 32, 24);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+7", "Local Photos"));
    settledScreenshot("korvane-local-empty-" + appearance);
    // Return presses "Choose folder"; the chooser takes a typed path and opens it.
    press("Return");
    ASSERT_TRUE(waitForWindowCount(2)) << ::testing::PrintToString(windowTitles());
    // The list has the keys first; Tab reaches the path field.
    press("Tab");
    press("ctrl+a");
    EXPECT_TRUE(session.type(where));
    press("Return");
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForTitle("Local Photos", 60s));
    ASSERT_TRUE(waitUntil([&] { return log().find("local.scan.done") != std::string::npos; }, 120s)) << log();
    settledScreenshot("korvane-local-grid-" + appearance);
    EXPECT_NE(log().find("\"files\":300,"), std::string::npos) << "only the chosen folder was scanned";

    // The newest, opened from the grid and zoomed twice beside its metadata, then closed: the
    // grid selects it again.
    focus("Local Photos");
    press("Right");
    press("Return");
    settledScreenshot("korvane-local-detail-" + appearance);
    press("ctrl+equal");
    press("ctrl+equal");
    settledScreenshot("korvane-local-detail-zoomed-" + appearance);
    press("Escape");
    settledScreenshot("korvane-local-detail-closed-" + appearance);

    // The three newest: the first row's first three tiles, taken with a rectangle dragged from the
    // margin beside them, ringed while the button is down. It ends left of the third tile's
    // middle, where the keyboard's menu opens: a pointer resting over the menu would pick a row.
    focus("Local Photos");
    ASSERT_TRUE(session.drag("Local Photos", 276, 150, 830, 290, 8, false));
    settledScreenshot("korvane-local-drag-" + appearance);
    ASSERT_TRUE(session.releaseMouse());
    press("Menu");
    press("Down");
    press("Down");
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForTitle("Upload", 30s)) << ::testing::PrintToString(windowTitles()) << log();
    focus("Upload");
    ASSERT_TRUE(sendUntilLanded(3)) << log();
    service->waitFor([&](const auto&) { return false; }, 3s);
    EXPECT_EQ(landedPhotos(), 3u);
    EXPECT_TRUE(service->landedIdentical({made[299], made[298], made[297]}, Kind::photo));

    focus("Upload");
    press("ctrl+7");
    ASSERT_TRUE(waitForTitle("Local Photos"));
    service->waitFor([&](const auto&) { return false; }, 3s);
    settledScreenshot("korvane-local-already-in-korvane-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Appearances, LocalPhotosRoadIn, ::testing::Values("light", "dark"));

} // namespace
