/*
 * Drives the small widgets of the camera pages on the GUI thread and compares what they show with
 * what they report. Several tests run a table of cases through one body: the input is applied, the
 * visible state is read back, and the callbacks are collected in a vector that must match exactly.
 * A rule shared by the pop-up, stepper and toggle runs through them: a state set from code changes
 * only the display, and a user's action is what calls the listeners. The steps are sent as Qt
 * events and signals, so no test waits for a real pointer or desktop.
 */
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SwitchButton.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <limits>

using namespace korvane;

namespace {

using CameraControlsTest = GuiThreadFixture;

// What happens to a hold button, from the user's hand or the desktop.
enum class Step {
    down,
    up,
    deactivateWindow,
    deactivateApplication,
    hide,
    removeFromParent,
    space,
    holdsOff,
    disable,
    ownerEnds
};

// Every hold ends exactly once, and the click that ends a hold is no click; keyboard activation
// is a click only; a disabled button does nothing.
TEST_F(CameraControlsTest, AHoldEndsOnceAndIsNeverAClick) {
    // The steps are played in order; heard is the full list of callbacks, and ending is how the
    // last hold ended, or nothing when no hold ever began.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> heard;
        std::optional<CameraHold::Ending> ending;
    };
    using enum Step;
    using Ending = CameraHold::Ending;
    // Where something else ends the hold before the button comes up, the later "up" must add
    // neither a second release nor a click. The last case starts a fresh hold afterwards, so its
    // ending is the mouse's and no longer the window's.
    const Case cases[] = {
        {"a hold", {down, up}, {"press", "release"}, Ending::mouseUp},
        {"window deactivated during a hold",
         {down, deactivateWindow, up},
         {"press", "release"},
         Ending::windowDeactivated},
        {"application deactivated during a hold",
         {down, deactivateApplication, up},
         {"press", "release"},
         Ending::applicationDeactivated},
        {"hidden during a hold", {down, hide, up}, {"press", "release"}, Ending::hidden},
        // Taken out of its parent, the button is hidden first.
        {"removed during a hold", {down, removeFromParent}, {"press", "release"}, Ending::hidden},
        {"a click with holds off", {holdsOff, down, up}, {"click"}, std::nullopt},
        {"space bar", {space}, {"click"}, std::nullopt},
        {"space bar with holds off", {holdsOff, space}, {"click"}, std::nullopt},
        {"ended by its owner", {down, ownerEnds, up}, {"press", "release"}, Ending::released},
        {"disabled", {disable, down, up, space}, {}, std::nullopt},
        {"a second hold after the window came back",
         {down, deactivateWindow, up, down, up},
         {"press", "release", "press", "release"},
         Ending::mouseUp},
    };
    for (const auto& c : cases) {
        // Each case gets its own window and button, since holds switched off or a disabled button
        // would otherwise carry over into the next.
        QWidget window;
        window.resize(200, 100);
        auto* button = new CameraHoldButton(&window);
        button->setGeometry(10, 10, 80, 30);
        std::vector<std::string> heard;
        // The callbacks write into heard by reference, so listening is declared after it and goes
        // first when the case ends.
        Lifetime listening;
        button->onPress.subscribe(listening, [&] { heard.push_back("press"); });
        // A hold always ends while the button is still in its window.
        button->onRelease.subscribe(listening, [&] {
            heard.push_back(button->window() == &window ? "release" : "release elsewhere");
        });
        button->onClick.subscribe(listening, [&] { heard.push_back("click"); });
        window.show();
        // Takes over the button once it has no parent to delete it. It lives to the end of the
        // case because the checks after the steps still read the button.
        std::unique_ptr<CameraHoldButton> removed;
        for (Step step : c.steps) {
            switch (step) {
            case down:
                QTest::mousePress(button, Qt::LeftButton);
                break;
            case up:
                QTest::mouseRelease(button, Qt::LeftButton);
                break;
            case deactivateWindow: {
                // Sent to the window and not to the button, which has to notice by itself that its
                // window lost the focus.
                QEvent event(QEvent::WindowDeactivate);
                QApplication::sendEvent(&window, &event);
                break;
            }
            case deactivateApplication:
                // The signal is emitted by hand, so the hold ends without the desktop having to
                // switch to another application.
                emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
                break;
            case hide:
                button->hide();
                break;
            case removeFromParent:
                button->setParent(nullptr);
                removed.reset(button);
                break;
            case space:
                QTest::keyClick(button, Qt::Key_Space);
                break;
            case holdsOff:
                button->setHolds(false);
                break;
            case disable:
                button->setEnabled(false);
                break;
            case ownerEnds:
                // Called twice on purpose: the second call finds no hold and must not report
                // another release.
                button->releaseHold();
                button->releaseHold();
                break;
            }
        }
        EXPECT_EQ(heard, c.heard) << c.what;
        EXPECT_FALSE(button->holding()) << c.what;
        // The ending stays readable after the hold is over, which lets it be checked here once all
        // steps are done.
        EXPECT_EQ(button->hold().ending(), c.ending) << c.what;
    }
}

