#include "Concurrency/Lifetime.h"
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/LibraryScreen/LibraryGridViews.h"
#include "KorvaneApp/Runtime/AppControlling.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneApp/VideosScreen/LinkedTextView.h"
#include "KorvaneApp/VideosScreen/UploadingVideosChip.h"
#include "KorvaneApp/VideosScreen/VideoCardView.h"
#include "KorvaneApp/VideosScreen/VideoPlayerTesting.h"
#include "KorvaneApp/VideosScreen/VideosFooterView.h"
#include "KorvaneApp/VideosScreen/VideosGridController.h"
#include "KorvaneApp/VideosScreen/VideosMessageItem.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "KorvaneApp/Widgets/SelectionCheckView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "Observation/Observable.h"
#include "UI/Animation.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "testing/TemporaryDirectory.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

namespace {

// The page the grid sits on, so that pictures of it show the screen's background.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Brand::background().resolve(this));
    }
};

UploadItem videoUpload(std::string id, UploadItemStatus status) {
    UploadItem item;
    item.id = std::move(id);
    item.batchId = "b1";
    item.kind = UploadMediaKind::video;
    item.name = item.id + ".mov";
    item.status = status;
    return item;
}

UploadQueueState uploading(UploadItems items, UploadPhase phase = UploadPhase::connecting) {
    UploadQueueState state;
    state.items = std::move(items);
    state.currentBatchId = "b1";
    state.phase = phase;
    state.active = phase != UploadPhase::paused;
    state.paused = phase == UploadPhase::paused;
    return state;
}

std::string jpeg(int hue) {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue, 120, 200));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 90, 150));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(160, 90), 60, 60);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toStdString();
}

// The grid over a real videos model that the loopback service feeds; the transfer model's queue
// state is an observable the test sets.
struct VideosGridTest : korvane::testing::VideoPlayerServiceTest {
    korvane::testing::TemporaryDirectory cache;
    std::unique_ptr<RemoteImagePipeline> pipeline;
    korvane::testing::FakeApp app;
    Observable<UploadQueueState> uploads;
    std::unique_ptr<Backdrop> window;
    VideosGridController* grid = nullptr;
    std::vector<std::int64_t> played, asked;
    std::vector<std::int64_t> deleted;
    Lifetime lifetime;

    void SetUp() override {
        VideoPlayerServiceTest::SetUp();
        Brand::registerFonts(korvane::testing::brandFontsFolder());
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
        AccessibilitySettings::setReduceMotion(true);
        RemoteImagePipeline::Configuration configuration;
        configuration.cacheDirectory = std::filesystem::path(cache.path()) / "RemoteImages";
        pipeline = std::make_unique<RemoteImagePipeline>(configuration);
    }
    void TearDown() override {
        window.reset();
        AnimationClock::setManual(false);
        AccessibilitySettings::setReduceMotion(false);
        AccessibilitySettings::setFullKeyboardAccess(true);
        Appearance::setApplication(std::nullopt);
        VideoPlayerServiceTest::TearDown();
    }

    void makeGrid(QSize size = {1000, 640}) {
        window = std::make_unique<Backdrop>();
        grid = new VideosGridController(
            app, [this] { return &uploads.get(); }, videos, pipeline.get(), window.get());
        grid->onPlay.subscribe(lifetime, [this](std::int64_t id) { played.push_back(id); });
        grid->onAskTobrin.subscribe(lifetime, [this](std::int64_t id) { asked.push_back(id); });
        grid->onDelete.subscribe(lifetime,
                                 [this](const VideoSummary& video) { deleted.push_back(video.id); });
        window->resize(size);
        grid->resize(size);
        window->show();
        QApplication::processEvents();
    }
    bool settleUntil(const std::function<bool()>& done) {
        return loop.runUntil(
            [&] {
                QApplication::processEvents();
                return done();
            },
            std::chrono::seconds(30));
    }
    void load(std::vector<std::int64_t> ids) {
        for (const auto id : ids) {
            if (!catalogue.contains(id)) {
                setVideo(id, {});
            }
        }
        list(std::move(ids));
        loop.run(videos->query()->refetch());
        QApplication::processEvents();
    }
    QPoint centreOf(std::int64_t id) const {
        const int item = grid->itemOf(id);
        return grid->collectionView()->rectOfItem(item).center() -
               QPoint(0, grid->collectionView()->scrollOffset());
    }
    void click(std::int64_t id) {
        QTest::mouseClick(grid->collectionView()->viewport(), Qt::LeftButton, {}, centreOf(id));
    }
    std::vector<std::string> menuAt(QPoint at) {
        LibraryCollectionView* view = grid->collectionView();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        std::vector<std::string> entries;
        if (QMenu* menu = view->shownMenu()) {
            for (QAction* action : menu->actions()) {
                entries.push_back(action->isSeparator() ? "-" : action->text().toStdString());
            }
            menu->close();
        }
        return entries;
    }
    std::set<int> gridSelection() const { return grid->collectionView()->selectedItems(); }
};

} // namespace

