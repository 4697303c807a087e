/*
 * Checks the upload island from its computed frames through hover, clicks and animations to the
 * loading of its tiles, with time moved by hand. A hover runs a full circle: the view waits on the
 * fixture's clock, calls the grow action, and that callback applies the state again with the new
 * expansion, which the test then reads back. Hover and collapse waits follow the fixture's clock,
 * while animations follow AnimationClock once it is set to manual, so advancing one does not move
 * the other. Reduce motion, appearance and manual animation time outlive a single test, so each
 * test that changes one puts it back before it ends.
 */
#include "Concurrency/TurnSignal.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Surfaces/UploadIslandBarView.h"
#include "KorvaneApp/Surfaces/UploadIslandPalette.h"
#include "KorvaneApp/Surfaces/UploadIslandTesting.h"
#include "KorvaneApp/Surfaces/UploadIslandView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <filesystem>
#include <map>

using namespace korvane;
using namespace std::chrono_literals;
using Mode = UploadPresenter::Bar::Mode;
using Phase = UploadIslandModel::Phase;

namespace {

using islandtest::pill;

// The id doubles as the file name's stem, so item("b", "20%") is the file b.jpg, and its tile's
// tooltip reads "b.jpg — 20%". Tile reuse goes by the id, the status may change freely.
UploadIslandModel::Item item(std::string id, std::string status) {
    return {id, UploadMediaKind::photo, id + ".jpg", std::move(status), 10};
}

// A complete state whose texts, bar and counters are all filled in, so a test names only the phase
// and items and overrides what it is about. Glyph and tone are not set here and keep the model's
// defaults.
UploadIslandModel::Summary summary(Phase phase, std::vector<UploadIslandModel::Item> items = {}) {
    UploadIslandModel::Summary s;
    s.batchId = "b1";
    s.phase = phase;
    s.label = "Card EOS";
    s.line = "Uploading 3 of 12";
    s.headline = "Uploading";
    s.figure = "42%";
    s.detail = "Checking 120 files against your library";
    s.idle = "Waiting for the next file";
    s.speed = "2.1 MB/s";
    // The bar is mode, filled percent and tail percent: 42 % filled from the left and no warning
    // tail at the right end.
    s.bar = {Mode::value, 42, 0};
    s.percent = 42;
    s.uploaded = 3;
    s.toGo = 9;
    s.attention = 1;
    s.activeItems = std::move(items);
    return s;
}

// Allows 3 of 255 steps per channel, which takes up the rounding of colours that went through an
// alpha blend. Alpha itself is not compared, so both colours must already be flattened.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// What a colour drawn over black at its alpha looks like.
QColor overBlack(const QColor& c) {
    // Black adds nothing to a blend, so each channel is just scaled by the alpha: 0.8 at alpha 0.5
    // gives 0.4. The result is opaque, as fromRgbF takes an alpha of 1 when none is given.
    return QColor::fromRgbF(c.redF() * c.alphaF(), c.greenF() * c.alphaF(), c.blueF() * c.alphaF());
}

// Frames down to the track are in the island's own coordinates, those from the eyebrow on are in
// the details' coordinates. Only the checking flag and the number of tiles vary; everything
// asserted with a literal must hold in all the cases.
TEST(UploadIslandLayout, RowsAndDetailsOfThePill) {
    const UploadIslandGeometry g = pill();
    struct Case {
        const char* name;
        bool checking;
        int tiles;
        QRectF bodyBar, speed, idle;
        std::size_t thumbnails;
    };
    // The idle text starts after the tiles: three tiles of 38 with gaps of 8 put it at 16 + 3 × 46
    // = 154. Without tiles it ends at 78, so at 154 no room is left and its width is 0 rather than
    // negative.
    const Case cases[] = {
        {"counters", false, 0, QRectF(16, 77, 192, 3), QRectF(16, 88, 192, 14), QRectF(16, 142, 62, 14), 0},
        {"checking moves the body bar 8 down", true, 0, QRectF(16, 85, 192, 3), QRectF(16, 96, 192, 14),
         QRectF(16, 142, 62, 14), 0},
        {"three tiles push the idle text out", false, 3, QRectF(16, 77, 192, 3), QRectF(16, 88, 192, 14),
         QRectF(154, 142, 0, 14), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto l = UploadIslandLayout::compute(g, 304, 32, c.checking, c.tiles);
        // A 224-wide island centred in a 304-wide view leaves (304 − 224) / 2 = 40 at each side.
        EXPECT_EQ(l.island, QRectF(40, 0, 224, 32));
        EXPECT_EQ(l.glyph, QRectF(14, 7, 14, 14));
        EXPECT_EQ(l.headline, QRectF(35, 6, 69, 16));
        EXPECT_EQ(l.figure, QRectF(120, 6, 90, 16)) << "14 from the island's right edge";
        EXPECT_EQ(l.track, QRectF(0, 28, 224, 4));
        EXPECT_EQ(l.details, QRectF(0, 32, 224, 180));
        EXPECT_EQ(l.eyebrow, QRectF(16, 10, 192, 14));
        // Three columns share the 192 inside the 16 margins: less two gaps of 8 that is 176, so
        // each is 58.67 wide and the second starts at 82.67.
        EXPECT_EQ(l.stats[1], QRectF(16 + (176.0 / 3 + 8), 32, 176.0 / 3, 37));
        EXPECT_EQ(l.bodyBar, c.bodyBar);
        EXPECT_EQ(l.speed, c.speed);
        EXPECT_EQ(l.idle, c.idle);
        EXPECT_EQ(l.hint, QRectF(88, 155, 120, 13));
        ASSERT_EQ(l.thumbnails.size(), c.thumbnails);
        if (c.thumbnails == 3) {
            // The third tile sits two steps of 38 + 8 from the margin: 16 + 92 = 108. The size
            // check above is an ASSERT so that this index exists.
            EXPECT_EQ(l.thumbnails[2], QRectF(108, 130, 38, 38));
        }
    }
}

// Holds a collapsed view and a log of the actions it asks for, in order. The grow callback applies
// whatever is in shown, so a test that hovers in another state must set shown first, or the view
// falls back to the plain running state when it opens.
struct UploadIslandTest : GuiThreadFixture {
    std::vector<std::string> actions;
    std::unique_ptr<UploadIslandView> view;
    UploadIslandModel::Summary shown = summary(Phase::running);

    UploadIslandTest() {
        // The callback goes through the view member, which is still null while the view is being
        // constructed; it can run only once this assignment is done.
        view = std::make_unique<UploadIslandView>(
            pill(),
            UploadIslandView::Actions{[this](bool expanded) {
                                          actions.push_back(expanded ? "grow" : "shrink");
                                          // The controller grows or shrinks the panel at once.
                                          view->apply(shown, pill(), expanded);
                                      },
                                      [this] { actions.push_back("open"); },
                                      {}},
            clock);
        view->resize(224, 32);
        view->apply(shown, pill(), false);
    }
};

// The island's texts in the states a user sees most, as the upload presentation words them.
std::vector<std::pair<std::string, UploadIslandModel::Summary>> everydayStates() {
    // Each state starts from the plain summary and overrides what differs, so a field not named
    // here keeps the values of an upload at 42 %. The names end up in test traces and in picture
    // file names.
    std::vector<std::pair<std::string, UploadIslandModel::Summary>> states;
    UploadIslandModel::Summary uploading =
        summary(Phase::running, {item("IMG_0412", "Uploading"), item("IMG_0413", "Uploading")});
    uploading.headline = "Uploading";
    uploading.figure = "42%";
    states.emplace_back("uploading", uploading);
    UploadIslandModel::Summary finishing = summary(Phase::running);
    finishing.headline = "Finishing up\u2026";
    finishing.figure = "97%";
    finishing.bar = {Mode::value, 97, 0};
    finishing.idle = "Finishing active files";
    states.emplace_back("finishing", finishing);
    UploadIslandModel::Summary attention = summary(Phase::completed);
    attention.headline = "1 file needs attention";
    attention.figure = "100%";
    attention.tone = UploadPresenter::Tone::warning;
    attention.glyph = UploadPresenter::Glyph::alert;
    // 98 filled and a tail of 2 add up to the whole bar, so fill and tail meet with no track
    // between them.
    attention.bar = {Mode::value, 98, 2};
    attention.idle = "1 file needs attention";
    attention.speed = "";
    states.emplace_back("attention", attention);
    UploadIslandModel::Summary done = summary(Phase::completed);
    done.headline = "Upload complete";
    done.figure = "100%";
    done.glyph = UploadPresenter::Glyph::check;
    done.bar = {Mode::value, 100, 0};
    done.attention = 0;
    done.toGo = 0;
    done.uploaded = 12;
    done.idle = "All files uploaded securely";
    done.speed = "";
    states.emplace_back("done", done);
    return states;
}

// A one-line text fits its frame: shown whole, or cut at the end with an ellipsis.
void expectFitsOrEndsInAnEllipsis(const QLabel& label, const std::string& full, const char* what) {
    SCOPED_TRACE(what);
    // A part the current state hides has no text to judge, so it passes. Visibility itself is
    // checked by other tests.
    if (label.isHidden()) {
        return;
    }
    const QString shown = label.text();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.width()) << shown.toStdString();
    // A cut text must be the full one's beginning plus a single ellipsis character. "Need att…"
    // less its last character is "Need att", which "Need attention" starts with; a text cut
    // without the ellipsis fails the first check.
    if (shown != QString::fromStdString(full)) {
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "cut through a letter: " << shown.toStdString();
        EXPECT_TRUE(QString::fromStdString(full).startsWith(shown.chopped(1))) << shown.toStdString();
    }
}

TEST_F(UploadIslandTest, EveryTextFitsItsFrameOrEndsInAnEllipsis) {
    const std::array<std::string, 3> captions{"Uploaded", "To go", "Need attention"};
    for (const auto& [name, state] : everydayStates()) {
        SCOPED_TRACE(name);
        view->apply(state, pill(), false);
        // Delivers posted events first, so that labels are measured after any layout work still
        // waiting in the queue.
        QApplication::processEvents();
        expectFitsOrEndsInAnEllipsis(view->headline(), state.headline, "headline");
        expectFitsOrEndsInAnEllipsis(view->figure(), state.figure, "figure");
        expectFitsOrEndsInAnEllipsis(view->speed(), state.speed, "speed");
        expectFitsOrEndsInAnEllipsis(view->idle(), state.idle, "idle");
        // Captions are matched to the counters by position, so the array above must keep the order
        // of stats().
        for (std::size_t i = 0; i < 3; ++i) {
            expectFitsOrEndsInAnEllipsis(view->stats()[i]->captionLabel(), captions[i], captions[i].c_str());
        }
        // Labels have whole-pixel frames, so the layout's fractional rectangle is rounded before
        // the two are compared.
        EXPECT_EQ(view->headline().geometry(), view->layout().headline.toRect());
        EXPECT_EQ(view->figure().geometry(), view->layout().figure.toRect());
    }
}

// Takes part only when the environment variable names a folder; otherwise it skips and touches no
// file. Four states, collapsed and open, in two appearances make 16 pictures, such as
// island-done-open-dark.png.
TEST_F(UploadIslandTest, PicturesOfTheEverydayStates) {
    const char* folder = std::getenv("KORVANE_ISLAND_SHOTS");
    if (!folder || !*folder) {
        GTEST_SKIP() << "set KORVANE_ISLAND_SHOTS to a folder to take the pictures";
    }
    std::filesystem::create_directories(folder);
    Brand::registerFonts(korvane::testing::brandFontsFolder());
    // Room for the open island with its margin: 224 + 2 × 40 across, and 32 + 180 down with 40 to
    // spare below.
    view->resize(304, 252);
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setApplication(appearance);
        for (const auto& [name, state] : everydayStates()) {
            for (bool expanded : {false, true}) {
                // The hover further down makes the grow callback apply shown, so without this line
                // the open picture would show an earlier state. The reset then drops the expansion
                // left by the previous round.
                shown = state;
                view->reset();
                view->apply(state, pill(), false);
                if (expanded) {
                    // Resting on it opens it, as a pointer would.
                    view->pointerEntered();
                    clock.advance(1s);
                    loop.runUntilIdle();
                }
                // Several turns, since handling one event can post another that a single pass
                // would leave for later.
                for (int turn = 0; turn < 4; ++turn) {
                    QApplication::processEvents();
                }
                EXPECT_TRUE(islandtest::saveIslandPicture(*view, std::string(folder) + "/island-" + name +
                                                                     (expanded ? "-open-" : "-") + suffix +
                                                                     ".png"));
            }
        }
    }
    // Hands the choice of appearance back, so that later tests do not run in the dark one set
    // last.
    Appearance::setApplication(std::nullopt);
}

