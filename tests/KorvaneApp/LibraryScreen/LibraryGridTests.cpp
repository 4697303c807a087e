#include "Concurrency/Lifetime.h"
#include "Concurrency/ManualClock.h"
#include "KorvaneApp/LibraryScreen/LibraryBarButton.h"
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/LibraryScreen/LibraryFilterBar.h"
#include "KorvaneApp/LibraryScreen/LibraryGridController.h"
#include "KorvaneApp/LibraryScreen/LibraryGridViews.h"
#include "KorvaneApp/LibraryScreen/LibrarySelectionBar.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "KorvaneApp/Widgets/SelectionCheckView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "KorvaneClients/service/NetworkService.h"
#include "Text/Locale.h"
#include "UI/Animation.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"
#include "testing/qt/PaintCounter.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

// Photos of two days, three on 9 March 2024 (the first in Paris) and the rest on the 8th.
std::string photoJSON(int id, const std::string& base, const std::string& lens) {
    const int day = id <= 3 ? 1709985600 : 1709899200;
    return R"({"__typename":"Image","id":)" + std::to_string(id) + R"(,"filename":"IMG_)" +
           std::to_string(id) + R"(.JPG","originalFilename":"IMG_)" + std::to_string(id) +
           R"(.JPG","thumbnailUrl":")" + base + "/img/" + std::to_string(id) +
           R"(.jpg","url":"u","fullsizeUrl":null,
      "blurhash":"LEHV6nWB2yk8pyo0adR*.7kCMdnj","width":400,"height":300,"sizeBytes":10,"mimeType":"image/jpeg",
      "extension":")" +
           std::string(id == 3 ? "cr3" : "jpg") + R"(","capturedAt":)" + std::to_string(day + id * 60) +
           R"(,"cameraMake":"Canon","cameraModel":"Canon EOS R5","lensModel":")" + lens +
           R"(","focalLength":null,"aperture":null,"exposureTime":null,"iso":null,"city":)" +
           (id == 1 ? std::string(R"("Paris")") : "null") + R"(,"country":null,"rate":null,"status":")" +
           std::string(id == 4 ? "processing" : "completed") + R"(",
      "rotation":0,"originalRotation":0,"archivedAt":null,"editedImages":[]})";
}

std::string libraryPage(int count, const std::string& base, bool hasNext = false, int first = 1,
                        int total = 0) {
    std::string edges;
    for (int id = first; id < first + count; ++id) {
        edges += (edges.empty() ? "" : ",") + photoJSON(id, base, id % 2 ? "RF 50mm" : "RF 24-70mm");
    }
    return R"({"data":{"images":{"__typename":"ImageConnection","edges":[)" + edges +
           R"(],"pageInfo":{"__typename":"PageInfo","page":1,"totalCount":)" +
           std::to_string(total > 0 ? total : count) + R"(,"totalPages":2,"hasNextPage":)" +
           (hasNext ? "true" : "false") + "}}}}";
}

std::string lens(int id, const std::string& model, int count) {
    return R"({"__typename":"Lens","id":)" + std::to_string(id) + R"(,"make":null,"model":")" + model +
           R"(","serialNumber":null,"lensInfo":null,"lensId":null,"minFocalLength":null,"maxFocalLength":null,
     "maxAperture":null,"minAperture":null,"imageCount":)" +
           std::to_string(count) + R"(,"createdAt":0,"product":null})";
}

const std::string equipment = R"({"data":{"me":{"__typename":"User","id":1,"cameras":[],"lenses":[)" +
                              lens(1, "RF 50mm", 30) + "," + lens(2, "RF 24-70mm", 20) + "," +
                              lens(3, "RF 15-35mm", 10) + R"(],"connectedCameras":[]}}})";

constexpr const char* places = R"({"data":{"me":{"__typename":"User","id":1,"places":[
    {"__typename":"Place","id":1,"city":"Paris","state":"","country":"","countryCode":"FR","latitude":0,
     "longitude":0,"imageCount":9,"firstVisitedAt":0,"createdAt":0}]}}})";

std::string jpeg(int id) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((id * 47) % 360, 120, 200));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv((id * 47 + 180) % 360, 90, 150));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(200, 170), 90, 90);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toStdString();
}

