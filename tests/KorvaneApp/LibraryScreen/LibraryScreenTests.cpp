/*
 * Drives the real library screen, its model and its picture pipeline against a loopback server
 * that answers with eight photos. The fixture's SetUp lays the routes and makes the model, make()
 * builds the screen in a window, and showAndLoad() waits until the eight tiles are there. Tests
 * then act through the screen or the model, settle the event loops, and look at the widgets, the
 * model and the requests the server recorded. The search pause runs on a manual clock, and the
 * tests that watch slides and fades step the animation clock by hand. TearDown takes the window
 * down before the model and puts process-wide settings back.
 */
#include "Concurrency/ManualClock.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/LibraryScreen/LibraryBarButton.h"
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/LibraryScreen/LibraryGridController.h"
#include "KorvaneApp/LibraryScreen/LibraryGridViews.h"
#include "KorvaneApp/LibraryScreen/LibraryScreen.h"
#include "KorvaneApp/LibraryScreen/LibrarySelectionBar.h"
#include "KorvaneApp/LibraryScreen/PhotoInspectorView.h"
#include "KorvaneApp/LibraryScreen/PhotoStageView.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "KorvaneClients/service/NetworkService.h"
#include "Observation/Observable.h"
#include "UI/Animation.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/WidgetFade.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

// Photos 1 to 3 fall on a day 86400 seconds later than the rest, so the grid gets two date groups.
// Adding id * 60 gives each photo its own minute. The thumbnail is chosen by id % 4, so photos 4
// and 8, for one, share /img/0.jpg.
std::string photoJSON(int id, const std::string& base) {
    const int day = id <= 3 ? 1709985600 : 1709899200;
    return R"({"__typename":"Image","id":)" + std::to_string(id) + R"(,"filename":"IMG_)" +
           std::to_string(id) + R"(.JPG","originalFilename":"IMG_)" + std::to_string(id) +
           R"(.JPG","thumbnailUrl":")" + base + "/img/" + std::to_string(id % 4) +
           R"(.jpg","url":"u","fullsizeUrl":null,"blurhash":"LEHV6nWB2yk8pyo0adR*.7kCMdnj","width":400,
      "height":300,"sizeBytes":10,"mimeType":"image/jpeg","extension":"jpg","capturedAt":)" +
           std::to_string(day + id * 60) +
           R"(,"cameraMake":"Canon","cameraModel":"Canon EOS R5","lensModel":"RF 50mm","focalLength":null,
      "aperture":null,"exposureTime":null,"iso":null,"city":null,"country":null,"rate":null,
      "status":"completed","rotation":0,"originalRotation":0,"archivedAt":null,"editedImages":[]})";
}

// Puts ids 1 to count on a single page. The total equals the count and hasNextPage is false, so
// the answer gives no cause to ask for a second page.
std::string libraryPage(int count, const std::string& base) {
    std::string edges;
    for (int id = 1; id <= count; ++id) {
        edges += (edges.empty() ? "" : ",") + photoJSON(id, base);
    }
    return R"({"data":{"images":{"__typename":"ImageConnection","edges":[)" + edges +
           R"(],"pageInfo":{"__typename":"PageInfo","page":1,"totalCount":)" + std::to_string(count) +
           R"(,"totalPages":1,"hasNextPage":false}}}})";
}

// The single-photo answer for one id; its picture is on the loopback server at `base`.
std::string detailAnswer(long long id, const std::string& base) {
    return R"({"data":{"image":{"__typename":"Image","id":)" + std::to_string(id) + R"(,"filename":"IMG_)" +
           std::to_string(id) + R"(.JPG","originalFilename":"IMG_)" + std::to_string(id) +
           R"(.JPG","thumbnailUrl":null,"url":")" + base + "/full/" + std::to_string(id) +
           R"(.jpg","fullsizeUrl":null,"blurhash":null,"width":4000,"height":3000,"sizeBytes":1000,
      "mimeType":"image/jpeg","extension":"jpg","capturedAt":null,"cameraMake":"Sony","cameraModel":"ILCE-7M3",
      "lensModel":null,"focalLength":null,"focalLength35mm":35,"aperture":2.8,"exposureTime":"1/250","iso":400,
      "rate":null,"status":"READY","rotation":0,"originalRotation":0,"archivedAt":null,"isOwner":true,
      "aiDescription":null,"editedImages":[],"displayName":"Photo","aiTitle":null,"latitude":null,
      "longitude":null,"city":null,"state":null,"country":null,"place":null,"journeys":[],"tags":[],
      "faces":[],"faceMatches":[]}}})";
}

// Returns the photo id a request asks for, or -1 if it has none. The id must be the first variable
// and an unquoted number: "variables":{"id":42} gives 42, because stoll stops at the first
// character that is not a digit. The route handler uses -1 to tell a library page request from a
// single-photo one.
long long askedID(const std::string& body) {
    const std::string key = "\"variables\":{\"id\":";
    const auto at = body.find(key);
    return at == std::string::npos ? -1 : std::stoll(body.substr(at + key.size()));
}

