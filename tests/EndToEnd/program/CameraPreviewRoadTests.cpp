// The built program's preview window over camera photos of many megapixels: a 48-megapixel photo,
// a picture of as many pixels as a camera's picture may have, and one whose decoder would hold
// more than the window may use, each served by the camera emulator as a card file's display
// picture and opened with Space from its page. While each opens the program's resident size is
// read and its window pinged; judged by the preview shown (or the alert in its place), the main
// thread's processor time from the key to the window, the peak against the idle figure and the
// longest ping.
#include "CameraRoadTesting.h"
#include "testing/FileContents.h"
#include "testing/HostilePictures.h"
#include "testing/ProgramVitals.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace camerapreview {

using namespace korvane::endtoend;
using korvane::testing::ProgramVitals;

// Far above what showing one picture at a screen's size takes, far below a picture of many
// megapixels held whole beside what the camera sent.
constexpr std::uint64_t growthBound = 300ull * 1024 * 1024;
// The window's thread may do no more than lay the window out and draw it: a decode of the whole
// photo there took it 364 ms and more.
constexpr std::chrono::milliseconds mainThreadBound{250};
// A ping's round trip through the X server on a shared machine, as the other program tests hold it.
constexpr std::chrono::milliseconds answerBound{1000};

// The album's tiles of the card's three photos, left to right, and the photo page's way back.
constexpr std::pair<int, int> tiles[] = {{384, 380}, {579, 380}, {774, 380}};
constexpr std::pair<int, int> backToAlbum{335, 149};

struct CardPicture {
    std::string name;
    std::string bytes;
    bool shown;
};

struct CameraPreview : CameraRoad {
    // The card's three photos, by file name.
    std::map<std::string, CardPicture> pictures;

    void SetUp() override {
        SetUpCamera(3);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        pictures["IMG_0001.JPG"] = {"a 48-megapixel photo", korvane::testing::aLiveViewFrame(8000, 6000),
                                    true};
        pictures["IMG_0002.JPG"] = {"a picture of 8192 × 8192, a camera picture's most",
                                    korvane::testing::aLiveViewFrame(8192, 8192), true};
        pictures["IMG_0003.JPG"] = {"an interlaced PNG of 8000 × 8000, held whole to be decoded",
                                    korvane::testing::nearBoundBomb("InterlacedRGBAPNG8000").bytes, false};
        for (const auto& [name, picture] : pictures) {
            ASSERT_FALSE(picture.bytes.empty()) << picture.name;
            korvane::testing::writeText(card.path() + "/.previews/sd/100EMU/" + name + ".display.jpg",
                                        picture.bytes);
        }
    }

    // The card file whose display picture was asked for after `before` requests, or empty.
    std::string displayed(std::size_t before) const {
        const auto requests = camera->requests();
        for (std::size_t at = before; at < requests.size(); ++at) {
            for (const auto& [name, picture] : pictures) {
                if (requests[at].target.find("/" + name + "?kind=display") != std::string::npos) {
                    return name;
                }
            }
        }
        return {};
    }

    // The window type the display gives the window ("_NET_WM_WINDOW_TYPE_UTILITY" for the preview,
    // "_NET_WM_WINDOW_TYPE_DIALOG" for an alert).
    std::string windowType(const std::string& id) const {
        return runCommand({"xprop", "-display", display, "-id", id, "_NET_WM_WINDOW_TYPE"}).output;
    }
};

TEST_P(CameraPreview, PhotosOfManyMegapixelsPreviewWithoutHoldingTheWindow) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+8", "Camera"));
    ASSERT_NO_FATAL_FAILURE(connectByAddress());
    ASSERT_TRUE(session.click("Camera", cardTab.first, cardTab.second));
    settledScreenshot("korvane-camera-preview-album-" + appearance);
    const auto [window, title] = onlyWindow();
    ASSERT_FALSE(window.empty());
    ProgramVitals vitals(display, window, session.launched(0).pid());
    ASSERT_EQ(vitals.failure(), "");
    ChildProcess& program = session.launched(0);

    std::set<std::string> previewed;
    for (const auto& [x, y] : tiles) {
        const std::size_t before = camera->requests().size();
        ASSERT_TRUE(session.click("Camera", x, y));
        std::string name;
        ASSERT_TRUE(waitUntil(
            [&] {
                name = displayed(before);
                return !name.empty();
            },
            20s))
            << "no photo's page opened from the tile at " << x << "\n"
            << log();
        const CardPicture& picture = pictures.at(name);
        SCOPED_TRACE(picture.name);
        settledScreenshot("korvane-camera-preview-page-" + name + "-" + appearance);
        const auto windows = shownWindows();

        vitals.restart();
        const auto processorBefore = program.mainThreadCPUTime();
        press("space");
        // The preview, or the alert in its place, as drawn once it has grown to its size.
        const std::string id = newWindowShot("korvane-camera-preview-" + name + "-" + appearance, windows);
        ASSERT_FALSE(id.empty()) << log();
        const auto processorAfter = program.mainThreadCPUTime();
        const std::string type = windowType(id);
        // The page's alert says the photo cannot be previewed; no preview window comes.
        EXPECT_NE(type.find(picture.shown ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_DIALOG"),
                  std::string::npos)
            << type;
        std::string title;
        for (const auto& [shownId, shownTitle] : shownWindows()) {
            title = shownId == id ? shownTitle : title;
        }
        waitUntil([&] { return vitals.answeredPings() >= 2; }, 10s);
        ASSERT_TRUE(processorBefore && processorAfter) << "the program's processor time could not be read";
        std::printf("[ case ] %s: idle %.0f MB, peak +%.0f MB, main thread %lld ms, longest ping %lld ms\n",
                    picture.name.c_str(), double(vitals.idleBytes()) / (1024 * 1024),
                    double(vitals.grownBytes()) / (1024 * 1024),
                    static_cast<long long>((*processorAfter - *processorBefore).count()),
                    static_cast<long long>(vitals.longestWait().count()));
        std::fflush(stdout);
        EXPECT_LT(*processorAfter - *processorBefore, mainThreadBound);
        EXPECT_LE(vitals.grownBytes(), growthBound);
        EXPECT_LE(vitals.longestWait(), answerBound);
        EXPECT_FALSE(program.exited()) << log();
        // Escape closes the preview, Return the alert.
        focus(title);
        press(picture.shown ? "Escape" : "Return");
        ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
        focus("Camera");
        previewed.insert(name);
        if (previewed.size() == pictures.size()) {
            break;
        }
        ASSERT_TRUE(session.click("Camera", backToAlbum.first, backToAlbum.second));
        settledScreenshot("korvane-camera-preview-album-again-" + appearance);
    }
    EXPECT_EQ(previewed.size(), pictures.size()) << "not every photo of the card was previewed";
}

INSTANTIATE_TEST_SUITE_P(Appearances, CameraPreview, ::testing::Values("light", "dark"));

} // namespace camerapreview