// The grid over a library model that the loopback service feeds: the photos, the filter
// choices and the pictures (served by the same loopback server); a manual clock.
struct LibraryGridTest : SignedInServiceTest {
    ManualClock clock{loop.settler()};
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<LibraryModel> model;
    std::unique_ptr<RemoteImagePipeline> pipeline;
    TemporaryDirectory cache;
    std::atomic<int> photos{8};
    std::atomic<bool> answerLibrary{true};
    // Two pages: the first `photos` photos with a next page, then six more.
    std::atomic<bool> paged{false};
    std::atomic<bool> failing{false};
    // With `paged`: the second page fails.
    std::atomic<bool> secondPageFails{false};
    std::atomic<int> libraryRequests{0};
    std::atomic<int> pictureRequests{0};
    std::unique_ptr<QWidget> window;
    LibraryGridController* grid = nullptr;
    std::vector<std::int64_t> opened;
    Lifetime lifetime;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        Brand::registerFonts(brandFontsFolder());
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
        AccessibilitySettings::setReduceMotion(true);
        RemoteImagePipeline::Configuration configuration;
        configuration.cacheDirectory = std::filesystem::path(cache.path()) / "RemoteImages";
        pipeline = std::make_unique<RemoteImagePipeline>(configuration);
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        const std::string base = server.baseURL();
        server.route(graphQLPath, [this, base](const RecordedRequest& request) {
            if (isOperation(request, "MyEquipment")) {
                return ScriptedResponse::json(200, equipment);
            }
            if (isOperation(request, "PlacesQuery")) {
                return ScriptedResponse::json(200, places);
            }
            ++libraryRequests;
            if (failing) {
                return ScriptedResponse::json(200, R"({"errors":[{"message":"The library is resting"}]})");
            }
            if (paged) {
                const auto at = request.body.find("\"page\":");
                const int page = at == std::string::npos ? 1 : std::stoi(request.body.substr(at + 7));
                if (page > 1 && secondPageFails) {
                    return ScriptedResponse::json(200, R"({"errors":[{"message":"The page is resting"}]})");
                }
                return ScriptedResponse::json(200, page == 1
                                                       ? libraryPage(photos, base, true, 1, photos + 6)
                                                       : libraryPage(6, base, false, photos + 1, photos + 6));
            }
            if (!answerLibrary) {
                ScriptedResponse silent;
                silent.behaviour = ScriptedResponse::Behaviour::neverAnswer;
                return silent;
            }
            return ScriptedResponse::json(200, libraryPage(photos, base));
        });
        for (int id = 1; id <= 40; ++id) {
            server.route("/img/" + std::to_string(id) + ".jpg", [this, id](const RecordedRequest&) {
                ++pictureRequests;
                ScriptedResponse response;
                response.headers = {{"Content-Type", "image/jpeg"}};
                response.body = jpeg(id);
                return response;
            });
        }
        model = LibraryModel::make(network, nullptr, clock);
        model->active = true;
    }
    void TearDown() override {
        window.reset();
        EXPECT_TRUE(waitForNoPictureLoads(loop, *pipeline));
        // A reload the test started ("Clear All" among others) ends before the model goes.
        EXPECT_TRUE(
            settleUntil([&] { return !model->query()->isFetching() && !model->options()->isFetching(); }));
        model.reset();
        settleLoopAndQt(loop);
        AccessibilitySettings::setReduceMotion(false);
        SignedInServiceTest::TearDown();
    }

    void show(int width = 760, int height = 560) {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        grid = new LibraryGridController(model, {}, clock, *pipeline, window.get());
        grid->onOpen.subscribe(lifetime, [this](std::int64_t id) { opened.push_back(id); });
        grid->setGeometry(window->rect());
        window->show();
        QApplication::processEvents();
    }
    bool settleUntil(const std::function<bool()>& done) { return settleLoopAndQtUntil(loop, done); }
    void load() {
        (void)model->query()->refetch();
        (void)model->options()->refetch();
        ASSERT_TRUE(settleUntil([&] {
            // The photos, not as many placeholders of a narrow grid still loading.
            return model->photos().size() == std::size_t(photos) && grid->snapshot().itemCount() == photos &&
                   model->options()->data();
        }));
        settleLoopAndQt(loop);
    }
    QPoint centreOf(std::int64_t id) {
        const int item = grid->itemOf(id);
        auto* view = grid->collectionView();
        return view->rectOfItem(item).translated(0, -view->scrollOffset()).center();
    }
    void click(std::int64_t id, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(grid->collectionView()->viewport(), Qt::LeftButton, modifiers, centreOf(id));
        settleLoopAndQt(loop);
    }
};

// A grid closed while its photos and choices are on the way: the answers fill the model, and
// nothing of the grid (its observations, its chips) runs for them.
TEST_F(LibraryGridTest, AGridClosedWhileItsPhotosLoadIsNotToldOfThem) {
    show();
    (void)model->query()->refetch();
    (void)model->options()->refetch();
    window.reset();
    grid = nullptr;
    ASSERT_TRUE(settleUntil(
        [&] { return model->photos().size() == std::size_t(photos) && model->options()->data(); }));
    model->setTileSize(LibraryTileSize::large);
    settleLoopAndQt(loop);
}

