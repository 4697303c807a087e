/*
 * Tests the segmented picker as a live widget: layout, the sliding thumb, mouse and keys, colours,
 * accessibility and the effect of a disabled parent. Each test calls make() first, which puts a
 * picker of fixed size in the fixture's window and switches the animation clock to manual, so time
 * passes only when a test advances it. Input goes in as Qt events sent straight to the picker, and
 * the action callback notes the selection it saw. The clock and the reduced motion setting are
 * shared beyond one test, so the teardown puts them back.
 */
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "UI/Animation.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

struct Picker : KitFixture {
    SegmentedPicker* picker = nullptr;
    std::vector<int> actions; // the selected segment as the action saw it

    void make(std::vector<std::string> labels,
              SegmentedPicker::TrackingMode mode = SegmentedPicker::TrackingMode::selectOne) {
        // The window is the picker's parent, so Qt deletes the picker along with it and the
        // fixture keeps a plain pointer.
        picker = new SegmentedPicker(
            labels, mode, [this](SegmentedPicker& p) { actions.push_back(p.selectedSegment()); }, &window);
        picker->setSegmentDistribution(SegmentedPicker::Distribution::fillEqually);
        // 204 points less the two margins leave 200 to divide, for example 50 each for four
        // segments.
        picker->setGeometry(0, 0, 204, 28);
        AnimationClock::setManual(true);
    }
    // The settings are restored before the base fixture takes down its own part.
    void TearDown() override {
        AnimationClock::setManual(false);
        AccessibilitySettings::setReduceMotion(false);
        KitFixture::TearDown();
    }
    // Sent straight to the picker, so the keyboard focus plays no part in these tests.
    void key(int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(picker, &e);
    }
    // In the picker's own coordinates, which is what the mouse helpers are given.
    QPointF centre(int i) const { return picker->segmentFrame(i).center(); }
};

} // namespace

TEST_F(Picker, FillEquallyDividesTheTrackInsideTwoPointMargins) {
    make({"All", "Photos", "Videos", "Failed"});
    for (int i = 0; i < 4; ++i) {
        // 200 / 4 = 50, so the segments start at 2, 52, 102 and 152.
        EXPECT_EQ(picker->segmentFrame(i), QRectF(2 + 50 * i, 2, 50, 24)) << i;
    }
    auto widths = picker->segmentWidths();
    double widest = *std::max_element(widths.begin(), widths.end());
    // Equal segments must all be as wide as the widest, plus 2 points of margin at each end; the
    // sum is rounded up to whole pixels so that no label is cut short.
    EXPECT_EQ(picker->fittingSize(), QSize(static_cast<int>(std::ceil(widest * 4 + 4)), 28));
    picker->setControlSize(ControlSize::mini);
    EXPECT_EQ(picker->fittingSize().height(), 20);
    // The value comes first and the segment second, as in the calls that set a label, an image or
    // the enabled state.
    picker->setWidth(70, 1);
    EXPECT_EQ(picker->segmentWidths()[1], 70);
}

TEST_F(Picker, TheThumbAppearsAtOnceThenSlidesAndJumpsWithReduceMotion) {
    make({"One", "Two", "Three"});
    showActive();
    picker->setSelectedSegment(0);
    EXPECT_TRUE(picker->isThumbVisible());
    // With nothing selected before, there is no earlier place to slide from, so the thumb goes
    // straight to its segment.
    EXPECT_FALSE(picker->thumbAnimations().contains("frame"));
    EXPECT_EQ(picker->thumbFrame(), picker->segmentFrame(0));

    picker->setSelectedSegment(2);
    const Animation* slide = picker->thumbAnimations().animation("frame");
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->duration, 0.22);
    EXPECT_EQ(slide->curve, (TimingCurve{0.25, 0.9, 0.3, 1.0}));
    // Half of the 0.22 seconds, so the thumb must be strictly between the two segments. Only the
    // range is checked, as the curve does not put it midway.
    AnimationClock::advance(0.11);
    double midX = picker->thumbFrame().x();
    EXPECT_GT(midX, picker->segmentFrame(0).x());
    EXPECT_LT(midX, picker->segmentFrame(2).x());
    // 0.11 + 0.12 = 0.23 seconds is past the end of the slide, so the thumb rests exactly on the
    // target.
    AnimationClock::advance(0.12);
    EXPECT_EQ(picker->thumbFrame(), picker->segmentFrame(2));

    AccessibilitySettings::setReduceMotion(true);
    picker->setSelectedSegment(1);
    EXPECT_FALSE(picker->thumbAnimations().contains("frame"));
    EXPECT_EQ(picker->thumbFrame(), picker->segmentFrame(1));
    EXPECT_TRUE(actions.empty()) << "selection set in code sends no action";
}