// The hue steps by 71 degrees, so seeds 0 to 3 give 0, 71, 142 and 213 and the four pictures can
// be told apart on a screenshot. The string carries the bytes by length, so zero bytes inside the
// JPEG survive.
std::string jpeg(int seed) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 71) % 360, 110, 210));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes.toStdString();
}

// The screen over a library model that the loopback service feeds, a manual clock for the
// search pause and a route slot standing in for the application controller's.
struct LibraryScreenTest : SignedInServiceTest {
    // The tests read the model right after advance(), with no settling call in between.
    ManualClock clock{loop.settler()};
    TemporaryDirectory home;
    std::unique_ptr<PreferenceStore> defaults;
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<LibraryModel> model;
    std::unique_ptr<RemoteImagePipeline> pipeline;
    Observable<std::optional<ScreenRoute>> route;
    std::vector<std::string> failures;
    // Guards librarySearches and detailRequests, which the route handler fills while a test may be
    // reading them. Use detailCount() and searches() rather than the lists themselves.
    std::mutex mutex;
    std::vector<std::string> librarySearches;
    std::vector<long long> detailRequests;
    // The id whose detail request is answered with an error. The handler compares it only with ids
    // of 0 and up, so -1 fails none.
    std::atomic<long long> failingDetail{-1};
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent and child tree, so it dangles once the window is
    // reset.
    LibraryScreen* screen = nullptr;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        Brand::registerFonts(brandFontsFolder());
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
        // Reduced motion makes folds and viewer fades finish at once. A test that watches them has
        // to switch it off again before it acts.
        AccessibilitySettings::setReduceMotion(true);
        defaults = std::make_unique<PreferenceStore>("library-screen", home.path());
        RemoteImagePipeline::Configuration configuration;
        // The picture cache lives in this test's own temporary folder, so no test finds pictures
        // that an earlier one has stored.
        configuration.cacheDirectory = std::filesystem::path(home.path()) / "RemoteImages";
        pipeline = std::make_unique<RemoteImagePipeline>(configuration);
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        const std::string base = server.baseURL();
        // The order of the checks matters. Equipment and places requests are answered first and
        // leave no trace in the lists; a request with an id is a detail request; whatever remains
        // is recorded as a library search. A new kind of query needs its own branch above, or it
        // would be counted as a search.
        server.route(graphQLPath, [this, base](const RecordedRequest& request) {
            if (isOperation(request, "MyEquipment")) {
                return ScriptedResponse::json(200, R"({"data":{"me":{"__typename":"User","id":1,"cameras":[],
                    "lenses":[],"connectedCameras":[]}}})");
            }
            if (isOperation(request, "PlacesQuery")) {
                return ScriptedResponse::json(200,
                                              R"({"data":{"me":{"__typename":"User","id":1,"places":[]}}})");
            }
            std::lock_guard lock(mutex);
            if (const long long id = askedID(request.body); id >= 0) {
                detailRequests.push_back(id);
                if (id == failingDetail) {
                    return ScriptedResponse::json(200, R"({"errors":[{"message":"That photo is gone"}]})");
                }
                return ScriptedResponse::json(200, detailAnswer(id, base));
            }
            // The key is 10 characters long, so the value starts at at + 10 and runs to the next
            // quote: "search":"abc" records abc. A request without a search is recorded as an
            // empty string, so the list also counts plain loads.
            const auto at = request.body.find("\"search\":\"");
            librarySearches.push_back(
                at == std::string::npos
                    ? std::string()
                    : request.body.substr(at + 10, request.body.find('"', at + 10) - at - 10));
            // The same eight photos come back whatever the filter asks for, so a test can wait for
            // eight again after filtering but cannot tell from the photos that a filter took
            // effect.
            return ScriptedResponse::json(200, libraryPage(8, base));
        });
        // One picture for each value that id % 4 can take in photoJSON.
        for (int seed = 0; seed < 4; ++seed) {
            server.route("/img/" + std::to_string(seed) + ".jpg", [seed](const RecordedRequest&) {
                ScriptedResponse response;
                response.headers = {{"Content-Type", "image/jpeg"}};
                response.body = jpeg(seed);
                return response;
            });
        }
        model = LibraryModel::make(network, defaults.get(), clock);
    }
    void TearDown() override {
        // The window goes first because the screen's hooks hold plain pointers to the pipeline and
        // the preference store and call back into this fixture. Only then can the wait for open
        // picture loads come to an end, with no view left to start new ones.
        window.reset();
        EXPECT_TRUE(waitForNoPictureLoads(loop, *pipeline));
        // A reload the test started (clearing the search among others) ends before the model goes.
        EXPECT_TRUE(
            settleUntil([&] { return !model->query()->isFetching() && !model->options()->isFetching(); }));
        model.reset();
        settleLoopAndQt(loop);
        // These settings belong to the process, not to the fixture, so a value left behind would
        // change the tests that run next.
        AccessibilitySettings::setReduceMotion(false);
        AnimationClock::setManual(false);
        Appearance::setApplication(std::nullopt);
        SignedInServiceTest::TearDown();
    }

    // Builds the screen without showing it, which lets a test set things up in between. The window
    // becomes the parent and owner of the screen. Selection hooks are passed on only if the test
    // gives them.
    void make(std::optional<LibrarySelectionHooks> selection = std::nullopt) {
        window = std::make_unique<QWidget>();
        window->resize(1100, 640);
        LibraryScreenHooks hooks;
        // The route slot is read and emptied through these two hooks alone, so a test sees that a
        // route was consumed by the slot being empty.
        hooks.pendingRoute = [this] { return route.get(); };
        hooks.clearPendingRoute = [this] { route.set(std::nullopt); };
        hooks.reportFailure = [this](std::string text) { failures.push_back(std::move(text)); };
        hooks.defaults = defaults.get();
        hooks.pipeline = pipeline.get();
        hooks.viewer.defaults = defaults.get();
        hooks.viewer.announce = [](const std::string&) {};
        hooks.selection = std::move(selection);
        screen = new LibraryScreen(model, std::move(hooks), clock, window.get());
        screen->setGeometry(window->rect());
        (void)screen->toolbarItems();
    }
    // Model settings that should hold from the first layout, such as the inspector being folded,
    // have to be made before this call. An ASSERT that fails in here leaves only this helper, and
    // the test body carries on.
    void showAndLoad() {
        make();
        window->show();
        // Eight photos, not eight placeholders of a narrow grid still loading.
        ASSERT_TRUE(settleUntil(
            [&] { return model->photos().size() == 8 && screen->grid()->snapshot().itemCount() == 8; }));
        settleLoopAndQt(loop);
    }
    // Runs the fixture's loop and Qt's together until the condition holds. The result tells
    // whether it did, so it belongs inside an ASSERT or EXPECT.
    bool settleUntil(const std::function<bool()>& done) { return settleLoopAndQtUntil(loop, done); }
    std::size_t detailCount(long long id) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count(detailRequests.begin(), detailRequests.end(), id));
    }
    // Hands out a copy, so the caller can go through it without holding the mutex.
    std::vector<std::string> searches() {
        std::lock_guard lock(mutex);
        return librarySearches;
    }
};