// The first snapshot is made before any width is known: three rows at three columns, which the
// first layout flows into the width's four columns. Cards follow once the page arrives, with the
// width's columns, and a narrow grid has one column.
TEST_F(VideosGridTest, PlaceholdersFirstThenCardsInTheWidthsColumns) {
    makeGrid();
    ASSERT_TRUE(grid->state());
    EXPECT_TRUE(std::holds_alternative<VideosScreenState::Loading>(grid->state()->content));
    ASSERT_EQ(grid->snapshot().sections, std::vector{VideosGridSection::Kind::skeleton});
    EXPECT_EQ(grid->snapshot().items[0].size(), 9u);
    EXPECT_EQ(grid->columns(), 4);
    LibraryCollectionView* view = grid->collectionView();
    EXPECT_EQ(view->rectOfItem(4).top(), view->rectOfItem(0).bottom() + 1 + 14);
    EXPECT_EQ(view->rectOfItem(8).top(), view->rectOfItem(4).bottom() + 1 + 14);

    load({1, 2, 3, 4, 5});
    ASSERT_TRUE(std::holds_alternative<VideosScreenState::Grid>(grid->state()->content));
    ASSERT_EQ(grid->snapshot().items[0].size(), 5u);
    const QRect first = view->rectOfItem(grid->itemOf(1));
    EXPECT_EQ(first.left(), 20);
    EXPECT_EQ(first.top(), 16);
    EXPECT_NEAR(first.width(), 229.5, 1);
    EXPECT_EQ(first.height(), 173);
    EXPECT_EQ(view->rectOfItem(grid->itemOf(5)).top(), first.bottom() + 1 + 14);
    VideoCardView* card = grid->cardOf(2);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->titleLabel()->text(), "Clip 2");
    EXPECT_EQ(card->detailLabel()->text(), "12.4 KB");
    EXPECT_EQ(card->duration()->label()->text(), "0:02");
    EXPECT_FALSE(card->glyph()->isHidden());

    // A later loading state counts its placeholders at the columns of that moment.
    videos->reset();
    ASSERT_TRUE(settleUntil(
        [&] { return std::holds_alternative<VideosScreenState::Loading>(grid->state()->content); }));
    EXPECT_EQ(grid->snapshot().items[0].size(), 12u);

    for (const int width : {40, 30}) {
        grid->resize(width, 400);
        QApplication::processEvents();
        EXPECT_EQ(grid->columns(), 1) << width;
    }
}

