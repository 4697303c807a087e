/*
 * Pins the hub's text and rebuild rules with plain values, without a widget or a camera: one test
 * fills a camera summary in two stages to go from the fallback texts to the reported ones, the
 * other changes a state step by step against what was shown last.
 */
#include "KorvaneApp/CameraScreen/CameraHubRules.h"

#include <gtest/gtest.h>

using namespace korvane;
namespace H = korvane::CameraHubRules;

namespace {

TEST(CameraHubRulesTest, TheCameraIsNamedWithItsLensAndAddress) {
    CameraDeviceSummary camera;
    camera.host = "192.168.1.2";
    camera.port = 443;
    EXPECT_EQ(H::title(camera), "Camera");
    EXPECT_EQ(H::subtitle(camera), "No lens reported \u00B7 192.168.1.2:443");
    camera.model = "EOS R5";
    camera.lens = "RF24-105mm F4 L IS USM";
    EXPECT_EQ(H::title(camera), "EOS R5");
    EXPECT_EQ(H::subtitle(camera), "RF24-105mm F4 L IS USM \u00B7 192.168.1.2:443");
    EXPECT_EQ(H::batteryLabel("80"), "Battery 80%");
    EXPECT_EQ(H::batteryLabel("full"), "Battery Full");
    EXPECT_EQ(H::cards().back().route, CameraRoute::album({})) << "the album of no particular card";
}

TEST(CameraHubRulesTest, OnlyAChangedCameraOrBatteryRebuildsTheColumn) {
    CameraState state;
    state.phase = CameraPhase::connected;
    CameraDeviceSummary camera;
    camera.host = "192.168.1.2";
    camera.model = "EOS R5";
    state.camera = camera;
    state.batteryLevel = "80";
    EXPECT_TRUE(H::needsRebuild(std::nullopt, state)) << "the first render";
    // Has to keep the values of this moment, since the state is changed under it below. The
    // battery goes back to 80 before the lens changes, so the last expectation has the lens as its
    // sole cause.
    const H::Shown shown{state.camera, state.batteryLevel};
    state.liveViewActive = true;
    state.recording = true;
    EXPECT_FALSE(H::needsRebuild(shown, state));
    state.batteryLevel = "60";
    EXPECT_TRUE(H::needsRebuild(shown, state));
    state.batteryLevel = "80";
    state.camera->lens = "RF50mm";
    EXPECT_TRUE(H::needsRebuild(shown, state));
}

} // namespace