TEST_F(LibraryScreenTest, SearchWaitsForThePauseAfterTheLastKeyAndClearingDropsIt) {
    showAndLoad();
    // Loading the library has already recorded searches, so only what comes after this index
    // belongs to the typing.
    const std::size_t before = searches().size();
    QLineEdit* field = screen->searchField();
    // Each key starts the pause anew. The last key is followed by 100 ms here, so 199 ms more make
    // 299 and the search still waits; one more millisecond makes 300. Counted from the first key,
    // 500 ms have passed by then.
    for (const char* key : {"a", "b", "c"}) {
        QTest::keyClicks(field, key);
        clock.advance(100ms);
    }
    // 0.3 s after the last key, and not a moment before.
    clock.advance(199ms);
    EXPECT_EQ(model->filter().search, "");
    EXPECT_TRUE(screen->searchPending());
    clock.advance(1ms);
    EXPECT_EQ(model->filter().search, "abc");
    EXPECT_FALSE(screen->searchPending());
    ASSERT_TRUE(settleUntil([&] { return !model->query()->isFetching() && searches().size() > before; }));
    settleLoopAndQt(loop);
    const std::vector<std::string> all = searches();
    // Comparing the whole tail also catches a request for "a" or "ab", which a check of the last
    // entry would miss.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              std::vector<std::string>{"abc"});

    // Clearing with a keystroke pending: the search goes at once, the pending one never lands.
    QTest::keyClicks(field, "d");
    EXPECT_TRUE(screen->searchPending());
    field->clear();
    EXPECT_FALSE(screen->searchPending());
    EXPECT_EQ(model->filter().search, "");
    // Two seconds is well past the pause, so a pending "d" that had survived the clearing would
    // have reached the filter by now.
    clock.advance(2s);
    EXPECT_EQ(model->filter().search, "");
}

TEST_F(LibraryScreenTest, TheInspectorLoadsOnlyWhileShownAndTogglesEndOppositeToTheSwitch) {
    model->setInspectorShown(false);
    showAndLoad();
    EXPECT_TRUE(screen->split()->inspectorCollapsed());
    model->selectOnly(2);
    settleLoopAndQt(loop);
    // Folded: the content is given, nothing is fetched.
    ASSERT_TRUE(screen->inspector()->content());
    EXPECT_EQ(screen->inspector()->content()->photo.id, 2);
    EXPECT_TRUE(screen->inspector()->content()->loadingDetail);
    EXPECT_EQ(detailCount(2), 0u);

    // Unfolding is what starts the load for the photo that was already selected; the selection
    // does not change here.
    screen->toggleInspector();
    EXPECT_TRUE(model->inspectorShown());
    EXPECT_FALSE(screen->split()->inspectorCollapsed());
    ASSERT_TRUE(settleUntil([&] { return screen->inspector()->content()->detail.has_value(); }));
    EXPECT_FALSE(screen->inspector()->content()->loadingDetail);
    EXPECT_EQ(detailCount(2), 1u);
    // Shown: a new subject starts exactly one load.
    model->selectOnly(5);
    // Waiting for the detail alone would be met at once by photo 2, whose content may still be in
    // place. The id and the end of loading are needed together.
    ASSERT_TRUE(settleUntil([&] {
        const auto& content = screen->inspector()->content();
        return content && content->photo.id == 5 && !content->loadingDetail;
    }));
    EXPECT_TRUE(screen->inspector()->content()->detail)
        << screen->inspector()->content()->detailError.value_or("no error");
    EXPECT_EQ(detailCount(5), 1u);

    // Two quick toggles, then one: the fold always disagrees with nothing.
    for (int toggles : {2, 1}) {
        for (int i = 0; i < toggles; ++i) {
            screen->toggleInspector();
        }
        EXPECT_EQ(screen->split()->inspectorCollapsed(), !model->inspectorShown()) << toggles;
    }
    EXPECT_FALSE(model->inspectorShown());
    // The split controller hands its own toggle to the screen.
    screen->split()->toggleInspector();
    EXPECT_TRUE(model->inspectorShown());
    EXPECT_FALSE(screen->split()->inspectorCollapsed());
    EXPECT_EQ(screen->split()->splitter()->objectName(), LibrarySplitController::autosaveName);
    // The divider's state is stored under the autosave name, so renaming that constant would lose
    // the stored layout.
    EXPECT_TRUE(defaults->stringValue(LibrarySplitController::autosaveName).has_value());
}