TEST_F(LibraryGridTest, LoadingShowsFourRowsOfPlaceholdersUnderTheInsetThenTheDays) {
    answerLibrary = false;
    show(200, 560); // one tile by the rule: still two columns
    (void)model->query()->refetch();
    settleLoopAndQt(loop);
    EXPECT_EQ(grid->columns(), 2);
    const auto& snapshot = grid->snapshot();
    ASSERT_EQ(snapshot.sections.size(), 1u);
    EXPECT_EQ(snapshot.sections[0].kind, LibraryGridSection::Kind::skeleton);
    EXPECT_EQ(snapshot.itemCount(), 2 * 4);
    auto* view = grid->collectionView();
    EXPECT_EQ(view->rectOfItem(0).top(), 46);
    EXPECT_EQ(view->rectOfItem(0).left(), 20);
    EXPECT_EQ(view->rectOfItem(1).top(), 46) << "two placeholders a row";
    EXPECT_GT(view->rectOfItem(2).top(), view->rectOfItem(0).bottom());
    EXPECT_FALSE(grid->pill()->current());

    // The page arrives: the days with their headers, newest first.
    window.reset();
    answerLibrary = true;
    show();
    load();
    ASSERT_EQ(grid->snapshot().sections.size(), 2u);
    view = grid->collectionView();
    ASSERT_TRUE(view->liveHeaders().contains(0));
    EXPECT_EQ(static_cast<LibraryDayHeaderView*>(view->liveHeaders().at(0))->detail()->text(),
              "Paris \u00B7 3 photos");
    EXPECT_EQ(view->rectOfSectionHeader(0), QRect(0, 0, view->viewport()->width(), 50));
    EXPECT_EQ(view->rectOfItem(0).top(), 50);
    EXPECT_EQ(view->rectOfSectionHeader(1).height(), 60);
    const int applied = grid->snapshotsApplied();
    // Re-flowing for a new tile size keeps the items.
    model->setTileSize(LibraryTileSize::small);
    settleLoopAndQt(loop);
    EXPECT_GT(grid->columns(), 4);
    EXPECT_EQ(grid->snapshotsApplied(), applied);
    // The tiles fetch their pictures from the loopback server.
    EXPECT_TRUE(settleUntil([&] { return grid->tileOf(1) && grid->tileOf(1)->imageView()->hasImage(); }));
    EXPECT_GT(pictureRequests.load(), 0);

    // A reload that changes a day's photos writes its header's detail line anew.
    photos = 2;
    (void)model->query()->refetch();
    ASSERT_TRUE(settleUntil([&] { return grid->snapshot().itemCount() == 2; }));
    settleLoopAndQt(loop);
    ASSERT_TRUE(view->liveHeaders().contains(0));
    EXPECT_EQ(static_cast<LibraryDayHeaderView*>(view->liveHeaders().at(0))->detail()->text(),
              "Paris \u00B7 2 photos");
}

TEST_F(LibraryGridTest, SelectionGoesBothWaysWithoutLoops) {
    show();
    load();
    click(2);
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{2});
    click(5, Qt::ControlModifier);
    EXPECT_EQ(model->selection().ids, (std::vector<std::int64_t>{2, 5}));
    // Shift extends from the last click across the day boundary, in grid order.
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(std::set<std::int64_t>(model->selection().ids.begin(), model->selection().ids.end()),
              (std::set<std::int64_t>{2, 3, 4, 5}));
    EXPECT_TRUE(grid->tileOf(4)->isSelected());

    // From the model: the grid follows and tells the model nothing back.
    model->selectOnly(7);
    settleLoopAndQt(loop);
    EXPECT_EQ(grid->collectionView()->selectedItems(), std::set<int>{grid->itemOf(7)});
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{7});
    EXPECT_TRUE(grid->selectionBar()->isVisible());
    EXPECT_EQ(grid->selectionBar()->countLabel()->text(), "1 selected");

    // Space opens the photo selected last; Escape clears.
    click(1, Qt::ControlModifier);
    QTest::keyClick(grid->collectionView(), Qt::Key_Space);
    QTest::keyClick(grid->collectionView(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(opened, std::vector<std::int64_t>{1});
    QTest::keyClick(grid->collectionView(), Qt::Key_Escape);
    settleLoopAndQt(loop);
    EXPECT_TRUE(model->selection().ids.empty());
    EXPECT_FALSE(grid->selectionBar()->isVisible());
    QTest::keyClick(grid->collectionView(), Qt::Key_Space);
    EXPECT_EQ(opened.size(), 1u) << "nothing selected opens nothing";

    // Revealing a photo selects it alone; selected photos that leave the grid leave the selection.
    grid->revealPhoto(8);
    settleLoopAndQt(loop);
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{8});
    model->select({6, 8});
    photos = 6;
    (void)model->query()->refetch();
    ASSERT_TRUE(settleUntil([&] { return grid->snapshot().itemCount() == 6; }));
    settleLoopAndQt(loop);
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{6});
    EXPECT_EQ(grid->collectionView()->selectedItems(), std::set<int>{grid->itemOf(6)});

    // While the window is hidden the tiles still follow, so they are right when it shows again.
    window->hide();
    model->selectOnly(3);
    settleLoopAndQt(loop);
    EXPECT_TRUE(grid->tileOf(3)->isSelected());
    EXPECT_FALSE(grid->tileOf(6)->isSelected());
}