// Together with the next test this pins the hover delay between 80 ms, which opens nothing, and 90
// ms, which does. The second that follows the exit shows that leaving cancels the wait instead of
// leaving it to fire late.
TEST_F(UploadIslandTest, APassUnderTheHoverDelayOpensNothing) {
    view->pointerEntered();
    clock.advance(80ms);
    view->pointerExited();
    clock.advance(1s);
    EXPECT_TRUE(actions.empty());
    EXPECT_FALSE(view->shownExpanded());
}

// Two waits follow one another after the pointer leaves: 140 ms until the island closes, then 300
// ms until the panel shrinks. shownExpanded tells about the island and viewportExpanded about the
// panel, and between the two waits they differ.
TEST_F(UploadIslandTest, RestingOpensLeavingBrieflyStaysOpenAndAReturnAfterClosingKeepsThePanel) {
    view->pointerEntered();
    clock.advance(90ms);
    EXPECT_EQ(actions, std::vector<std::string>{"grow"});
    EXPECT_TRUE(view->viewportExpanded());
    EXPECT_TRUE(view->shownExpanded());

    // Back within 0.14 s: nothing changes.
    view->pointerExited();
    clock.advance(100ms);
    view->pointerEntered();
    clock.advance(1s);
    EXPECT_TRUE(view->shownExpanded());
    EXPECT_EQ(actions, std::vector<std::string>{"grow"});

    // Gone 0.2 s: the island closes; the return, confirmed before the 0.3 s collapse wait ends,
    // reopens it in the still open panel.
    view->pointerExited();
    // At 200 ms the island has been closed for 60 ms, and the panel would shrink at 440 ms. The
    // return is confirmed by 290 ms, in time to stop that; no second "grow" is logged because the
    // panel never shrank.
    clock.advance(200ms);
    EXPECT_FALSE(view->shownExpanded());
    EXPECT_TRUE(view->viewportExpanded());
    view->pointerEntered();
    clock.advance(90ms);
    EXPECT_TRUE(view->shownExpanded());
    clock.advance(1s);
    EXPECT_EQ(actions, std::vector<std::string>{"grow"}) << "the collapse was cancelled";

    view->pointerExited();
    // Walks up to the exact edge: 140 + 299 = 439 ms still leaves only "grow" in the log, and the
    // last millisecond brings "shrink".
    clock.advance(140ms);
    clock.advance(299ms);
    EXPECT_EQ(actions.size(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(actions, (std::vector<std::string>{"grow", "shrink"}));
    EXPECT_FALSE(view->viewportExpanded());
}

TEST_F(UploadIslandTest, ResetForgetsHoverAndExpansionAtOnce) {
    view->pointerEntered();
    clock.advance(90ms);
    // No time passes between the reset and the checks, so they hold only if the reset skips both
    // the leave and collapse waits and any closing fade.
    view->reset();
    EXPECT_FALSE(view->shownExpanded());
    EXPECT_FALSE(view->viewportExpanded());
    EXPECT_FALSE(view->hovering());
    EXPECT_EQ(view->shownDetailsOpacity(), 0);
    EXPECT_EQ(view->island().height(), 32);
}

// Tiles are compared by pointer, which tells a tile that was kept from one rebuilt with the same
// content. A kept tile must still take the new status, seen in its tooltip.
TEST_F(UploadIslandTest, TilesAreReusedOnAStatusChangeAndOnlyANewItemGetsANewTile) {
    shown = summary(Phase::running, {item("a", "10%"), item("b", "20%"), item("c", "30%")});
    view->apply(shown, pill(), false);
    const auto first = view->thumbnails();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1]->toolTip().toStdString(), "b.jpg — 20%");
    // The view is never shown in this test, so isVisible would be false throughout; isVisibleTo
    // asks whether the part would appear if the view were shown.
    EXPECT_TRUE(view->nowHeader().isVisibleTo(view.get()));
    EXPECT_FALSE(view->idle().isVisibleTo(view.get()));

    shown = summary(Phase::running, {item("a", "10%"), item("b", "25%"), item("c", "30%")});
    view->apply(shown, pill(), false);
    EXPECT_EQ(view->thumbnails(), first);
    EXPECT_EQ(first[1]->toolTip().toStdString(), "b.jpg — 25%");

    shown = summary(Phase::running, {item("a", "10%"), item("d", "1%"), item("c", "30%")});
    view->apply(shown, pill(), false);
    const auto third = view->thumbnails();
    // Replacing the middle item leaves its neighbours' tiles alone, so a change in one place must
    // not rebuild the whole row.
    EXPECT_EQ(third[0], first[0]);
    EXPECT_EQ(third[2], first[2]);
    EXPECT_NE(third[1], first[1]);
    EXPECT_EQ(third[1]->itemID(), "d");

    shown = summary(Phase::running);
    view->apply(shown, pill(), false);
    EXPECT_TRUE(view->thumbnails().empty());
    EXPECT_FALSE(view->nowHeader().isVisibleTo(view.get()));
    EXPECT_TRUE(view->idle().isVisibleTo(view.get()));
    // With the tiles gone the idle text returns to the left margin, from the 154 it is pushed to
    // by three tiles.
    EXPECT_EQ(view->idle().geometry().x(), 16);
}

