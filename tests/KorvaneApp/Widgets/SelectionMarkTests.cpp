#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/SelectionCheckView.h"
#include "UI/Animation.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

struct Marks : KitFixture {
    void SetUp() override {
        KitFixture::SetUp();
        AnimationClock::setManual(true);
    }
    void TearDown() override {
        AnimationClock::setManual(false);
        AccessibilitySettings::setReduceMotion(false);
        KitFixture::TearDown();
    }
};

using S = SelectionCheckView::State;

} // namespace

TEST_F(Marks, CheckingFadesInAndPopsOnceAndTheSameStateRestartsNothing) {
    auto* check = new SelectionCheckView(22, &window);
    showActive();
    check->setState(S::checked, true);
    const Animation* fade = check->animations().animation("opacity");
    const Animation* pop = check->animations().animation("pop");
    ASSERT_TRUE(fade);
    ASSERT_TRUE(pop);
    EXPECT_EQ(fade->duration, 0.16);
    EXPECT_EQ(fade->curve, TimingCurve::easeOut());
    EXPECT_EQ(pop->keyPath, "transform.scale");
    EXPECT_EQ(pop->from, std::vector<double>{0.72});
    EXPECT_EQ(pop->to, std::vector<double>{1});
    EXPECT_EQ(pop->duration, 0.2);
    EXPECT_EQ(pop->curve, (TimingCurve{0.3, 1.45, 0.6, 1.0}));
    EXPECT_EQ(check->holderOpacity(), 1);
    EXPECT_TRUE(check->isTickVisible());

    AnimationClock::advance(0.05);
    double started = *check->animations().addedAt("pop");
    check->setState(S::checked, true);
    EXPECT_EQ(*check->animations().addedAt("pop"), started);

    AnimationClock::advance(0.3);
    EXPECT_TRUE(check->animations().empty());
    check->setState(S::offered, true);
    EXPECT_FALSE(check->animations().contains("pop")) << "unchecking shows the empty disc without a pop";
    EXPECT_FALSE(check->isTickVisible());
    check->setState(S::checked, true);
    EXPECT_TRUE(check->animations().contains("pop")) << "offered to checked pops";
}

TEST_F(Marks, WithoutMotionTheCheckShowsAtOnceAtFullSize) {
    SelectionCheckView offWindow(22);
    offWindow.setState(S::checked, true);
    EXPECT_TRUE(offWindow.animations().empty());
    EXPECT_EQ(offWindow.holderOpacity(), 1);

    auto* check = new SelectionCheckView(22, &window);
    showActive();
    AccessibilitySettings::setReduceMotion(true);
    check->setState(S::checked, true);
    EXPECT_TRUE(check->animations().empty());
    check->setState(S::hidden, false);
    EXPECT_EQ(check->holderOpacity(), 0);
}

TEST_F(Marks, TickWidthDiscAndTickPathFollowTheDiameter) {
    struct Case {
        double diameter, width;
    };
    for (Case c : {Case{22, 2}, Case{20, 20 / 11.0}, Case{17.6, 1.6}, Case{12, 1.6}}) {
        EXPECT_DOUBLE_EQ(SelectionCheckView(c.diameter).tickLineWidth(), c.width) << c.diameter;
    }
    SelectionCheckView check(22);
    EXPECT_EQ(check.sizeHint(), QSize(22, 22));
    EXPECT_EQ(check.discPath().boundingRect(), QRectF(0.75, 0.75, 20.5, 20.5));
    auto tick = check.tickPoints();
    EXPECT_LT(tick[0].y(), tick[1].y()) << "down to the right";
    EXPECT_GT(tick[1].y(), tick[2].y()) << "then up to the right";
    EXPECT_NEAR(tick[1].x(), 0.44 * 22, 1e-9);
}

TEST_F(Marks, CheckedColoursFollowLightAndDark) {
    auto* check = new SelectionCheckView(22, &window);
    check->setState(S::checked, false);
    EXPECT_EQ(check->discFill(), rgb(0x5753D4));
    EXPECT_EQ(check->tickColor(), rgb(0xFFFFFF));
    Appearance::setSystem(AppearanceName::dark);
    EXPECT_EQ(check->discFill(), rgb(0xA8A6FF));
    EXPECT_EQ(check->tickColor(), rgb(0x0B0B0D));
    check->setState(S::offered, false);
    EXPECT_NEAR(check->discFill().alphaF(), 0.24, 0.003);
    EXPECT_NEAR(check->discStroke().alphaF(), 0.92, 0.003);
}

TEST_F(Marks, MarksLetClicksThroughAndRingsKeepColourWhenOff) {
    window.resize(100, 100);
    auto* tile = new QWidget(&window);
    tile->setGeometry(0, 0, 100, 100);
    auto* check = new SelectionCheckView(22, tile);
    check->move(70, 8);
    auto* ring = new SelectionRingView(tile);
    ring->setGeometry(tile->rect());
    EXPECT_EQ(tile->childAt(75, 12), nullptr);
    EXPECT_EQ(tile->childAt(50, 50), nullptr);

    EXPECT_EQ(ring->borderWidth(), 0);
    EXPECT_EQ(ring->borderColor(), rgb(0x5753D4));
    EXPECT_EQ(ring->cornerRadius(), 6);
    ring->setOn(true);
    EXPECT_EQ(ring->borderWidth(), 3);
    ring->setLineWidth(2);
    EXPECT_EQ(ring->borderWidth(), 2);
}
