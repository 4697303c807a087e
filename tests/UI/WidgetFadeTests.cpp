/*
 * Checks fadeWidget by stepping a manual clock and reading the window's pixels. The widget takes
 * its final shown or hidden state as soon as the call is made; a picture laid over its place,
 * found through fadeOverlay, does the fading and goes away at the end, when the done callback
 * runs. Red stands for the window and blue for the widget, so a pixel with both shows a fade under
 * way. Fades stand still until a test calls AnimationClock::advance.
 */
#include "UI/Animation.h"
#include "UI/WidgetFade.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace korvane;

namespace {

// A key that takes the focus and counts the keys it is given.
class KeyCatcher final : public QWidget {
public:
    using QWidget::QWidget;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

QWidget* filled(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A plain child widget paints no background of its own without this, so the blue would not
    // show.
    widget->setAutoFillBackground(true);
    return widget;
}

// A red window with a line edit at its top and a blue widget over the rest, not yet shown.
struct FadeFixture : ::testing::Test {
    // window comes first because the next two members are made as its children. It owns them, so
    // both pointers dangle once a test resets it.
    std::unique_ptr<QWidget> window{filled(new QWidget, Qt::red)};
    QLineEdit* below = new QLineEdit(window.get());
    KeyCatcher* widget = static_cast<KeyCatcher*>(filled(new KeyCatcher(window.get()), Qt::blue));
    int done = 0;

    void SetUp() override {
        AccessibilitySettings::setReduceMotion(false);
        AnimationClock::setManual(true);
        window->resize(200, 160);
        below->setGeometry(0, 0, 200, 30);
        widget->setGeometry(0, 40, 200, 120);
        widget->setFocusPolicy(Qt::StrongFocus);
        // Hidden explicitly before the window is shown, since show() would otherwise show this
        // child too.
        widget->hide();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override { AnimationClock::setManual(false); }

    std::function<void()> counting() {
        return [this] { ++done; };
    }
    // The colour the window shows in the middle of the widget's place.
    QColor shown() { return window->grab().toImage().pixelColor(100, 100); }
    // Keys typed now go where the keyboard focus is.
    void type() { QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_A); }
};

constexpr double duration = 0.2;

} // namespace

TEST_F(FadeFixture, FadingInShowsTheWidgetAtOnceUnderAPictureOfWhatWasThereThatFadesAway) {
    fadeWidget(widget, FadeDirection::in, duration, counting());
    EXPECT_TRUE(widget->isVisible()) << "clicks and keys are the widget's from the start";
    QWidget* overlay = fadeOverlay(widget);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->geometry(), widget->geometry());
    // The picture lies above the widget, so without this attribute it would take the clicks meant
    // for the widget.
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(shown(), QColor(Qt::red));
    widget->setFocus();
    type();
    EXPECT_EQ(widget->keys, 1);

    AnimationClock::advance(duration / 2);
    const QColor middle = shown();
    // An even mix would give about 128 of each; 60 leaves room for a fade that is not linear.
    EXPECT_GT(middle.red(), 60);
    EXPECT_GT(middle.blue(), 60) << "the frames draw the widget through the old picture";
    // The widget moving takes the picture along.
    widget->setGeometry(0, 30, 200, 130);
    EXPECT_EQ(overlay->geometry(), widget->geometry());
    EXPECT_EQ(done, 0);

    // Half a duration has already passed, so a whole one more overshoots the end. The further
    // advance below must not run done a second time.
    AnimationClock::advance(duration);
    EXPECT_FALSE(fadeOverlay(widget));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(shown(), QColor(Qt::blue));
    AnimationClock::advance(duration);
    EXPECT_EQ(done, 1);
}