TEST_F(LibraryScreenTest, RoutesOpenLoadedUnloadedAndFailedPhotos) {
    failingDetail = 77;
    showAndLoad();
    struct Case {
        ScreenRoute route;
        bool consumed;
        std::optional<std::int64_t> opened;
        bool standalone;
    };
    // Photo 3 is in the loaded page and opens from there, with the spaces around its id ignored.
    // Photo 42 is not among the eight, so it has to be fetched by id. Photo 77 gets the server's
    // error and "abc" is no number: both routes are used up without a viewer, while a route of
    // another kind is left in the slot.
    const Case cases[] = {
        {ScreenRoute::journey("4"), false, std::nullopt, false}, // another screen's
        {ScreenRoute::photo(" 3 "), true, 3, false},
        {ScreenRoute::photo("42"), true, 42, true},
        {ScreenRoute::photo("77"), true, std::nullopt, false},
        {ScreenRoute::photo("abc"), true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route.id);
        route.set(c.route);
        settleLoopAndQt(loop);
        if (c.opened) {
            // Fetching takes several turns of the loop, so the cases that end in a viewer or a
            // failure need a wait of their own. For the other cases the settling above is enough.
            ASSERT_TRUE(settleUntil([&] { return screen->viewer() != nullptr; }));
        } else if (c.route.id == "77") {
            ASSERT_TRUE(settleUntil([&] { return !failures.empty(); }));
        }
        EXPECT_EQ(!route.get().has_value(), c.consumed);
        EXPECT_EQ(screen->viewer() != nullptr, c.opened.has_value());
        if (screen->viewer()) {
            EXPECT_EQ(screen->chromeTitle(), screen->viewer()->chromeTitle().value_or("Library"));
            screen->viewer()->close();
            settleLoopAndQt(loop);
        }
        // The journey route is still in the slot and must not be there when the next case starts.
        route.set(std::nullopt);
    }
    // The list gathers failures over all the cases, so this also shows that "abc" was dropped
    // without a notice.
    EXPECT_EQ(failures, std::vector<std::string>{"That photo is gone"}) << "one notice for the failed photo";
}

TEST_F(LibraryScreenTest, ClosingTheViewerSelectsItsPhotoAloneAndScrollsToIt) {
    showAndLoad();
    // Kept to compare by pointer later: closing the viewer has to bring back the very same item
    // objects, not new ones that look alike.
    const auto libraryItems = screen->toolbarItems();
    ASSERT_EQ(libraryItems.size(), 5u);
    model->select({1, 2, 6});
    settleLoopAndQt(loop);
    screen->openFocused(); // the last selected
    ASSERT_TRUE(screen->viewer());
    EXPECT_NE(screen->toolbarItems(), libraryItems);
    // The search field belongs to the library's toolbar, so its command is refused while the
    // viewer's items are there.
    EXPECT_FALSE(screen->validate(Command{"focusSearch:", {}, nullptr}));
    // Stepping in the viewer, then closing: the grid shows where the user ended.
    screen->openPhoto(8); // moves the open viewer, no second one
    settleLoopAndQt(loop);
    ASSERT_TRUE(screen->viewer());
    screen->viewer()->close();
    settleLoopAndQt(loop);
    EXPECT_FALSE(screen->viewer());
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{8});
    EXPECT_EQ(screen->toolbarItems(), libraryItems);
    EXPECT_EQ(screen->chromeTitle(), QString("Library"));
    auto* grid = screen->grid()->collectionView();
    // rectOfItem gives content coordinates. Taking the scroll offset away turns them into viewport
    // coordinates: an item at 900 with the grid scrolled by 700 is at 200 in the viewport.
    const QRect shown = grid->rectOfItem(screen->grid()->itemOf(8)).translated(0, -grid->scrollOffset());
    EXPECT_TRUE(grid->viewport()->rect().intersects(shown));

    // A photo no longer in the grid: the viewer goes, the selection stays.
    model->selectOnly(4);
    // Photo 999 is not in the grid, so on closing there is no tile to select or to scroll to.
    screen->presentViewer(std::make_shared<PhotoViewerModel>([] {
        PhotoSummary lone;
        lone.id = 999;
        lone.filename = "lone.jpg";
        return lone;
    }()));
    ASSERT_TRUE(screen->viewer());
    screen->viewer()->close();
    settleLoopAndQt(loop);
    EXPECT_FALSE(screen->viewer());
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{4});

    // Opened while off screen: kept until the screen shows.
    window->hide();
    screen->openPhoto(3);
    EXPECT_TRUE(screen->viewerPending());
    EXPECT_FALSE(screen->viewer());
    window->show();
    settleLoopAndQt(loop);
    EXPECT_FALSE(screen->viewerPending());
    ASSERT_TRUE(screen->viewer());
    screen->viewer()->close();
    settleLoopAndQt(loop);
}

