// The built program's camera screen on a shoot: photos of the card saved to a folder, live view
// opened, stopped while the window is minimised and started again when it is back, a photo taken
// and found in the album, and its preview opened. Judged from the saved files, the camera
// emulator's request log and pictures of the screen.
#include "CameraRoadTesting.h"

namespace {

using namespace korvane::endtoend;

struct CameraShoot : CameraRoad {
    void SetUp() override {
        SetUpCamera(3);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Its shooting settings, a picture style of the user's own among them, and its shutter.
        auto endpoints = CameraEmulator::defaultEndpoints();
        for (const auto& [suffix, body] : settings()) {
            endpoints.push_back({.version = "ver100", .suffix = suffix, .get = true, .put = true});
        }
        camera->setEndpoints(std::move(endpoints));
        for (const auto& [suffix, body] : settings()) {
            camera->override("/ccapi/ver100/" + suffix, {.body = body});
        }
        camera->offerShutter();
    }
    static std::vector<std::pair<std::string, std::string>> settings() {
        return {
            {"shooting/settings",
             R"({"av":{"value":"f4.0","ability":["f4.0","f5.6","f8.0"]},"tv":{"value":"1/250","ability":)"
             R"(["1/125","1/250","1/500"]},"iso":{"value":"400","ability":["100","200","400","800"]},)"
             R"("picturestyle":{"value":"userdef1","ability":["standard","userdef1"]},)"
             R"("drive":{"value":"single","ability":["single","continuous"]}})"},
            {"shooting/settings/picturestyle/userdef1",
             R"({"value":{"contrast":0,"saturation":1,"filtereffect":"none","toningeffect":"sepia"},)"
             R"("ability":{"contrast":{"min":-4,"max":4,"step":1},"saturation":{"min":-4,"max":4,"step":1},)"
             R"("filtereffect":["none","yellow","red"],"toningeffect":["none","sepia"]}})"},
            {"shooting/settings/picturestyle/userdef1/basepicturestyle",
             R"({"value":"standard","ability":["standard","portrait"]})"},
        };
    }
};

// Where things are in the window, in its own pixels.
constexpr std::pair<int, int> shutterButton{696, 802};
constexpr std::pair<int, int> firstTile{384, 380};
constexpr std::pair<int, int> menuButton{1187, 83};
constexpr std::pair<int, int> adjustStyle{369, 418};
// In the picture style's sheet.
constexpr std::pair<int, int> contrastHandle{282, 115};
constexpr std::pair<int, int> applyButton{390, 307};

TEST_P(CameraShoot, PhotosSavedLiveViewFollowsTheWindowAndAShotIsPreviewed) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    const std::string saved = folder / "Pictures/From camera";
    fs::create_directories(saved);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+8", "Camera"));
    ASSERT_NO_FATAL_FAILURE(connectByAddress());
    settledScreenshot("korvane-camera-shoot-hub-" + appearance);
    ASSERT_TRUE(session.click("Camera", cardTab.first, cardTab.second));
    settledScreenshot("korvane-camera-album-" + appearance);
    for (const auto& [x, y] : tileChecks) {
        ASSERT_TRUE(session.click("Camera", x, y));
    }
    settledScreenshot("korvane-camera-album-selected-" + appearance);
    ASSERT_NO_FATAL_FAILURE(saveCheckedTo(saved, [&] {
        EXPECT_FALSE(holdsBlackPatch(shot("korvane-camera-save-chooser-" + appearance, "Save photos to")));
    }));
    // The three photos in the folder, each byte for byte the card's.
    const auto savedAsOnCard = [&] {
        for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}) {
            const fs::path copy = fs::path(saved) / name;
            if (!fs::exists(copy) ||
                readIfAny(copy) != readIfAny(card.path() + std::string("/sd/100EMU/") + name)) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(savedAsOnCard, 30s)) << log();
    settledScreenshot("korvane-camera-saved-" + appearance);

    // Live view: a stream from the camera while the window is on the screen, closed while it is
    // minimised, opened again when it is back.
    const auto liveStreams = [&] {
        const auto requests = camera->requests();
        return std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.method == "GET" &&
                   request.target.find("/shooting/liveview/") != std::string::npos &&
                   request.target.find("/flip") == std::string::npos;
        });
    };
    ASSERT_TRUE(session.click("Camera", liveTab.first, liveTab.second));
    ASSERT_TRUE(waitUntil([&] { return liveStreams() == 1; }, 20s)) << log();
    settledScreenshot("korvane-camera-live-" + appearance);
    const auto closedStreams = [&] {
        const auto left = camera->streamsLeft();
        return std::count_if(left.begin(), left.end(), [](const std::string& suffix) {
            return suffix.starts_with("shooting/liveview/");
        });
    };
    EXPECT_EQ(closedStreams(), 0);
    const auto minimised = session.minimize("Camera");
    ASSERT_TRUE(minimised);
    ASSERT_TRUE(waitUntil([&] { return closedStreams() == 1; }, 20s))
        << "the stream stayed open while minimised";
    EXPECT_EQ(liveStreams(), 1);
    ASSERT_TRUE(session.restore(*minimised));
    ASSERT_TRUE(waitUntil([&] { return liveStreams() == 2; }, 20s)) << "live view did not start again";
    focus("Camera");
    settledScreenshot("korvane-camera-live-restored-" + appearance);

    // The shutter takes a photo; the album shows it first, its page opens from the tile and Space
    // previews it in the preview window.
    ASSERT_TRUE(session.click("Camera", shutterButton.first, shutterButton.second));
    ASSERT_TRUE(waitUntil([&] { return camera->cardFile("sd/100EMU/IMG_0005.JPG").has_value(); }, 20s))
        << log();
    ASSERT_TRUE(session.click("Camera", cardTab.first, cardTab.second));
    ASSERT_TRUE(camera->waitForRequest(
        [](const auto& request) { return request.target.ends_with("/IMG_0005.JPG?kind=thumbnail"); }, 20s))
        << "the new photo was not shown in the album";
    settledScreenshot("korvane-camera-album-shot-" + appearance);
    ASSERT_TRUE(session.click("Camera", firstTile.first, firstTile.second));
    ASSERT_TRUE(camera->waitForRequest(
        [](const auto& request) {
            return request.target.find("/IMG_0005.JPG?kind=display") != std::string::npos;
        },
        20s))
        << log();
    settledScreenshot("korvane-camera-photo-" + appearance);
    press("space");
    ASSERT_TRUE(waitForWindowCount(2)) << ::testing::PrintToString(windowTitles());
    // The preview window (the main window's title begins "Camera") shows the photo from a file of
    // the user's own.
    EXPECT_FALSE(holdsBlackPatch(shot("korvane-camera-preview-" + appearance, "Korvane")));
    const fs::path previews = folder / "cache/Korvane/photo-previews/camera";
    EXPECT_EQ(fs::status(previews).permissions() & fs::perms::all, fs::perms::owner_all);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(previews)) {
        ++files;
        EXPECT_TRUE(entry.path().filename().string().starts_with("preview-")) << entry.path();
        EXPECT_EQ(entry.status().permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(files, 1u);
    focus("Korvane");
    press("Escape");
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
    focus("Camera");

    // The shooting settings from the header's menu, and the sheet of the user's picture style.
    ASSERT_TRUE(session.click("Camera", menuButton.first, menuButton.second));
    ASSERT_TRUE(waitForMenu());
    press("Down");
    press("Down");
    press("Return");
    ASSERT_TRUE(camera->waitForRequest(
        [](const auto& request) { return request.target.ends_with("/shooting/settings"); }, 20s))
        << log();
    settledScreenshot("korvane-camera-settings-" + appearance);
    ASSERT_TRUE(session.click("Camera", adjustStyle.first, adjustStyle.second));
    ASSERT_TRUE(waitForWindowCount(2)) << ::testing::PrintToString(windowTitles());
    focus("Adjust userdef1");
    const QImage sheet = shot("korvane-camera-style-sheet-" + appearance, "Adjust userdef1");
    EXPECT_FALSE(holdsBlackPatch(sheet));
    // Contrast two steps up with the keys, then Apply: the camera is sent the style with it.
    ASSERT_TRUE(session.click("Adjust userdef1", contrastHandle.first, contrastHandle.second));
    press("Right");
    press("Right");
    shot("korvane-camera-style-sheet-changed-" + appearance, "Adjust userdef1");
    ASSERT_TRUE(session.click("Adjust userdef1", applyButton.first, applyButton.second));
    ASSERT_TRUE(camera->waitForRequest(
        [](const auto& request) {
            return request.method == "PUT" &&
                   request.target.ends_with("/shooting/settings/picturestyle/userdef1") &&
                   request.body.find("\"contrast\":2") != std::string::npos;
        },
        20s))
        << log();
    ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
}

INSTANTIATE_TEST_SUITE_P(Appearances, CameraShoot, ::testing::Values("light", "dark"));

} // namespace