TEST_F(UploadIslandTest,
       CheckingShowsTheDetailTextInPlaceOfTheCountersAndTheSpinnerStandsStillUnderReduceMotion) {
    shown = summary(Phase::checking);
    shown.glyph = UploadPresenter::Glyph::spinner;
    // Set before the state is applied, so the spinner comes up with the setting already in force.
    // It must then be visible yet at rest, two things checked apart.
    AccessibilitySettings::setReduceMotion(true);
    view->show();
    view->apply(shown, pill(), false);
    EXPECT_TRUE(view->detailText().isVisibleTo(view.get()));
    EXPECT_FALSE(view->stats()[0]->isVisibleTo(view.get()));
    EXPECT_FALSE(view->speed().isVisibleTo(view.get()));
    // The detail text takes 8 more than the counters, hence 85 here and 77 once the upload runs,
    // the same numbers as in the layout test.
    EXPECT_EQ(view->bodyBar().geometry().y(), 85);
    EXPECT_TRUE(view->spinner().isVisibleTo(view.get()));
    EXPECT_FALSE(view->spinner().spinning());
    AccessibilitySettings::setReduceMotion(false);
    view->apply(summary(Phase::running), pill(), false);
    EXPECT_EQ(view->bodyBar().geometry().y(), 77);
    EXPECT_FALSE(view->spinner().isVisibleTo(view.get()));
}

