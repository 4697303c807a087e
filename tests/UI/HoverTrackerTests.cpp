/*
 * Checks when a HoverTracker reports that the pointer is over a control, and that it falls silent
 * once it or its widget is gone. Some tests send enter, leave and move events straight to the
 * control; others move the pointer through Qt, which then produces those events itself. Hover
 * depends on the window being active unless the tracker is told otherwise, so tests set the
 * activation first. One further test covers the sink that announcements are posted to.
 */
#include "UI/Announcements.h"
#include "UI/HoverTracker.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace korvane;

namespace {

struct HoverFixture : ::testing::Test {
    QWidget window;
    // Owned by the window, which must therefore be declared before it.
    QWidget* control = new QWidget(&window);
    std::vector<bool> changes;
    std::vector<QPointF> moves;

    void SetUp() override {
        window.resize(200, 100);
        control->setGeometry(10, 10, 80, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The ASSERT leaves this helper alone; the test that called it carries on with the failure
    // recorded.
    void activate(bool active) {
        QApplication::setActiveWindow(active ? &window : nullptr);
        ASSERT_EQ(window.isActiveWindow(), active);
    }

    // Takes a point in the control's coordinates and maps it for the window and the screen. Sent
    // directly, so the real pointer position plays no part.
    void enter(QPointF at = {5, 5}) {
        QEnterEvent e(at, control->mapTo(&window, at), control->mapToGlobal(at));
        QApplication::sendEvent(control, &e);
    }
    void leave() {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(control, &e);
    }
    void move(QPointF at) {
        QMouseEvent e(QEvent::MouseMove, at, control->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(control, &e);
    }
};

} // namespace

TEST_F(HoverFixture, EnteringAndLeavingAnActiveWindowsControlIsReportedOnce) {
    activate(true);
    HoverTracker tracker(
        control, {.mouseMoved = true}, [&](bool h) { changes.push_back(h); },
        [&](QPointF p) { moves.push_back(p); });
    Qt::CursorShape cursor = control->cursor().shape();
    enter();
    // A second enter without a leave between them must not be reported again: one true, then one
    // false.
    enter();
    move({20, 12});
    leave();
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    ASSERT_FALSE(moves.empty());
    // Looks at the last position alone, so positions reported before the move do not matter.
    EXPECT_EQ(moves.back(), QPointF(20, 12));
    EXPECT_EQ(control->cursor().shape(), cursor) << "hover never changes the cursor";
}

TEST_F(HoverFixture, HoverFollowsTheKeyWindowUnlessActiveAlways) {
    activate(false);
    HoverTracker keyOnly(control, [&](bool h) { changes.push_back(h); });
    std::vector<bool> always;
    HoverTracker anyWindow(control, {.activeAlways = true}, [&](bool h) { always.push_back(h); });
    enter();
    EXPECT_TRUE(changes.empty()) << "no hover in a background window";
    EXPECT_EQ(always, std::vector<bool>{true});

    // No new enter event is sent: the tracker has to report an enter that came while the window
    // was inactive.
    activate(true);
    EXPECT_EQ(changes, std::vector<bool>{true}) << "the pointer already inside lights up on activation";
    activate(false);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // Still the single entry from the first enter: neither activation nor deactivation touches
    // this tracker.
    EXPECT_EQ(always, std::vector<bool>{true});
}

TEST(Announcements, TheDefaultSinkRecordsWhatWouldBeSpoken) {
    Announcements::clearRecorded();
    Announcements::post({"Upload finished", 90});
    ASSERT_EQ(Announcements::recorded().size(), 1u);
    EXPECT_EQ(Announcements::recorded()[0], (Announcement{"Upload finished", 90}));
    std::vector<Announcement> custom;
    Announcements::setSink([&](const Announcement& a) { custom.push_back(a); });
    Announcements::post({"Next", 50});
    // Removes the callback before the local vector it refers to goes out of scope. The recorded
    // list still has one entry, because a custom sink takes the place of the recording one.
    Announcements::setSink(nullptr);
    EXPECT_EQ(custom.size(), 1u);
    EXPECT_EQ(Announcements::recorded().size(), 1u);
}

TEST_F(HoverFixture, RealPointerMovesThroughQtEnterAndLeaveTheControl) {
    activate(true);
    HoverTracker tracker(control, [&](bool h) { changes.push_back(h); });
    // The control covers x 10 to 89 and y 10 to 39 of the window, so this point is outside it and
    // (30, 20) is inside.
    QTest::mouseMove(&window, QPoint(150, 80));
    QTest::mouseMove(&window, QPoint(30, 20));
    QTest::mouseMove(&window, QPoint(150, 80));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // A disabled control keeps tracking, so its owner can show hover again once enabled.
    control->setEnabled(false);
    QTest::mouseMove(&window, QPoint(30, 20));
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

namespace {

// A control that holds its tracker as the kit's controls do; its hover callback is a member
// call, so a call after the control is gone is caught by the sanitizers as well as by the log.
class TrackedControl : public QWidget {
public:
    TrackedControl(std::vector<bool>& log, QWidget* parent)
        : QWidget(parent)
        , log_(log)
        , hover_(this, [this](bool h) { record(h); }) {}

private:
    void record(bool hovering) { log_.push_back(hovering); }

    std::vector<bool>& log_;
    // Declared last, so it is built after the log reference its callback uses and destroyed before
    // it, and before the QWidget base.
    HoverTracker hover_;
};

} // namespace

TEST_F(HoverFixture, DestroyingAHoveredControlEndsItsHoverWithoutCallingBack) {
    activate(true);
    auto* child = new TrackedControl(changes, &window);
    child->setGeometry(100, 10, 80, 30);
    child->show();
    QTest::mouseMove(&window, QPoint(140, 25));
    ASSERT_EQ(changes, std::vector<bool>{true});
    delete child;
    EXPECT_EQ(changes, std::vector<bool>{true}) << "the leave of a destroyed child reached it";

    std::vector<bool> topLevelChanges;
    auto* topLevel = new TrackedControl(topLevelChanges, nullptr);
    topLevel->setGeometry(400, 300, 80, 30); // clear of the fixture's window
    topLevel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(topLevel));
    // The tracker follows the active window, so without this the move below would report nothing.
    QApplication::setActiveWindow(topLevel);
    QTest::mouseMove(topLevel, QPoint(40, 15));
    ASSERT_EQ(topLevelChanges, std::vector<bool>{true});
    delete topLevel;
    EXPECT_EQ(topLevelChanges, std::vector<bool>{true}) << "the hide of a destroyed window reached it";
}

TEST_F(HoverFixture, ATrackerEndedBeforeItsWidgetHearsNothingMore) {
    activate(true);
    // Held in an optional so that the test can end the tracker while the control lives on.
    std::optional<HoverTracker> tracker(std::in_place, control, [&](bool h) { changes.push_back(h); });
    enter();
    tracker.reset();
    leave();
    // Hiding is another way for hover to end, so it is tried along with leave and a fresh enter.
    control->hide();
    enter();
    EXPECT_EQ(changes, std::vector<bool>{true});
}
