#pragma once

// The camera screen's road tests: the built program against the local service and a camera
// emulator of the test's own on a loopback address, connected to by its address and login as a
// person types them (no network search is started).
#include "ProgramRoadTesting.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/TemporaryDirectory.h"

#include <functional>

namespace korvane::endtoend {

using korvane::testing::CameraEmulator;

struct CameraRoad : ProgramRoad, ::testing::WithParamInterface<const char*> {
    korvane::testing::TemporaryDirectory card;
    std::unique_ptr<CameraEmulator> camera;

    // Where things are in the window, in its own pixels.
    static constexpr std::pair<int, int> hostField{764, 282};
    static constexpr std::pair<int, int> portField{1113, 282};
    static constexpr std::pair<int, int> userField{657, 344};
    static constexpr std::pair<int, int> passwordField{657, 375};
    // The hub's tabs, the album's Save button and the check boxes of its first row of tiles.
    static constexpr std::pair<int, int> liveTab{1021, 83};
    static constexpr std::pair<int, int> cardTab{1088, 83};
    static constexpr std::pair<int, int> saveButton{1150, 259};
    static constexpr std::pair<int, int> tileChecks[] = {{310, 310}, {505, 310}, {699, 310}};
    // The header's Disconnect, and the Connect of the first camera the connect page remembers.
    static constexpr std::pair<int, int> disconnectButton{1255, 83};
    static constexpr std::pair<int, int> savedConnect{1078, 570};

    // The card holds `photos` photos and a movie.
    void SetUpCamera(int photos) {
        ProgramRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        CameraEmulator::makeCard(card.path(), photos);
        camera = std::make_unique<CameraEmulator>(CameraEmulator::Options{.cardFolder = card.path()});
    }
    void TearDown() override {
        ProgramRoad::TearDown();
        if (HasFailure() && camera) {
            for (const auto& request : camera->requests()) {
                std::cerr << "camera: " << request.method << " " << request.target << "\n";
            }
        }
    }

    // On the camera screen's connect page: the address, port, user and password typed into the
    // form and Return pressed, until the camera is asked who it is (the hub follows). Call it in
    // ASSERT_NO_FATAL_FAILURE.
    void connectByAddress() {
        ASSERT_TRUE(session.click("Camera", hostField.first, hostField.second));
        EXPECT_TRUE(session.type(camera->address()));
        ASSERT_TRUE(session.click("Camera", portField.first, portField.second));
        press("ctrl+a");
        EXPECT_TRUE(session.type(std::to_string(camera->port())));
        ASSERT_TRUE(session.click("Camera", userField.first, userField.second));
        EXPECT_TRUE(session.type(camera->user()));
        ASSERT_TRUE(session.click("Camera", passwordField.first, passwordField.second));
        EXPECT_TRUE(session.type(camera->password()));
        press("Return");
        ASSERT_TRUE(camera->waitForRequest(
            [](const auto& request) { return request.target.ends_with("/deviceinformation"); }, 20s))
            << log();
    }

    // The album's checked photos saved to the folder `saved`, typed into the chooser that Save
    // opens; `chooserOpen` runs while the chooser has the keyboard. Call it in
    // ASSERT_NO_FATAL_FAILURE.
    void saveCheckedTo(const std::string& saved, const std::function<void()>& chooserOpen = {}) {
        ASSERT_TRUE(session.click("Camera", saveButton.first, saveButton.second));
        ASSERT_TRUE(waitForWindowCount(2)) << ::testing::PrintToString(windowTitles());
        focus("Save photos to");
        if (chooserOpen) {
            chooserOpen();
        }
        // The list has the keys first; Tab reaches the path field.
        press("Tab");
        press("ctrl+a");
        EXPECT_TRUE(session.type(saved));
        press("Return");
        ASSERT_TRUE(waitForWindowCount(1)) << ::testing::PrintToString(windowTitles());
        focus("Camera");
    }
};

} // namespace korvane::endtoend