TEST_F(LibraryGridTest, TheCheckTogglesWithinItsGrownFrame) {
    show();
    load();
    click(1);
    auto* tile = grid->tileOf(2);
    ASSERT_NE(tile, nullptr);
    auto* viewport = grid->collectionView()->viewport();
    // Hovering offers the check; a click 3 points outside its left edge toggles the tile and
    // keeps the others.
    sendEnter(tile, QPointF(40, 40));
    QApplication::processEvents();
    ASSERT_EQ(tile->check()->state(), SelectionCheckView::State::offered);
    const QPoint outside = tile->mapTo(
        viewport, QPoint(tile->check()->geometry().left() - 3, tile->check()->geometry().center().y()));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, outside);
    settleLoopAndQt(loop);
    EXPECT_EQ(model->selection().ids, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(tile->check()->state(), SelectionCheckView::State::checked);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, outside);
    settleLoopAndQt(loop);
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{1});

    // A hidden check (no hover, not selected) leaves the click to the grid: that tile alone.
    auto* other = grid->tileOf(3);
    sendLeave(tile);
    ASSERT_EQ(other->check()->state(), SelectionCheckView::State::hidden);
    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      other->mapTo(viewport, other->check()->geometry().center()));
    settleLoopAndQt(loop);
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{3});
}

TEST_F(LibraryGridTest, ADragFromBesideTheTilesHighlightsThemAndSelectsThemOnRelease) {
    photos = 12;
    show(900, 480);
    load();
    ASSERT_TRUE(settleUntil([&] {
        for (const std::int64_t id : {1, 2, 3, 12}) {
            if (!grid->tileOf(id) || !grid->tileOf(id)->imageView()->hasImage()) {
                return false;
            }
        }
        return true;
    }));
    auto* view = grid->collectionView();
    auto* viewport = view->viewport();
    const auto move = [&](QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        QMouseEvent event(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)), Qt::NoButton,
                          Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &event);
        settleLoopAndQt(loop);
    };
    const auto ringed = [&](std::int64_t id) {
        auto* tile = grid->tileOf(id);
        return tile->ring()->isOn() && tile->check()->state() == SelectionCheckView::State::offered;
    };
    // The first day's photos are 1, 2 and 3. From the margin above and beside the first one to
    // below the middle of the second: the first row's two tiles.
    const QPoint margin(6, view->rectOfItem(grid->itemOf(1)).top() - view->scrollOffset() - 16);
    const QPoint second = centreOf(2) + QPoint(0, 30);
    QTest::mousePress(viewport, Qt::LeftButton, {}, margin);
    move(second);
    EXPECT_TRUE(ringed(1));
    EXPECT_TRUE(ringed(2));
    EXPECT_FALSE(grid->tileOf(3)->ring()->isOn());
    EXPECT_EQ(grid->tileOf(3)->check()->state(), SelectionCheckView::State::hidden);
    EXPECT_TRUE(model->selection().ids.empty()) << "selected only when the button comes up";
    EXPECT_FALSE(grid->selectionBar()->isVisible());
    shootInBothAppearances(window.get(), QStringLiteral(KORVANE_TEST_BINARY_DIR "/shots"),
                           "library-grid-drag", [&] { settleLoopAndQt(loop); });
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, second);
    settleLoopAndQt(loop);
    EXPECT_EQ(std::set<std::int64_t>(model->selection().ids.begin(), model->selection().ids.end()),
              (std::set<std::int64_t>{1, 2}));
    EXPECT_TRUE(grid->selectionBar()->isVisible());
    EXPECT_EQ(grid->tileOf(1)->check()->state(), SelectionCheckView::State::checked);

    // Ctrl over the two and the next: the selected ones stay as they are until the release
    // takes them out, the other is highlighted and then added.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ControlModifier, margin);
    move(centreOf(3), Qt::ControlModifier);
    EXPECT_EQ(grid->tileOf(1)->check()->state(), SelectionCheckView::State::checked);
    EXPECT_TRUE(ringed(3));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier, centreOf(3));
    settleLoopAndQt(loop);
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{3});
    EXPECT_FALSE(grid->tileOf(1)->ring()->isOn());
}