TEST_F(UploadIslandTest, OpeningAnimatesUnderItsKeysAndReduceMotionJumps) {
    // With animation time held, the values read right after opening are the exact start values,
    // however slow the machine is.
    AnimationClock::setManual(true);
    view->show();
    view->pointerEntered();
    clock.advance(90ms);
    EXPECT_TRUE(view->island().animations().contains("cornerRadius"));
    EXPECT_TRUE(view->trackAnimations().contains("opacity"));
    EXPECT_TRUE(view->detailsAnimations().contains("opacity"));
    EXPECT_TRUE(view->detailsAnimations().contains("slide"));
    EXPECT_NEAR(view->shownDetailsOpacity(), 0, 1e-6) << "the delayed fade holds its start value";
    EXPECT_NEAR(view->shownDetailsOffset(), -6, 1e-6);
    // One step past the end of the opening animations, after which the shown values must be the
    // final ones.
    AnimationClock::advance(1);
    EXPECT_EQ(view->shownDetailsOpacity(), 1);
    EXPECT_EQ(view->island().cornerRadius(), 24);

    // Collapses the view again; otherwise the second hover would find it open and prove nothing
    // about the jump. This time the final opacity must be there without advancing AnimationClock.
    view->reset();
    AccessibilitySettings::setReduceMotion(true);
    view->pointerEntered();
    clock.advance(90ms);
    EXPECT_TRUE(view->shownExpanded());
    EXPECT_FALSE(view->island().animations().contains("cornerRadius"));
    EXPECT_EQ(view->shownDetailsOpacity(), 1);
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(false);
}

