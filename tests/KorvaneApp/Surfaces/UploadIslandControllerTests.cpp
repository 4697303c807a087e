#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Surfaces/ObservedUploadsSource.h"
#include "KorvaneApp/Surfaces/UploadIslandController.h"
#include "KorvaneApp/Surfaces/UploadIslandPanel.h"
#include "KorvaneApp/Widgets/UploadThumbnails.h"
#include "testing/transfer/TransferStates.h"

#include <QPointer>
#include <map>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::halfState;
using korvane::testing::hubItem;

namespace {

UploadQueueState running(int sent = 10) {
    auto item = hubItem("a", "b1", UploadItemStatus::uploading, 100);
    item.progress = sent;
    item.transferredBytes = sent;
    auto state = halfState("b1", {item}, UploadPhase::running, true);
    state.totalBytes = 100;
    state.transferredBytes = sent;
    return state;
}

UploadQueueState completed() {
    return halfState("b1", {hubItem("a", "b1", UploadItemStatus::success)}, UploadPhase::completed);
}

// A display without a panel at its top (a strip there would hold the island).
UploadIslandGeometry::Screen display(double x, double width, double strip = 0) {
    UploadIslandGeometry::Screen s;
    s.frame = QRectF(x, 0, width, 900);
    s.visibleFrame = QRectF(x, strip, width, 900 - strip);
    s.isMain = true;
    return s;
}

struct UploadIslandControllerTest : GuiThreadFixture {
    ObservedUploadsSource source;
    Observable<bool> ready{true};
    std::vector<UploadIslandGeometry::Screen> screens{display(0, 1440)};
    // The focused window's title bar, menus and toolbar.
    std::optional<QRectF> focused;
    std::vector<QRectF> controls() const {
        return focused ? std::vector<QRectF>{*focused} : std::vector<QRectF>{};
    }
    int uploadsShown = 0;
    // The application's own window shows its uploads page.
    Observable<bool> onUploadsPage{false};
    // The application's own window on show, and whether another application's is in front of it.
    std::optional<QRectF> ownWindow;
    bool anotherInFront = false;
    std::shared_ptr<UploadIslandController> controller =
        UploadIslandController::make({[this]() -> UploadsSource* { return ready.get() ? &source : nullptr; },
                                      [this] { ++uploadsShown; },
                                      {},
                                      [this] { return screens; },
                                      [this] { return controls(); },
                                      [this] { return onUploadsPage.get(); },
                                      [this] { return ownWindow; },
                                      [this] { return anotherInFront; }},
                                     clock);