// The list is the values and the current one after them; a list equal to the last keeps its
// items as they were.
TEST_F(CameraControlsTest, APopUpListsTheValuesAndTheCurrentOne) {
    // A current value already in the list is not repeated, and an empty one adds no blank entry.
    EXPECT_EQ(cameraPopUpList({"a", "b"}, "c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(cameraPopUpList({"a", "b"}, "b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(cameraPopUpList({"a", "b"}, ""), (std::vector<std::string>{"a", "b"}));

    CameraPopUp popUp("ISO");
    std::vector<std::string> chosen;
    Lifetime listening;
    popUp.onChoose.subscribe(listening, [&](const std::string& value) { chosen.push_back(value); });
    popUp.update({"a", "b"}, "c");
    EXPECT_EQ(popUp.values(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(popUp.currentText(), "c");
    popUp.update({"a", "b"}, "c", [](const std::string& value) { return "ISO " + value; });
    EXPECT_EQ(popUp.itemText(0), "a") << "the same list keeps the first titles";
    // The list shrinks from a, b, c to a, b, so the items are built anew and the title function
    // finally takes effect.
    popUp.update({"a", "b"}, "b", [](const std::string& value) { return "ISO " + value; });
    EXPECT_EQ(popUp.values(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(popUp.currentIndex(), 1);
    // An empty current value adds nothing, so the list is still a, b and the items are kept; index
    // 1 is left from the update before.
    popUp.update({"a", "b"}, "", [](const std::string& value) { return "ISO " + value; });
    EXPECT_EQ(popUp.itemText(0), "ISO a");
    EXPECT_EQ(popUp.currentIndex(), 1) << "no current value leaves the selection";
    EXPECT_TRUE(chosen.empty()) << "updates choose nothing";
    // Qt emits activated for a user's choice and not for a change made from code. Index 0 must
    // give the value "a", not its title "ISO a".
    emit popUp.activated(0);
    EXPECT_EQ(chosen, std::vector<std::string>{"a"});
    EXPECT_EQ(popUp.accessibleName(), "ISO");
}

// With choices the pill is a pop-up; without, the value read-only with the fixed tooltip.
TEST_F(CameraControlsTest, ASettingPillShowsChoicesOrTheFixedValue) {
    CameraSettingPill pill("ISO");
    // Shown first, so that the hidden state checked next comes from the update and not from a
    // widget that was never shown.
    pill.show();
    pill.update(std::nullopt);
    EXPECT_TRUE(pill.isHidden());

    pill.update(CameraSettingSnapshot{CameraValue::number(100), {}});
    EXPECT_FALSE(pill.isHidden());
    EXPECT_TRUE(pill.popUp()->isHidden());
    EXPECT_EQ(pill.readOnly()->text(), "100");
    EXPECT_EQ(pill.toolTip(), "ISO is set by the camera in this mode");
    EXPECT_EQ(pill.readOnly()->toolTip(), pill.toolTip());
    EXPECT_EQ(pill.readOnly()->accessibilityLabel(), "ISO, 100");

    std::vector<std::string> changed;
    Lifetime listening;
    pill.onChange.subscribe(listening, [&](const std::string& value) { changed.push_back(value); });
    // The same pill now turns from read-only to pop-up, so the old label and tooltip must go. The
    // current value is null and not among the choices, so it is added after them as a dash and
    // selected.
    pill.update(
        CameraSettingSnapshot{CameraValue::null(), {CameraValue::string("auto"), CameraValue::number(200)}});
    EXPECT_TRUE(pill.readOnly()->isHidden());
    EXPECT_FALSE(pill.popUp()->isHidden());
    EXPECT_TRUE(pill.toolTip().isEmpty());
    EXPECT_EQ(pill.popUp()->values(), (std::vector<std::string>{"auto", "200", "\u2014"}));
    EXPECT_EQ(pill.popUp()->currentText(), "\u2014");
    // Index 1 is the number 200 in the setting; the listener hears it as the text "200".
    emit pill.popUp()->activated(1);
    EXPECT_EQ(changed, std::vector<std::string>{"200"});
}

// The buttons ask for a step within the range and show only for a setting with value, min and
// max; busy disables both.
TEST_F(CameraControlsTest, AStepperAsksForAStepWithinTheRange) {
    using Range = CameraRangeSetting;
    // The ends of the 64-bit range, where value plus or minus step no longer fits. From -2, a step
    // down of big lands one below small and must be held to small, while the step up gives big -
    // 2; from 2 the same happens at the other end.
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    constexpr auto small = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* what;
        Range setting;
        bool busy;
        // The values a step would ask for, or nothing when the setting cannot be stepped. They do
        // not depend on busy, which only disables the buttons.
        std::optional<std::int64_t> down, up;
        // With fixed the buttons are hidden; minus and plus say whether each one is enabled.
        bool fixed, minus, plus;
        std::string text;
    };
    // Targets are held to the range: at 9 in 0…10 with a step of 3, down gives 6 and up gives 10
    // instead of 12. At a limit the target equals the value, as with 0 and 0 at the minimum, and
    // that button is disabled because it would change nothing.
    const Case cases[] = {
        {"5 in 0…10", {5, 0, 10, std::nullopt}, false, 4, 6, false, true, true, "5"},
        {"at the minimum", {0, 0, 10, std::nullopt}, false, 0, 1, false, false, true, "0"},
        {"at the maximum", {10, 0, 10, std::nullopt}, false, 9, 10, false, true, false, "10"},
        {"busy", {5, 0, 10, std::nullopt}, true, 4, 6, false, false, false, "5"},
        {"step 3 at 9 of 10", {9, 0, 10, 3}, false, 6, 10, false, true, true, "9"},
        {"no maximum",
         {5, 0, std::nullopt, std::nullopt},
         false,
         std::nullopt,
         std::nullopt,
         true,
         false,
         false,
         "5"},
        {"no value",
         {std::nullopt, 0, 10, std::nullopt},
         false,
         std::nullopt,
         std::nullopt,
         true,
         false,
         false,
         "\u2014"},
        {"a step down past 64 bits", {-2, small, big, big}, false, small, big - 2, false, true, true, "-2"},
        {"a step up past 64 bits", {2, small, big, big}, false, 2 - big, big, false, true, true, "2"},
    };
    // One stepper goes through all cases, so each also checks that nothing is left of the one
    // before: the buttons hidden for "no maximum" and "no value" have to come back.
    CameraStepper stepper("Exposure");
    std::vector<std::int64_t> asked;
    Lifetime listening;
    stepper.onChange.subscribe(listening, [&](std::int64_t value) { asked.push_back(value); });
    for (const auto& c : cases) {
        // The 1 is the step used when the setting brings none: 5 goes to 4 and 6, while the case
        // with its own step of 3 ignores it.
        EXPECT_EQ(cameraStepDown(c.setting, 1), c.down) << c.what;
        EXPECT_EQ(cameraStepUp(c.setting, 1), c.up) << c.what;
        stepper.setSetting(c.setting);
        stepper.setBusy(c.busy);
        EXPECT_EQ(stepper.valueLabel()->text(), c.text) << c.what;
        EXPECT_EQ(stepper.minus()->isHidden(), c.fixed) << c.what;
        EXPECT_EQ(stepper.plus()->isHidden(), c.fixed) << c.what;
        EXPECT_EQ(stepper.minus()->isEnabled(), c.minus) << c.what;
        EXPECT_EQ(stepper.plus()->isEnabled(), c.plus) << c.what;
        EXPECT_EQ(stepper.valueLabel()->toolTip().toStdString(),
                  c.fixed ? "Exposure is set by the camera in this mode" : "")
            << c.what;
        EXPECT_EQ(stepper.valueLabel()->accessibilityLabel(), "Exposure, " + c.text) << c.what;
        asked.clear();
        // A click on a disabled button does nothing in Qt. The stepper only asks and keeps its
        // value until the next setSetting, so with 5 the two clicks ask for 4 and then 6, not for
        // 4 and then 5.
        stepper.minus()->click();
        stepper.plus()->click();
        std::vector<std::int64_t> expected;
        if (c.minus) {
            // Reading down needs a value there, and the table sets minus only in cases that have
            // one; the same goes for plus and up.
            expected.push_back(*c.down);
        }
        if (c.plus) {
            expected.push_back(*c.up);
        }
        EXPECT_EQ(asked, expected) << c.what;
    }
    EXPECT_EQ(stepper.minus()->title(), "\u2212");
    EXPECT_EQ(stepper.minus()->accessibleName(), "Decrease Exposure");
    EXPECT_EQ(stepper.plus()->accessibleName(), "Increase Exposure");
}

// The bar fills its share in the accent colour; out of range is held to empty or full.
TEST_F(CameraControlsTest, AMeterFillsItsShare) {
    EXPECT_EQ(cameraMeterFraction(1.5), 1);
    EXPECT_EQ(cameraMeterFraction(-0.2), 0);
    // A quiet NaN compares false with both limits, so plain bounds checks would let it through; it
    // counts as empty.
    EXPECT_EQ(cameraMeterFraction(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(cameraMeterFraction(0.25), 0.25);
    CameraMeterView meter;
    meter.resize(200, 5);
    const QColor accent = Brand::accent().resolve(&meter);
    // Each colour channel may be off by up to 7, so small rounding differences in drawing do not
    // decide the result.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
               std::abs(a.blue() - b.blue()) < 8;
    };
    struct Case {
        double fraction;
        bool leftFilled, rightFilled;
    };
    for (const Case& c :
         {Case{1.5, true, true}, Case{-0.2, false, false}, Case{0, false, false}, Case{0.5, true, false}}) {
        // Set unclamped, so the drawing itself has to hold 1.5 to a full bar and -0.2 to an empty
        // one.
        meter.fraction = c.fraction;
        const QImage image = meter.grab().toImage();
        // The meter is 200 wide and 5 high: x 20 lies at a tenth, x 190 at 95 percent, and y 2 is
        // the middle row. Half a bar ends near x 100, so only the left point is filled.
        EXPECT_EQ(near(image.pixelColor(20, 2), accent), c.leftFilled) << c.fraction;
        EXPECT_EQ(near(image.pixelColor(190, 2), accent), c.rightFilled) << c.fraction;
    }
}

// A click flips the toggle and says so; the camera's state set from code says nothing.
TEST_F(CameraControlsTest, AToggleButtonFollowsClicksAndTheCamera) {
    std::vector<bool> heard;
    CameraToggleButton toggle("AF", "camera");
    Lifetime hearing;
    toggle.onChange.subscribe(hearing, [&](bool on) { heard.push_back(on); });
    toggle.click();
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(toggle.fillColor(), Brand::accent().resolve(&toggle));
    toggle.setOn(false);
    EXPECT_NE(toggle.fillColor(), Brand::accent().resolve(&toggle));
    toggle.setOn(true);
    // The state changed three times, but only the click was reported.
    EXPECT_EQ(heard, std::vector<bool>{true});

    CameraSwitchRow row("Beep", true);
    std::vector<bool> switched;
    Lifetime listening;
    row.onChange.subscribe(listening, [&](bool on) { switched.push_back(on); });
    // The row starts switched on. Turned off from code it stays silent, so the click turns it on
    // again and true is the one value heard; a report from setOn would have put false before it.
    row.toggle()->setOn(false);
    row.toggle()->click();
    EXPECT_EQ(switched, std::vector<bool>{true});
    EXPECT_EQ(row.toggle()->accessibleName(), "Beep");

    bool pressed = false;
    CameraButton destructive("Delete", std::nullopt, PillButton::Tone::destructive);
    destructive.onPress.subscribe(listening, [&] { pressed = true; });
    destructive.click();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(destructive.isDestructiveAction());
}

} // namespace
