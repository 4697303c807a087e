/*
 * Renders the camera controls together on one page and saves four pictures, in light and dark, to
 * be judged by eye; the test itself compares nothing. Sample controls are built, grouped into
 * rows, a card and sections, and put into the page as its content. The same page is then switched
 * to its state view for the second pair, so the content pictures must be taken before that switch.
 */
#include "CameraScreenTesting.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"
#include "KorvaneApp/CameraScreen/CameraTextRows.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Label.h"

#include <QApplication>
#include <QLayout>

using namespace korvane;
using korvane::testing::saveCameraPicture;

namespace {

using CameraKitPicturesTest = GuiThreadFixture;

// A sample page of the kit and a state view, light and dark, for looking at.
TEST_F(CameraKitPicturesTest, TheKitInBothAppearances) {
    // Lives on the stack and becomes the page's parent through the layout, so the page is deleted
    // with it at the end of the test.
    korvane::testing::CameraGround ground;
    ground.resize(760, 600);
    auto* page = new CameraPage();
    auto* groundLayout = new QVBoxLayout(&ground);
    groundLayout->setContentsMargins(0, 0, 0, 0);
    groundLayout->addWidget(page);

    auto* popUp = new CameraPopUp("Drive mode");
    popUp->update({"single", "continuous", "self-timer"}, "continuous");
    auto* stepper = new CameraStepper("Exposure compensation");
    stepper->setSetting({3, -9, 9, 1});
    auto* pill = new CameraSettingPill("ISO");
    // One pill has a value without choices, the other a value out of two, so both forms appear
    // side by side.
    pill->update(CameraSettingSnapshot{CameraValue::number(400), {}});
    auto* choices = new CameraSettingPill("Aperture");
    choices->update(CameraSettingSnapshot{CameraValue::string("f5.6"),
                                          {CameraValue::string("f4.0"), CameraValue::string("f5.6")}});
    auto* pills = new CameraFlowView();
    pills->setItems({pill, choices});
    auto* meter = new CameraMeterView();
    // Agrees with the label in the row above the meter: 0.62 is 62 %.
    meter->fraction = 0.62;
    auto* card = new CameraCardView(
        {makeCameraRow("Drive mode", {popUp}), new CameraSwitchRow("Beep on focus", true), stepper,
         makeCameraRow("Shooting", {}, "Fixed ones are set by the camera's mode dial"), pills,
         new CameraTextRow("Owner name", "Ann Example", nullptr, nullptr, true),
         new CameraTextRow("File name prefix", "IMG", nullptr, nullptr),
         new CameraCreateFolderRow(std::string("ABCDE"), false),
         makeCameraRow("Card 1", {makeCameraValueLabel("62 % used")}), meter},
        QMarginsF(14, 4, 14, 4));
    auto* retry = new CameraButton("Reconnect", "arrow.clockwise", PillButton::Tone::primary);
    auto* toggle = new CameraToggleButton("Movie mode", "camera");
    toggle->setOn(true);
    page->showContent({makeCameraPageHeader("Camera controls", "EOS body", {toggle, retry}),
                       new CameraNoticeView("The camera is still handling the last command."),
                       makeCameraSection("Body", {card}, 10),
                       makeCameraFootnote("Changes are sent to the camera at once.")});
    ground.show();
    saveCameraPicture(&ground, "camera-kit-light.png", AppearanceName::light);
    saveCameraPicture(&ground, "camera-kit-dark.png", AppearanceName::dark);

    // Replaces what the page shows without making a new page; the window is made lower afterwards
    // because a state view needs less height than the full card.
    page->showState(makeCameraStateView(
        "camera", "No camera connected",
        "Connect a camera to use live view, shooting settings, and the card browser.",
        {new CameraButton("Try again", std::nullopt, PillButton::Tone::secondary)}, false));
    ground.resize(760, 420);
    saveCameraPicture(&ground, "camera-state-light.png", AppearanceName::light);
    saveCameraPicture(&ground, "camera-state-dark.png", AppearanceName::dark);
}

} // namespace