TEST_F(LibraryScreenTest, TheInspectorFoldSlidesAndTwoQuickTogglesEndOppositeToTheSwitch) {
    // Both are set before the screen is made. With the clock in manual mode a slide moves only
    // when advance() is called, so its middle can be looked at.
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(true);
    model->setInspectorShown(true);
    showAndLoad();
    LibrarySplitController* split = screen->split();
    // The width before any folding, and the one that each unfolding below has to come back to.
    const int open = split->inspectorWidth();
    ASSERT_EQ(split->shownInspectorWidth(), open);

    // Folding: the state is the new one at once, the pane slides and goes at the end.
    screen->toggleInspector();
    EXPECT_FALSE(model->inspectorShown());
    EXPECT_TRUE(split->inspectorCollapsed());
    AnimationClock::advance(LibrarySplitController::foldDuration / 2);
    EXPECT_TRUE(split->folding());
    EXPECT_GT(split->shownInspectorWidth(), 0);
    EXPECT_LT(split->shownInspectorWidth(), open);
    // Half a duration has gone by already, so a whole one more is sure to pass the end of the
    // slide.
    AnimationClock::advance(LibrarySplitController::foldDuration);
    EXPECT_FALSE(split->folding());
    EXPECT_TRUE(split->inspectorPane()->isHidden());
    EXPECT_EQ(split->shownInspectorWidth(), 0);

    // Two quick toggles, then one, each within a slide: the fold always ends opposite to the
    // switch, at the width the divider was left at.
    for (int toggles : {2, 1}) {
        SCOPED_TRACE(toggles);
        for (int i = 0; i < toggles; ++i) {
            screen->toggleInspector();
            AnimationClock::advance(0.05);
            EXPECT_EQ(split->inspectorCollapsed(), !model->inspectorShown());
        }
        AnimationClock::advance(1);
        EXPECT_FALSE(split->folding());
        EXPECT_EQ(split->inspectorPane()->isHidden(), !model->inspectorShown());
        EXPECT_EQ(split->shownInspectorWidth(), model->inspectorShown() ? open : 0);
    }
    EXPECT_TRUE(model->inspectorShown());
    // The pane passes through widths below its minimum while it slides, so the minimum has to be
    // back in force when the slide is over.
    EXPECT_EQ(split->inspectorPane()->minimumWidth(), LibrarySplitController::inspectorMinimumWidth);

    // Reduced motion: at once.
    AccessibilitySettings::setReduceMotion(true);
    screen->toggleInspector();
    EXPECT_FALSE(split->folding());
    EXPECT_TRUE(split->inspectorPane()->isHidden());
}

