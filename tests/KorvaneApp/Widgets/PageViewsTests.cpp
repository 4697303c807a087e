/*
 * Checks the layout and drawing of the page-level views: headers, state messages, skeletons,
 * surfaces, links and badges. The tests that depend on being visible or active place the view in
 * the fixture's window and show it, because animations and hover underlines follow the window's
 * state. The others build a view on its own and read its size hints, paths or rendered pixels.
 * Settings that are shared between tests, such as the manual animation clock and reduced motion,
 * are put back by the test that changes them.
 */
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/LinkButton.h"
#include "KorvaneApp/Widgets/OverlayBadge.h"
#include "KorvaneApp/Widgets/PageDocumentView.h"
#include "KorvaneApp/Widgets/PageHeaderView.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "UI/Animation.h"
#include "UI/ImageView.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

using PageViews = KitFixture;

// The ellipsis takes three bytes in UTF-8, hence the comparison of the last three. The length test
// comes first because size() - 3 would wrap around on a shorter string and compare would throw.
bool endsWithEllipsis(const std::string& s) {
    return s.size() >= 3 && s.compare(s.size() - 3, 3, "\u2026") == 0;
}

} // namespace

TEST_F(PageViews, HeaderTruncatesItsTitleWrapsItsSubtitleAndMakesRoomForAccessories) {
    auto* header = new PageHeaderView(
        "Your photography", "A title far too long for the room the accessories leave it in this header",
        "A subtitle that is long enough to need more than one line when the header is "
        "narrow, so it wraps instead of being cut.",
        &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addStretch();
    header->accessoriesLayout()->addWidget(new PillButton("Add"));
    window.resize(420, 300);
    showActive();
    // Pending layout requests are delivered and the layout is activated before measuring;
    // otherwise the positions below could be those from before the button was added or the window
    // resized.
    QCoreApplication::sendPostedEvents();
    layout->activate();

    EXPECT_EQ(header->eyebrowLabel()->text(), "YOUR PHOTOGRAPHY");
    // Only the visible text is in capitals; assistive technology gets the original spelling.
    EXPECT_EQ(header->eyebrowLabel()->accessibilityLabel(), "Your photography");
    EXPECT_EQ(header->titleLabel()->kern(), -0.55);
    auto title = header->titleLabel()->displayedLines();
    ASSERT_EQ(title.size(), 1u);
    EXPECT_TRUE(endsWithEllipsis(title[0]));
    EXPECT_GT(header->subtitleLabel()->displayedLines().size(), 1u);
    QRect accessories = header->accessories()->geometry();
    EXPECT_GT(accessories.width(), 0);
    // The title sits in a nested widget, so both edges are mapped to the header before they are
    // compared. At least 20 points must stay free between them.
    EXPECT_LE(header->titleLabel()->mapTo(header, QPoint(header->titleLabel()->width(), 0)).x() + 20,
              header->accessories()->mapTo(header, QPoint(0, 0)).x());
    // Eyebrow, 6 points, title, 4 points, subtitle.
    EXPECT_EQ(header->titleLabel()->y() - (header->eyebrowLabel()->y() + header->eyebrowLabel()->height()),
              6);
    EXPECT_EQ(header->subtitleLabel()->y() - (header->titleLabel()->y() + header->titleLabel()->height()), 4);
}

TEST_F(PageViews, AHeaderWithoutAccessoriesGivesTheTextColumnTheFullWidth) {
    auto* header = new PageHeaderView("Journeys", "Trips", "Where you went", &window);
    header->setGeometry(0, 0, 400, 120);
    showActive();
    QCoreApplication::sendPostedEvents();
    // The full 400 means that neither the empty accessories area nor its gap takes any room.
    EXPECT_EQ(header->subtitleLabel()->width(), 400);

    PageDocumentView document;
    auto* top = new QWidget(&document);
    top->move(0, 0);
    EXPECT_EQ(top->mapTo(&document, QPoint(0, 0)), QPoint(0, 0));
}

TEST_F(PageViews, StateMessagesWrapBetweenTheirLimitsAndStayAtLeast288High) {
    // The values fit the width less 64, held between 120 and 448: 300 gives 236, 1000 would give
    // 936 and is cut to 448, and 150 would give 86 and is raised to 120.
    for (auto [width, wrap] : {std::pair{300.0, 236.0}, {1000.0, 448.0}, {150.0, 120.0}}) {
        EXPECT_EQ(StateMessageView::wrapWidth(width), wrap) << width;
    }
    // The symbol name is unknown and the message empty, so the view must manage with no picture
    // and hide the message label.
    auto* state = new StateMessageView("no.such.symbol", "No photos here yet", "", nullptr, &window);
    state->setGeometry(0, 0, 300, 200);
    showActive();
    EXPECT_FALSE(state->messageLabel()->isVisible());
    EXPECT_GE(state->minimumSizeHint().height(), 288);
    EXPECT_FALSE(state->icon()->image());
    // The same 236 as in the table above, now reached through the view's actual width of 300.
    EXPECT_EQ(state->messageLabel()->preferredMaxLayoutWidth(), 236);
    QRect stack = state->stack()->geometry();
    // QRect::center() works in whole numbers, so the centre may be one off from 150.
    EXPECT_NEAR(stack.center().x(), 150, 1);
    EXPECT_EQ(state->titleLabel()->alignment(), Label::Alignment::center);
}

TEST_F(PageViews, ADetailViewTakesTheMessagesPlaceBeforeTheButton) {
    auto* retry = new PillButton("Retry", "arrow.clockwise");
    StateMessageView state("exclamationmark.triangle", "Couldn’t load the library",
                           "The server did not answer.", retry);
    ASSERT_TRUE(state.icon()->image());
    auto* details = new QWidget;
    state.setDetailView(details);
    // isHidden() is used because the view is never shown: isVisible() would be false for the label
    // even if nobody had hidden it.
    EXPECT_TRUE(state.messageLabel()->isHidden());
    QVBoxLayout* stack = state.stackLayout();
    // The hidden message label keeps its place in the stack, and the details are inserted right
    // after it, which pushes the button one further down.
    EXPECT_EQ(stack->indexOf(details), stack->indexOf(state.messageLabel()) + 1);
    EXPECT_EQ(stack->indexOf(retry), stack->indexOf(details) + 1);
    EXPECT_EQ(state.button(), retry);
}

TEST_F(PageViews, SkeletonsPulseOnlyInAWindowAndNotWithReduceMotion) {
    // With the clock under manual control, real time does not advance the pulse while it is
    // examined.
    AnimationClock::setManual(true);
    auto* skeleton = new SkeletonView(&window);
    EXPECT_TRUE(skeleton->animations().empty());
    showActive();
    // The pointer refers to an animation held by the skeleton, so it is read only before the
    // window is hidden, which removes the animation.
    const Animation* pulse = skeleton->animations().animation("pulse");
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->from, std::vector<double>{1});
    EXPECT_EQ(pulse->to, std::vector<double>{0.5});
    EXPECT_EQ(pulse->duration, 1);
    EXPECT_TRUE(pulse->autoreverses);
    EXPECT_EQ(pulse->curve, (TimingCurve{0.4, 0, 0.6, 1}));
    window.hide();
    EXPECT_TRUE(skeleton->animations().empty());
    // Set while the window is hidden, so that showing it again is the moment at which the pulse
    // must fail to start.
    AccessibilitySettings::setReduceMotion(true);
    window.show();
    EXPECT_TRUE(skeleton->animations().empty());
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(false);
    // The fixture has set the system appearance to light, so the fill is compared with the light
    // variant.
    EXPECT_EQ(skeleton->fillColor(), SystemColor::quaternaryLabel().resolve(AppearanceName::light));
    EXPECT_EQ(SkeletonItem::identifier(), "skeleton");
}