// The grid's selection and the model's id follow each other; a video retitled on the server gets
// a new card and keeps its selection; placeholders and empty space select nothing.
TEST_F(VideosGridTest, TheSelectionFollowsTheVideoID) {
    makeGrid();
    EXPECT_TRUE(settleUntil([&] { return grid->collectionView()->liveCells().size() == 9; }));
    QTest::mouseClick(grid->collectionView()->viewport(), Qt::LeftButton, {},
                      grid->collectionView()->rectOfItem(0).center());
    EXPECT_EQ(videos->selectedID(), std::nullopt);
    EXPECT_TRUE(gridSelection().empty());
    QTest::mouseDClick(grid->collectionView()->viewport(), Qt::LeftButton, {},
                       grid->collectionView()->rectOfItem(0).center());
    EXPECT_TRUE(played.empty());

    load({1, 2, 3});
    click(2);
    EXPECT_EQ(videos->selectedID(), 2);
    EXPECT_EQ(gridSelection(), std::set{grid->itemOf(2)});
    EXPECT_TRUE(grid->cardOf(2)->isSelected());
    EXPECT_EQ(grid->cardOf(2)->outline()->borderWidth(), 3);

    // Ctrl-click adds in a plain grid; here the newest click alone stays selected.
    QTest::mouseClick(grid->collectionView()->viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(3));
    EXPECT_EQ(videos->selectedID(), 3);
    EXPECT_EQ(gridSelection(), std::set{grid->itemOf(3)});
    EXPECT_FALSE(grid->cardOf(2)->isSelected());

    setVideo(3, {.title = "Beach"});
    loop.run(videos->query()->refetch());
    ASSERT_TRUE(
        settleUntil([&] { return grid->cardOf(3) && grid->cardOf(3)->titleLabel()->text() == "Beach"; }));
    EXPECT_EQ(videos->selectedID(), 3);
    EXPECT_EQ(gridSelection(), std::set{grid->itemOf(3)});
    EXPECT_TRUE(grid->cardOf(3)->isSelected());

    videos->setSelectedID(1);
    ASSERT_TRUE(settleUntil([&] { return gridSelection() == std::set{grid->itemOf(1)}; }));
    EXPECT_FALSE(grid->cardOf(3)->isSelected());
    EXPECT_EQ(grid->cardOf(3)->outline()->borderWidth(), 0);

    QTest::keyClick(grid->collectionView(), Qt::Key_Escape);
    EXPECT_EQ(videos->selectedID(), std::nullopt);
    ASSERT_TRUE(settleUntil([&] { return gridSelection().empty(); }));
    QTest::keyClick(grid->collectionView(), Qt::Key_Escape);
    EXPECT_EQ(videos->selectedID(), std::nullopt);
}