TEST_F(LibraryGridTest, HomeAndEndGoToTheFirstAndTheLastPhoto) {
    photos = 12;
    show(760, 300);
    load();
    auto* view = grid->collectionView();
    click(2);
    QTest::keyClick(view, Qt::Key_End);
    settleLoopAndQt(loop);
    // The last photo of the second day, with the paging footer in view.
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{12});
    EXPECT_EQ(view->scrollOffset(), view->verticalScrollBar()->maximum());
    EXPECT_GT(view->scrollOffset(), 0);
    QTest::keyClick(view, Qt::Key_Home);
    settleLoopAndQt(loop);
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{1});
    EXPECT_EQ(view->scrollOffset(), 0) << "the first day's heading shows";
}

TEST_F(LibraryGridTest, FilterBarChipsAndMenusFollowTheModel) {
    show();
    load();
    auto* bar = grid->filterBar();
    EXPECT_FALSE(bar->clearAll()->isVisible());
    LibraryFilter filter;
    filter.lenses = {"RF 50mm", "RF 24-70mm", "RF 15-35mm"};
    filter.places = {"Zagreb"};
    model->applyFilter(filter);
    settleLoopAndQt(loop);
    const auto* lensChip = bar->chip(LibraryFilter::Kind::lens);
    EXPECT_EQ(lensChip->state().title, "RF 50mm +2");
    EXPECT_EQ(lensChip->fillColor(), Brand::accent().resolve(lensChip));
    EXPECT_TRUE(lensChip->clearButton()->isVisible());
    EXPECT_TRUE(bar->clearAll()->isVisible());
    const int rebuilds = lensChip->rebuilds();
    bar->refresh();
    EXPECT_EQ(lensChip->rebuilds(), rebuilds) << "an unchanged chip keeps its text";

    // The place menu lists the offered place and, last, the chosen one no longer offered.
    std::unique_ptr<QMenu> menu(bar->makeMenu(LibraryFilter::Kind::place));
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << (action->isSeparator() ? "—" : action->text() + (action->isChecked() ? " [on]" : ""));
    }
    EXPECT_EQ(entries, (QStringList{"Clear Place", "—", "Paris  9", "Zagreb [on]"}));
    menu->actions().back()->trigger();
    settleLoopAndQt(loop);
    EXPECT_TRUE(model->filter().places.empty());

    // The archived chip toggles at once; its clear button and "Clear All" clear.
    bar->press(LibraryFilter::Kind::archived);
    EXPECT_TRUE(model->filter().archived);
    bar->chip(LibraryFilter::Kind::lens)->clearButton()->click();
    EXPECT_TRUE(model->filter().lenses.empty());
    bar->clearAll()->click();
    EXPECT_EQ(model->filter(), LibraryFilter{});
    settleLoopAndQt(loop);
}

// The floating bar is as wide as what it shows: a note longer than the count, or the spinner,
// widens it (its buttons keep their whole width), and it narrows again after.
TEST_F(LibraryGridTest, SelectionBarWidensForALongerNote) {
    show();
    load();
    model->selectOnly(2);
    settleLoopAndQt(loop);
    LibrarySelectionBar* bar = grid->selectionBar();
    ASSERT_TRUE(bar->isVisible());
    const int narrow = bar->width();
    EXPECT_EQ(narrow, bar->sizeHint().width());
    const auto whole = [&] {
        for (QWidget* button :
             {static_cast<QWidget*>(bar->askButton()), static_cast<QWidget*>(bar->journeyButton())}) {
            if (button->width() < button->sizeHint().width()) {
                return false;
            }
        }
        return bar->width() == bar->sizeHint().width();
    };
    bar->showNote("Downloaded 3 photos into Originals");
    settleLoopAndQt(loop);
    EXPECT_GT(bar->width(), narrow);
    EXPECT_TRUE(whole()) << bar->width() << " " << bar->sizeHint().width();
    // Still in the middle (to the pixel an odd width leaves).
    EXPECT_NEAR(bar->x() + bar->width() / 2.0, grid->width() / 2.0, 1);
    clock.advance(3s);
    settleLoopAndQt(loop);
    EXPECT_EQ(bar->countLabel()->text(), "1 selected");
    EXPECT_EQ(bar->width(), narrow);
}