TEST_F(LibraryScreenTest, TheViewerFadesInAndOutAndTheGridTakesTheKeysAsItGoes) {
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(true);
    showAndLoad();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    screen->openPhoto(3);
    // A QPointer turns null when its object is destroyed, which is how the test tells a hidden
    // viewer from a deleted one.
    QPointer<PhotoViewerController> first = screen->viewer();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(window->focusWidget() == first->root()) << "the keys are the viewer's while it fades in";
    EXPECT_TRUE(fadeOverlay(first));
    AnimationClock::advance(LibraryScreen::viewerFadeIn / 2);
    EXPECT_TRUE(fadeOverlay(first));
    AnimationClock::advance(1);
    EXPECT_FALSE(fadeOverlay(first));

    // Closing: the library's chrome, the reveal and the keys at once (a key typed during the
    // fade is not undone by it); the viewer itself after the fade.
    model->selectOnly(1);
    first->close();
    // Closing has two stages. The screen lets go of the viewer at once, so viewer() is null, while
    // the object lives on, hidden, until its fade overlay is done.
    EXPECT_FALSE(screen->viewer());
    EXPECT_EQ(screen->chromeTitle(), QString("Library"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(window->focusWidget() == screen->grid()->collectionView());
    EXPECT_TRUE(fadeOverlay(first));
    // Photo 1 was selected just before closing, so the 3 comes from the closing itself.
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{3});
    model->selectOnly(4); // as the arrow keys would
    AnimationClock::advance(LibraryScreen::viewerFadeOut / 2);
    EXPECT_TRUE(fadeOverlay(first));
    first->close(); // a second close of the fading viewer changes nothing
    AnimationClock::advance(1);
    settleLoopAndQt(loop);
    // The viewer is deleted through deleteLater, and ordinary event processing does not always
    // deliver such a deletion from within a test body. Sending the deferred deletes by hand makes
    // the check below reliable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "removed once faded";
    // The end of the fade must not select photo 3 again, or it would override a key pressed in the
    // meantime.
    EXPECT_EQ(model->selection().ids, std::vector<std::int64_t>{4});

    // Closed and opened again while it fades: the old one goes, the new one stays, keeps the
    // keys and is not closed by the old one.
    screen->openPhoto(4);
    AnimationClock::advance(1);
    QPointer<PhotoViewerController> old = screen->viewer();
    old->close();
    screen->openPhoto(5);
    QPointer<PhotoViewerController> fresh = screen->viewer();
    ASSERT_TRUE(fresh);
    ASSERT_NE(fresh, old);
    ASSERT_TRUE(old);
    // The old viewer reports its closing to the screen again. The screen has to see that it is no
    // longer the current one, or it would take down the fresh viewer.
    old->close();
    EXPECT_EQ(screen->viewer(), fresh);
    AnimationClock::advance(1);
    settleLoopAndQt(loop);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
    ASSERT_EQ(screen->viewer(), fresh);
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_FALSE(fadeOverlay(fresh));
    EXPECT_TRUE(window->focusWidget() == fresh->root());

    // Reduced motion: no fades either way.
    AccessibilitySettings::setReduceMotion(true);
    fresh->close();
    EXPECT_TRUE(window->focusWidget() == screen->grid()->collectionView());
    // Without a fade the deletion is still deferred, so it has to be delivered here as well.
    settleLoopAndQt(loop);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(fresh);
    screen->openPhoto(2);
    ASSERT_TRUE(screen->viewer());
    EXPECT_FALSE(fadeOverlay(screen->viewer()));
    EXPECT_TRUE(screen->viewer()->isVisible());
    screen->viewer()->close();
    settleLoopAndQt(loop);
}

TEST_F(LibraryScreenTest, TheToolbarItemsShowTheirSymbolsInTheWindowsAppearance) {
    showAndLoad();
    const auto items = screen->toolbarItems();
    QStringList ids;
    for (ToolbarItem* item : items) {
        ids << item->identifier();
    }
    // The order matters as much as the names: tests reach the items by index, 3 being Add Files
    // and 4 the inspector.
    EXPECT_EQ(ids, (QStringList{"flexibleSpace", "korvane.library.size", "korvane.library.search",
                                "korvane.library.addFiles", "korvane.library.inspector"}));
    // The first item is an empty widget that takes up the free width and so pushes the others to
    // the far end.
    EXPECT_EQ(items[0]->defaultWidget()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    // The size segments are symbols alone, named for the screen reader.
    SegmentedPicker* size = screen->sizePicker();
    ASSERT_EQ(size->segmentCount(), 3);
    // The visible label is empty, so the accessible name is the only text a segment has. It is
    // read from the accessibility tree, as a screen reader would do.
    for (int i = 0; i < 3; ++i) {
        const std::string label = std::string(i == 0 ? "Small" : i == 1 ? "Medium" : "Large");
        EXPECT_EQ(size->label(i), "");
        const QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(size)->child(i);
        ASSERT_NE(segment, nullptr);
        EXPECT_EQ(segment->text(QAccessible::Name).toStdString(), label + " Thumbnails");
    }

    struct Expected {
        int item;
        const char* symbol;
        const char* name;
    };
    for (const Expected& e :
         {Expected{3, "plus", "Add Files"}, Expected{4, "sidebar.trailing", "Inspector"}}) {
        auto* button = dynamic_cast<ToolbarSymbolButton*>(items[e.item]->defaultWidget());
        ASSERT_NE(button, nullptr) << e.name;
        EXPECT_EQ(button->symbol(), e.symbol);
        EXPECT_TRUE(button->hasSymbol());
        EXPECT_EQ(button->accessibleName(), e.name);
        // The tint and the pixels are taken in light first, then compared after the switch to
        // dark. Comparing the pixels catches an icon that kept its old drawing although the tint
        // had changed.
        const QColor light = button->resolvedTint();
        const QImage lightIcon = button->icon().pixmap(button->iconSize()).toImage();
        Appearance::setApplication(AppearanceName::dark);
        QApplication::processEvents();
        EXPECT_NE(button->resolvedTint(), light) << e.name;
        EXPECT_NE(button->icon().pixmap(button->iconSize()).toImage(), lightIcon)
            << "the icon is drawn again";
        // Back to the system's appearance, which SetUp made light, so the next button starts from
        // light too.
        Appearance::setApplication(std::nullopt);
        QApplication::processEvents();
    }
}

// The selection's actions run by the screen: the grid's menu and the bar's commands are theirs,
// and while the viewer is shown the assistant is asked about its photo.
TEST_F(LibraryScreenTest, TheSelectionsActionsAreTheScreensMenuAndBar) {
    std::vector<TobrinHandoff> handoffs;
    int chats = 0;
    // The hooks record or swallow what would otherwise leave the screen. Each use of the assistant
    // should add one handoff and open one chat.
    LibrarySelectionHooks selection;
    selection.setTobrinHandoff = [&](TobrinHandoff handoff) { handoffs.push_back(std::move(handoff)); };
    selection.openChat = [&] { ++chats; };
    selection.announce = [](const std::string&) {};
    selection.beep = [] {};
    make(std::move(selection));
    window->show();
    ASSERT_TRUE(settleUntil(
        [&] { return model->photos().size() == 8 && screen->grid()->snapshot().itemCount() == 8; }));
    model->select({2, 5});
    settleLoopAndQt(loop);

    ASSERT_TRUE(screen->grid()->contextMenu);
    std::unique_ptr<QMenu> menu(screen->grid()->contextMenu());
    ASSERT_TRUE(menu);
    std::vector<QString> rows;
    for (QAction* action : menu->actions()) {
        rows.push_back(action->isSeparator() ? QString("—") : action->text());
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "Open");
    // The count in the title is taken from the selection of photos 2 and 5 at the time the menu is
    // built.
    EXPECT_EQ(rows.back(), "Archive 2 Photos…");

    screen->grid()->selectionBar()->askButton()->click();
    ASSERT_EQ(handoffs.size(), 1u);
    EXPECT_EQ(chats, 1);

    screen->openPhoto(6);
    settleLoopAndQt(loop);
    ASSERT_TRUE(screen->viewer());
    // click() goes to the button directly, so it works even with the viewer on top. The selection
    // has not been changed by the test, so a different handoff can only come from the photo in the
    // viewer.
    screen->grid()->selectionBar()->askButton()->click();
    ASSERT_EQ(handoffs.size(), 2u);
    EXPECT_NE(handoffs[1], handoffs[0]) << "the viewer's photo, not the selection";
    screen->viewer()->close();
    settleLoopAndQt(loop);
}

TEST_F(LibraryScreenTest, TileSizeFollowsBothWays) {
    showAndLoad();
    screen->chooseTileSize(2);
    EXPECT_EQ(model->tileSize(), LibraryTileSize::large);
    // The picker has the segments 0 to 2. An index past the end is ignored and the size stays as
    // it was.
    screen->chooseTileSize(3);
    EXPECT_EQ(model->tileSize(), LibraryTileSize::large);
    model->setTileSize(LibraryTileSize::small);
    settleLoopAndQt(loop);
    EXPECT_EQ(screen->sizePicker()->selectedSegment(), 0);
}

TEST_F(LibraryScreenTest, Screenshots) {
    showAndLoad();
    model->select({2, 3});
    // A tile exists only while the grid has made one for its photo, so tileOf may be null and is
    // checked before its picture is. The wait covers all eight tiles and the inspector, so that no
    // picture is shot with placeholders in it.
    ASSERT_TRUE(settleUntil([&] {
        if (!screen->inspector()->content() || !screen->inspector()->content()->detail) {
            return false;
        }
        for (std::int64_t id = 1; id <= 8; ++id) {
            if (!screen->grid()->tileOf(id) || !screen->grid()->tileOf(id)->imageView()->hasImage()) {
                return false;
            }
        }
        return true;
    }));
    settleLoopAndQt(loop);
    shootInBothAppearances(window.get(), "/tmp/shots-libscreen", "library-screen",
                           [&] { settleLoopAndQt(loop); });
}

// A main window whose stock widgets take the palette of its own appearance, as the shell's does.
class AppearanceWindow final : public QMainWindow {
protected:
    // The palette is set before QMainWindow sees the event, which is passed on in any case so that
    // the window's own handling still happens.
    bool event(QEvent* event) override {
        if (Appearance::affects(event)) {
            setPalette(applicationPalette(Appearance::effective(this)));
        }
        return QMainWindow::event(event);
    }
};

// The whole window as the shell lays it out: the title and subtitle, then the screen's items in
// the toolbar, over the screen, with the library's chips, a selection and its inspector, and the
// viewer over it; light and dark. Written as pictures when KORVANE_SHOTS_DIR names a folder.
TEST_F(LibraryScreenTest, TheWindowWithItsToolbarInBothAppearances) {
    installApplicationPalette();
    auto main = std::make_unique<AppearanceWindow>();
    main->resize(1280, 760);
    auto* toolbar = main->addToolBar(QStringLiteral("main"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* title = new QLabel;
    toolbar->addWidget(title);
    // The number of actions that belong to the window itself, here the title alone. refill leaves
    // these in place and replaces what comes after them.
    const int fixed = int(toolbar->actions().size());
    LibraryScreenHooks hooks;
    hooks.pendingRoute = [this] { return route.get(); };
    hooks.clearPendingRoute = [this] { route.set(std::nullopt); };
    hooks.reportFailure = [](std::string) {};
    hooks.defaults = defaults.get();
    hooks.pipeline = pipeline.get();
    hooks.viewer.defaults = defaults.get();
    hooks.viewer.announce = [](const std::string&) {};
    // Made without a parent; setCentralWidget makes the main window its owner.
    screen = new LibraryScreen(model, std::move(hooks), clock);
    main->setCentralWidget(screen);
    // Takes out the screen's items from the last one down to the title, then adds the current ones
    // and rewrites the title. removeAction only detaches an action and does not delete it, so the
    // library's items can come back after the viewer has closed.
    const auto refill = [&] {
        const auto actions = toolbar->actions();
        for (qsizetype i = actions.size() - 1; i >= fixed; --i) {
            toolbar->removeAction(actions[i]);
        }
        for (ToolbarItem* item : screen->toolbarItems()) {
            toolbar->addAction(item);
        }
        QString text = screen->chromeTitle().value_or(QString());
        if (const auto subtitle = screen->chromeSubtitle()) {
            text += QStringLiteral("  ·  ") + *subtitle;
        }
        title->setText(text);
    };
    // The library and the viewer have different items, so the toolbar is filled again on each
    // change of the chrome. refill refers to locals of this test, and chromeWatch, declared after
    // it, is destroyed before it.
    Lifetime chromeWatch;
    screen->onChromeChange.subscribe(chromeWatch, refill);
    refill();
    // From here the fixture owns the window, so TearDown takes it down at the right moment. The
    // toolbar and title pointers stay good, since only the ownership moves.
    window = std::move(main);
    window->show();
    ASSERT_TRUE(settleUntil(
        [&] { return model->photos().size() == 8 && screen->grid()->snapshot().itemCount() == 8; }));
    // A changed copy is applied in one go, so the lens and the rating arrive together as a single
    // filter. The answer holds the same eight photos, and the chips now show as active.
    LibraryFilter filter = model->filter();
    filter.lenses = {"RF 50mm"};
    filter.minimumStars = 3;
    model->applyFilter(filter);
    ASSERT_TRUE(settleUntil([&] { return !model->query()->isFetching() && model->photos().size() == 8; }));
    model->select({2, 3});
    std::string waiting;
    // The inspector may still hold the photo of an earlier selection, so its id is compared with
    // the photo that the model says is inspected. What is still lacking is kept in waiting for the
    // failure message in the loop below.
    const auto loaded = [&] {
        const auto& content = screen->inspector()->content();
        const auto subject = model->inspectedPhoto();
        if (!content || !subject || content->photo.id != subject->id || !content->detail) {
            waiting = "the inspector's detail of the last selected photo";
            return false;
        }
        for (std::int64_t id = 1; id <= 8; ++id) {
            if (!screen->grid()->tileOf(id) || !screen->grid()->tileOf(id)->imageView()->hasImage()) {
                waiting = "tile " + std::to_string(id);
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(settleUntil(loaded));
    refill();

    const char* folder = std::getenv("KORVANE_SHOTS_DIR");
    // A control's geometry is in the toolbar's own coordinates, so it can be compared with the
    // toolbar's rect directly. An item that does not fit may be hidden by QToolBar instead of cut
    // off, which is why visibility is checked as well.
    const auto itemsFit = [&](const char* what) {
        for (ToolbarItem* item : screen->toolbarItems()) {
            QWidget* control = toolbar->widgetForAction(item);
            ASSERT_NE(control, nullptr) << what;
            EXPECT_TRUE(control->isVisible()) << what << " " << item->identifier().toStdString();
            EXPECT_TRUE(toolbar->rect().contains(control->geometry()))
                << what << " " << item->identifier().toStdString() << " is cut off";
        }
    };
    for (const AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        const char* name = appearance == AppearanceName::light ? "light" : "dark";
        SCOPED_TRACE(name);
        Appearance::setApplication(appearance);
        // Closing the viewer at the end of the first round left photo 3 selected alone, so the
        // pair has to be selected again for the second round to show the same library.
        model->select({2, 3});
        ASSERT_TRUE(settleUntil(loaded)) << waiting;
        itemsFit("library");
        const QImage library = window->grab().toImage();

        screen->openPhoto(3);
        ASSERT_TRUE(screen->viewer());
        ASSERT_TRUE(settleUntil([&] {
            const PhotoViewerController* shown = screen->viewer();
            // The fixture's photos have no full-size address: the preview is what the stage shows.
            return shown->inspector()->content() && shown->inspector()->content()->detail &&
                   shown->stage()->picture()->quality() == StagePictureQuality::preview;
        }));
        settleLoopAndQt(loop);
        itemsFit("viewer");
        // The viewer turns the whole window dark, its toolbar too.
        EXPECT_EQ(Appearance::effective(toolbar), AppearanceName::dark);
        const QImage viewer = window->grab().toImage();
        screen->viewer()->close();
        settleLoopAndQt(loop);
        // The light round is the telling one: the toolbar goes from light to dark and back. In the
        // dark round both values are the same.
        EXPECT_EQ(Appearance::effective(toolbar), appearance) << "put back once the viewer has gone";
        // The grabs are made on each run, but files are written only if the variable is set. The
        // light round gives library-window-light.png and viewer-window-light.png.
        if (folder) {
            QDir().mkpath(folder);
            library.save(QString("%1/library-window-%2.png").arg(folder, name));
            viewer.save(QString("%1/viewer-window-%2.png").arg(folder, name));
        }
    }
}

} // namespace