TEST_F(FadeFixture, FadingOutHidesTheWidgetAtOnceSoKeysReachWhatLiesBelow) {
    widget->show();
    widget->setFocus();
    fadeWidget(widget, FadeDirection::out, duration, counting());
    EXPECT_TRUE(widget->isHidden());
    ASSERT_TRUE(fadeOverlay(widget));
    EXPECT_EQ(shown(), QColor(Qt::blue)) << "its picture shows where it was";
    // Hiding a focused widget makes Qt pass the focus on, here to the line edit, which gets the
    // letter.
    type();
    EXPECT_EQ(widget->keys, 0);
    EXPECT_EQ(below->text(), QString("a"));

    AnimationClock::advance(duration / 2);
    const QColor middle = shown();
    EXPECT_GT(middle.red(), 60);
    EXPECT_GT(middle.blue(), 60);
    EXPECT_EQ(done, 0);
    AnimationClock::advance(duration);
    EXPECT_FALSE(fadeOverlay(widget));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(shown(), QColor(Qt::red));

    // One that covered its parent keeps covering it while the parent changes size.
    widget->setGeometry(window->rect());
    widget->show();
    fadeWidget(widget, FadeDirection::out, duration);
    window->resize(260, 120);
    ASSERT_TRUE(fadeOverlay(widget));
    // No layout resizes the widget, so a picture that followed it alone would stay 200 by 160 in a
    // window now 260 by 120.
    EXPECT_EQ(fadeOverlay(widget)->geometry(), window->rect());
    AnimationClock::advance(duration * 2);
}

TEST_F(FadeFixture, WithoutMotionTheWidgetChangesAtOnceAndDoneRunsBeforeTheCallReturns) {
    struct Case {
        const char* name;
        FadeDirection direction;
        bool reduceMotion;
        bool windowShown;
        double duration;
    };
    const Case cases[] = {{"reduce motion, in", FadeDirection::in, true, true, duration},
                          {"reduce motion, out", FadeDirection::out, true, true, duration},
                          {"window not shown, in", FadeDirection::in, false, false, duration},
                          {"no duration, out", FadeDirection::out, false, true, 0}};
    for (const Case& c : cases) {
        AccessibilitySettings::setReduceMotion(c.reduceMotion);
        window->setVisible(c.windowShown);
        widget->setVisible(c.direction == FadeDirection::out);
        done = 0;
        fadeWidget(widget, c.direction, c.duration, counting());
        EXPECT_EQ(done, 1) << c.name;
        EXPECT_FALSE(fadeOverlay(widget)) << c.name;
        // isHidden rather than isVisible: in the case with the window not shown, the widget is not
        // visible even after it has been faded in.
        EXPECT_EQ(widget->isHidden(), c.direction == FadeDirection::out) << c.name;
    }
    AccessibilitySettings::setReduceMotion(false);
}

TEST_F(FadeFixture, ANewFadeTakesOverFromWhereTheRunningOneHasGotAndOnlyItsDoneRuns) {
    int first = 0;
    fadeWidget(widget, FadeDirection::in, duration, [&] { ++first; });
    AnimationClock::advance(duration / 2);
    const QColor middle = shown();
    fadeWidget(widget, FadeDirection::out, duration, counting());
    EXPECT_TRUE(widget->isHidden());
    // Read before the clock moves. A fade out that began from the fully shown widget would give a
    // blue of 255 here, far from the half-way value.
    const QColor start = shown();
    EXPECT_NEAR(start.blue(), middle.blue(), 16) << "no jump to the fully shown widget";
    AnimationClock::advance(duration * 2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(fadeOverlay(widget));
    EXPECT_EQ(shown(), QColor(Qt::red));
}

TEST_F(FadeFixture, AFadeWhoseOwnerGoesEndsQuietly) {
    // The parent closed mid-fade.
    widget->show();
    fadeWidget(widget, FadeDirection::out, duration, counting());
    AnimationClock::advance(duration / 2);
    window.reset();
    AnimationClock::advance(duration);
    EXPECT_EQ(done, 0);

    // The widget itself destroyed mid-fade.
    window.reset(new QWidget);
    window->resize(100, 100);
    window->show();
    // With the window not shown, done would run at once and there would be no overlay for the
    // delete to interrupt.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QPointer<QWidget> child = new QWidget(window.get());
    child->hide();
    fadeWidget(child, FadeDirection::in, duration, counting());
    ASSERT_TRUE(fadeOverlay(child));
    delete child.data();
    AnimationClock::advance(duration);
    EXPECT_EQ(done, 0);

    // The end of the fade closes the parent, from inside the fade's own frame.
    child = new QWidget(window.get());
    child->show();
    // The callback destroys the window and with it child, which the QPointer then reports as null,
    // so the fade may touch neither after calling done.
    fadeWidget(child, FadeDirection::out, duration, [&] {
        ++done;
        window.reset();
    });
    AnimationClock::advance(duration * 2);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(child);
    // Carries out pending deleteLater calls now, so anything left over is destroyed inside this
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