// The expansion is applied directly, without a hover, so the log starts empty and holds nothing
// but clicks. The island covers the middle 224 of 304, so x = 10 lies in the 40-wide margin and x
// = 150 on the island.
TEST_F(UploadIslandTest, AClickInTheMarginIsNoClickOnTheIsland) {
    view->resize(304, 252);
    view->apply(shown, pill(), true);
    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &outside);
    EXPECT_TRUE(actions.empty());
    QMouseEvent inside(QEvent::MouseButtonRelease, QPointF(150, 10), QPointF(150, 10), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &inside);
    EXPECT_EQ(actions, std::vector<std::string>{"open"});

    // Pressing the island through assistive technology does the same.
    QAccessibleInterface* island = QAccessible::queryAccessibleInterface(&view->island());
    ASSERT_TRUE(island && island->actionInterface());
    EXPECT_EQ(island->role(), QAccessible::Button);
    island->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(actions, (std::vector<std::string>{"open", "open"}));
}

// Percentages turn into pixels of a 200-wide bar: 40 % fills up to x = 80, and a tail of 10 %
// takes the last 20, from 180. The tail is drawn for mode none too, where 25 % starts at 150.
TEST(UploadIslandBar, FillAndTailAsDrawn) {
    struct Case {
        const char* name;
        UploadIslandModel::Bar bar;
        int fillEnd;   // the fill covers x < fillEnd
        int tailStart; // the tail covers x >= tailStart
        QColor fill;
    };
    const Case cases[] = {
        {"value 40 with a tail of 10", {Mode::value, 40, 10}, 80, 180, UploadIslandPalette::accent()},
        {"muted 70", {Mode::muted, 70, 0}, 140, 200, UploadIslandPalette::muted()},
        {"none with a tail", {Mode::none, 0, 25}, 0, 150, UploadIslandPalette::accent()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UploadIslandBarView bar;
        bar.resize(200, 4);
        bar.setBar(c.bar);
        QWidget black;
        black.resize(200, 4);
        const QImage image = bar.grab().toImage();
        // Only the track colour is flattened; fill and tail are expected in their palette colours
        // as they are.
        const QColor track = overBlack(UploadIslandPalette::track());
        // Samples lie beside the edges, such as 79 and 81 around 80, and never on one, so the
        // rounding of an edge pixel does not matter.
        for (int x : {1, 39, 79, 81, 120, 149, 151, 179, 181, 198}) {
            SCOPED_TRACE(x);
            // The tail is asked first, so it would win over the fill wherever both covered a
            // pixel.
            QColor expected = x >= c.tailStart ? UploadIslandPalette::warning()
                              : x < c.fillEnd  ? c.fill
                                               : track;
            QColor pixel = image.pixelColor(x, 2);
            // The bar is translucent on its own; compare over black.
            pixel = QColor::fromRgbF(pixel.redF() * pixel.alphaF(), pixel.greenF() * pixel.alphaF(),
                                     pixel.blueF() * pixel.alphaF());
            EXPECT_TRUE(near(pixel, expected))
                << pixel.name().toStdString() << " for " << expected.name().toStdString();
        }
    }
}

// The sweep's start time serves as its identity: time moves by 0.5 before the relayouts, so a
// restarted sweep would report a later start than the one noted.
TEST(UploadIslandBar, OneSweepRunsAcrossRelayoutsAndEndsWithTheIndeterminateMode) {
    AnimationClock::setManual(true);
    UploadIslandBarView bar;
    bar.resize(0, 4);
    bar.show();
    bar.setBar({Mode::indeterminate, 0, 0});
    EXPECT_FALSE(bar.animations().contains("sweep")) << "no sweep before the bar has a width";
    bar.resize(200, 4);
    ASSERT_TRUE(bar.animations().contains("sweep"));
    const auto added = bar.animations().addedAt("sweep");
    // A copy, so the values can be read without regard to later changes of the bar. The ASSERT
    // above makes sure there is an animation to dereference.
    const Animation sweep = *bar.animations().animation("sweep");
    // The travel begins left of the bar and ends past its right edge at 200, so the sweep comes in
    // from outside and leaves fully before it repeats.
    EXPECT_EQ(sweep.from, std::vector<double>{-30});
    EXPECT_EQ(sweep.to, std::vector<double>{234});
    EXPECT_EQ(sweep.duration, 1.4);
    EXPECT_EQ(sweep.repeatCount, Animation::repeatsForever);
    AnimationClock::advance(0.5);
    bar.resize(200, 3);
    bar.setBar({Mode::indeterminate, 0, 5});
    EXPECT_EQ(bar.animations().addedAt("sweep"), added) << "relayouts do not restart it";
    EXPECT_TRUE(bar.fillRect().isEmpty());
    bar.setBar({Mode::value, 30, 0});
    EXPECT_FALSE(bar.animations().contains("sweep"));
    EXPECT_TRUE(bar.sweepRect().isEmpty());

    AccessibilitySettings::setReduceMotion(true);
    bar.setBar({Mode::indeterminate, 0, 0});
    EXPECT_FALSE(bar.animations().contains("sweep"));
    bar.setBar({Mode::value, 80, 0});
    // 80 % of 200. Animation time is held and not advanced, so the full width can be there only if
    // the fill was set without animating.
    EXPECT_EQ(bar.fillRect().width(), 160) << "the fill jumps";
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(false);
}

TEST(UploadIslandTiles, StatValuesAreGroupedAndOnlyAHighlightedOneHasTheDot) {
    UploadIslandStatView stat("Need attention");
    stat.resize(58, 37);
    stat.setValue(12345, false);
    EXPECT_EQ(stat.valueLabel().text(), "12,345");
    EXPECT_FALSE(stat.dotShown());
    stat.setValue(1, true);
    EXPECT_TRUE(stat.dotShown());
    // QRect::right() is the last pixel inside, one less than the true edge, hence the + 1; the 6
    // is the gap. A label of width 10 at x = 0 has right() = 9, and its dot starts at 16.
    EXPECT_EQ(stat.dotRect().left(), stat.valueLabel().geometry().right() + 1 + 6);
    EXPECT_EQ(stat.captionLabel().toolTip(), "Need attention");
    // Wide enough, the caption shows whole.
    stat.resize(200, 37);
    stat.setValue(1, true);
    EXPECT_EQ(stat.captionLabel().text(), "Need attention");
}

} // namespace