TEST_F(PageViews, SurfacesStrokeFillAndRoundAsSet) {
    SurfaceView surface;
    surface.resize(200, 100);
    EXPECT_EQ(surface.borderWidth(), 1);
    surface.setStrokeColor(std::nullopt);
    EXPECT_EQ(surface.borderWidth(), 0);
    surface.setStrokeColor(SystemColor::separator());
    surface.setDashed(true);
    EXPECT_EQ(surface.borderWidth(), 0) << "a dashed surface has no solid border";
    // The path runs half a point inside the 200 by 100 surface, from 0.5 to 199.5 across, so that
    // a line one point wide lies wholly within it.
    EXPECT_EQ(surface.dashPath().boundingRect(), QRectF(0.5, 0.5, 199, 99));
    QPainterPath before = surface.dashPath();
    surface.setCornerRadius(8);
    EXPECT_NE(surface.dashPath(), before);
    // Half the shorter side is 50, so a radius of 500 cannot be drawn as given.
    surface.setCornerRadius(500);
    EXPECT_FALSE(surface.dashPath().isEmpty()) << "an oversized radius is limited, not a failure";

    surface.setFillColor(std::nullopt);
    QImage drawn(surface.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background that the default flags would paint. With
    // it, the middle would be opaque even without a fill.
    surface.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(drawn.pixel(100, 50)), 0) << "transparent inside without a fill";
    // The point (100, 0) has to fall on a dash, so a change to the dash pattern or to the
    // surface's size can move a gap there.
    EXPECT_GT(qAlpha(drawn.pixel(100, 0)), 0) << "the dashes still show";
}

