/*
 * Runs the flicker and lens control widgets against an emulated camera and checks both what they
 * show and what they send. A test offers endpoints, which also builds the model and connects it,
 * then copies the model's capabilities into a widget it made itself, since these widgets take them
 * through a plain field. Clicks and slider calls start requests, settleUntil waits for a flag, a
 * value or a request count, and the emulator's logs tell which bodies went out. Refusals surface
 * in the shared errors object, so an empty notice list is checked as carefully as a full one.
 */
#include "CameraPageSupport.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLiveViewControls.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/Label.h"

#include <QSlider>
#include <QTest>
#include <algorithm>

namespace korvane {
namespace {

using testing::CameraEmulator;

class CameraLiveControlsTest : public testing::CameraPageTest {
protected:
    // The endpoints must be listed before the model connects: the tests dereference the model's
    // capabilities as soon as this returns.
    void offer(const std::vector<std::pair<std::string, std::string>>& endpoints) {
        offerEndpoints(endpoints);
        makeModel();
        connect();
    }
    // Joins two logs. Bodies of the write log come first, repeats included; a POST from the
    // request log is added only when no equal body is listed yet. The size can therefore be
    // smaller than the number of requests, which requestsTo counts one by one.
    std::vector<std::string> bodiesSentTo(const std::string& suffix) const {
        std::vector<std::string> bodies;
        for (const auto& write : emulator.writes()) {
            if (write.target.ends_with(suffix)) {
                bodies.push_back(write.body);
            }
        }
        for (const auto& request : emulator.requests()) {
            if (request.method == "POST" && request.target.ends_with(suffix) &&
                std::ranges::none_of(bodies, [&](const std::string& body) { return body == request.body; })) {
                bodies.push_back(request.body);
            }
        }
        return bodies;
    }
    // Counts requests that are still waiting for their answer too, which lets a test see that a
    // gated request has arrived.
    std::size_t requestsTo(const std::string& suffix, const std::string& method) const {
        const auto requests = emulator.requests();
        return static_cast<std::size_t>(std::ranges::count_if(requests, [&](const auto& request) {
            return request.method == method && request.target.ends_with(suffix);
        }));
    }
};

TEST_F(CameraLiveControlsTest, FlickerDetectionShowsItsStateThenTheCamerasVerdict) {
    offer({{"shooting/control/flickerdetection", R"({"result":"ng"})"}});
    CameraFlickerControls flicker(errors, model);
    flicker.capabilities = *model->state().capabilities;
    flicker.refresh();
    ASSERT_FALSE(flicker.detectButton()->isHidden());
    QTest::mouseClick(flicker.detectButton(), Qt::LeftButton);
    // Checked without settling in between: title and enabled state have to change within the click
    // itself, before any answer can come.
    EXPECT_EQ(flicker.detectButton()->title(), "Detecting\u2026");
    EXPECT_FALSE(flicker.detectButton()->isEnabled());
    settleUntil([&] { return !flicker.flags().detecting; });
    EXPECT_EQ(flicker.detectResult()->text(), "No flicker");
    EXPECT_FALSE(flicker.detectResult()->isHidden());
    EXPECT_EQ(flicker.detectButton()->title(), "Detect flicker");
    EXPECT_TRUE(errors.notices().empty());

    // A refusal is reported and the last verdict stays.
    emulator.override("/ccapi/ver100/shooting/control/flickerdetection",
                      {.status = 400, .body = R"({"message":"Invalid parameter"})"});
    // The verdict text is the same before and after this click, so the notice below is what proves
    // that the second request was made and refused.
    QTest::mouseClick(flicker.detectButton(), Qt::LeftButton);
    settleUntil([&] { return !flicker.flags().detecting; });
    EXPECT_EQ(flicker.detectResult()->text(), "No flicker");
    // An assertion, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(errors.notices().size(), 1u);
    EXPECT_EQ(errors.notices().front().scope, ErrorCenterScope::camera);
}

TEST_F(CameraLiveControlsTest, ACancelledScanFailsSilentlyAndItsButtonWaitsForTheCancel) {
    offer({{"shooting/control/hfflickerdetection", ""}});
    CameraFlickerControls flicker(errors, model);
    flicker.capabilities = *model->state().capabilities;
    flicker.refresh();
    // The scan is held by the camera until the test lets it fail.
    emulator.override(
        "/ccapi/ver100/shooting/control/hfflickerdetection",
        {.status = 400, .body = R"({"message":"Invalid parameter"})", .times = 1, .gate = "scan"});
    // The override serves a single request. The scan uses it up and waits at the gate, while the
    // cancel, a second POST to the same target, is answered at once.
    QTest::mouseClick(flicker.hfButton(), Qt::LeftButton);
    // Fixes the order: the scan has to arrive before the cancel is clicked, or the cancel could
    // take the gated answer.
    settleUntil([&] { return requestsTo("shooting/control/hfflickerdetection", "POST") == 1; });
    EXPECT_EQ(flicker.hfButton()->title(), "Cancel scan");
    EXPECT_TRUE(flicker.hfButton()->isEnabled());
    EXPECT_FALSE(flicker.applySwitch()->toggle()->isEnabled());

    // The cancel keeps the button from a second press until it is answered; the scan goes on.
    QTest::mouseClick(flicker.hfButton(), Qt::LeftButton);
    EXPECT_EQ(flicker.hfButton()->title(), "Cancel scan");
    EXPECT_FALSE(flicker.hfButton()->isEnabled());
    settleUntil([&] { return !flicker.flags().cancelling; });
    EXPECT_EQ(requestsTo("shooting/control/hfflickerdetection", "POST"), 2u);
    EXPECT_TRUE(flicker.flags().scanning);
    EXPECT_TRUE(flicker.hfButton()->isEnabled());

    // Opening the gate lets the 400 through. The same refusal puts a notice in the list for the
    // plain detection above; here the scan was cancelled first, so neither a notice nor a result
    // may appear.
    emulator.server().openGate("scan");
    settleUntil([&] { return !flicker.flags().scanning; });
    EXPECT_EQ(flicker.hfButton()->title(), "Detect HF flicker");
    EXPECT_TRUE(errors.notices().empty());
    EXPECT_TRUE(flicker.hfResult()->isHidden());
}

TEST_F(CameraLiveControlsTest, TheZoomSliderSendsTheSnappedPositionOnlyWhenLetGo) {
    offer({{"shooting/control/zoom", R"({"value":20,"ability":{"min":0,"max":100,"step":5}})"}});
    CameraLensControls lens(errors, model);
    lens.capabilities = *model->state().capabilities;
    lens.loadZoom();
    // The zoom stays empty until the camera has answered; only then do row, slider and text have
    // something to show.
    settleUntil([&] { return lens.zoom().has_value(); });
    ASSERT_FALSE(lens.rows().front()->isHidden());
    EXPECT_EQ(lens.slider()->value(), 20);
    EXPECT_EQ(lens.zoomValue()->text(), "20");
    emulator.clearOverride("/ccapi/ver100/shooting/control/zoom");

    QSlider* slider = lens.slider();
    slider->setSliderDown(true);
    // With steps of 5 from 0, 12 lies 2.4 steps up, which rounds to 2 and gives 10.
    slider->setValue(12);
    // A plain settle, since nothing is expected to happen: it gives a request sent too early the
    // time to show up in the log.
    settle();
    EXPECT_EQ(lens.zoomValue()->text(), "10"); // shown snapped while dragging, sent on release
    EXPECT_TRUE(bodiesSentTo("shooting/control/zoom").empty());
    slider->setSliderDown(false);
    settleUntil([&] { return !lens.sendingZoom(); });
    EXPECT_EQ(bodiesSentTo("shooting/control/zoom"), std::vector<std::string>{R"({"value":10})"});
    EXPECT_EQ(lens.zoom()->value, 10);

    // Let go at the known position: nothing goes out.
    slider->setSliderDown(true);
    // 11 is 2.2 steps and snaps to 10 again, the position already known. The comparison is made
    // after snapping, not on the raw slider value.
    slider->setValue(11);
    slider->setSliderDown(false);
    settle();
    EXPECT_EQ(bodiesSentTo("shooting/control/zoom").size(), 1u);

    // The camera's own zoom change shows, held to int.
    CameraEventNotice event;
    // 1e12 is far above both the int limit of 2147483647 and the ability's maximum of 100. The
    // expected result is the int limit, so an event's value is not cut to the listed range.
    event.settings["zoom"] = CameraSettingSnapshot{CameraValue::number(1e12), {}};
    lens.handle(event);
    EXPECT_EQ(lens.zoom()->value, std::numeric_limits<int>::max());
    EXPECT_TRUE(errors.notices().empty());
}

TEST_F(CameraLiveControlsTest, AManualZoomSwitchDisablesTheZoomButtonsAndAHeldOneStopsWhenReleased) {
    // The status is offered here but read only by loadPowerZoom further down, so the first half of
    // the test runs without one.
    offer({{"shooting/control/powerzoom", ""},
           {"devicestatus/powerzoomstatus", R"({"status":true,"sw":"mz","moving":false,"location":"wide",
              "equip":true,"battery":true,"lock":false,"limit":false,"temperature":"normal"})"}});
    CameraLensControls lens(errors, model);
    lens.capabilities = *model->state().capabilities;
    lens.refresh();
    // No status yet: the group follows the capability, the buttons work.
    EXPECT_FALSE(lens.rows().back()->isHidden());
    EXPECT_TRUE(lens.wide()->isEnabled());

    QTest::mousePress(lens.wide(), Qt::LeftButton);
    settleUntil([&] { return bodiesSentTo("shooting/control/powerzoom").size() == 1; });
    // Ends the hold without any mouse event, and that alone has to send the stop.
    lens.releaseHolds();
    EXPECT_FALSE(lens.wide()->holding());
    settleUntil([&] { return bodiesSentTo("shooting/control/powerzoom").size() == 2; });
    const std::vector<std::string> sent = bodiesSentTo("shooting/control/powerzoom");
    EXPECT_NE(sent[0].find("wide"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("stop"), std::string::npos) << sent[1];
    // The hold is already over when the mouse comes up, so this late release must not send a
    // second stop.
    QTest::mouseRelease(lens.wide(), Qt::LeftButton);
    settle();
    EXPECT_EQ(bodiesSentTo("shooting/control/powerzoom").size(), 2u);

    // The status reports the unit equipped, unlocked and at normal temperature, which leaves the
    // "mz" switch as the reason for the disabled buttons.
    lens.loadPowerZoom();
    settleUntil([&] { return lens.powerZoom().status.has_value(); });
    EXPECT_FALSE(lens.wide()->isEnabled());
    EXPECT_FALSE(lens.tele()->isEnabled());
    EXPECT_FALSE(lens.manualHint()->isHidden());
    EXPECT_TRUE(errors.notices().empty());
}

} // namespace
} // namespace korvane