    ~UploadIslandControllerTest() override {
        if (controller) {
            controller->stop();
        }
    }
    bool shown() const { return controller->panel() && controller->panel()->isVisible(); }
};

TEST_F(UploadIslandControllerTest, NothingShowsBeforeStartUpIsReadyAndTheCurrentStateShowsAtOnceAfter) {
    ready.set(false);
    source.observed.set(running());
    controller->start();
    clock.advance(1s);
    EXPECT_FALSE(shown());
    ready.set(true);
    loop.runUntilIdle();
    ASSERT_TRUE(shown());
    EXPECT_EQ(controller->panel()->geometry(), QRect(608, 30, 224, 32));
    ASSERT_TRUE(controller->island());
    EXPECT_EQ(controller->island()->summary()->batchId, "b1");
}

TEST_F(UploadIslandControllerTest, ExpandingGrowsThePanelOnceAndAClickCollapsesAndOpensTheUploads) {
    source.observed.set(running());
    controller->start();
    ASSERT_TRUE(shown());
    controller->setExpanded(true);
    // Open, as wide as the counters' captions need (at least the resting 224), with the margin of
    // 40 on each side, centred.
    const int open = static_cast<int>(controller->island()->openWidth()) + 80;
    EXPECT_GE(open, 304);
    EXPECT_EQ(controller->panel()->geometry(), QRect((1440 - open) / 2, 30, open, 252));
    EXPECT_TRUE(controller->island()->viewportExpanded());
    UploadIslandView* island = controller->island();
    controller->setExpanded(true);
    EXPECT_EQ(controller->island(), island);
    EXPECT_TRUE(controller->expanded());

    controller->openUploads();
    EXPECT_EQ(uploadsShown, 1);
    EXPECT_FALSE(controller->expanded());
    EXPECT_EQ(controller->panel()->geometry(), QRect(608, 30, 224, 32));
}

TEST_F(UploadIslandControllerTest, ADisplayChangeRebuildsTheIslandForTheNewPlacementWithTheCurrentSummary) {
    source.observed.set(running());
    controller->start();
    QPointer<UploadIslandView> before = controller->island();
    ASSERT_TRUE(before);
    screens = {display(-1920, 1920)};
    controller->screensChanged();
    ASSERT_TRUE(shown());
    EXPECT_TRUE(before.isNull()) << "the island was built anew";
    ASSERT_TRUE(controller->island());
    EXPECT_EQ(controller->island()->islandGeometry().screenFrame, QRectF(-1920, 0, 1920, 900));
    EXPECT_EQ(controller->panel()->geometry(), QRect(-1920 + 848, 30, 224, 32));
    EXPECT_EQ(controller->island()->summary(), controller->summary());

    // All displays gone: hidden, and back with the next presentation once they return.
    screens = {};
    controller->screensChanged();
    EXPECT_FALSE(shown());
    screens = {display(0, 1440)};
    clock.advance(200ms);
    auto labelled = running(20);
    labelled.label = "Card EOS_DIGITAL";
    source.observed.set(labelled);
    clock.advance(100ms); // at most one push window
    EXPECT_TRUE(shown()) << "the next presentation finds the displays again";
    EXPECT_EQ(controller->panel()->geometry(), QRect(608, 30, 224, 32));
}

// Wherever the island goes, it is never on the focused window's title bar, menus or toolbar, and
// it follows the focus; on a display whose panel keeps a strip at the top, it sits in the strip.
TEST_F(UploadIslandControllerTest, TheIslandKeepsOutOfTheFocusedWindowsControlsAndFollowsTheFocus) {
    source.observed.set(running());
    controller->start();
    ASSERT_TRUE(shown());
    EXPECT_EQ(controller->panel()->geometry(), QRect(608, 30, 224, 32))
        << "nothing focused: the resting place";

    // A window across the top of the display: its controls reach 112 below its title bar.
    focused = UploadIslandGeometry::windowControls(QRectF(0, 0, 1440, 860), QRectF(0, 24, 1440, 836));
    QPointer<UploadIslandView> before = controller->island();
    controller->focusedWindowChanged();
    ASSERT_TRUE(shown());
    EXPECT_FALSE(QRectF(controller->panel()->geometry()).intersects(*focused));
    EXPECT_EQ(controller->panel()->geometry(), QRect(608, 142, 224, 32)) << "below them";
    EXPECT_EQ(controller->island()->summary(), controller->summary()) << "shown again at once";

    // A smaller window at the top left: beside its controls, on the side nearer the middle.
    focused = UploadIslandGeometry::windowControls(QRectF(300, 0, 600, 500), QRectF(300, 24, 600, 476));
    controller->focusedWindowChanged();
    EXPECT_FALSE(QRectF(controller->panel()->geometry()).intersects(*focused));
    EXPECT_EQ(controller->panel()->geometry(), QRect(906, 30, 224, 32));

    // The same place again: the island stays as it is.
    before = controller->island();
    controller->focusedWindowChanged();
    EXPECT_EQ(controller->island(), before.data());

    // Hovered open, the island keeps its place and grows from it.
    controller->setExpanded(true);
    EXPECT_EQ(controller->panel()->x() + controller->panel()->width() / 2, 1018);
    controller->setExpanded(false);

    // A panel's strip of 30 at the top: the island in it, whatever is focused.
    screens = {display(0, 1440, 30)};
    controller->screensChanged();
    EXPECT_EQ(controller->panel()->geometry(), QRect(608, 0, 224, 30));
}

// The uploads page says what the island would: while the application's window shows it the island
// is off the screen, through new states, a finished batch and moves of the focus, and it comes back
// with what holds at that moment once the page is left.
TEST_F(UploadIslandControllerTest, TheIslandStandsAsideWhileTheApplicationsWindowShowsItsUploads) {
    onUploadsPage.set(true);
    source.observed.set(running());
    controller->start();
    clock.advance(1s);
    EXPECT_FALSE(shown()) << "shown over the uploads page";
    EXPECT_TRUE(controller->standsAside());

    // Left for another screen: at once, with the state of the moment.
    source.observed.set(running(40));
    clock.advance(200ms);
    onUploadsPage.set(false);
    loop.runUntilIdle();
    ASSERT_TRUE(shown());
    ASSERT_TRUE(controller->island() && controller->island()->summary());
    EXPECT_EQ(controller->island()->summary(), controller->summary());
    EXPECT_EQ(controller->panel()->geometry(), QRect(608, 30, 224, 32));

    // Open under the pointer, then the uploads page again: gone, and collapsed for its return.
    controller->setExpanded(true);
    onUploadsPage.set(true);
    loop.runUntilIdle();
    EXPECT_FALSE(shown());
    EXPECT_FALSE(controller->expanded());
    source.observed.set(running(60));
    clock.advance(200ms);
    controller->focusedWindowChanged();
    EXPECT_FALSE(shown()) << "a new state or a move of the focus brought it back over the page";

    // The batch finishes meanwhile; the page left within the five seconds shows it done, and then
    // it goes as it would have.
    source.observed.set(completed());
    clock.advance(1s);
    EXPECT_FALSE(shown());
    onUploadsPage.set(false);
    loop.runUntilIdle();
    ASSERT_TRUE(shown());
    ASSERT_TRUE(controller->summary());
    EXPECT_EQ(controller->summary()->phase, UploadIslandModel::Phase::completed);
    clock.advance(4s);
    EXPECT_FALSE(shown());
}

// The application's own window in front is never under the island, whatever screen it shows: clear
// of it the island keeps its place; over it the island goes above or beside it where the display
// has room, and off the screen where it has none, to come back once the window makes room.
// Minimised, or behind another application's window, the window changes nothing.
TEST_F(UploadIslandControllerTest, TheIslandNeverLiesOnTheApplicationsWindowInFront) {
    source.observed.set(running());
    controller->start();
    ASSERT_TRUE(shown());
    const QRectF acrossTheTop(0, 0, 1440, 860);
    struct Case {
        const char* what;
        std::optional<QRectF> own;
        bool another;
        std::optional<QRect> island;
    };
    const Case cases[] = {
        {"below the island's place", QRectF(200, 100, 1040, 760), false, QRect(608, 30, 224, 32)},
        {"across the top", acrossTheTop, false, std::nullopt},
        {"a little below the top", QRectF(200, 50, 1040, 800), false, QRect(608, 12, 224, 32)},
        {"at the top in the middle", QRectF(400, 0, 640, 600), false, QRect(1046, 30, 224, 32)},
        {"at the top on the right", QRectF(700, 0, 740, 600), false, QRect(470, 30, 224, 32)},
        {"across the top again", acrossTheTop, false, std::nullopt},
        {"minimised", std::nullopt, false, QRect(608, 142, 224, 32)},
        {"behind another application's window", acrossTheTop, true, QRect(608, 142, 224, 32)},
    };
    for (const Case& c : cases) {
        ownWindow = c.own;
        anotherInFront = c.another;
        // The focused window's controls: the application's own, else another's across the top.
        const QRectF focusedFrame = c.own && !c.another ? *c.own : acrossTheTop;
        focused = UploadIslandGeometry::windowControls(focusedFrame, focusedFrame.adjusted(0, 24, 0, 0));
        controller->focusedWindowChanged();
        if (!c.island) {
            EXPECT_FALSE(shown()) << c.what;
            continue;
        }
        ASSERT_TRUE(shown()) << c.what;
        EXPECT_EQ(controller->panel()->geometry(), *c.island) << c.what;
        if (c.own && !c.another) {
            EXPECT_FALSE(QRectF(controller->panel()->geometry()).intersects(*c.own)) << c.what;
        }
        EXPECT_EQ(controller->island()->summary(), controller->summary()) << c.what;
    }

    // Off the screen over the window, through new states, it comes back with the state of the moment.
    ownWindow = acrossTheTop;
    anotherInFront = false;
    focused = UploadIslandGeometry::windowControls(acrossTheTop, acrossTheTop.adjusted(0, 24, 0, 0));
    controller->focusedWindowChanged();
    source.observed.set(running(70));
    clock.advance(200ms);
    EXPECT_FALSE(shown()) << "a new state brought it back over the window";
    ownWindow = QRectF(0, 100, 1440, 760);
    controller->focusedWindowChanged();
    ASSERT_TRUE(shown());
    ASSERT_TRUE(controller->summary());
    EXPECT_EQ(controller->island()->summary(), controller->summary());
    EXPECT_EQ(controller->summary()->percent, 70);
}

TEST_F(UploadIslandControllerTest, ADisplayChangeWhileHiddenShowsNothing) {
    controller->start();
    controller->screensChanged();
    EXPECT_FALSE(shown());
    source.observed.set(running());
    loop.runUntilIdle();
    EXPECT_TRUE(shown());
}

TEST_F(UploadIslandControllerTest, StopDuringTheCompletionDisplayLeavesNothing) {
    source.observed.set(running());
    controller->start();
    clock.advance(1s);
    source.observed.set(completed());
    loop.runUntilIdle();
    ASSERT_TRUE(shown());
    controller->stop();
    EXPECT_FALSE(controller->panel());
    source.observed.set(running(50));
    loop.runUntilIdle();
    clock.advance(10s);
    EXPECT_FALSE(controller->panel());
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

// Dropped with a push held back and the finished batch's timer running: its panel goes with it,
// and neither the uploads nor the clock reach it afterwards.
TEST_F(UploadIslandControllerTest, DroppedWithItsPushesAndTimersPendingLeavesNothingRunning) {
    source.observed.set(running());
    controller->start();
    source.observed.set(running(20));
    loop.runUntilIdle();
    ASSERT_TRUE(shown());
    ASSERT_GT(clock.sleeperCount(), 0u) << "the held-back push waits for its window";
    QPointer<UploadIslandPanel> panel = controller->panel();
    controller.reset();
    EXPECT_FALSE(panel);
    source.observed.set(completed());
    loop.runUntilIdle();
    clock.advance(10s);
    loop.runUntilIdle();
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(UploadIslandControllerTest, TheCompletedBatchHidesAfterFiveSeconds) {
    source.observed.set(running());
    controller->start();
    clock.advance(1s);
    source.observed.set(completed());
    loop.runUntilIdle();
    clock.advance(4900ms);
    EXPECT_TRUE(shown());
    clock.advance(100ms);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(controller->summary());
}

} // namespace

// The island's tile and the uploads list's row show the same file from one render, whichever asks
// first and whether or not the other's render is still under way.
TEST_F(GuiThreadFixture, TheIslandAndTheRowShareOneRenderOfAFile) {
    std::map<std::string, int> renders;
    auto thumbnails = UploadThumbnails::make(
        [](std::string id) -> Async<std::optional<std::string>> { co_return "/files/" + id; },
        [&renders](std::string path) -> Async<UploadThumbnails::Image> {
            ++renders[path];
            co_return std::make_shared<const Bitmap>(
                Bitmap{2, 2, Bitmap::Layout::bgraPremultiplied, std::vector<std::uint8_t>(16, 255)});
        },
        clock);
    const UploadIslandThumbnailView::Loader island = UploadIslandController::thumbnailLoader(thumbnails);
    const auto askIsland = [&](const std::string& id) {
        UploadIslandModel::Item item;
        item.id = id;
        return spawn(loop, [island, item]() -> Async<bool> {
            co_return (co_await island(item, [] { return true; })).has_value();
        });
    };
    const auto askRow = [&](const std::string& id) {
        return spawn(loop, [thumbnails, id]() -> Async<bool> {
            co_return co_await thumbnails->thumbnail(id, [] { return true; }) != nullptr;
        });
    };
    const auto settle = [&] {
        loop.runUntilIdle();
        clock.advance(UploadThumbnails::settleTime);
        loop.runUntilIdle();
    };

    // Together, within one settle.
    auto row = askRow("together");
    loop.runUntilIdle();
    clock.advance(UploadThumbnails::settleTime / 2);
    auto tile = askIsland("together");
    settle();
    EXPECT_TRUE(loop.run(row));
    EXPECT_TRUE(loop.run(tile));
    // One after the other, each way round.
    for (const bool rowFirst : {true, false}) {
        const std::string id = rowFirst ? "row first" : "island first";
        auto first = rowFirst ? askRow(id) : askIsland(id);
        settle();
        EXPECT_TRUE(loop.run(first));
        auto second = rowFirst ? askIsland(id) : askRow(id);
        loop.runUntilIdle();
        EXPECT_TRUE(loop.run(second)) << id;
    }
    EXPECT_EQ(renders, (std::map<std::string, int>{
                           {"/files/together", 1}, {"/files/row first", 1}, {"/files/island first", 1}}));
}
