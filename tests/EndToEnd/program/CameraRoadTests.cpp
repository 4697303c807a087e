// The built program's camera screen on the road a person takes: the camera item of the sidebar,
// a camera connected to by its address and login, its hub, information and controls walked, the
// beep changed and the camera disconnected again. The camera is the test's own emulator on a
// loopback address (no network search is started); judged from its request and write logs, the
// sidebar's badge, pictures of the screen and the program's processor time while its album rests.
#include "CameraRoadTesting.h"

#include <thread>

namespace {

using namespace korvane::endtoend;

struct CameraWalk : CameraRoad {
    void SetUp() override {
        SetUpCamera(3);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A camera that can format its card, with its beep among its settings.
        auto endpoints = CameraEmulator::defaultEndpoints();
        endpoints.push_back(
            {.version = "ver100", .suffix = "functions/cardformat", .get = false, .post = true});
        camera->setEndpoints(std::move(endpoints));
        camera->offerSetting("functions/beep", "enable", {"enable", "disable"});
    }
};

// Where things are in the window, in its own pixels.
constexpr std::pair<int, int> infoTab{1139, 83};
constexpr std::pair<int, int> menuButton{1187, 83};
constexpr std::pair<int, int> beepPopUp{1141, 416};
constexpr std::pair<int, int> formatButton{1150, 541};
constexpr std::pair<int, int> connectACamera{788, 514};
// The sidebar's badge beside Camera, on the screen (the window's corner is at 140, 70).
constexpr std::pair<int, int> badge{382, 404};

// Whether the picture holds a strong colour (an accent, not a grey) within a few pixels of `at`.
bool strong(const QImage& shot, std::pair<int, int> at) {
    for (int y = at.second - 4; y <= at.second + 4; ++y) {
        for (int x = at.first - 4; x <= at.first + 4; ++x) {
            if (!shot.valid(x, y)) {
                continue;
            }
            const QColor colour = shot.pixelColor(x, y);
            if (std::max({colour.red(), colour.green(), colour.blue()}) -
                    std::min({colour.red(), colour.green(), colour.blue()}) >
                80) {
                return true;
            }
        }
    }
    return false;
}

TEST_P(CameraWalk, ACameraConnectedByAddressIsWalkedChangedAndDisconnected) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+8", "Camera"));
    settledScreenshot("korvane-camera-connect-" + appearance);

    // The address and login typed into the form, and Return connects.
    ASSERT_NO_FATAL_FAILURE(connectByAddress());
    settledScreenshot("korvane-camera-hub-" + appearance);

