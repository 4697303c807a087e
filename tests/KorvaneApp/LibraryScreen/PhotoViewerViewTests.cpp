/*
 * Exercises the parts of the photo viewer (stage, picture view, filmstrip, histogram, inspector,
 * window chrome) first alone and then joined in the viewer's controller, with pictures and details
 * coming from a scripted local server. ViewerViewTest supplies the window, the picture pipeline
 * and the means to turn both event loops; ViewerWindowTest adds the model, the detail store and
 * hooks that record what the viewer asks of its surroundings. Races are made repeatable in two
 * ways: gated answers that the server holds until a test opens them, and an animation clock moved
 * by hand. TearDown waits for running loads before the pipeline goes.
 */
#include "Concurrency/Lifetime.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Library/PhotoDetail.h"
#include "KorvaneApp/Library/PhotoViewerModel.h"
#include "KorvaneApp/LibraryScreen/InspectorBlocks.h"
#include "KorvaneApp/LibraryScreen/PhotoFilmstripView.h"
#include "KorvaneApp/LibraryScreen/PhotoHistogramView.h"
#include "KorvaneApp/LibraryScreen/PhotoHistogramViewRules.h"
#include "KorvaneApp/LibraryScreen/PhotoInspectorRules.h"
#include "KorvaneApp/LibraryScreen/PhotoInspectorView.h"
#include "KorvaneApp/LibraryScreen/PhotoStageView.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/LibraryScreen/StageWindowChrome.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/MapTileLayer.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/TileMapView.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "KorvaneClients/service/NetworkService.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "testing/FileContents.h"
#include "testing/GeneratedLocale.h"
#include "testing/LocalService/LocalServiceTiles.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"
#include "testing/qt/WidgetsOfType.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGestureEvent>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using korvane::testing::TemporaryDirectory;

namespace {

// A photo of 4800 × 3600 pixels, left half red and right half blue, made once for the suite.
const std::string& largeJPEG() {
    // The static is filled on the first call and kept until the process ends, so the costly
    // encoding of 4800 × 3600 pixels happens once, however many tests serve the picture.
    static const std::string bytes = [] {
        static TemporaryDirectory folder;
        return korvane::testing::readText(
            korvane::testing::makeHalvesJPEG(folder.path(), "large.jpg", 4800, 3600));
    }();
    return bytes;
}

// The same red and blue halves at 400 × 300. It stands in for thumbnails and feeds the histograms,
// where the equal halves make the red and blue counts match.
const std::string& smallJPEG() {
    static const std::string bytes = [] {
        static TemporaryDirectory folder;
        return korvane::testing::readText(
            korvane::testing::makeHalvesJPEG(folder.path(), "small.jpg", 400, 300));
    }();
    return bytes;
}

// Answers that the URL cache never keeps, so every load of a size reaches the server.
ScriptedResponse picture(const std::string& body, std::string gate = {}) {
    ScriptedResponse response;
    response.headers = {{"Content-Type", "image/jpeg"}, {"Cache-Control", "no-store"}};
    response.body = body;
    // A named gate makes the server hold the answer until openGate is called with that name, so a
    // test decides which load ends first.
    response.gate = std::move(gate);
    return response;
}

constexpr const char* graphQLPath = "/api/v2/graphql";

// Expects the compact spelling with id as the first variable. The number is read up to the first
// non-digit; -1 means that the request carried no such key.
long long askedID(const RecordedRequest& request) {
    const std::string key = "\"variables\":{\"id\":";
    const auto at = request.body.find(key);
    return at == std::string::npos ? -1 : std::stoll(request.body.substr(at + key.size()));
}

// The single-photo answer of the GraphQL service for one id; its picture is on the loopback
// server at `base`.
std::string photoAnswer(long long id, const std::string& title, const std::string& base) {
    // The title goes into displayName as it is, so a quote or backslash in it would break the
    // JSON. The thumbnail is null and the picture's path carries the id, such as /full/3.jpg for
    // photo 3.
    return R"({"data":{"image":{"__typename":"Image","id":)" + std::to_string(id) + R"(,"filename":"IMG_)" +
           std::to_string(id) + R"(.JPG","originalFilename":"IMG_)" + std::to_string(id) +
           R"(.JPG","thumbnailUrl":null,"url":")" + base + "/full/" + std::to_string(id) +
           R"(.jpg","fullsizeUrl":null,"blurhash":null,"width":4000,"height":3000,"sizeBytes":1000,
      "mimeType":"image/jpeg","extension":"jpg","capturedAt":null,"cameraMake":"Sony","cameraModel":"ILCE-7M3",
      "lensModel":null,"focalLength":null,"focalLength35mm":35,"aperture":2.8,"exposureTime":"1/250","iso":400,
      "rate":null,"status":"READY","rotation":0,"originalRotation":0,"archivedAt":null,"isOwner":true,
      "aiDescription":"**Warm** light over the bay.","editedImages":[],"displayName":")" +
           title + R"(","aiTitle":null,"latitude":38.69,"longitude":-9.21,"city":"Lisbon","state":null,
      "country":"Portugal","place":null,"journeys":[{"__typename":"Journey","id":5,"name":"Lisbon"}],
      "tags":[{"__typename":"Tag","id":1,"name":"sea"},{"__typename":"Tag","id":2,"name":"dusk"}],
      "faces":[],"faceMatches":[]}}})";
}

// Without addresses the photo has nothing to load, which suits tests of zoom, borders or layout
// that need no picture. The size is that of largeJPEG, a ratio of 4 to 3.
PhotoSummary summary(std::int64_t id, std::optional<std::string> url = std::nullopt,
                     std::optional<std::string> thumbnail = std::nullopt) {
    PhotoSummary photo;
    photo.id = id;
    photo.filename = "IMG_" + std::to_string(id) + ".JPG";
    photo.url = std::move(url);
    photo.thumbnailUrl = std::move(thumbnail);
    photo.width = 4800;
    photo.height = 3600;
    return photo;
}