TEST_F(LibraryGridTest, SelectionBarNotesAndCount) {
    LibrarySelectionBar::Actions actions;
    QWidget* shared = nullptr;
    actions.share = [&](QWidget* anchor) { shared = anchor; };
    LibrarySelectionBar bar(actions, clock);
    Announcements::clearRecorded();
    bar.setCount(1234);
    // In the user's own number locale (its grouping is the rules' test).
    EXPECT_EQ(bar.countLabel()->text(), librarySelectionCountText(1234, Text::Locale::current()));
    bar.showNote("A");
    clock.advance(1s);
    settleLoopAndQt(loop);
    bar.showNote("B");
    bar.setCount(5);
    // A's three seconds end here: B stays, its own three seconds counting from its start.
    clock.advance(2s + 500ms);
    settleLoopAndQt(loop);
    EXPECT_EQ(bar.countLabel()->text(), "B");
    clock.advance(500ms);
    settleLoopAndQt(loop);
    EXPECT_EQ(bar.countLabel()->text(), "5 selected");
    ASSERT_GE(Announcements::recorded().size(), 2u);
    EXPECT_EQ(Announcements::recorded().back().text, "B");
    bar.shareButton()->click();
    EXPECT_EQ(shared, bar.shareButton());

    // A bar that goes with its note still up: the note's end finds nothing of it.
    auto gone = std::make_unique<LibrarySelectionBar>(actions, clock);
    gone->showNote("C");
    settleLoopAndQt(loop);
    gone.reset();
    clock.advance(3s);
    settleLoopAndQt(loop);
}

TEST_F(LibraryGridTest, NearTheEndTheNextPageLoads) {
    paged = true;
    photos = 24;
    show(900, 900);
    (void)model->query()->refetch();
    // The first page's last rows are in view: the grid asks for the second by itself.
    ASSERT_TRUE(
        settleUntil([&] { return grid->snapshot().itemCount() == 30 && !model->query()->isFetching(); }));
    EXPECT_EQ(libraryRequests.load(), 2);
    ASSERT_TRUE(grid->state()->footer);
    EXPECT_EQ(*grid->state()->footer, LibraryFooter::allLoaded(30));
    EXPECT_EQ(grid->footerView()->label()->text(), "All 30 photos loaded");
}

// A next page that fails changes the footer alone: the items stay on the photos they were made
// of, for reading, for scrolling and for the snapshot of the page that loads on a retry.
TEST_F(LibraryGridTest, AFailedNextPageKeepsTheItemsOnTheirPhotos) {
    paged = true;
    secondPageFails = true;
    photos = 24;
    show(900, 900);
    (void)model->query()->refetch();
    // The first page's last rows are in view: the grid asks for the second, which is tried once
    // more a second after it fails.
    ASSERT_TRUE(settleUntil([&] { return clock.sleeperCount() > 0; }));
    clock.advance(1s);
    ASSERT_TRUE(settleUntil([&] {
        return grid->state() && grid->state()->footer &&
               grid->state()->footer->kind == LibraryFooter::Kind::loadMoreFailed;
    }));
    const int applied = grid->snapshotsApplied();
    RecyclingGrid* view = grid->collectionView();
    const int item = grid->itemOf(24);
    ASSERT_GE(item, 0);
    EXPECT_FALSE(view->accessibleTextOfItem(item).isEmpty());
    view->scrollToOffset(0);
    view->scrollToOffset(view->contentHeight());
    settleLoopAndQt(loop);
    ASSERT_TRUE(grid->tileOf(24));
    EXPECT_EQ(grid->tileOf(24)->photo()->id, 24);
    secondPageFails = false;
    ASSERT_TRUE(grid->footerView()->button());
    grid->footerView()->button()->click();
    ASSERT_TRUE(
        settleUntil([&] { return grid->snapshot().itemCount() == 30 && !model->query()->isFetching(); }));
    EXPECT_GT(grid->snapshotsApplied(), applied);
    EXPECT_EQ(view->accessibleTextOfItem(item), view->accessibleTextOfItem(grid->itemOf(24)));
}