TEST_F(Picker, LoweringTheCountBelowTheSelectionClearsIt) {
    make({"One", "Two", "Three"});
    picker->setSelectedSegment(2);
    picker->setSegmentCount(2);
    EXPECT_EQ(picker->selectedSegment(), -1);
    EXPECT_FALSE(picker->isThumbVisible());
    // A negative count empties the picker. The two calls after it name segments that do not exist
    // and have to return without effect; they carry no expectation of their own.
    picker->setSegmentCount(-3);
    EXPECT_EQ(picker->segmentCount(), 0);
    picker->setLabel("ignored", 5);
    picker->setEnabled(false, 7);
}

TEST_F(Picker, ClicksChooseOnlyWhenReleasedOnThePressedSegment) {
    make({"One", "Two", "Three"});
    showActive();
    picker->setSelectedSegment(0);
    sendMouse(picker, QEvent::MouseButtonPress, centre(0));
    // Qt reports the buttons still held after the event, so a release of the only button comes
    // with none.
    sendMouse(picker, QEvent::MouseButtonRelease, centre(0), Qt::NoButton);
    EXPECT_TRUE(actions.empty()) << "the selected segment again sends nothing";

    sendMouse(picker, QEvent::MouseButtonPress, centre(1));
    EXPECT_EQ(picker->pressed(), 1);
    EXPECT_TRUE(picker->showsPressedBackground(1));
    // Below the picker, which is 28 points high. The x of 100 is still in the column of segment 1,
    // so it is the height alone that takes the pointer off it.
    sendMouse(picker, QEvent::MouseMove, QPointF(100, 60));
    EXPECT_EQ(picker->pressed(), std::nullopt);
    sendMouse(picker, QEvent::MouseButtonRelease, QPointF(100, 60), Qt::NoButton);
    EXPECT_TRUE(actions.empty()) << "released outside: nothing chosen";

    sendMouse(picker, QEvent::MouseButtonPress, centre(1));
    sendMouse(picker, QEvent::MouseMove, QPointF(100, 60));
    sendMouse(picker, QEvent::MouseMove, centre(1));
    EXPECT_EQ(picker->pressed(), 1);
    sendMouse(picker, QEvent::MouseButtonRelease, centre(1), Qt::NoButton);
    // Exactly one action for the whole gesture: leaving and returning neither cancels the press
    // nor repeats it.
    EXPECT_EQ(actions, std::vector<int>{1});
    EXPECT_EQ(picker->pressed(), std::nullopt);

    // Segments start 2 points down; up to 2 points above or below one still counts for it.
    EXPECT_EQ(picker->segmentIndex(QPointF(centre(2).x(), 0.2)), 2);
    EXPECT_EQ(picker->segmentIndex(QPointF(centre(2).x(), 27.8)), 2);
    EXPECT_EQ(picker->segmentIndex(QPointF(centre(2).x(), -0.5)), std::nullopt);
}

TEST_F(Picker, MomentaryClicksAlwaysActAndLeaveNoSelection) {
    make({"Previous", "Next"}, SegmentedPicker::TrackingMode::momentary);
    // Two clicks on the same segment both act, because the first leaves no selection that the
    // second could repeat.
    for (int i = 0; i < 2; ++i) {
        sendMouse(picker, QEvent::MouseButtonPress, centre(1));
        sendMouse(picker, QEvent::MouseButtonRelease, centre(1), Qt::NoButton);
    }
    EXPECT_EQ(actions, (std::vector<int>{1, 1}));
    EXPECT_EQ(picker->selectedSegment(), -1);
    EXPECT_FALSE(picker->isThumbVisible());
    key(Qt::Key_Left);
    key(Qt::Key_Right);
    // Left triggers the first segment and Right the last, and neither depends on where the
    // previous click was.
    EXPECT_EQ(actions, (std::vector<int>{1, 1, 0, 1}));
    picker->setEnabled(false, 0);
    key(Qt::Key_Left);
    EXPECT_EQ(actions.size(), 4u) << "a disabled first segment is not triggered";
}

TEST_F(Picker, ArrowKeysWalkWithoutWrappingAndSkipDisabledSegments) {
    make({"A", "B", "C", "D"});
    picker->setEnabled(false, 0);
    key(Qt::Key_Right);
    EXPECT_EQ(picker->selectedSegment(), 1) << "the first enabled segment";
    // Clearing the selection in code sends no action, so it does not appear in the list checked at
    // the end.
    picker->setSelectedSegment(-1);
    picker->setEnabled(false, 3);
    key(Qt::Key_Left);
    EXPECT_EQ(picker->selectedSegment(), 2) << "the last enabled segment";
    key(Qt::Key_Right);
    EXPECT_EQ(picker->selectedSegment(), 2) << "no wrap past a disabled last segment";
    key(Qt::Key_Left);
    // Segment 0 is off, so this second step finds nothing further left; the selection stays at 1
    // and no action is sent.
    key(Qt::Key_Left);
    EXPECT_EQ(picker->selectedSegment(), 1);
    EXPECT_EQ(actions, (std::vector<int>{1, 2, 1}));
}

