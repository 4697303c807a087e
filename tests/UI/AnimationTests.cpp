/*
 * Checks timing curves, animations stored under keys, and the conditions under which a view may
 * move. The animation tests put the shared clock in manual mode, so time passes only through
 * advance and each value can be worked out from the elapsed seconds. Reading a key gives the
 * animated value while its animation applies, and otherwise the model value passed in, if there is
 * one.
 */
#include "UI/Animation.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Manual mode is static state, so it is switched off after each test, even a failed one, to keep
// it from reaching others in the process.
struct ManualClock : ::testing::Test {
    void SetUp() override { AnimationClock::setManual(true); }
    void TearDown() override { AnimationClock::setManual(false); }
};

// Runs from 0 to 1, so at half its duration the tests expect 0.5. The key path names what is
// animated; the key given to add is separate, so two fades can run side by side.
Animation fade(double duration) {
    Animation a;
    a.keyPath = "opacity";
    a.from = {0};
    a.to = {1};
    a.duration = duration;
    return a;
}

} // namespace

TEST(TimingCurve, StartsAndEndsOnTheDiagonalAndOvershootWhereTheCurveDoes) {
    // The last curve's second number, 1.45, lies above 1, which lets it rise past its end value
    // before coming back.
    const TimingCurve curves[] = {TimingCurve::linear(),
                                  TimingCurve::easeOut(),
                                  TimingCurve::easeInEaseOut(),
                                  {0.25, 0.9, 0.3, 1.0},
                                  {0.3, 1.45, 0.6, 1.0}};
    for (const TimingCurve& c : curves) {
        EXPECT_NEAR(c.value(0), 0, 1e-6);
        EXPECT_NEAR(c.value(1), 1, 1e-6);
    }
    EXPECT_NEAR(TimingCurve::linear().value(0.3), 0.3, 1e-9);
    EXPECT_GT(TimingCurve::easeOut().value(0.5), 0.5);
    double peak = 0;
    for (int i = 0; i <= 100; ++i) {
        // Divides by 100.0 because an integer division would give 0 for every step but the last.
        peak = std::max(peak, TimingCurve{0.3, 1.45, 0.6, 1.0}.value(i / 100.0));
    }
    EXPECT_GT(peak, 1.01) << "the pop overshoots before it settles";
}

TEST_F(ManualClock, AnimationsRunUnderTheirKeyAndAreRemovedWhenTheyEnd) {
    QWidget owner;
    KeyedAnimations animations(&owner);
    int frames = 0;
    animations.onFrame = [&] { ++frames; };
    animations.add("opacity", fade(0.2));
    EXPECT_TRUE(animations.contains("opacity"));
    // The 1 is the model value; the running animation takes precedence and gives its start, 0.
    EXPECT_NEAR(animations.presentation("opacity", 1), 0, 1e-9);

    AnimationClock::advance(0.1);
    EXPECT_NEAR(animations.presentation("opacity", 1), 0.5, 1e-6);
    EXPECT_EQ(frames, 1);

    // Re-adding under the same key replaces it and starts it over.
    double before = *animations.addedAt("opacity");
    animations.add("opacity", fade(0.2));
    EXPECT_GT(*animations.addedAt("opacity"), before);
    EXPECT_EQ(animations.keys().size(), 1u);

    // The second fade began at 0.1 s, so this step of 0.25 s takes it past its 0.2 s duration.
    AnimationClock::advance(0.25);
    EXPECT_FALSE(animations.contains("opacity"));
    EXPECT_EQ(animations.presentation("opacity", 0.7), 0.7) << "the model value shows once it ends";
}

TEST_F(ManualClock, DelayedAnimationsHoldTheirStartValueOnlyWhenTheyFillBackwards) {
    KeyedAnimations animations;
    Animation late = fade(0.1);
    late.delay = 0.1;
    animations.add("late", late);
    // Changed after the first add: the entry under "late" must keep the settings it was added
    // with.
    late.fillsBackwards = true;
    animations.add("held", late);
    AnimationClock::advance(0.05);
    EXPECT_FALSE(animations.presentation("late"));
    EXPECT_NEAR(animations.presentation("held", 1), 0, 1e-9);
    // Now 0.15 s in: less the 0.1 s delay, that is 0.05 s of a 0.1 s fade, hence 0.5.
    AnimationClock::advance(0.1);
    EXPECT_NEAR(animations.presentation("late", 1), 0.5, 1e-6);
}

TEST_F(ManualClock, AutoreversingForeverAnimationsNeverEnd) {
    KeyedAnimations animations;
    Animation pulse;
    pulse.keyPath = "opacity";
    pulse.from = {1};
    pulse.to = {0.5};
    pulse.duration = 1;
    pulse.autoreverses = true;
    pulse.repeatCount = Animation::repeatsForever;
    animations.add("pulse", pulse);
    // The duration covers one direction: after 1 s the pulse is at its far value, 0.5, and 0.5 s
    // later it is halfway back, at 0.75.
    AnimationClock::advance(1.0);
    EXPECT_NEAR(animations.presentation("pulse", 1), 0.5, 1e-6);
    AnimationClock::advance(0.5);
    EXPECT_NEAR(animations.presentation("pulse", 1), 0.75, 1e-6);
    AnimationClock::advance(100);
    EXPECT_TRUE(animations.contains("pulse"));
    animations.remove("pulse");
    EXPECT_TRUE(animations.empty());
}

TEST(Motion, ViewsOutsideAShownWindowOrWithReduceMotionDoNotMove) {
    QWidget window;
    auto* child = new QWidget(&window);
    // The child of a window not yet shown may not move.
    EXPECT_FALSE(motionAllowed(child));
    window.show();
    EXPECT_TRUE(motionAllowed(child));
    AccessibilitySettings::setReduceMotion(true);
    EXPECT_FALSE(motionAllowed(child));
    // The setting is static and would otherwise stop motion in later tests.
    AccessibilitySettings::setReduceMotion(false);
}
