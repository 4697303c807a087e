// The built program with a camera reached over HTTPS whose certificate changes, as after a reset:
// the next connect asks, on a sheet naming the certificate trusted before and the one shown now,
// whether to trust the new one. Cancelled, nothing reaches the camera; trusted, the camera
// connects. Judged from the camera emulator's request log and pictures of the screen.
#include "CameraRoadTesting.h"

namespace {

using namespace korvane::endtoend;

struct CameraCertificate : CameraRoad {
    void SetUp() override {
        ProgramRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        CameraEmulator::makeCard(card.path(), 1);
        camera =
            std::make_unique<CameraEmulator>(CameraEmulator::Options{.tls = true, .cardFolder = card.path()});
    }
    // Requests that reached the camera since `from` and ask who it is.
    std::size_t identityReads(std::size_t from) const {
        const auto requests = camera->requests();
        return std::size_t(std::count_if(
            requests.begin() + static_cast<std::ptrdiff_t>(from), requests.end(),
            [](const auto& request) { return request.target.ends_with("/deviceinformation"); }));
    }
};

// Where things are in the window, in its own pixels.
constexpr std::pair<int, int> httpsSwitch{513, 314};
// The remembered camera's Connect once the page says why the last connect failed.
constexpr std::pair<int, int> savedConnectUnderNotice{1078, 643};
constexpr const char* sheetTitle = "Trust the camera\u2019s new certificate?";

TEST_P(CameraCertificate, AChangedCertificateIsTrustedOnlyWhenThePersonSaysSo) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+8", "Camera"));
    ASSERT_TRUE(session.click("Camera", httpsSwitch.first, httpsSwitch.second));
    ASSERT_NO_FATAL_FAILURE(connectByAddress());
    settledScreenshot("korvane-camera-tls-hub-" + appearance);
    ASSERT_TRUE(session.click("Camera", disconnectButton.first, disconnectButton.second));
    settledScreenshot("korvane-camera-tls-saved-" + appearance);

    // Reset, the camera shows another certificate: connecting asks, and cancelled, nothing is sent.
    camera->replaceCertificate();
    const std::size_t asked = camera->requests().size();
    ASSERT_TRUE(session.click("Camera", savedConnect.first, savedConnect.second));
    ASSERT_TRUE(waitForTitle(sheetTitle)) << ::testing::PrintToString(windowTitles()) << log();
    focus(sheetTitle);
    const QImage sheet = shot("korvane-camera-certificate-sheet-" + appearance, sheetTitle);
    EXPECT_FALSE(holdsBlackPatch(sheet));
    press("Escape");
    ASSERT_TRUE(waitUntil([&] { return !session.hasTitle(sheetTitle); }, 20s))
        << ::testing::PrintToString(windowTitles());
    focus("Camera");
    settledScreenshot("korvane-camera-certificate-refused-" + appearance);
    EXPECT_EQ(camera->requests().size(), asked) << "a request reached the camera without a yes";

    // Asked again at the next connect; trusted, the camera connects with it.
    ASSERT_TRUE(session.click("Camera", savedConnectUnderNotice.first, savedConnectUnderNotice.second));
    ASSERT_TRUE(waitForTitle(sheetTitle)) << ::testing::PrintToString(windowTitles()) << log();
    focus(sheetTitle);
    const QImage again = shot("korvane-camera-certificate-sheet-again-" + appearance, sheetTitle);
    ASSERT_TRUE(session.click(sheetTitle, again.width() - 95, again.height() - 32));
    ASSERT_TRUE(waitUntil([&] { return identityReads(asked) > 0; }, 20s)) << log();
    ASSERT_TRUE(waitUntil([&] { return !session.hasTitle(sheetTitle); }, 20s))
        << ::testing::PrintToString(windowTitles());
    focus("Camera");
    settledScreenshot("korvane-camera-certificate-trusted-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Appearances, CameraCertificate, ::testing::Values("light", "dark"));

} // namespace