TEST_F(Picker, ADisabledPickerIsFadedTertiaryAndDeaf) {
    make({"A", "B"});
    picker->setEnabled(false);
    EXPECT_EQ(picker->alphaValue(), 0.5);
    // Without a focus policy, neither Tab nor a click can give the picker the keyboard focus.
    EXPECT_EQ(picker->focusPolicy(), Qt::NoFocus);
    // Colours depend on the appearance, so both sides are resolved for the same one before they
    // are compared.
    EXPECT_EQ(picker->segmentColor(0).resolve(AppearanceName::light),
              SystemColor::tertiaryLabel().resolve(AppearanceName::light));
    sendMouse(picker, QEvent::MouseButtonPress, centre(1));
    sendMouse(picker, QEvent::MouseButtonRelease, centre(1), Qt::NoButton);
    key(Qt::Key_Right);
    EXPECT_EQ(picker->selectedSegment(), -1);
    EXPECT_TRUE(actions.empty());
    picker->setEnabled(true);
    EXPECT_EQ(picker->focusPolicy(), Qt::StrongFocus) << "enabled again, Tab reaches it again";
}

TEST_F(Picker, LabelColoursFollowSelectionPressAndHover) {
    make({"A", "B", "C"});
    showActive();
    picker->setSelectedSegment(0);
    // Resolved against the picker on each call, so the same helper gives the dark colours after
    // the appearance changes below.
    auto colour = [&](int i) { return picker->segmentColor(i).resolve(picker); };
    EXPECT_EQ(colour(0), rgb(0x0A0A0A));
    EXPECT_EQ(colour(1), rgb(0x6E6E6E));
    sendEnter(picker, centre(1));
    EXPECT_EQ(picker->hovered(), 1);
    // An 8-bit alpha moves in steps of about 0.004, so rounding alone can be off by 0.002; the
    // tolerance allows for that.
    EXPECT_NEAR(colour(1).alphaF(), 0.78, 0.003);
    // A move with no button held is hovering, not dragging.
    sendMouse(picker, QEvent::MouseMove, centre(2), Qt::NoButton);
    EXPECT_EQ(picker->hovered(), 2);
    sendLeave(picker);
    EXPECT_EQ(picker->hovered(), std::nullopt);

    // Nothing is rebuilt or selected again here: the same picker has to give its dark colours from
    // now on.
    Appearance::setSystem(AppearanceName::dark);
    EXPECT_EQ(colour(0), rgb(0xF5F5F5));
    EXPECT_EQ(picker->fillColor(), rgb(0x1A1A1A));
    EXPECT_EQ(picker->thumbFillColor(), rgb(0x343437));
    picker->setStyle(SegmentedPicker::Style::plain);
    EXPECT_NEAR(picker->thumbFillColor().alphaF(), 0.10, 0.003);
    EXPECT_EQ(picker->fillColor().alpha(), 0);
}

TEST_F(Picker, SegmentsPresentThemselvesAsRadioButtonsAndCanBePressed) {
    // The first segment has no label, so its accessible name must come from elsewhere.
    make({"", "Grid"});
    picker->setImage(SymbolImage::named("photo", 12), 0);
    picker->setSelectedSegment(1);
    window.show();
    std::vector<QAccessibleInterface*> segments;
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(picker);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    // Each segment is a child widget with an accessible object of its own. Children that are not
    // widgets fail the cast and are skipped, and the list is taken to be in segment order.
    for (QObject* child : picker->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && QAccessible::queryAccessibleInterface(w)->role() == QAccessible::RadioButton) {
            segments.push_back(QAccessible::queryAccessibleInterface(w));
        }
    }
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0]->text(QAccessible::Name), "Photo")
        << "an image-only segment uses the image's description";
    EXPECT_EQ(segments[0]->text(QAccessible::Value), "0");
    EXPECT_EQ(segments[1]->text(QAccessible::Value), "1");
    EXPECT_TRUE(segments[1]->state().checked);
    // An accessibility press counts as a user's choice, so it sends an action, unlike the
    // selection set in code above.
    segments[0]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picker->selectedSegment(), 0);
    EXPECT_EQ(actions, std::vector<int>{0});
    picker->setTrackingMode(SegmentedPicker::TrackingMode::momentary);
    // The objects found earlier are asked again, so a segment must change its role with the
    // tracking mode while staying the same object.
    EXPECT_EQ(segments[0]->role(), QAccessible::Button);
    EXPECT_TRUE(segments[0]->text(QAccessible::Value).isEmpty());
}