// The window is declared after the pipeline and so is destroyed before it, taking along the child
// views that hold a reference to the pipeline.
struct ViewerViewTest : korvane::testing::SignedInServiceTest {
    TemporaryDirectory home;
    std::unique_ptr<RemoteImagePipeline> pipeline;
    QWidget window;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        AccessibilitySettings::setReduceMotion(true);
        // Fixes the system appearance, so the results don't depend on the desktop the tests run
        // on.
        Appearance::setSystem(AppearanceName::light);
        RemoteImagePipeline::Configuration configuration;
        configuration.cacheDirectory = std::filesystem::path(home.path()) / "RemoteImages";
        pipeline = std::make_unique<RemoteImagePipeline>(configuration);
        window.resize(900, 600);
    }
    void TearDown() override {
        // A picture still on its way when the views went hands back before the process ends;
        // otherwise its load is left suspended, waiting for a loop that no longer runs.
        EXPECT_TRUE(settleUntil([&] { return pipeline->runningLoads() == 0; }));
        AccessibilitySettings::setReduceMotion(false);
        // Some tests put the clock under manual control. Left so, animations in later tests would
        // never move by themselves.
        AnimationClock::setManual(false);
        SignedInServiceTest::TearDown();
    }
    void showWindow() {
        window.show();
        QApplication::processEvents();
    }
    // Qt's events are handled before each look at the condition, since an answer taken by the
    // service's loop may still need Qt to deliver it to a widget.
    bool settleUntil(const std::function<bool()>& done) {
        return loop.runUntil([&] {
            QApplication::processEvents();
            return done();
        });
    }
    // Sends one wheel event to the middle of the target. Pixel and angle deltas are given apart
    // because a touchpad reports both, while a plain mouse wheel may report just the angle.
    void wheel(QWidget* target, QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers,
               bool* accepted) {
        QWheelEvent event(QPointF(target->width() / 2.0, target->height() / 2.0),
                          target->mapToGlobal(QPointF(target->width() / 2.0, target->height() / 2.0)), pixels,
                          angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        // Cleared first, so a true result comes from a handler and not from the event's initial
        // state.
        event.setAccepted(false);
        QApplication::sendEvent(target, &event);
        *accepted = event.isAccepted();
    }
};

} // namespace

// Headings and captions are capitals by the Unicode rules, whatever the C library's locale says:
// under a Turkish one its toupper leaves "i" as it is, and under a Latin-1 one it would change
// the bytes of UTF-8 letters.
TEST(InspectorBlocks, HeadingsAndCaptionsAreCapitalsWhateverTheLocale) {
    korvane::testing::GeneratedLocale turkish("tr_TR");
    if (!turkish.available()) {
        GTEST_SKIP() << "localedef could not make tr_TR.UTF-8 (the locales package holds its source)";
    }
    // Guards the test itself. In the C locale toupper turns 'i' into 'I', and the cases below
    // would then pass without proving anything about Turkish.
    ASSERT_EQ(std::toupper('i'), 'i') << "the locale is in force";
    struct Case {
        const char* text;
        const char* shown;
    };
    // The words cover different traps: "Position" has the Turkish i, "Éclairage" starts with a
    // letter of two UTF-8 bytes, and "Größe" grows from five letters to six because ß becomes SS,
    // which no letter-for-letter mapping can do.
    for (const Case& c : {Case{"Position", "POSITION"}, Case{"Dimensions", "DIMENSIONS"},
                          Case{"Größe", "GRÖSSE"}, Case{"Éclairage", "ÉCLAIRAGE"}}) {
        // The heading and the tile are made without a parent, so the test owns and deletes them.
        std::unique_ptr<Label> heading(inspectorHeading(c.text, Brand::textSecondary()));
        EXPECT_EQ(heading->text(), c.shown);
        std::unique_ptr<QWidget> tile(
            inspectorFactTile(c.text, "12", {.main = Brand::textPrimary(), .quiet = Brand::textSecondary()}));
        std::vector<std::string> texts;
        for (Label* label : korvane::testing::viewsOf<Label>(tile.get())) {
            texts.push_back(label->text());
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"12", c.shown}));
    }
}

