#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"
#include "KorvaneApp/CameraScreen/CameraTextRows.h"
#include "KorvaneApp/Kit/ApplicationPalette.h"
#include "KorvaneApp/Kit/Brand.h"
#include "KorvaneApp/Runtime/MainActorFixture.h"
#include "UI/Appearance.h"
#include "UI/Label.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPainter>

using namespace korvane;

namespace {

using CameraKitPicturesTest = MainActorFixture;

// The window's ground under a page, as the screen's root paints it.
class Ground : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Brand::background().resolve(this));
    }
};

void save(QWidget* view, const char* name, AppearanceName appearance) {
    Appearance::set(view, appearance);
    // The program gives the stock controls the palette of its appearance.
    view->setPalette(applicationPalette(appearance));
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        view->layout()->activate();
    }
    const QImage image = view->grab().toImage();
    ASSERT_TRUE(image.save(QDir(QStringLiteral(KORVANE_TEST_BINARY_DIR)).filePath(QString::fromLatin1(name))))
        << name;
    const bool darkBackground = image.pixelColor(4, image.height() - 4).lightness() < 128;
    EXPECT_EQ(darkBackground, appearance == AppearanceName::darkAqua) << name;
}

// A sample page of the kit and a state view, light and dark, for looking at.
TEST_F(CameraKitPicturesTest, TheKitInBothAppearances) {
    Ground ground;
    ground.resize(760, 600);
    auto* page = new CameraPageViewController();
    auto* groundLayout = new QVBoxLayout(&ground);
    groundLayout->setContentsMargins(0, 0, 0, 0);
    groundLayout->addWidget(page);

    auto* popUp = new CameraPopUp("Drive mode");
    popUp->update({"single", "continuous", "self-timer"}, "continuous");
    auto* stepper = new CameraStepper("Exposure compensation");
    stepper->setSetting({3, -9, 9, 1});
    auto* pill = new CameraSettingPill("ISO");
    pill->update(CameraSettingSnapshot{CameraValue::number(400), {}});
    auto* choices = new CameraSettingPill("Aperture");
    choices->update(CameraSettingSnapshot{CameraValue::string("f5.6"),
                                          {CameraValue::string("f4.0"), CameraValue::string("f5.6")}});
    auto* pills = new CameraFlowView();
    pills->setItems({pill, choices});
    auto* meter = new CameraMeterView();
    meter->fraction = 0.62;
    auto* card = new CameraCardView(
        {makeCameraRow("Drive mode", {popUp}), new CameraSwitchRow("Beep on focus", true), stepper,
         makeCameraRow("Shooting", {}, "Fixed ones are set by the camera's mode dial"), pills,
         new CameraTextRow("Owner name", "Ann Example", nullptr, nullptr, nullptr, [] {}),
         new CameraTextRow("File name prefix", "IMG", nullptr, nullptr, nullptr),
         new CameraCreateFolderRow(std::string("ABCDE"), false, nullptr),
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
    save(&ground, "camera-kit-light.png", AppearanceName::aqua);
    save(&ground, "camera-kit-dark.png", AppearanceName::darkAqua);

    page->showState(makeCameraStateView(
        "camera", "No camera connected",
        "Connect a camera to use live view, shooting settings, and the card browser.",
        {new CameraButton("Try again", std::nullopt, PillButton::Tone::secondary)}, false));
    ground.resize(760, 420);
    save(&ground, "camera-state-light.png", AppearanceName::aqua);
    save(&ground, "camera-state-dark.png", AppearanceName::darkAqua);
}

} // namespace