namespace {

// The picker drawn on its own, as premultiplied pixels.
QImage drawn(SegmentedPicker* p) {
    // One fixed format lets two pictures be compared pixel by pixel with ==.
    return p->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST_F(Picker, ADisabledParentDisablesAndDimsThePickerUntilEnabledAgain) {
    make({"Photos", "Videos", "All"});
    picker->setSelectedSegment(0);
    // The same picker at full opacity, every segment off, in a window that stays enabled: what
    // the disabled picker must show at half opacity.
    QWidget enabledWindow;
    auto* reference = new SegmentedPicker({"Photos", "Videos", "All"},
                                          SegmentedPicker::TrackingMode::selectOne, nullptr, &enabledWindow);
    reference->setSegmentDistribution(SegmentedPicker::Distribution::fillEqually);
    reference->setGeometry(0, 0, 204, 28);
    reference->setSelectedSegment(0);
    // Switching off each segment gives the labels their disabled colour while the picker as a
    // whole stays at full opacity.
    for (int i = 0; i < 3; ++i) {
        reference->setEnabled(false, i);
    }
    enabledWindow.resize(window.size());
    enabledWindow.show();
    showActive();
    // Kept from before the window is disabled, to compare with the picker once it is enabled
    // again.
    const QImage enabledLook = drawn(picker);

    // The picker itself is never told: Qt passes the disabled state down from the parent, and the
    // picker has to react to that.
    window.setEnabled(false);
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_EQ(picker->alphaValue(), 0.5);
    EXPECT_EQ(picker->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(picker->segmentColor(1).resolve(picker), SystemColor::tertiaryLabel().resolve(picker));
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(picker);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->state().disabled);

    // On screen the faded picker lies halfway between the full one and the window behind it.
    const QImage full = drawn(reference);
    // Taken from the window and not from the picker alone, so that the background is mixed in as
    // on screen.
    const QImage faded = window.grab(picker->geometry()).toImage();
    // A point far from the picker, which covers only 204 by 28 points in the corner, so this is
    // bare window.
    const QColor background = window.grab(QRect(390, 190, 1, 1)).toImage().pixelColor(0, 0);
    // The loop reads both pictures at the same positions, so a difference in size has to stop the
    // test first.
    ASSERT_EQ(faded.size(), full.size());
    int inked = 0;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            QColor f = full.pixelColor(x, y);
            QColor d = faded.pixelColor(x, y);
            // At half opacity a pixel is the mean of the two: a red of 100 over a background of
            // 240 shows as 170. The tolerance of 2 absorbs rounding, and the first mismatch ends
            // the test instead of reporting every pixel.
            ASSERT_NEAR(d.red(), (f.red() + background.red()) / 2.0, 2.0) << "at " << x << "," << y;
            ASSERT_NEAR(d.blue(), (f.blue() + background.blue()) / 2.0, 2.0) << "at " << x << "," << y;
            // Counts the darker pixels of the full picture; two blank pictures would pass the
            // comparison above without proving anything.
            inked += f.red() < 0xC0 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 20) << "the labels themselves are part of the comparison";

    window.setEnabled(true);
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_EQ(picker->alphaValue(), 1.0);
    // Exact equality: no trace of the fading or of the disabled colours may remain.
    EXPECT_EQ(drawn(picker), enabledLook);
    sendMouse(picker, QEvent::MouseButtonPress, centre(2));
    sendMouse(picker, QEvent::MouseButtonRelease, centre(2), Qt::NoButton);
    EXPECT_EQ(actions, std::vector<int>{2});
}

TEST_F(Picker, APickerMadeInsideADisabledParentStartsDisabled) {
    // Disabled before the picker exists. Qt passes the state on while the base widget is being
    // constructed, when overrides in the derived class are not reached yet, so the picker has to
    // pick it up for itself.
    window.setEnabled(false);
    make({"A", "B"});
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_EQ(picker->alphaValue(), 0.5);
    EXPECT_EQ(picker->segmentColor(0).resolve(AppearanceName::light),
              SystemColor::tertiaryLabel().resolve(AppearanceName::light));
    // Neither the direct call nor the key may choose anything while the parent is disabled.
    picker->activateSegment(1);
    key(Qt::Key_Right);
    EXPECT_EQ(picker->selectedSegment(), -1);
    EXPECT_TRUE(actions.empty());
    window.setEnabled(true);
    picker->activateSegment(1);
    // Only the call made after enabling is recorded; the earlier one was dropped, not kept for
    // later.
    EXPECT_EQ(actions, std::vector<int>{1});
}