// A zoom step depends on the wheel's direction and not on its distance: 10 pixels with Ctrl and
// 120 angle units with Alt and Shift both multiply by 1.1. The stage belongs to the window, which
// deletes it.
TEST_F(ViewerViewTest, CtrlWheelMultipliesByATenthWithinOneToSixAndADoubleClickAtOnePointZeroOneZoomsIn) {
    auto* stage = new PhotoStageView(&window, *pipeline);
    stage->resize(600, 400);
    showWindow();
    bool accepted = false;
    wheel(stage, {0, 10}, {0, 10}, Qt::ControlModifier, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_NEAR(stage->magnification(), 1.1, 1e-9);
    // The second step gives 1.1 × 1.1 = 1.21, this time without a pixel delta.
    wheel(stage, {}, {0, 120}, Qt::AltModifier | Qt::ShiftModifier, &accepted);
    EXPECT_NEAR(stage->magnification(), 1.21, 1e-9);
    // From 1.21 the seventeenth step would pass 6 (1.21 × 1.1^17 ≈ 6.12), so the remaining ones
    // push against the limit. The comparison can be exact because the limit itself is stored.
    for (int i = 0; i < 40; ++i) {
        wheel(stage, {0, 10}, {0, 10}, Qt::ControlModifier, &accepted);
    }
    EXPECT_EQ(stage->magnification(), 6.0);
    for (int i = 0; i < 60; ++i) {
        wheel(stage, {}, {0, -120}, Qt::ControlModifier, &accepted);
    }
    EXPECT_EQ(stage->magnification(), 1.0);

    // At 1× a plain wheel does not move the picture: the event goes on.
    wheel(stage, {0, 30}, {0, 30}, Qt::NoModifier, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(stage->origin(), QPointF(0, 0));

    // Just above 1× still counts as fitted, so the double click zooms in. At 1.01 about the centre
    // the origin is 300 × 1.01 − 300 = 3, which puts the picture's x of 300 at 297 on the stage.
    // At 2.5× that point lies at 300 × 2.5 / 1.01 ≈ 742.6, so the origin must be about 445.6.
    stage->setMagnification(1.01);
    QTest::mouseDClick(stage->picture(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(stage->magnification(), 2.5);
    // Zoomed in about the clicked point, which stays under the pointer.
    EXPECT_NEAR(stage->origin().x(), 300 * 2.5 / 1.01 - 297, 1.0);
    // The zoomed picture is larger than the stage and shifted, so the stage's point is converted
    // to the picture's own coordinates before the click.
    QTest::mouseDClick(stage->picture(), Qt::LeftButton, {},
                       stage->picture()->mapFromParent(QPoint(300, 200)));
    EXPECT_EQ(stage->magnification(), 1.0);
    // Zoomed, a plain wheel pans.
    stage->setMagnification(3);
    // Scrolling by −40 moves the origin by +40. At 3× the picture is 1200 points high in a stage
    // of 400, which leaves room for the move.
    const QPointF before = stage->origin();
    wheel(stage, {0, -40}, {0, -40}, Qt::NoModifier, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(stage->origin().y(), before.y() + 40);
}

// A pinch reports many small steps. The stage follows them with the picture it has and works out
// the larger size it needs once, when the gesture ends.
TEST_F(ViewerViewTest, APinchZoomsAboutTheFingersWithinOneToSixAndAsksForMoreOnlyAtItsEnd) {
    server.route("/full.jpg", picture(largeJPEG()));
    auto* stage = new PhotoStageView(&window, *pipeline);
    // Fixes the pixel scale, so the sizes asked for don't depend on the screen.
    stage->setScaleOverride(1);
    stage->resize(600, 400);
    showWindow();
    stage->show(summary(1, server.url("/full.jpg")));
    // The value is there right after show, before the load has ended, so it tells which size was
    // asked for and not which one has arrived.
    const auto fitted = stage->loadedFullSize();
    ASSERT_TRUE(fitted);
    // The touchpad's gesture reaches the picture under the fingers, at a point of the stage.
    const auto touchpad = [&](Qt::NativeGestureType type, double value, QPointF at) {
        // Mapped anew for each event, because the picture widget moves and grows under the fingers
        // as the zoom changes.
        const QPointF local = stage->picture()->mapFrom(stage, at);
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, local, local,
                                  stage->mapToGlobal(at), value, QPointF());
        QApplication::sendEvent(stage->picture(), &event);
    };
    touchpad(Qt::BeginNativeGesture, 0, {150, 100});
    // A value v multiplies the zoom by 1 + v. In turn that gives 1 × 1.5 = 1.5, then 1.5 × 2 = 3,
    // then 3 × 5 = 15, held at 6. The later −0.9 gives 6 × 0.1 = 0.6, held at 1. At 1.5× the
    // origin is 150 × 1.5 − 150 = 75 across and 50 down.
    touchpad(Qt::ZoomNativeGesture, 0.5, {150, 100});
    EXPECT_NEAR(stage->magnification(), 1.5, 1e-9);
    EXPECT_NEAR(stage->origin().x(), 150 * 1.5 - 150, 1.0) << "what was under the fingers stays there";
    EXPECT_NEAR(stage->origin().y(), 100 * 1.5 - 100, 1.0);
    touchpad(Qt::ZoomNativeGesture, 1.0, {150, 100});
    EXPECT_NEAR(stage->magnification(), 3.0, 1e-9);
    touchpad(Qt::ZoomNativeGesture, 4.0, {150, 100});
    EXPECT_EQ(stage->magnification(), 6.0);
    EXPECT_EQ(stage->loadedFullSize(), fitted) << "nothing larger is asked for mid-pinch";
    touchpad(Qt::EndNativeGesture, 0, {150, 100});
    // At 6× the stage needs 600 × 6 = 3600 pixels across instead of 600, so the end of the gesture
    // asks for a larger size.
    EXPECT_GT(stage->loadedFullSize().value_or(0), *fitted);
    touchpad(Qt::ZoomNativeGesture, -0.9, {150, 100});
    EXPECT_EQ(stage->magnification(), 1.0);

    // Qt's own pinch (a touch screen) multiplies by its step's scale about its centre.
    QPinchGesture gesture;
    // The flag marks the scale factor as the part of the gesture that changed in this step.
    gesture.setChangeFlags(QPinchGesture::ScaleFactorChanged);
    gesture.setScaleFactor(2);
    gesture.setCenterPoint(stage->mapToGlobal(QPointF(300, 200)));
    QGestureEvent pinch({&gesture});
    QApplication::sendEvent(stage, &pinch);
    // From 1× a scale of 2 about the stage's centre gives an origin of 300 × 2 − 300 = 300.
    EXPECT_NEAR(stage->magnification(), 2.0, 1e-9);
    EXPECT_NEAR(stage->origin().x(), 300, 1.0);
}

// SetUp turned reduced motion on, so it is switched off here to get a slide at all. With the
// manual clock, time passes only through advance, which makes the halfway state something the test
// can look at.
TEST_F(ViewerViewTest, ADoubleClickZoomsSmoothlyToItsTargetAndAWheelOrReducedMotionTakesOverAtOnce) {
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(true);
    auto* stage = new PhotoStageView(&window, *pipeline);
    stage->resize(600, 400);
    showWindow();
    QTest::mouseDClick(stage->picture(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(stage->zooming());
    AnimationClock::advance(PhotoStageView::zoomDuration / 2);
    EXPECT_GT(stage->magnification(), 1.0);
    EXPECT_LT(stage->magnification(), 2.5);
    // Runs well past the end of the slide. The zoom must land on 2.5 exactly and not go beyond it.
    AnimationClock::advance(1);
    EXPECT_FALSE(stage->zooming());
    EXPECT_EQ(stage->magnification(), 2.5);
    EXPECT_NEAR(stage->origin().x(), 300 * 2.5 - 300, 1.0) << "about the clicked point";

    // A wheel zoom during a slide stands; the slide's end changes nothing after it.
    QTest::mouseDClick(stage->picture(), Qt::LeftButton, {},
                       stage->picture()->mapFromParent(QPoint(300, 200)));
    AnimationClock::advance(0.05);
    bool accepted = false;
    wheel(stage, {0, 10}, {0, 10}, Qt::ControlModifier, &accepted);
    // The value depends on how far the slide back had come, so it is recorded instead of being
    // computed. If the slide were still running, the next advance would carry the zoom on to 1.
    const double wheeled = stage->magnification();
    AnimationClock::advance(1);
    EXPECT_EQ(stage->magnification(), wheeled);

    AccessibilitySettings::setReduceMotion(true);
    stage->setMagnification(1.0);
    QTest::mouseDClick(stage->picture(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_FALSE(stage->zooming());
    EXPECT_EQ(stage->magnification(), 2.5);
}

// Full-size pictures come in size buckets, of which 1024 and 2048 appear here. The gate lets the
// smaller load end after the larger picture is on screen, the order in which a careless arrival
// would make the picture worse.
TEST_F(ViewerViewTest, APreviewThenTheFullSizeTheScreenNeedsAndNoLateSmallerPictureReplacesALargerOne) {
    server.route("/thumb.jpg", picture(smallJPEG()));
    server.route("/full.jpg", picture(largeJPEG()));
    const std::string full = server.url("/full.jpg");
    // The larger picture is in memory already (the photo was seen zoomed before).
    ASSERT_TRUE(run(pipeline->image(full, 2048)));
    // Queued for the next request to this path. The 2048 load above has already had the route's
    // ordinary answer, so it is the stage's own request that gets held.
    server.enqueue("/full.jpg", picture(largeJPEG(), "slow"));

    auto* stage = new PhotoStageView(&window, *pipeline);
    stage->setScaleOverride(2);
    stage->resize(500, 350);
    showWindow();
    const PhotoSummary photo = summary(1, full, server.url("/thumb.jpg"));
    stage->show(photo);
    // 2 × 500 points at 1×: the 1024 bucket, held back by the server.
    EXPECT_EQ(stage->loadedFullSize(), 1024);
    // The first request was the 2048 load made before the stage existed; the second is the held
    // one for 1024.
    ASSERT_TRUE(settleUntil([&] { return server.requests("/full.jpg").size() == 2; }));
    ASSERT_TRUE(settleUntil([&] { return stage->picture()->quality() == StagePictureQuality::preview; }));

    // Zoomed to 2× the need is 2000 pixels: the 2048 bucket is in memory and shows at once.
    stage->setMagnification(2);
    EXPECT_EQ(stage->loadedFullSize(), 2048);
    ASSERT_EQ(stage->picture()->quality(), StagePictureQuality::full);
    // The long side is scaled to the bucket: 4800 × 3600 becomes 2048 wide and 2048 × 3 / 4 = 1536
    // high.
    EXPECT_EQ(stage->picture()->pictureSize(), (std::pair{2048, 1536}));

    // The 1024 load, still running, ends later: the larger picture stays.
    server.openGate("slow");
    ASSERT_TRUE(settleUntil([&] { return pipeline->runningLoads() == 0; }));
    EXPECT_EQ(stage->picture()->pictureSize(), (std::pair{2048, 1536}));

    // The same photo again keeps the zoom and asks for nothing new; zooming out asks for nothing.
    const auto asked = server.requests("/full.jpg").size();
    stage->show(photo);
    EXPECT_EQ(stage->magnification(), 2.0);
    stage->setMagnification(1);
    EXPECT_EQ(server.requests("/full.jpg").size(), asked);
    // Back at 1× the need is 1000 pixels again, but the larger size stays on record, which is why
    // zooming out causes no request.
    EXPECT_EQ(stage->loadedFullSize(), 2048);

    // Another photo starts over at 1× with its placeholder.
    stage->setMagnification(3);
    stage->show(summary(2));
    EXPECT_EQ(stage->magnification(), 1.0);
    EXPECT_EQ(stage->picture()->quality(), StagePictureQuality::none);
    EXPECT_EQ(stage->loadedFullSize(), std::nullopt);
}

// present returns whether it took the bitmap. A full picture gives way neither to a smaller full
// one nor to a preview; reset drops the old picture, after which a preview is welcome again.
TEST_F(ViewerViewTest, APictureViewIgnoresAWorseArrival) {
    StagePictureView view;
    // Makes a black picture with three bytes for each pixel. The size matters here, not the
    // content.
    const auto bitmap = [](int w, int h) {
        return std::make_shared<const Bitmap>(
            Bitmap{w, h, Bitmap::Layout::rgb, std::vector<std::uint8_t>(w * h * 3)});
    };
    EXPECT_TRUE(view.present(bitmap(4096, 3072), 0, StagePictureQuality::full));
    EXPECT_FALSE(view.present(bitmap(2048, 1536), 0, StagePictureQuality::full));
    EXPECT_FALSE(view.present(bitmap(768, 576), 0, StagePictureQuality::preview));
    EXPECT_EQ(view.pictureSize(), (std::pair{4096, 3072}));
    EXPECT_FALSE(view.placeholderVisible());
    view.reset(std::nullopt, 90);
    EXPECT_EQ(view.quality(), StagePictureQuality::none);
    EXPECT_TRUE(view.present(bitmap(768, 576), 90, StagePictureQuality::preview));
}

// A stage and a histogram closed while their pictures are still on the way: the answers that
// come after find nothing of them (under AddressSanitizer a use would be a fault), nothing is
// drawn or cached for them, and their loads let go of what they held.
TEST_F(ViewerViewTest, AStageAndAHistogramClosedWithTheirPicturesOnTheWayTouchNothingAfter) {
    server.route("/thumb.jpg", picture(smallJPEG(), "preview"));
    server.route("/full.jpg", picture(largeJPEG(), "full"));
    server.route("/graph.jpg", picture(smallJPEG(), "graph"));
    const std::string graph = server.url("/graph.jpg");
    auto* stage = new PhotoStageView(&window, *pipeline);
    stage->setScaleOverride(2);
    stage->resize(500, 350);
    auto* histogram = new PhotoHistogramView(PhotoHistogramView::Style::luma, &window, *pipeline);
    showWindow();
    stage->show(summary(1, server.url("/full.jpg"), server.url("/thumb.jpg")));
    histogram->setKey(graph);
    // Waits until the three requests have reached the server, so that the views really are deleted
    // in the middle of a load and not before it began.
    ASSERT_TRUE(settleUntil([&] {
        return server.requests("/thumb.jpg").size() == 1 && server.requests("/full.jpg").size() == 1 &&
               server.requests("/graph.jpg").size() == 1;
    }));
    ASSERT_TRUE(histogram->isLoading());

    // Deleted by hand while the window lives on. The gates open afterwards, so the answers arrive
    // when their receivers are gone.
    delete stage;
    delete histogram;
    for (const char* gate : {"preview", "full", "graph"}) {
        server.openGate(gate);
    }
    ASSERT_TRUE(settleUntil([&] { return pipeline->runningLoads() == 0; }));
    // The last load may have left work in the loop's queue. It runs before the cache is checked,
    // so a late store would be noticed.
    loop.runUntilIdle();
    EXPECT_EQ(HistogramCache::shared().find(graph), nullptr);
}

// The strip tells a change of the current photo from a change of the list. The first keeps the
// thumb widgets and moves the border; the second replaces the thumbs to match the new photos.
TEST_F(ViewerViewTest, TheFilmstripChangesBordersOnlyForANewCurrentIdAndRebuildsForNewPhotos) {
    auto* strip = new PhotoFilmstripView(&window, *pipeline);
    strip->resize(800, 44);
    showWindow();
    std::vector<std::int64_t> picked;
    // The strip belongs to the window and outlives this test's locals. The subscription ends with
    // the lifetime, which goes before the vector its callback writes to.
    Lifetime lifetime;
    strip->onPick.subscribe(lifetime, [&](std::int64_t id) { picked.push_back(id); });
    const std::vector<PhotoSummary> three{summary(1), summary(2), summary(3)};
    strip->setPhotos(three, 2);
    EXPECT_TRUE(strip->isVisible());
    const auto first = strip->thumbs();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1]->borderWidth(), 2);
    EXPECT_EQ(first[1]->alpha(), 1.0);
    EXPECT_EQ(first[0]->borderWidth(), 0);
    EXPECT_EQ(first[0]->alpha(), 0.55);

    strip->setPhotos(three, 3);
    // Compares pointers: the same three widgets have to be there still.
    EXPECT_EQ(strip->thumbs(), first);
    EXPECT_EQ(first[1]->borderWidth(), 0);
    EXPECT_EQ(first[2]->borderWidth(), 2);
    EXPECT_EQ(first[2]->accessibleDescription(), "Current");
    // An id that is not in the list marks no thumb and leaves the strip as it is.
    strip->setPhotos(three, 42);
    for (auto* thumb : first) {
        EXPECT_EQ(thumb->borderWidth(), 0);
    }

    // The pick comes with the press itself; no release is sent.
    QTest::mousePress(first[0], Qt::LeftButton);
    EXPECT_EQ(picked, (std::vector<std::int64_t>{1}));

    strip->setPhotos({summary(2), summary(3), summary(4)}, 3);
    ASSERT_EQ(strip->thumbs().size(), 3u);
    EXPECT_EQ(strip->thumbs()[2]->photoID(), 4);
    EXPECT_EQ(strip->thumbs()[1]->borderWidth(), 2);
    // Too narrow for three: the current one and its nearest neighbour stay.
    strip->resize(130, 44);
    strip->setPhotos({summary(2), summary(3), summary(4)}, 4);
    EXPECT_TRUE(strip->thumbs()[0]->isHidden());
    EXPECT_FALSE(strip->thumbs()[2]->isHidden());
    // With a single photo there is nothing to choose from, so the strip hides.
    strip->setPhotos({summary(2)}, 2);
    EXPECT_FALSE(strip->isVisible());
}

// Covers both ends of a histogram load: one cancelled on its way, whose late answer must reach
// neither the view nor the shared cache, and one that completes and then serves a second view
// without a request.
TEST_F(ViewerViewTest, AHistogramKeySetToNoneCancelsItsLoadAndACachedKeyShowsAtOnce) {
    server.route("/slow.jpg", picture(smallJPEG(), "histogram"));
    server.route("/quick.jpg", picture(smallJPEG()));
    const std::string slow = server.url("/slow.jpg");
    const std::string quick = server.url("/quick.jpg");
    PhotoHistogramView view(PhotoHistogramView::Style::channels, nullptr, *pipeline);

    view.setKey(slow);
    EXPECT_TRUE(view.isLoading());
    // The request must be on its way before the key is cleared. Otherwise the test would cover a
    // load that never started.
    ASSERT_TRUE(settleUntil([&] { return server.requests("/slow.jpg").size() == 1; }));
    view.setKey(std::nullopt);
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(view.histogram(), std::nullopt);
    server.openGate("histogram");
    ASSERT_TRUE(settleUntil([&] { return pipeline->runningLoads() == 0; }));
    loop.runUntilIdle();
    EXPECT_EQ(HistogramCache::shared().find(slow), nullptr);
    EXPECT_EQ(view.histogram(), std::nullopt);

    view.setKey(quick);
    ASSERT_TRUE(settleUntil([&] { return view.histogram().has_value(); }));
    ASSERT_NE(HistogramCache::shared().find(quick), nullptr);
    // Half red, half blue: the red and blue bins at the top are the fullest, with equal counts.
    EXPECT_EQ(view.histogram()->red.size(), 64u);
    // The tolerance allows for JPEG, which doesn't keep the two pure colours exactly.
    EXPECT_NEAR(view.histogram()->red.back(), view.histogram()->blue.back(), 0.05);

    // The cache goes by the key and not by the drawing style, so a luma view finds what the
    // channels view computed. It has its histogram as soon as the key is set, and the server's
    // count stays at one.
    PhotoHistogramView again(PhotoHistogramView::Style::luma, nullptr, *pipeline);
    again.setKey(quick);
    EXPECT_FALSE(again.isLoading());
    EXPECT_EQ(again.histogram(), view.histogram());
    EXPECT_EQ(server.requests("/quick.jpg").size(), 1u);
}

// Follows one inspector through loading, a photo with a location and the next photo, and checks
// that it rebuilds for changed content only and keeps its map widget throughout.
TEST_F(ViewerViewTest, TheInspectorsMapAsksTheLoopbackTileServerForTheFourKilometresAroundThePhoto) {
    server.fallback([](const RecordedRequest& request) {
        if (const auto png = korvane::testing::localTilePNG(request.path())) {
            return ScriptedResponse{.headers = {{"Content-Type", "image/png"}}, .body = *png};
        }
        return ScriptedResponse::text(404, "no");
    });
    TileMapView::Options map;
    map.tiles = TileURLTemplate::parse(server.url("/tiles/{z}/{x}/{y}.png"));
    map.tileCache = std::filesystem::path(home.path()) / "tiles";
    auto* inspector = new PhotoInspectorView(InspectorMode::viewer, map, &window, *pipeline);
    inspector->resize(300, 800);
    showWindow();

    // Without a detail there is no coordinate and hence no map; the loading flag puts a spinner
    // there instead.
    PhotoInspectorContent content{summary(1), std::nullopt, true, std::nullopt};
    inspector->setContent(content);
    EXPECT_EQ(inspector->mapView(), nullptr);
    ASSERT_NE(inspector->block(InspectorBlock::spinner), nullptr);

    PhotoDetail detail;
    detail.photo = content.photo;
    detail.coordinate = PhotoDetail::Coordinate{38.69, -9.21};
    detail.placeName = "Belém";
    detail.notes = "**Warm** light";
    // One more than the 40 tags the inspector shows, to reach the limit checked below.
    detail.tags = std::vector<std::string>(41, "tag");
    content.detail = detail;
    content.loadingDetail = false;
    const int builds = inspector->builds();
    inspector->setContent(content);
    EXPECT_EQ(inspector->builds(), builds + 1);
    // The same content a second time is recognised as equal, so the count of builds stays.
    inspector->setContent(content);
    EXPECT_EQ(inspector->builds(), builds + 1);

    TileMapView* mapView = inspector->mapView();
    ASSERT_NE(mapView, nullptr);
    // The 112 points of height have to cover 4000 metres. At 111320 metres to a degree of latitude
    // that is about 0.0359 degrees, the value checked further down.
    EXPECT_EQ(mapView->height(), 112);
    EXPECT_EQ(mapView->accessibleName(), "Map of Belém");
    EXPECT_NEAR(mapView->region().center.latitude, 38.69, 1e-6);
    EXPECT_EQ(mapView->annotations().size(), 1u);
    ASSERT_TRUE(settleUntil([&] {
        for (const auto& request : server.requests()) {
            if (request.path().starts_with("/tiles/")) {
                return true;
            }
        }
        return false;
    }));
    // The four kilometres fit the 112 points of height.
    EXPECT_NEAR(mapView->region().latitudeDelta, 4000 / 111320.0, 1e-4);
    InspectorFlowView* flow = nullptr;
    // Searches by cast, which finds the type even if it has no Q_OBJECT macro of its own;
    // findChildren relies on Qt's meta-object to tell types apart.
    for (QWidget* child : inspector->block(InspectorBlock::tags)->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<InspectorFlowView*>(child)) {
            flow = found;
        }
    }
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 40);

    // The next photo's location reuses the same map.
    content.photo = summary(2);
    content.detail->photo = content.photo;
    content.detail->coordinate = PhotoDetail::Coordinate{48.85, 2.35};
    inspector->setContent(content);
    EXPECT_EQ(inspector->mapView(), mapView);
    EXPECT_NEAR(mapView->region().center.latitude, 48.85, 1e-6);
    // Lets the tiles of the new place finish first, since TearDown asks just the picture pipeline
    // about its running loads.
    ASSERT_TRUE(settleUntil([&] { return mapView->tileLayer()->loading().empty(); }));
}

// The hooks append what they receive to the fixture's vectors, so tests check requests to the
// outside without a browser or another screen. The lifetime is declared last and so ends first,
// cutting the onClose subscription before the vector it fills is gone.
struct ViewerWindowTest : ViewerViewTest {
    TemporaryDirectory defaultsFolder;
    std::unique_ptr<PreferenceStore> defaults;
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<DetailStore<PhotoDetail>> details;
    std::vector<PhotoSummary> photos{summary(1), summary(2), summary(3)};
    std::shared_ptr<PhotoViewerModel> model;
    std::vector<TobrinHandoff> handoffs;
    std::vector<std::string> opened;
    std::vector<ScreenRoute> routes;
    std::vector<std::optional<std::int64_t>> closed;
    Lifetime lifetime;

    void SetUp() override {
        ViewerViewTest::SetUp();
        defaults = std::make_unique<PreferenceStore>("viewer", defaultsFolder.path());
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        server.route(graphQLPath, [base = server.baseURL()](const RecordedRequest& request) {
            const long long id = askedID(request);
            return ScriptedResponse::json(200, photoAnswer(id, "Photo " + std::to_string(id), base));
        });
        details = makePhotoDetailStore(network);
        // Photo 3 alone gets an address, so the sharing test has one photo with something to share
        // and one without.
        photos[2].url = server.url("/full/3.jpg");
        // The model is given a function and not a copy of the list, so a test can edit photos and
        // have the change seen. It starts at photo 2, which has a neighbour on either side.
        model = std::make_shared<PhotoViewerModel>(
            2, [this] { return photos; }, [] { return std::optional<std::int64_t>(240); }, [] {});
    }
    std::unique_ptr<PhotoViewerController> viewer() {
        PhotoViewerHooks hooks;
        hooks.askTobrin = [this](TobrinHandoff h) { handoffs.push_back(h); };
        hooks.openURL = [this](const std::string& url) { opened.push_back(url); };
        hooks.showRoute = [this](ScreenRoute route) { routes.push_back(route); };
        hooks.announce = [](const std::string&) {};
        hooks.defaults = defaults.get();
        hooks.pipeline = pipeline.get();
        hooks.map = TileMapView::Options{};
        // The controller has both a parent and a unique_ptr. The pointer has to let go while the
        // window exists; deleting a child widget takes it off its parent's list, so it isn't
        // deleted twice.
        auto controller = std::make_unique<PhotoViewerController>(model, details, hooks, &window);
        controller->onClose.subscribe(lifetime,
                                      [this](std::optional<std::int64_t> id) { closed.push_back(id); });
        controller->resize(window.size());
        showWindow();
        return controller;
    }
    // The views follow the model through the loop and not within the key event, so the loop runs
    // until idle before the test looks at them.
    void key(PhotoViewerController& v, int code, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(v.root(), static_cast<Qt::Key>(code), modifiers);
        loop.runUntilIdle();
    }
};

// The title shows the file name at first and changes to the service's display name once the detail
// is in.
TEST_F(ViewerWindowTest, ArrowKeysStepTheModelAndTheViewFollowsWithTheDetailsTitle) {
    auto v = viewer();
    EXPECT_TRUE(v->inspectorShown());
    EXPECT_EQ(v->panelWidth(), 300);
    EXPECT_EQ(v->chromeTitle(), "IMG_2.JPG");
    ASSERT_TRUE(settleUntil([&] { return details->detail(2).has_value(); }));
    // A second wait, because a detail in the store doesn't mean that the inspector has been given
    // it yet.
    ASSERT_TRUE(settleUntil([&] { return v->inspector()->content() && v->inspector()->content()->detail; }));
    EXPECT_EQ(v->chromeTitle(), "Photo 2");
    EXPECT_EQ(v->chromeSubtitle(), "2 of 240");
    EXPECT_EQ(v->stage()->photoID(), 2);
    EXPECT_EQ(v->filmstrip()->marks().shown, (std::vector<std::int64_t>{1, 2, 3}));
    // The detail's journey opens through the window's routes.
    JourneyLinkButton* journey = nullptr;
    for (QWidget* child : v->inspector()->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<JourneyLinkButton*>(child)) {
            journey = found;
        }
    }
    ASSERT_NE(journey, nullptr);
    EXPECT_EQ(journey->accessibleName(), "Open journey Lisbon");
    journey->click();
    EXPECT_EQ(routes, (std::vector<ScreenRoute>{ScreenRoute::journey("5")}));

    // With Shift held, the arrow does not step.
    key(*v, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(model->currentID(), 2);
    key(*v, Qt::Key_Left);
    EXPECT_EQ(model->currentID(), 1);
    EXPECT_EQ(v->stage()->photoID(), 1);
    EXPECT_TRUE(v->previousButton()->isHidden());
    // Already at the first photo: the step has no effect and does not wrap round to the last.
    key(*v, Qt::Key_Left);
    EXPECT_EQ(model->currentID(), 1);
    key(*v, Qt::Key_Right);
    key(*v, Qt::Key_Right);
    EXPECT_EQ(model->currentID(), 3);
    EXPECT_TRUE(v->nextButton()->isHidden());
    EXPECT_FALSE(v->previousButton()->isHidden());
    EXPECT_EQ(v->filmstrip()->marks().currentID, 3);

    // Esc zoomed fits the picture; the next Esc closes with the photo on screen. Space closes even
    // when zoomed.
    v->stage()->setMagnification(2.5);
    key(*v, Qt::Key_Escape);
    EXPECT_EQ(v->stage()->magnification(), 1.0);
    EXPECT_TRUE(closed.empty());
    key(*v, Qt::Key_Escape);
    v->stage()->setMagnification(2.5);
    key(*v, Qt::Key_Space);
    // One entry comes from the second Escape and one from Space, both with photo 3. Closing just
    // reports the id; the test keeps the viewer alive and goes on using it.
    EXPECT_EQ(closed, (std::vector<std::optional<std::int64_t>>{3, 3}));
}

// The panel's state and its width are separate: a toggle changes the state at once, while the
// width follows the slide. With the clock moved by hand, the test can turn the slide round
// halfway.
TEST_F(ViewerWindowTest, TwoQuickInspectorTogglesEndShownAndTheSwitchIsKept) {
    AccessibilitySettings::setReduceMotion(false);
    AnimationClock::setManual(true);
    auto v = viewer();
    // Two toggles within one slide: the panel turns round, and the first slide's end hides
    // nothing.
    v->toggleInspectorPanel();
    AnimationClock::advance(0.1);
    EXPECT_GT(v->panelWidth(), 0);
    EXPECT_LT(v->panelWidth(), 300);
    v->toggleInspectorPanel();
    AnimationClock::advance(0.15); // past the first slide's end
    AnimationClock::advance(1);
    EXPECT_FALSE(v->panelSliding());
    EXPECT_TRUE(v->inspectorShown());
    EXPECT_EQ(v->panelWidth(), 300);
    EXPECT_TRUE(v->panelVisible());
    // Two toggles cancel out, and the preference store holds the final state and not the one in
    // between.
    EXPECT_EQ(defaults->boolValue(PhotoViewerController::inspectorShownKey), true);

    // One toggle: the panel slides away and is hidden only at the end.
    v->toggleInspectorPanel();
    // The panel has to stay visible as long as it is sliding, or it would vanish at the start of
    // its way out.
    AnimationClock::advance(0.1);
    EXPECT_TRUE(v->panelVisible());
    AnimationClock::advance(PhotoViewerController::panelSlideDuration);
    EXPECT_EQ(v->panelWidth(), 0);
    EXPECT_FALSE(v->panelVisible());
    v->toggleInspectorPanel();
    AnimationClock::advance(1);
    EXPECT_EQ(v->panelWidth(), 300);

    QAction info(QStringLiteral("Show Info"));
    // validate returns whether the command can be used and also sets the check mark on the action,
    // so it is called again after perform to bring the mark up to date.
    EXPECT_TRUE(v->validate(Command{QStringLiteral("toggleInspector:"), {}, &info}));
    EXPECT_TRUE(info.isChecked());
    // Reduced motion: at once, no slide.
    AccessibilitySettings::setReduceMotion(true);
    v->perform(Command{QStringLiteral("toggleInspector:"), {}, &info});
    v->validate(Command{QStringLiteral("toggleInspector:"), {}, &info});
    EXPECT_FALSE(info.isChecked());
    EXPECT_FALSE(v->panelSliding());
    EXPECT_EQ(v->panelWidth(), 0);
    EXPECT_FALSE(v->panelVisible());
    // A second viewer on the same preference store starts with the panel closed, which shows that
    // the switch outlasts one viewer.
    auto reopened = viewer();
    EXPECT_FALSE(reopened->inspectorShown());
    EXPECT_EQ(reopened->panelWidth(), 0);
}

TEST_F(ViewerWindowTest, ShareOffersCopyAndTheBrowserAndTobrinGetsThePhoto) {
    auto v = viewer();
    // Photo 2 has no address in the list, and the menu has not been asked to fill itself yet.
    EXPECT_TRUE(v->shareMenu()->actions().isEmpty());
    model->select(3);
    loop.runUntilIdle();
    // The menu fills itself when it is about to show. Sending the signal by hand does that without
    // opening a popup on the screen.
    emit v->shareMenu()->aboutToShow();
    QStringList titles;
    for (QAction* action : v->shareMenu()->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"Copy Link", "Open in Browser"}));
    v->shareMenu()->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), server.url("/full/3.jpg"));
    v->shareMenu()->actions()[1]->trigger();
    EXPECT_EQ(opened, (std::vector<std::string>{server.url("/full/3.jpg")}));

    // A stored address of another scheme is never handed to the desktop: it can only be copied.
    photos[2].url = "file:///etc/passwd";
    // The loop has to run before the menu is filled again, so that the viewer picks up the edited
    // list.
    loop.runUntilIdle();
    emit v->shareMenu()->aboutToShow();
    ASSERT_EQ(v->shareMenu()->actions().size(), 1);
    EXPECT_EQ(v->shareMenu()->actions()[0]->text(), "Copy Link");

    v->askTobrinAboutPhoto();
    ASSERT_EQ(handoffs.size(), 1u);
    EXPECT_EQ(handoffs[0], TobrinHandoff::photos({"3"}));
    // The toolbar: back at the leading edge, the rest at the trailing one, each with its symbol
    // in white on the dark window.
    const auto items = v->toolbarItems();
    QStringList ids;
    std::vector<std::string> symbols;
    for (ToolbarItem* item : items) {
        ids << item->identifier();
        // Only the way back leads the window's toolbar, before the photo's facts.
        EXPECT_EQ(item->isNavigational(), item == items.front()) << item->identifier().toStdString();
        // The flexible space holds no symbol button, so the cast gives null and the item is passed
        // over: five identifiers, but four symbols.
        if (auto* button = dynamic_cast<ToolbarSymbolButton*>(item->defaultWidget())) {
            symbols.push_back(button->symbol());
            EXPECT_TRUE(button->hasSymbol()) << button->symbol();
            EXPECT_EQ(button->resolvedTint(), QColor(Qt::white));
        }
    }
    EXPECT_EQ(ids, (QStringList{"korvane.viewer.back", "flexibleSpace", "korvane.viewer.tobrin",
                                "korvane.viewer.share", "korvane.viewer.info"}));
    EXPECT_EQ(symbols, (std::vector<std::string>{"chevron.backward", "sparkles", "square.and.arrow.up",
                                                 "info.circle"}));
    // The expanding space takes up the spare width and so pushes the items after it to the
    // trailing edge.
    EXPECT_EQ(items[1]->defaultWidget()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

namespace {

// The window's split as the stage finds it among the screen's ancestors.
class SidebarSplit : public QWidget, public StageSidebarHost {
public:
    bool collapsed = false;
    // Counts the calls, so a needless second collapse shows up even though the state would look
    // the same.
    int changes = 0;
    bool stageSidebarCollapsed() const override { return collapsed; }
    void setStageSidebarCollapsed(bool value, bool) override {
        collapsed = value;
        ++changes;
    }
};

} // namespace

// enter keeps the window's appearance and sidebar state so that restore can put them back. Before
// the split is shown, entering saves nothing and changes nothing.
TEST_F(ViewerViewTest, TheStageChromeSavesOnceAndPutsBackWhatItFound) {
    SidebarSplit split;
    auto* screen = new QWidget(&split);
    StageWindowChrome chrome;
    chrome.enter(screen);
    EXPECT_FALSE(chrome.savedAppearance());
    EXPECT_FALSE(chrome.sidebarWasCollapsed());

    split.show();
    QApplication::processEvents();
    chrome.enter(screen);
    // A repeated enter must not save again. It would record the dark appearance and the collapsed
    // sidebar as the state to go back to.
    chrome.enter(screen);
    EXPECT_EQ(Appearance::of(&split), AppearanceName::dark);
    EXPECT_EQ(chrome.sidebarWasCollapsed(), false);
    EXPECT_TRUE(split.collapsed);
    EXPECT_EQ(split.changes, 1);
    chrome.restore(screen);
    // The second restore finds nothing saved and does nothing: the count is 2, one collapse and
    // one return. The appearance goes back to none of its own, as it was before, and not to a
    // fixed light.
    chrome.restore(screen);
    EXPECT_EQ(Appearance::of(&split), std::nullopt);
    EXPECT_FALSE(split.collapsed);
    EXPECT_EQ(split.changes, 2);

    // A sidebar collapsed already stays collapsed.
    split.collapsed = true;
    // The sidebar is collapsed before the stage enters, so neither enter nor restore touches it
    // and the count stays at 2.
    chrome.enter(screen);
    EXPECT_EQ(chrome.sidebarWasCollapsed(), true);
    chrome.restore(screen);
    EXPECT_TRUE(split.collapsed);
    EXPECT_EQ(split.changes, 2);
}

// A rebuild replaces the blocks, so the scroll position has to be carried over on purpose. The
// photo's id decides: the same photo keeps its place, another one starts at the top.
TEST_F(ViewerViewTest, TheInspectorKeepsItsPlaceForTheSamePhotoAndGoesToTheTopForAnother) {
    auto* inspector =
        new PhotoInspectorView(InspectorMode::viewer, TileMapView::Options{}, &window, *pipeline);
    inspector->resize(300, 200);
    showWindow();
    PhotoDetail detail;
    detail.photo = summary(1);
    // Forty long tags make the content much taller than the 200 points of the inspector, so there
    // is something to scroll.
    detail.tags = std::vector<std::string>(40, "a rather long tag");
    PhotoInspectorContent content{detail.photo, detail, false, std::nullopt};
    inspector->setContent(content);
    QApplication::processEvents();
    QScrollBar* bar = inspector->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(100);
    const int builds = inspector->builds();
    inspector->setContent(content);
    EXPECT_EQ(inspector->builds(), builds);
    // An error message for the same photo changes the content and forces a rebuild, which is the
    // case where the position could get lost.
    content.detailError = "Couldn't load this photo";
    inspector->setContent(content);
    // The scroll bar's range follows from the layout, so pending events are handled before its
    // value is read.
    QApplication::processEvents();
    EXPECT_EQ(inspector->builds(), builds + 1);
    EXPECT_EQ(inspector->blocks().back(), InspectorBlock::tags);
    EXPECT_EQ(bar->value(), 100);
    content.photo = summary(2);
    content.detail->photo = content.photo;
    inspector->setContent(content);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    // No content at all leaves no blocks, rather than those of the last photo.
    inspector->setContent(std::nullopt);
    EXPECT_TRUE(inspector->blocks().empty());
}

// The library's inspector follows the appearance, so a change means building its blocks again.
// Empty, it has nothing to rebuild, and the count stays at zero.
TEST_F(ViewerViewTest, ALibraryInspectorRebuildsInTheNewAppearanceOnlyOnceItHasContent) {
    auto* inspector =
        new PhotoInspectorView(InspectorMode::library, TileMapView::Options{}, &window, *pipeline);
    inspector->resize(300, 600);
    showWindow();
    Appearance::set(inspector, AppearanceName::dark);
    QApplication::processEvents();
    EXPECT_EQ(inspector->builds(), 0);
    EXPECT_TRUE(inspector->blocks().empty());

    // No detail and no loading flag: the blocks are those that the photo's summary alone can fill,
    // with neither spinner nor map nor tags.
    inspector->setContent(PhotoInspectorContent{summary(1), std::nullopt, false, std::nullopt});
    EXPECT_EQ(inspector->builds(), 1);
    Appearance::set(inspector, AppearanceName::light);
    QApplication::processEvents();
    EXPECT_EQ(inspector->builds(), 2);
    EXPECT_EQ(inspector->blocks(), (std::vector{InspectorBlock::preview, InspectorBlock::title,
                                                InspectorBlock::histogram, InspectorBlock::details}));
}