TEST_F(LibraryGridTest, AFailedLoadShowsItsMessageAndIsAnnouncedOnce) {
    failing = true;
    show();
    Announcements::clearRecorded();
    (void)model->query()->refetch();
    // The query tries once more a second after the first failure.
    ASSERT_TRUE(settleUntil([&] { return clock.sleeperCount() > 0; }));
    clock.advance(1s);
    ASSERT_TRUE(settleUntil(
        [&] { return std::holds_alternative<LibraryScreenState::Failed>(grid->state()->content); }));
    ASSERT_EQ(grid->snapshot().sections.size(), 1u);
    EXPECT_EQ(grid->snapshot().sections[0].kind, LibraryGridSection::Kind::message);
    const auto announced = [] {
        int n = 0;
        for (const auto& announcement : Announcements::recorded()) {
            n += announcement.text.starts_with("Couldn't load the library. ");
        }
        return n;
    };
    EXPECT_EQ(announced(), 1);
    // The message's Try Again loads again: placeholders while it runs, then the failure, which
    // is news again.
    const auto message = [&]() -> StateMessageView* {
        // The views have no meta-object of their own: found by type.
        auto* cell = grid->collectionView()->cellOfItem(0);
        for (QWidget* child : cell ? cell->findChildren<QWidget*>() : QList<QWidget*>()) {
            if (auto* view = dynamic_cast<StateMessageView*>(child); view && view->isVisible()) {
                return view;
            }
        }
        return nullptr;
    };
    ASSERT_NE(message(), nullptr);
    EXPECT_EQ(message()->titleLabel()->text(), "Couldn't load the library");
    const int before = libraryRequests;
    message()->button()->click();
    ASSERT_TRUE(settleUntil([&] { return libraryRequests > before && clock.sleeperCount() > 0; }));
    clock.advance(1s);
    ASSERT_TRUE(settleUntil([&] { return !model->query()->isFetching(); }));
    EXPECT_EQ(announced(), 2);
    failing = false;
    ASSERT_NE(message(), nullptr);
    message()->button()->click();
    ASSERT_TRUE(
        settleUntil([&] { return grid->snapshot().itemCount() == photos && !model->query()->isFetching(); }));
}

TEST_F(LibraryGridTest, DoubleClicksAndSecondaryClicks) {
    show();
    load();
    int menus = 0;
    grid->contextMenu = [&] {
        ++menus;
        auto* menu = new QMenu();
        menu->addAction("Open");
        return menu;
    };
    auto* view = grid->collectionView();
    const auto secondaryClick = [&](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        settleLoopAndQt(loop);
    };
    click(1);
    click(2, Qt::ControlModifier);
    // On a selected tile the selection stays; on another that tile alone is selected first.
    secondaryClick(centreOf(2));
    EXPECT_EQ(model->selection().ids, (std::vector<std::int64_t>{1, 2}));
    ASSERT_NE(view->shownMenu(), nullptr);
    view->shownMenu()->close();
    settleLoopAndQt(loop);
    secondaryClick(centreOf(5));
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{5});
    EXPECT_EQ(menus, 2);
    // Between the days there is no tile and no menu.
    secondaryClick(QPoint(30, view->rectOfSectionHeader(1).center().y() - view->scrollOffset()));
    EXPECT_EQ(menus, 2);
    if (view->shownMenu()) {
        view->shownMenu()->close();
    }

    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centreOf(7));
    settleLoopAndQt(loop);
    EXPECT_EQ(opened, std::vector<std::int64_t>{7});
}

TEST_F(LibraryGridTest, AccessibilityOfTheGrid) {
    show();
    load();
    click(2);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid->collectionView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->childCount(), 8);
    QAccessibleInterface* second = list->child(grid->itemOf(2));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->text(QAccessible::Name).startsWith("IMG_2.JPG, "));
    EXPECT_TRUE(second->state().selected);
    EXPECT_FALSE(list->child(grid->itemOf(3))->state().selected);
}

TEST_F(LibraryGridTest, ThePillNamesTheDayAtTheTopEdgeWhereverItIs) {
    photos = 12;
    show(760, 300);
    load();
    auto* view = grid->collectionView();
    const auto& sections = grid->snapshot().sections;
    ASSERT_EQ(sections.size(), 2u);
    // Every day's heading in the geometry, as the rule reads it.
    std::vector<LibraryHeaderFrame> headers;
    for (int s = 0; s < int(sections.size()); ++s) {
        const QRect frame = view->rectOfSectionHeader(s);
        headers.push_back({double(frame.top()), double(frame.bottom() + 1), sections[std::size_t(s)].label});
    }
    const LibraryRowGeometry geometry = libraryRowGeometry(headers);
    const int second = view->rectOfSectionHeader(1).top();
    std::set<std::optional<std::string>> seen;
    for (int y = 0; y <= view->verticalScrollBar()->maximum(); ++y) {
        view->scrollToOffset(y);
        ASSERT_EQ(grid->pill()->current(), dayLabel(geometry, y))
            << "at " << y << ", the second day at " << second;
        seen.insert(grid->pill()->current());
    }
    // Both days and the headings' gaps were passed.
    EXPECT_TRUE(seen.contains(sections[0].label));
    EXPECT_TRUE(seen.contains(sections[1].label));
    EXPECT_TRUE(seen.contains(std::nullopt));
}