// Return and a double click play; the context menu offers its three commands for a loaded
// selected video only; an id that is not loaded still plays with Return but gets no menu.
TEST_F(VideosGridTest, KeysDoubleClickAndTheContextMenu) {
    makeGrid();
    load({1, 2, 3});
    QTest::keyClick(grid->collectionView(), Qt::Key_Return);
    EXPECT_TRUE(played.empty());
    EXPECT_TRUE(menuAt(QPoint(990, 600)).empty());

    EXPECT_EQ(menuAt(centreOf(2)), (std::vector<std::string>{"Play", "Ask Tobrin", "-", "Delete…"}));
    EXPECT_EQ(videos->selectedID(), 2);
    QTest::keyClick(grid->collectionView(), Qt::Key_Return);
    QTest::keyClick(grid->collectionView(), Qt::Key_Space);
    QTest::keyClick(grid->collectionView(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(played, (std::vector<std::int64_t>{2, 2}));
    QTest::mouseDClick(grid->collectionView()->viewport(), Qt::LeftButton, {}, centreOf(3));
    EXPECT_EQ(played.back(), 3);

    played.clear();
    videos->setSelectedID(1);
    std::unique_ptr<QMenu> menu(grid->contextMenu());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        action->trigger();
    }
    EXPECT_EQ(played, std::vector<std::int64_t>{1});
    EXPECT_EQ(asked, std::vector<std::int64_t>{1});
    EXPECT_EQ(deleted, std::vector<std::int64_t>{1});

    videos->setSelectedID(99);
    EXPECT_EQ(grid->contextMenu(), nullptr);
    ASSERT_TRUE(settleUntil([&] { return gridSelection().empty(); }));
    QTest::keyClick(grid->collectionView(), Qt::Key_Return);
    EXPECT_EQ(played.back(), 99);

    // The card's own delete button names the video and hands it to the screen.
    RevealingButton* remove = grid->cardOf(3)->deleteButton();
    EXPECT_EQ(remove->toolTip().toStdString(), "Delete Clip 3");
    remove->click();
    EXPECT_EQ(deleted.back(), 3);
}

// A video that goes away slides the cards that stay to their new places; a growing list, a
// refresh of the same length and reduced motion apply at once, and a change during the slide ends
// with every card in its place.
TEST_F(VideosGridTest, OnlyAShrinkingListOfCardsSlides) {
    AnimationClock::setManual(true);
    AccessibilitySettings::setReduceMotion(false);
    makeGrid();
    load({1, 2, 3, 4, 5, 6});
    LibraryCollectionView* view = grid->collectionView();
    const auto cellOf = [&](std::int64_t id) { return view->cellOfItem(grid->itemOf(id)); };
    const auto inPlace = [&] {
        for (const auto& [item, cell] : view->liveCells()) {
            if (cell->geometry() != view->rectOfItem(item).translated(0, -view->scrollOffset())) {
                return false;
            }
        }
        return true;
    };
    const auto apply = [&](std::vector<std::int64_t> ids) {
        load(ids);
        ASSERT_TRUE(settleUntil([&] {
            std::vector<std::int64_t> shown;
            for (const VideosGridItem& item : grid->snapshot().items[0]) {
                shown.push_back(item.video.id);
            }
            return shown == ids;
        }));
    };

    // 5 moves from the second row's start to the first row's end.
    QWidget* five = cellOf(5);
    const QRect before = five->geometry();
    apply({1, 3, 4, 5, 6});
    ASSERT_EQ(cellOf(5), five);
    EXPECT_TRUE(view->isSliding());
    EXPECT_EQ(five->geometry(), before);
    AnimationClock::advance(VideosGridController::removalSlideDuration / 2);
    const QRect after = view->rectOfItem(grid->itemOf(5));
    EXPECT_LT(five->y(), before.y());
    EXPECT_GT(five->y(), after.y());
    EXPECT_FALSE(inPlace());
    AnimationClock::advance(1);
    EXPECT_FALSE(view->isSliding());
    EXPECT_TRUE(inPlace());

    const struct {
        const char* name;
        std::vector<std::int64_t> ids;
        bool reduceMotion;
    } still[] = {
        {"a further video", {1, 3, 4, 5, 6, 7}, false},
        {"the same length, another order", {3, 1, 4, 5, 6, 7}, false},
        {"reduced motion", {3, 1, 5, 6, 7}, true},
    };
    for (const auto& c : still) {
        AccessibilitySettings::setReduceMotion(c.reduceMotion);
        apply(c.ids);
        EXPECT_FALSE(view->isSliding()) << c.name;
        EXPECT_TRUE(inPlace()) << c.name;
    }
    AccessibilitySettings::setReduceMotion(false);

    // Another video goes during the slide: on from where the cards show; a growth then puts them
    // in their places at once.
    apply({3, 5, 6, 7});
    AnimationClock::advance(VideosGridController::removalSlideDuration / 2);
    QWidget* seven = cellOf(7);
    const QRect shown = seven->geometry();
    apply({3, 6, 7});
    EXPECT_TRUE(view->isSliding());
    EXPECT_EQ(seven->geometry(), shown);
    AnimationClock::advance(VideosGridController::removalSlideDuration / 2);
    EXPECT_FALSE(inPlace());
    apply({3, 6, 7, 8});
    EXPECT_FALSE(view->isSliding());
    EXPECT_TRUE(inPlace());
    AnimationClock::advance(1);
    EXPECT_TRUE(inPlace());
}

// Further pages load only through the footer's button: scrolling to the end asks for nothing, the
// button reads "Loading…" and is disabled while the page comes, and hides after the last page.
TEST_F(VideosGridTest, LoadMoreOnlyThroughTheFooterButton) {
    pageSize = 8;
    makeGrid({1000, 300});
    load({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    PillButton* button = grid->footerView()->button();
    ASSERT_TRUE(settleUntil([&] { return !button->isHidden(); }));
    EXPECT_EQ(button->title(), "Load more");
    EXPECT_TRUE(button->isEnabled());
    const auto requests = server.requests("/api/v2/graphql").size();
    QScrollBar* bar = grid->collectionView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    korvane::testing::settleLoopAndQt(loop);
    EXPECT_FALSE(videos->query()->isFetching());
    EXPECT_EQ(server.requests("/api/v2/graphql").size(), requests);
    EXPECT_EQ(grid->footerView()->geometry().height(), 76);

    // Scrolling to a card brings it to the nearer edge; an id not in the grid moves nothing.
    bar->setValue(0);
    grid->scrollTo(7);
    LibraryCollectionView* view = grid->collectionView();
    const QRect seven = view->rectOfItem(grid->itemOf(7));
    EXPECT_GT(view->scrollOffset(), 0);
    EXPECT_EQ(seven.bottom() + 1 - view->scrollOffset(), view->viewport()->height());
    const int offset = view->scrollOffset();
    grid->scrollTo(99);
    EXPECT_EQ(view->scrollOffset(), offset);

    grid->loadMore();
    ASSERT_TRUE(settleUntil([&] { return button->title() == "Loading…"; }));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->isHidden());
    ASSERT_TRUE(settleUntil([&] { return grid->snapshot().items[0].size() == 10; }));
    EXPECT_TRUE(button->isHidden());
}

// A failed first load shows the error with "Try again" and announces it; a successful retry with
// no videos turns the same message item into the empty state, whose link opens the uploads page.
TEST_F(VideosGridTest, TheFailureAndTheEmptyState) {
    Announcements::clearRecorded();
    failList(true);
    makeGrid();
    (void)videos->query()->refetch();
    ASSERT_TRUE(settleUntil(
        [&] { return std::holds_alternative<VideosScreenState::Failed>(grid->state()->content); }));
    const auto messageItem = [&] { return grid->messageItem(); };
    ASSERT_TRUE(settleUntil([&] { return messageItem() && messageItem()->stateView(); }));
    StateMessageView* failed = messageItem()->stateView();
    EXPECT_EQ(failed->titleLabel()->text(), "Couldn't load your videos");
    ASSERT_NE(failed->button(), nullptr);
    EXPECT_EQ(static_cast<PillButton*>(failed->button())->title(), "Try again");
    ASSERT_FALSE(Announcements::recorded().empty());
    EXPECT_EQ(Announcements::recorded().back().text.rfind("Couldn't load your videos. ", 0), 0u);
    EXPECT_EQ(Announcements::recorded().back().priority, 90);

    failList(false);
    list({});
    failed->button()->click();
    ASSERT_TRUE(settleUntil(
        [&] { return std::holds_alternative<VideosScreenState::Empty>(grid->state()->content); }));
    ASSERT_TRUE(
        settleUntil([&] { return messageItem()->stateView()->titleLabel()->text() == "No videos yet"; }));
    LinkedTextView* link = messageItem()->linkedText();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->width(), 448);
    EXPECT_GE(link->height(), 16);
    EXPECT_EQ(
        link->toPlainText().toStdString(),
        "Drop videos or folders anywhere in this window, or use Add Files… — they are checked on the Upload "
        "page and sent alongside your photos.");
    // A click on the link runs the action once; a click elsewhere in the text does nothing.
    const auto pointOf = [&](int position) {
        const QTextDocument* doc = link->document();
        QTextCursor cursor(const_cast<QTextDocument*>(doc));
        cursor.setPosition(position);
        return link->cursorRect(cursor).center() + QPoint(2, 0);
    };
    const int linkAt = link->toPlainText().indexOf("Upload");
    QTest::mouseClick(link->viewport(), Qt::LeftButton, {}, pointOf(4));
    EXPECT_EQ(app.selectionWrites, 0);
    QTest::mouseClick(link->viewport(), Qt::LeftButton, {}, pointOf(linkAt + 2));
    EXPECT_EQ(app.current, SidebarItem::upload);
    EXPECT_EQ(app.selectionWrites, 1);
    // Already there, nothing is switched again.
    QTest::mouseClick(link->viewport(), Qt::LeftButton, {}, pointOf(linkAt + 2));
    EXPECT_EQ(app.selectionWrites, 1);
}

// The chip counts the videos waiting or sent while the queue runs; a paused queue, photos only or
// a finished upload hide it and fold its bar. Pressing it opens the uploads page, and a press
// dragged off the chip does not.
TEST_F(VideosGridTest, TheUploadingChipFollowsTheTransferModel) {
    makeGrid();
    UploadingVideosChip* chip = grid->chip();
    EXPECT_TRUE(chip->isHidden());
    EXPECT_EQ(grid->chipBarHeight(), 0);
    EXPECT_EQ(grid->collectionView()->geometry().top(), 0);

    uploads.set(
        uploading({videoUpload("a", UploadItemStatus::uploading), videoUpload("b", UploadItemStatus::queued),
                   videoUpload("c", UploadItemStatus::queued), videoUpload("d", UploadItemStatus::success)}));
    ASSERT_TRUE(settleUntil([&] { return !chip->isHidden(); }));
    EXPECT_EQ(chip->text(), "Uploading 3 videos");
    EXPECT_EQ(chip->accessibleName().toStdString(), "Uploading 3 videos");
    EXPECT_EQ(grid->chipBarHeight(), 44);
    EXPECT_EQ(grid->collectionView()->geometry().top(), 44);
    EXPECT_EQ(chip->geometry().left(), 20);
    EXPECT_EQ(chip->height(), 30);
    EXPECT_FALSE(chip->spinner()->running()); // motion is reduced

    const QPoint inside = chip->rect().center();
    QTest::mousePress(chip, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(chip, Qt::LeftButton, {}, QPoint(chip->width() + 20, inside.y()));
    EXPECT_EQ(app.selectionWrites, 0);
    QTest::mouseClick(chip->label(), Qt::LeftButton, {}, chip->label()->rect().center());
    EXPECT_EQ(app.current, SidebarItem::upload);

    for (const UploadQueueState& state :
         {uploading({videoUpload("a", UploadItemStatus::queued)}, UploadPhase::paused), UploadQueueState{},
          uploading({videoUpload("a", UploadItemStatus::success)})}) {
        uploads.set(state);
        ASSERT_TRUE(settleUntil([&] { return chip->isHidden(); }));
        EXPECT_EQ(grid->chipBarHeight(), 0);
        uploads.set(uploading({videoUpload("a", UploadItemStatus::uploading)}));
        ASSERT_TRUE(settleUntil([&] { return !chip->isHidden(); }));
        EXPECT_EQ(chip->text(), "Uploading 1 video");
    }
}

// The chip's keys and spinner: Tab reaches it only with full keyboard access, where Space, Return
// and Enter press it; its spinner turns only while it shows in a window with motion allowed.
TEST_F(VideosGridTest, TheChipsKeysAndSpinner) {
    AccessibilitySettings::setReduceMotion(false);
    // A desktop that keeps Tab to text fields and lists.
    AccessibilitySettings::setFullKeyboardAccess(false);
    Backdrop host;
    auto* chip = new UploadingVideosChip(&host);
    int presses = 0;
    chip->onPress.subscribe(lifetime, [&] { ++presses; });
    chip->setText("Uploading 2 videos");
    EXPECT_EQ(chip->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(chip->spinner()->running());
    host.show();
    chip->show();
    EXPECT_TRUE(chip->spinner()->running());
    chip->hide();
    EXPECT_FALSE(chip->spinner()->running());
    AccessibilitySettings::setFullKeyboardAccess(true);
    chip->show();
    EXPECT_EQ(chip->focusPolicy(), Qt::StrongFocus);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(chip, key);
    }
    QTest::keyClick(chip, Qt::Key_A);
    EXPECT_EQ(presses, 3);
    AccessibilitySettings::setReduceMotion(true);
    chip->hide();
    chip->show();
    EXPECT_FALSE(chip->spinner()->running());
}

// The delete button shows while the pointer is over the card or the button has the focus, fading
// in unless motion is reduced; a card put away for reuse hides it at once.
TEST_F(VideosGridTest, TheCardsDeleteButtonRevealsOnHoverAndFocus) {
    AnimationClock::setManual(true);
    AccessibilitySettings::setReduceMotion(false);
    AccessibilitySettings::setFullKeyboardAccess(true);
    Backdrop host;
    host.resize(400, 300);
    auto* card = new VideoCardView(&host, pipeline.get());
    card->setGeometry(20, 20, 260, 190);
    VideoSummary video;
    video.id = 1;
    video.title = "Beach";
    video.filename = "beach.mov";
    int removed = 0;
    card->configure(video, [&] { ++removed; });
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    RevealingButton* button = card->deleteButton();
    EXPECT_EQ(button->geometry(), QRect(260 - 36, 8, 28, 28));
    EXPECT_EQ(button->alphaValue(), 0);

    korvane::testing::sendEnter(card);
    EXPECT_TRUE(card->isHovering());
    EXPECT_EQ(button->targetAlpha(), 1);
    EXPECT_LT(button->alphaValue(), 1);
    AnimationClock::advance(0.16);
    EXPECT_EQ(button->alphaValue(), 1);

    button->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(button->hasKeyboardFocus());
    korvane::testing::sendLeave(card);
    EXPECT_EQ(button->targetAlpha(), 1);
    button->clearFocus();
    EXPECT_EQ(button->targetAlpha(), 0);

    AccessibilitySettings::setReduceMotion(true);
    korvane::testing::sendLeave(card);
    korvane::testing::sendEnter(card);
    EXPECT_EQ(button->alphaValue(), 1);
    button->click();
    EXPECT_EQ(removed, 1);
    card->prepareForReuse();
    EXPECT_FALSE(card->isHovering());
    EXPECT_EQ(button->alphaValue(), 0);
    AnimationClock::setManual(false);
}

// The grid with cards (one with its picture), the chip and the footer, light and dark. Written as
// pictures when KORVANE_SHOTS_DIR names a folder.
TEST_F(VideosGridTest, ScreenshotsOfTheGridWithTheChipAndTheFooter) {
    server.route("/thumb.jpg", [picture = jpeg(200)](const RecordedRequest& request) {
        return ScriptedResponse::ranged(request, picture, "image/jpeg");
    });
    pageSize = 6;
    setVideo(1,
             {.thumbnailUrl = server.url("/thumb.jpg"), .durationSeconds = 3725, .title = "Beach at dusk"});
    setVideo(2, {.status = "pending", .durationSeconds = 65});
    setVideo(3, {.status = "failed", .durationSeconds = std::nullopt});
    makeGrid({1000, 640});
    load({1, 2, 3, 4, 5, 6, 7});
    uploads.set(uploading(
        {videoUpload("a", UploadItemStatus::uploading), videoUpload("b", UploadItemStatus::queued)}));
    videos->setSelectedID(2);
    ASSERT_TRUE(settleUntil([&] {
        return !grid->chip()->isHidden() && grid->cardOf(1) && grid->cardOf(1)->poster()->hasImage() &&
               !grid->footerView()->button()->isHidden() && gridSelection().size() == 1;
    }));
    EXPECT_EQ(grid->cardOf(1)->duration()->label()->text(), "1:02:05");
    EXPECT_TRUE(grid->cardOf(1)->glyph()->isHidden());
    EXPECT_EQ(grid->cardOf(2)->detailLabel()->text(), "12.4 KB · Processing");
    EXPECT_EQ(grid->cardOf(3)->detailLabel()->text(), "12.4 KB · Couldn't process");
    EXPECT_TRUE(grid->cardOf(3)->duration()->isHidden());

    const char* folder = std::getenv("KORVANE_SHOTS_DIR");
    for (const AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        const char* name = appearance == AppearanceName::light ? "light" : "dark";
        Appearance::setApplication(appearance);
        QApplication::processEvents();
        const QImage shot = window->grab().toImage();
        const auto at = [&](QPoint point) { return shot.pixelColor(point * shot.devicePixelRatio()); };
        EXPECT_EQ(at(QPoint(995, 5)), Brand::background().resolve(appearance)) << name;
        // The chip's fill differs from the page under it.
        EXPECT_NE(at(grid->chip()->geometry().topLeft() + QPoint(grid->chip()->width() / 2, 2)),
                  Brand::background().resolve(appearance))
            << name;
        if (folder) {
            QDir().mkpath(folder);
            shot.save(QString("%1/videos-grid-%2.png").arg(folder, name));
        }
    }
}
