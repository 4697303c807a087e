// The built program's local photos screen on the road a person takes: a folder of photos added
// from the no-folder state, three of them taken in the grid with a dragged rectangle and added to
// the upload, the Uploads screen sending exactly those, the grid then marking them as already in
// the service, and a second folder dragged in from a file manager's window: refused while a photo
// is open, highlighted and added over the grid. Judged from the service's journal, the program's
// log and pictures of the screen.
#include "ProgramRoadTesting.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/ProgramVitals.h"

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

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
        if (made.exitCode != 0) {
            throw std::runtime_error("ffmpeg failed: " + made.output);
        }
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

    // Whether a picture of the screen shows the drop overlay: its accent border draws a line
    // down the whole screen's height, far longer than any selection ring.
    bool showsDropOverlay(const std::string& appearance, const std::string& name) {
        const QImage shot = screenshot(name).convertToFormat(QImage::Format_RGB32);
        const QColor accent = appearance == "dark" ? QColor(0xa8, 0xa6, 0xff) : QColor(0x57, 0x53, 0xd4);
        const auto isAccent = [&](int x, int y) {
            const QColor pixel = shot.pixelColor(x, y);
            return std::abs(pixel.red() - accent.red()) < 14 &&
                   std::abs(pixel.green() - accent.green()) < 14 &&
                   std::abs(pixel.blue() - accent.blue()) < 14;
        };
        for (int x = 0; x < shot.width(); ++x) {
            int run = 0;
            for (int y = 0; y < shot.height(); ++y) {
                run = isAccent(x, y) ? run + 1 : 0;
                if (run >= 400) {
                    return true;
                }
            }
        }
        return false;
    }

    // Drags `paths` from a file manager's window into the middle of the screen's content; with the
    // button still down `over` runs, then the button comes up. Whether the drop was taken, as the
    // file manager heard it, or none when the drag could not be made.
    std::optional<bool> dragIn(const std::vector<std::string>& paths, const std::function<void()>& over) {
        const std::string out = session.path("drag-source-" + std::to_string(++drags) + ".log");
        std::vector<std::string> argv{KORVANE_DRAG_SOURCE};
        argv.insert(argv.end(), paths.begin(), paths.end());
        // Kept until the next drag: the program reads the dropped URLs from it after the drop.
        dragSource = std::make_unique<ChildProcess>(argv, out);
        const auto frame = session.windowFrame("Local Photos");
        if (!frame || !waitForTitle("Files to drag") || !session.holdPointer("Files to drag", 80, 60)) {
            return std::nullopt;
        }
        const bool started =
            waitUntil([&] { return readIfAny(out).find("dragging") != std::string::npos; }, 20s);
        // Right of the sidebar, over the grid or the photo.
        const bool carried =
            started && session.carryPointer("Local Photos", frame->width * 3 / 5, frame->height / 2, 12);
        if (carried) {
            over();
        }
        session.releasePointer();
        if (!carried ||
            !waitUntil([&] { return readIfAny(out).find("dropped") != std::string::npos; }, 20s)) {
            return std::nullopt;
        }
        return readIfAny(out).find("dropped copy") != std::string::npos;
    }

    // From the screen without folders: Return presses "Choose folder", and the chooser takes the
    // typed path and opens it. Call it in ASSERT_NO_FATAL_FAILURE.
    void chooseFirstFolder(const std::string& where) {
        press("Return");
        ASSERT_TRUE(waitForWindowCount(2)) << ::testing::PrintToString(windowTitles());
        // The list has the keys first; Tab reaches the path field.
        press("Tab");
        press("ctrl+a");
        EXPECT_TRUE(session.type(where));
        press("Return");
        ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    }

    int drags = 0;
    std::unique_ptr<ChildProcess> dragSource;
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
    ASSERT_NO_FATAL_FAILURE(chooseFirstFolder(where));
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
    ASSERT_TRUE(session.releasePointer());
    const std::set<std::string> before = popupsShown();
    press("Menu");
    ASSERT_TRUE(waitForNewPopup(before)) << log();
    settledScreenshot("korvane-local-menu-" + appearance);
    press("Down");
    press("Down");
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForTitle("Upload", 30s)) << ::testing::PrintToString(windowTitles()) << log();
    focus("Upload");
    ASSERT_TRUE(sendUntilLanded(3)) << log();
    // Once the batch is over nothing more is sent: the three landed once each.
    ASSERT_TRUE(waitUntil([&] { return logged("upload.batch.done") >= 1; }, 30s)) << log();
    EXPECT_EQ(landedPhotos(), 3u);
    EXPECT_TRUE(service->landedIdentical({made[299], made[298], made[297]}, Kind::photo));

    focus("Upload");
    press("ctrl+7");
    ASSERT_TRUE(waitForTitle("Local Photos"));
    service->waitFor([&](const auto&) { return false; }, 3s);
    settledScreenshot("korvane-local-already-in-korvane-" + appearance);

    // A second folder dragged in from a file manager while a photo is open: refused, no highlight.
    const std::string more = folder / "Pictures/More";
    photos(more, 4);
    ASSERT_EQ(logged("local.folder.add"), 1u);
    // A double click on the third tile opens its photo.
    const auto frame = session.windowFrame("Local Photos");
    ASSERT_TRUE(frame);
    ASSERT_TRUE(session.click("Local Photos", frame->width * 3 / 5, frame->height * 3 / 10, 1, 2));
    settledScreenshot("korvane-local-detail-before-drop-" + appearance);
    const auto refused = dragIn({more}, [&] {
        // The drag's messages are answered at once; a moment for a wrong highlight to show.
        service->waitFor([&](const auto&) { return false; }, 1s);
        EXPECT_FALSE(showsDropOverlay(appearance, "korvane-local-drop-refused-" + appearance))
            << "a highlight over the open photo";
    });
    ASSERT_TRUE(refused.has_value()) << "the drag over the open photo could not be made";
    EXPECT_FALSE(*refused);
    focus("Local Photos");
    press("Escape");
    settledScreenshot("korvane-local-detail-closed-again-" + appearance);
    EXPECT_EQ(logged("local.folder.add"), 1u) << "a folder dropped on an open photo was added";

    // Over the grid it lights up, and dropping it adds the folder and scans it.
    EXPECT_FALSE(showsDropOverlay(appearance, "korvane-local-grid-before-drop-" + appearance));
    const auto taken = dragIn({more}, [&] {
        EXPECT_TRUE(waitUntil(
            [&] { return showsDropOverlay(appearance, "korvane-local-drop-overlay-" + appearance); }, 20s))
            << "no highlight while the folder is over the grid";
    });
    ASSERT_TRUE(taken.has_value()) << "the drag over the grid could not be made";
    EXPECT_TRUE(*taken);
    ASSERT_TRUE(waitUntil([&] { return logged("local.scan.done") >= 2; }, 120s)) << log();
    EXPECT_EQ(logged("local.folder.add"), 2u);
    EXPECT_NE(log().find("\"files\":4,"), std::string::npos) << "the dropped folder was scanned";
    settledScreenshot("korvane-local-dropped-folder-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Appearances, LocalPhotosRoadIn, ::testing::Values("light", "dark"));

// Far above what a grid of tiles and one preview take, far below pictures of many megapixels held
// whole, or decoded two at a time.
constexpr std::uint64_t largeGrowthBound = 300ull * 1024 * 1024;

// A folder of two 8000² pictures whose decoders hold them whole: their tiles come in, each is
// previewed with Space, and none takes the program more than the bound above its idle figure
// nor keeps the window from answering.
TEST_F(LocalPhotosRoad, PicturesOfManyMegapixelsTileAndPreviewWithinTheBound) {
    const std::string where = folder / "Pictures/Large";
    fs::create_directories(where);
    // An orange PNG with alpha, interlaced, and a progressive JPEG of red and blue halves, its colour
    // subsampled as photos are.
    const std::string flat = folder / "flat.v";
    ASSERT_EQ(runCommand({"vips", "black", flat, "8000", "8000", "--bands", "4"}).exitCode, 0);
    ASSERT_EQ(runCommand({"vips", "linear", flat, where + "/Interlaced.png[interlace]", "1 1 1 1",
                          "240 140 20 255", "--uchar"})
                  .exitCode,
              0);
    fs::remove(flat);
    const std::string halves = korvane::testing::makeHalvesJPEG(folder.path(), "halves.jpg", 8000, 8000);
    ASSERT_EQ(runCommand({"vips", "copy", halves, where + "/Progressive.jpg[interlace,subsample-mode=on]"})
                  .exitCode,
              0);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+7", "Local Photos"));
    const auto [window, title] = onlyWindow();
    ASSERT_FALSE(window.empty());
    korvane::testing::ProgramVitals vitals(display, window, session.launched(0).pid());
    ASSERT_EQ(vitals.failure(), "");
    const auto judge = [&](const std::string& name) {
        waitUntil([&] { return vitals.answeredPings() >= 2; }, 10s);
        std::printf("[ case ] %s: idle %.0f MB, peak +%.0f MB, longest ping %lld ms\n", name.c_str(),
                    double(vitals.idleBytes()) / (1024 * 1024), double(vitals.grownBytes()) / (1024 * 1024),
                    static_cast<long long>(vitals.longestWait().count()));
        std::fflush(stdout);
        EXPECT_LE(vitals.grownBytes(), largeGrowthBound) << name;
        EXPECT_LE(vitals.longestWait(), 1000ms) << name;
        EXPECT_FALSE(session.launched(0).exited()) << name << log();
    };

    settledScreenshot("korvane-local-large-empty");
    vitals.restart();
    ASSERT_NO_FATAL_FAILURE(chooseFirstFolder(where));
    ASSERT_TRUE(waitUntil([&] { return log().find("local.scan.done") != std::string::npos; }, 120s)) << log();
    // Both tiles drawn: the orange picture's and the red half of the other.
    const auto tiled = [](const QImage& shot) {
        int orange = 0, red = 0;
        for (int y = 0; y < shot.height(); y += 4) {
            for (int x = 0; x < shot.width(); x += 4) {
                const QColor c = shot.pixelColor(x, y);
                orange += c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 60;
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        }
        return orange > 500 && red > 300;
    };
    EXPECT_TRUE(waitUntil([&] { return tiled(screenshot("korvane-local-large-grid")); }, 120s))
        << "the tiles never showed";
    judge("the tiles of two 8000² pictures");

    // Each previewed in turn from the grid.
    for (const char* which : {"first", "second"}) {
        vitals.restart();
        focus("Local Photos");
        press("Right");
        const auto windows = shownWindows();
        press("space");
        const std::string id = newWindowShot(std::string("korvane-local-large-preview-") + which, windows);
        EXPECT_FALSE(id.empty()) << log();
        judge(std::string("the preview of the ") + which + " 8000² picture");
        press("Escape");
        EXPECT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    }
}

} // namespace