TEST_F(PageViews, ARectangleRoundedAtTheTopKeepsItsBottomCornersSquare) {
    const QRectF rect(0, 0, 200, 100);
    const QPainterPath top = roundedRectPath(rect, 22, RoundedCorners::top);
    const QPainterPath all = roundedRectPath(rect, 22, RoundedCorners::all);
    // With a radius of 22 the corner arc is centred at (22, 22). The point (1, 1) is about 29.7
    // away from it and therefore outside the rounded shape, but inside a square corner.
    for (const QPointF corner : {QPointF(1, 1), QPointF(199, 1)}) {
        EXPECT_FALSE(top.contains(corner));
        EXPECT_FALSE(all.contains(corner));
    }
    for (const QPointF corner : {QPointF(1, 99), QPointF(199, 99)}) {
        EXPECT_TRUE(top.contains(corner));
        EXPECT_FALSE(all.contains(corner));
    }
    EXPECT_EQ(top.boundingRect(), rect);
}

TEST_F(PageViews, LinksUnderlineOnlyUnderThePointerInTheActiveWindow) {
    auto* link = new LinkButton("Open story", &window);
    showActive();
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->accessibleName(), "Open story");
    ASSERT_TRUE(link->arrow());
    sendEnter(link);
    EXPECT_TRUE(link->isUnderlined());
    // The pointer has not left the link, so the hover must be remembered while the window is
    // inactive: the underline returns on activation without another enter event.
    QApplication::setActiveWindow(nullptr);
    EXPECT_FALSE(link->isUnderlined());
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(link->isUnderlined());
    sendLeave(link);
    EXPECT_FALSE(link->isUnderlined());
}

TEST_F(PageViews, BadgesRoundByShapeAndKeepTheirWidthWithTabularDigits) {
    OverlayBadge capsule(true, false);
    capsule.resize(40, 18);
    // A capsule's radius is half its height, 18 / 2 = 9. The plate below keeps 6, although half
    // its height would be 15.
    EXPECT_EQ(capsule.cornerRadius(), 9);
    OverlayBadge plate(false, true);
    plate.resize(40, 30);
    EXPECT_EQ(plate.cornerRadius(), 6);
    plate.label()->setText("9");
    // A 9 and an 8 must give the same width, so that a badge does not change size as its digits
    // change.
    int nine = plate.sizeHint().width();
    plate.label()->setText("8");
    EXPECT_EQ(plate.sizeHint().width(), nine);
    EXPECT_EQ(plate.label()->lineBreakMode(), Label::LineBreakMode::byClipping);
    // The height is the label's plus padding: 8 points in all for the plate and 4 for the capsule.
    EXPECT_EQ(plate.sizeHint().height(), plate.label()->sizeHint().height() + 8);
    EXPECT_EQ(capsule.sizeHint().height(), capsule.label()->sizeHint().height() + 4);
}