namespace {

// Lets a test decide when a thumbnail arrives and what it is: each load waits at the gate, then
// reads answer. The answer therefore counts as it stands when the gate opens, not when the tile
// was built.
struct UploadIslandThumbnailTest : GuiThreadFixture {
    std::shared_ptr<TurnSignal> gate = std::make_shared<TurnSignal>();
    std::optional<Image> answer;
    // Whether each tile still wanted its thumbnail when the answer came, by item.
    std::map<std::string, bool> wantedAtAnswer;
    UploadIslandThumbnailView::Loader loader =
        [this](UploadIslandModel::Item item, std::function<bool()> wanted) -> Async<std::optional<Image>> {
        // Keeps a share of the signal this load waits on, because a test may put a new gate in the
        // member while the load is suspended. The parameters are taken by value so that they too
        // last across the wait.
        auto wait = gate;
        co_await wait->wait();
        wantedAtAnswer[item.id] = wanted();
        co_return answer;
    };
};

TEST_F(UploadIslandThumbnailTest, APlaceholderUntilTheThumbnailArrivesAndNothingForATileAlreadyGone) {
    const UploadIslandModel::Item video{"v", UploadMediaKind::video, "clip.mp4", "5%", 5};
    UploadIslandThumbnailView tile(video, loader);
    tile.resize(38, 38);
    tile.show();
    EXPECT_FALSE(tile.loaded());
    // The 16-wide placeholder is centred in the 38-wide tile: (38 − 16) / 2 = 11. The picture that
    // replaces it fills the tile.
    EXPECT_EQ(tile.imageView().geometry(), QRect(11, 11, 16, 16)) << "a 16-point placeholder";
    EXPECT_EQ(tile.toolTip().toStdString(), "clip.mp4 — 5%");
    answer =
        Image::drawn(QSizeF(64, 64), false, [](QPainter& p, const QRectF& r) { p.fillRect(r, Qt::red); });
    gate->open();
    loop.runUntilIdle();
    EXPECT_TRUE(tile.loaded());
    EXPECT_EQ(tile.imageView().geometry(), QRect(0, 0, 38, 38));

    // A loader that answers none keeps the placeholder; a tile gone before the answer is left be.
    gate = std::make_shared<TurnSignal>();
    answer.reset();
    // Built after the gate was replaced, as the first one is already open and would not hold these
    // loads back.
    UploadIslandThumbnailView empty(item("p", "1%"), loader);
    auto gone = std::make_unique<UploadIslandThumbnailView>(item("q", "1%"), loader);
    answer =
        Image::drawn(QSizeF(64, 64), false, [](QPainter& p, const QRectF& r) { p.fillRect(r, Qt::red); });
    // Destroys the tile while its load is still held at the gate, so the answer comes to a tile
    // that no longer exists.
    gone.reset();
    // Empties the answer before the gate opens, so the remaining tile is told there is no
    // thumbnail and keeps its placeholder.
    answer.reset();
    gate->open();
    loop.runUntilIdle();
    EXPECT_FALSE(empty.loaded());
    // Indexing the map gives false for an item never recorded, so a true here also shows that the
    // load got past the gate.
    EXPECT_TRUE(wantedAtAnswer["p"]);
    EXPECT_FALSE(wantedAtAnswer["q"]) << "the loader knows the tile is gone";
}

} // namespace