    // The album of the card, its pictures in, left alone: nothing changes, so the program draws
    // nothing and its event loop sleeps. A page that paints itself again and again keeps the main
    // thread busy for about half of the two seconds.
    ASSERT_TRUE(session.click("Camera", cardTab.first, cardTab.second));
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}) {
        ASSERT_TRUE(camera->waitForRequest(
            [&](const auto& request) {
                return request.target.ends_with(std::string(name) + "?kind=thumbnail");
            },
            20s))
            << name << log();
    }
    settledScreenshot("korvane-camera-album-idle-" + appearance);
    ChildProcess& program = session.launched(0);
    const auto before = program.mainThreadCPUTime();
    std::this_thread::sleep_for(2s);
    const auto after = program.mainThreadCPUTime();
    ASSERT_TRUE(before && after) << "the program's processor time could not be read";
    EXPECT_LT(*after - *before, 200ms) << "the idle album kept the program busy";

    // View > Refresh (Ctrl+R) reads the camera's cards again without leaving the album.
    const auto reads = [&](const std::string& suffix) {
        const auto requests = camera->requests();
        return std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
            return request.method == "GET" && request.target.ends_with(suffix);
        });
    };
    const auto cardReads = reads("/contents");
    press("ctrl+r");
    ASSERT_TRUE(waitUntil([&] { return reads("/contents") > cardReads; }, 20s)) << "Refresh read nothing";
    settledScreenshot("korvane-camera-album-refreshed-" + appearance);

    ASSERT_TRUE(session.click("Camera", infoTab.first, infoTab.second));
    ASSERT_TRUE(camera->waitForRequest(
        [](const auto& request) { return request.target.ends_with("/devicestatus/storage"); }, 20s))
        << log();
    settledScreenshot("korvane-camera-info-" + appearance);
    ASSERT_TRUE(session.click("Camera", menuButton.first, menuButton.second));
    ASSERT_TRUE(waitForMenu());
    settledScreenshot("korvane-camera-menu-" + appearance);
    // Overview, Shooting Settings, Camera Controls.
    for (int i = 0; i < 3; ++i) {
        press("Down");
    }
    press("Return");
    ASSERT_TRUE(camera->waitForRequest(
        [](const auto& request) {
            return request.method == "GET" && request.target.ends_with("/functions/beep");
        },
        20s))
        << log();
    settledScreenshot("korvane-camera-controls-" + appearance);

    // The beep's pop-up, its other choice taken: the camera takes the change and is read again.
    ASSERT_TRUE(session.click("Camera", beepPopUp.first, beepPopUp.second));
    ASSERT_TRUE(waitForMenu());
    settledScreenshot("korvane-camera-beep-menu-" + appearance);
    press("Down");
    press("Return");
    ASSERT_TRUE(waitUntil([&] { return !camera->writes().empty(); }, 20s)) << log();
    const auto writes = camera->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].method, "PUT");
    EXPECT_EQ(writes[0].target, "/ccapi/ver100/functions/beep");
    EXPECT_EQ(writes[0].body, R"({"value":"disable"})");
    const QImage changed = settledScreenshot("korvane-camera-beep-changed-" + appearance);
    EXPECT_TRUE(strong(changed, badge)) << "no dot beside Camera while it is connected";

    // The beep set back on the camera's body shows after Refresh (Ctrl+R), on the same page.
    ASSERT_TRUE(waitUntil([&] { return reads("/functions/beep") >= 2; }, 20s)) << log();
    camera->offerSetting("functions/beep", "enable", {"enable", "disable"});
    press("ctrl+r");
    ASSERT_TRUE(waitUntil([&] { return reads("/functions/beep") >= 3; }, 20s)) << "Refresh read nothing";
    settledScreenshot("korvane-camera-controls-refreshed-" + appearance);

    // Formatting the card asks first; Escape leaves the card as it is.
    ASSERT_TRUE(session.click("Camera", formatButton.first, formatButton.second));
    ASSERT_TRUE(waitForTitle("Format card?")) << ::testing::PrintToString(windowTitles());
    focus("Format card?");
    EXPECT_FALSE(holdsBlackPatch(shot("korvane-camera-format-sheet-" + appearance, "Format card?")));
    press("Escape");
    ASSERT_TRUE(waitUntil([&] { return !session.hasTitle("Format card?"); }, 20s))
        << ::testing::PrintToString(windowTitles());
    focus("Camera");
    const auto formats = camera->requests();
    EXPECT_TRUE(std::none_of(formats.begin(), formats.end(), [](const auto& request) {
        return request.target.ends_with("/functions/cardformat");
    })) << "the card was formatted without a yes";

    // Disconnect: the session ends, the badge goes and the connect page offers the camera again.
    ASSERT_TRUE(session.click("Camera", disconnectButton.first, disconnectButton.second));
    ASSERT_TRUE(waitUntil(
        [&] { return !strong(screenshot("korvane-camera-disconnected-" + appearance), badge); }, 20s))
        << "the dot stayed after Disconnect";
    // Left on the controls, the screen says no camera is connected; its button leads to the
    // connect page, where the camera just used is offered again.
    settledScreenshot("korvane-camera-disconnected-" + appearance);
    ASSERT_TRUE(session.click("Camera", connectACamera.first, connectACamera.second));
    settledScreenshot("korvane-camera-connect-saved-" + appearance);

    // Its Connect signs in with the login kept for it: connected again, the dot is back.
    const std::size_t asked = camera->requests().size();
    ASSERT_TRUE(session.click("Camera", savedConnect.first, savedConnect.second));
    ASSERT_TRUE(
        waitUntil([&] { return strong(screenshot("korvane-camera-reconnected-" + appearance), badge); }, 20s))
        << "not connected again with the saved login";
    const auto again = camera->requests();
    EXPECT_TRUE(
        std::any_of(again.begin() + static_cast<std::ptrdiff_t>(asked), again.end(),
                    [](const auto& request) { return request.target.ends_with("/deviceinformation"); }));
}

INSTANTIATE_TEST_SUITE_P(Appearances, CameraWalk, ::testing::Values("light", "dark"));

} // namespace