TEST_F(LibraryGridTest, Screenshots) {
    AccessibilitySettings::setReduceMotion(true);
    photos = 12;
    show(900, 480);
    load();
    LibraryFilter filter;
    filter.lenses = {"RF 50mm", "RF 24-70mm", "RF 15-35mm"};
    filter.minimumStars = 3;
    model->applyFilter(filter);
    ASSERT_TRUE(
        settleUntil([&] { return !model->query()->isFetching() && grid->snapshot().itemCount() == 12; }));
    model->select({2, 5, 6});
    settleLoopAndQt(loop);
    ASSERT_TRUE(settleUntil([&] {
        for (const std::int64_t id : {1, 2, 3, 4}) {
            if (!grid->tileOf(id) || !grid->tileOf(id)->imageView()->hasImage()) {
                return false;
            }
        }
        return true;
    }));
    grid->collectionView()->scrollToOffset(120);
    settleLoopAndQt(loop);
    EXPECT_EQ(grid->pill()->current(), grid->snapshot().sections[0].label);
    shootInBothAppearances(window.get(), "/tmp/shots-lib", "library-grid", [&] { settleLoopAndQt(loop); });
}

} // namespace

namespace {

// A tile's badge has its text in place before it is first painted, and painting it moves
// nothing: a text set anew costs the badge one paint.
TEST(LibraryGridViews, ABadgePaintsItsTextWhereItAlreadyIs) {
    QWidget window;
    window.resize(200, 100);
    auto* badge = new LibraryTileBadge("RAW", &window);
    badge->move(10, 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounter::runRounds(3);
    for (const char* text : {"HEIC", "RAW"}) {
        PaintCounter paints(badge);
        badge->setText(text);
        EXPECT_EQ(badge->label()->geometry(), QRect(5, 2, badge->width() - 10, badge->height() - 4)) << text;
        EXPECT_EQ(paints.paintsAfterTheFirstRound(), 0) << text << " of " << paints.count();
        EXPECT_GT(paints.count(), 0) << text;
    }
}

TEST(LibraryGridViews, PillFooterAndHeader) {
    AnimationClock::setManual(true);
    AccessibilitySettings::setReduceMotion(false);
    QWidget window;
    window.resize(400, 200);
    auto* pill = new LibraryDatePill(&window);
    auto* footer = new LibraryFooterView(&window);
    auto* header = new LibraryDayHeaderView(&window);
    footer->setGeometry(0, 100, 400, 64);
    header->setGeometry(0, 0, 200, 60);
    window.show();
    QApplication::processEvents();

    // A label fades in; the same label again starts nothing; hiding and showing a label again
    // during the fade leaves the pill up.
    pill->show(std::string("Today"));
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->alpha(), 1);
    AnimationClock::advance(1);
    QApplication::processEvents();
    pill->show(std::string("Today"));
    pill->show(std::nullopt);
    AnimationClock::advance(0.05);
    pill->show(std::string("Yesterday"));
    AnimationClock::advance(1);
    QApplication::processEvents();
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->current(), "Yesterday");
    pill->show(std::nullopt);
    AnimationClock::advance(1);
    QApplication::processEvents();
    EXPECT_FALSE(pill->isVisible());
    EXPECT_TRUE(pill->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the grid";

    // Loading shows the spinner; a failed page stops it and offers the retry.
    int retries = 0;
    footer->configure(LibraryFooter::of(LibraryFooter::Kind::loadingMore), [&] { ++retries; });
    EXPECT_TRUE(footer->spinner()->isVisible());
    EXPECT_FALSE(footer->button()->isVisible());
    footer->configure(LibraryFooter::of(LibraryFooter::Kind::loadMoreFailed), [&] { ++retries; });
    EXPECT_FALSE(footer->spinner()->isVisible());
    EXPECT_FALSE(footer->spinner()->running());
    EXPECT_EQ(footer->label()->text(), "Couldn't load more photos.");
    footer->button()->click();
    EXPECT_EQ(retries, 1);
    footer->configure(std::nullopt, {});
    EXPECT_FALSE(footer->label()->isVisible());

    // A heading wider than the header less its insets is cut to that width; the detail gets none.
    header->configure("Wednesday, September 30, 2020 and more", "Paris · 3 photos", 20);
    EXPECT_EQ(header->label()->width(), 160);
    EXPECT_EQ(header->detail()->width(), 0);
    EXPECT_EQ(header->label()->geometry().bottom() + 1, 60 - 12);
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(false);
}

} // namespace
