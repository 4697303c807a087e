// The built program's camera screen on the way back from a photo and at its disclosure rows: a
// photo opened from a later page of a folder other than the one the album opens on, "‹ Album"
// pressed, and the album shows that folder at that page again; "More controls" of live view and
// "Supported endpoints" of the camera's information opened by a click on their words. The camera
// is the test's own emulator, its listings two files a page; judged from its request log and
// pictures of the window.
#include "CameraRoadTesting.h"

namespace cameraback {

using namespace korvane::endtoend;

struct CameraBack : CameraRoad {
    void SetUp() override {
        SetUpCamera(5);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A newer camera folder of two photos beside the first's five, which the album opens on;
        // listings of two files a page, so the first folder's photos run to three pages.
        for (const char* name : {"IMG_0101.JPG", "IMG_0102.JPG"}) {
            for (const auto& [from, to] :
                 {std::pair{"/sd/100EMU/IMG_0001.JPG", "/sd/101EMU/"},
                  {"/.previews/sd/100EMU/IMG_0001.JPG.thumbnail.jpg", "/.previews/sd/101EMU/"},
                  {"/.previews/sd/100EMU/IMG_0001.JPG.display.jpg", "/.previews/sd/101EMU/"}}) {
                const fs::path source = card.path() + from;
                const std::string suffix =
                    source.filename().string().substr(std::string("IMG_0001.JPG").size());
                fs::create_directories(card.path() + to);
                fs::copy_file(source, card.path() + to + name + suffix);
            }
        }
        camera = std::make_unique<CameraEmulator>(
            CameraEmulator::Options{.cardFolder = card.path(), .pageSize = 2});
        // Manual focus, which live view keeps among its more controls.
        auto endpoints = CameraEmulator::defaultEndpoints();
        endpoints.push_back(
            {.version = "ver100", .suffix = "shooting/control/drivefocus", .get = false, .post = true});
        camera->setEndpoints(std::move(endpoints));
    }

    // The folder and page of the last listing asked for since `before` requests ("100EMU?page=2"),
    // empty when none was.
    std::string listedSince(std::size_t before) const {
        std::string out;
        const auto requests = camera->requests();
        const std::string folders = "/contents/sd/";
        for (std::size_t at = before; at < requests.size(); ++at) {
            const std::string& target = requests[at].target;
            const auto found = target.find(folders);
            if (requests[at].method == "GET" && found != std::string::npos &&
                target.find("kind=") == std::string::npos) {
                out = target.substr(found + folders.size());
            }
        }
        return out;
    }
    // The card file whose display picture was asked for since `before` requests, or empty.
    std::string displayedSince(std::size_t before) const {
        const auto requests = camera->requests();
        for (std::size_t at = before; at < requests.size(); ++at) {
            const std::string& target = requests[at].target;
            if (const auto end = target.find("?kind=display"); end != std::string::npos) {
                return target.substr(target.rfind('/', end) + 1, end - target.rfind('/', end) - 1);
            }
        }
        return {};
    }
};

// Where things are in the window, in its own pixels.
constexpr std::pair<int, int> folderPopUp{574, 259};
constexpr std::pair<int, int> olderButton{864, 832};
constexpr std::pair<int, int> firstTile{384, 380};
constexpr std::pair<int, int> emptyAlbum{900, 600};
constexpr std::pair<int, int> backToAlbum{335, 149};
constexpr std::pair<int, int> infoTab{1139, 83};
// The words of the information's "Supported endpoints" and of live view's "More controls", clear
// of their chevrons.
constexpr std::pair<int, int> endpointsWords{388, 550};
constexpr std::pair<int, int> moreControlsWords{1102, 294};

TEST_P(CameraBack, BackFromAPhotoReturnsToItsFolderAndPageAndDisclosuresOpenByTheirWords) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+8", "Camera"));
    ASSERT_NO_FATAL_FAILURE(connectByAddress());
    ASSERT_TRUE(session.click("Camera", cardTab.first, cardTab.second));
    ASSERT_TRUE(waitUntil([&] { return listedSince(0).starts_with("101EMU"); }, 20s)) << listedSince(0);
    settledScreenshot("korvane-camera-back-album-" + appearance);

