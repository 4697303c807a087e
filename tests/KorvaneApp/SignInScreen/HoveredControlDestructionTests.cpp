#include "KorvaneApp/SignInScreen/SignInControls.h"
#include "KorvaneApp/Widgets/ChipPopUpButton.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/LinkButton.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

// A row's own pill that removes the row, or a screen rebuilt under the pointer, destroys a
// control while it shows hover. QWidget's destructor still hides the widget and moves the
// pointer off it after the control's own part is gone; none of that may reach the control.
// The sanitizer build turns a touch of the destroyed part into a failure.

namespace {

struct KitControl {
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;
    // Whether the control tells that it shows hover.
    std::function<bool(QWidget*)> hovering;
};

void PrintTo(const KitControl& c, std::ostream* os) {
    *os << c.name;
}

std::vector<KitControl> kitControls() {
    return {
        {"PillButton",
         [](QWidget* parent) {
             return new PillButton("Remove", "trash", PillButton::Tone::secondary, PillButton::Size::regular,
                                   parent);
         },
         [](QWidget* w) { return static_cast<PillButton*>(w)->isHovering(); }},
        {"ChipPopUpButton",
         [](QWidget* parent) {
             auto* chip = new ChipPopUpButton(false, parent);
             chip->addItems({"All uploads", "Failed"});
             return chip;
         },
         [](QWidget* w) { return static_cast<ChipPopUpButton*>(w)->isHovering(); }},
        {"LinkButton", [](QWidget* parent) { return new LinkButton("Open story", parent); },
         [](QWidget* w) { return static_cast<LinkButton*>(w)->isHovering(); }},
        {"SegmentedPicker",
         [](QWidget* parent) {
             auto* picker = new SegmentedPicker({"Photos", "Videos", "All"},
                                                SegmentedPicker::TrackingMode::selectOne, nullptr, parent);
             picker->setSelectedSegment(0);
             return picker;
         },
         [](QWidget* w) { return static_cast<SegmentedPicker*>(w)->hovered().has_value(); }},
        // The sign-in screen goes away under the pointer the moment its "Verify" signs in.
        {"SignInButton",
         [](QWidget* parent) {
             return new SignInButton("Verify", SignInButton::Tone::ink, std::nullopt, false, parent);
         },
         [](QWidget* w) { return static_cast<SignInButton*>(w)->isHovering(); }},
    };
}

struct HoveredControlDestruction : KitFixture, ::testing::WithParamInterface<KitControl> {
    // Brings the real pointer over `w` through Qt's own enter handling.
    static void hover(QWidget* w, const KitControl& control) {
        QTest::mouseMove(w->window(), w->mapTo(w->window(), w->rect().center()));
        ASSERT_TRUE(w->underMouse()) << control.name;
        ASSERT_TRUE(control.hovering(w)) << control.name << " shows no hover";
    }
};

} // namespace

TEST_P(HoveredControlDestruction, DeletingAHoveredControlInsideAShownWindow) {
    const KitControl& control = GetParam();
    QWidget* w = control.make(&window);
    w->setGeometry(20, 20, 180, 28);
    showActive();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    hover(w, control);
    delete w;
    // The window goes on tracking the pointer without the control.
    QTest::mouseMove(&window, QPoint(5, 5));
    QTest::mouseMove(&window, QPoint(60, 30));
}

TEST_P(HoveredControlDestruction, DeletingAShownTopLevelControlUnderThePointer) {
    const KitControl& control = GetParam();
    QWidget* w = control.make(nullptr);
    w->resize(180, 28);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::setActiveWindow(w);
    hover(w, control);
    delete w;
}

TEST_P(HoveredControlDestruction, DeletingTheWindowThatHoldsAHoveredControl) {
    const KitControl& control = GetParam();
    auto* screen = new QWidget;
    screen->resize(240, 80);
    QWidget* w = control.make(screen);
    w->setGeometry(20, 20, 180, 28);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    QApplication::setActiveWindow(screen);
    hover(w, control);
    delete screen;
}

INSTANTIATE_TEST_SUITE_P(Kit, HoveredControlDestruction, ::testing::ValuesIn(kitControls()),
                         [](const auto& info) { return std::string(info.param.name); });