    // The older folder chosen from the pop-up (the newer one is first), and its next page.
    std::size_t before = camera->requests().size();
    ASSERT_TRUE(session.click("Camera", folderPopUp.first, folderPopUp.second));
    ASSERT_TRUE(waitForMenu());
    settledScreenshot("korvane-camera-back-folder-menu-" + appearance);
    press("Down");
    press("Return");
    ASSERT_TRUE(waitUntil([&] { return listedSince(before).starts_with("100EMU"); }, 20s))
        << listedSince(before);
    settledScreenshot("korvane-camera-back-older-folder-" + appearance);
    before = camera->requests().size();
    ASSERT_TRUE(session.click("Camera", olderButton.first, olderButton.second));
    ASSERT_TRUE(waitUntil([&] { return listedSince(before).find("page=2") != std::string::npos; }, 20s))
        << listedSince(before);
    // The pointer off the button, which it would draw as under the pointer.
    ASSERT_TRUE(session.click("Camera", emptyAlbum.first, emptyAlbum.second));
    const QImage page = settledScreenshot("korvane-camera-back-page-" + appearance);

    // A photo of that page opened, and "‹ Album": the same folder at the same page, drawn as it
    // was left.
    before = camera->requests().size();
    ASSERT_TRUE(session.click("Camera", firstTile.first, firstTile.second));
    std::string opened;
    ASSERT_TRUE(waitUntil(
        [&] {
            opened = displayedSince(before);
            return !opened.empty();
        },
        20s))
        << log();
    settledScreenshot("korvane-camera-back-photo-" + appearance);
    before = camera->requests().size();
    ASSERT_TRUE(session.click("Camera", backToAlbum.first, backToAlbum.second));
    ASSERT_TRUE(waitUntil([&] { return !listedSince(before).empty(); }, 20s))
        << "the album was not read again";
    EXPECT_EQ(listedSince(before), "100EMU?page=2") << "back from " << opened;
    const QImage back = settledScreenshot("korvane-camera-back-returned-" + appearance);
    EXPECT_TRUE(back == page) << "the album is not as it was left: korvane-camera-back-returned-"
                              << appearance;

    // The disclosure rows open from a click on their words, not only on the chevron, and close
    // from another: what shows under the row changes, then is as it was.
    const auto opensFromItsWords = [&](const std::string& name, std::pair<int, int> words) {
        SCOPED_TRACE(name);
        const QRect under(words.first - 100, words.second + 16, 340, 200);
        const QImage closed =
            settledScreenshot("korvane-camera-back-" + name + "-closed-" + appearance, true);
        ASSERT_TRUE(session.click("Camera", words.first, words.second));
        ASSERT_TRUE(waitUntil(
            [&] {
                return screenshot("korvane-camera-back-" + name + "-open-" + appearance,
                                  shownWindows().front().first)
                           .copy(under) != closed.copy(under);
            },
            20s))
            << "nothing opened under the row";
        settledScreenshot("korvane-camera-back-" + name + "-open-" + appearance, true);
        ASSERT_TRUE(session.click("Camera", words.first, words.second));
        EXPECT_TRUE(waitUntil(
            [&] {
                return screenshot("korvane-camera-back-" + name + "-closed-again-" + appearance,
                                  shownWindows().front().first)
                           .copy(under) == closed.copy(under);
            },
            20s))
            << "the row did not close again";
    };
    ASSERT_TRUE(session.click("Camera", infoTab.first, infoTab.second));
    ASSERT_TRUE(camera->waitForRequest(
        [](const auto& request) { return request.target.ends_with("/devicestatus/storage"); }, 20s))
        << log();
    ASSERT_NO_FATAL_FAILURE(opensFromItsWords("endpoints", endpointsWords));
    ASSERT_TRUE(session.click("Camera", liveTab.first, liveTab.second));
    ASSERT_TRUE(camera->waitForRequest(
        [](const auto& request) {
            return request.method == "GET" && request.target.find("/shooting/liveview/") != std::string::npos;
        },
        20s))
        << log();
    ASSERT_NO_FATAL_FAILURE(opensFromItsWords("more-controls", moreControlsWords));
}

INSTANTIATE_TEST_SUITE_P(Appearances, CameraBack, ::testing::Values("light", "dark"));

} // namespace cameraback
