/*
 * Builds the photo viewer window and the library's inspector against a scripted local server, once
 * in the light and once in the dark appearance, and compares single pixels of the rendered images
 * with expected colours. The fixture's server answers for the pictures, the GraphQL detail and the
 * map tiles, so what is drawn comes from fixed data. Detail, tiles, full-size picture and
 * histogram arrive on their own schedules, so the test waits for them before it grabs a window.
 * Both passes share the fixture's picture pipeline, preference store and network service, while
 * the detail store, model and windows are made anew for each appearance.
 */
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Library/PhotoDetail.h"
#include "KorvaneApp/Library/PhotoViewerModel.h"
#include "KorvaneApp/LibraryScreen/PhotoHistogramView.h"
#include "KorvaneApp/LibraryScreen/PhotoInspectorView.h"
#include "KorvaneApp/LibraryScreen/PhotoStageView.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindow.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/MapTileLayer.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/TileMapView.h"
#include "KorvaneClients/service/NetworkService.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalServiceTiles.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using korvane::testing::TemporaryDirectory;

namespace {

// Splices the id and the server's address into fixed JSON, so the picture addresses lead back to
// the same server. Id 4 gives "DSC04.JPG" with the original "DSC04.ARW". The coordinates matter to
// the test: its wait needs the inspector to have a map.
std::string detailAnswer(long long id, const std::string& base) {
    return R"({"data":{"image":{"__typename":"Image","id":)" + std::to_string(id) + R"(,"filename":"DSC0)" +
           std::to_string(id) + R"(.JPG","originalFilename":"DSC0)" + std::to_string(id) +
           R"(.ARW","thumbnailUrl":")" + base + R"(/thumb.jpg","url":")" + base +
           R"(/full.jpg","fullsizeUrl":null,"blurhash":null,"width":4800,"height":3600,"sizeBytes":24117248,
      "mimeType":"image/jpeg","extension":"jpg","capturedAt":1718900000,"cameraMake":"Sony","cameraModel":"ILCE-7M3",
      "lensModel":"FE 24-70mm F2.8 GM","focalLength":35,"focalLength35mm":35,"aperture":2.8,"exposureTime":"1/250",
      "iso":400,"rate":4,"status":"READY","rotation":0,"originalRotation":0,"archivedAt":null,"isOwner":true,
      "aiDescription":"**Warm** evening light over the bay, with the tower lit from the west.\n\n- long shadows\n- calm water",
      "editedImages":[],"displayName":"Evening at the tower","aiTitle":null,"latitude":38.6916,"longitude":-9.2160,
      "city":"Lisbon","state":null,"country":"Portugal","place":null,
      "journeys":[{"__typename":"Journey","id":5,"name":"Lisbon in June"}],
      "tags":[{"__typename":"Tag","id":1,"name":"sea"},{"__typename":"Tag","id":2,"name":"dusk"},
              {"__typename":"Tag","id":3,"name":"tower"},{"__typename":"Tag","id":4,"name":"architecture"}],
      "faces":[{"__typename":"FaceDetection","id":1},{"__typename":"FaceDetection","id":2}],
      "faceMatches":[{"__typename":"ImageFaceMatch","id":1,"person":{"__typename":"FacePerson","id":9,"name":"Ann"}}]}}})";
}

// Reads the id straight from the request text. The key has to appear exactly so, without spaces
// and with id as the first variable. std::stoll stops at the first non-digit, so a body holding
// "variables":{"id":4} gives 4; a body without the key gives -1.
long long askedID(const RecordedRequest& request) {
    const std::string key = "\"variables\":{\"id\":";
    const auto at = request.body.find(key);
    return at == std::string::npos ? -1 : std::stoll(request.body.substr(at + key.size()));
}

// The folders are declared before the pipeline and the preference store that use their paths.
// Members are destroyed in reverse order, so the folders go after their users.
struct ViewerScreenshotTest : korvane::testing::SignedInServiceTest {
    TemporaryDirectory home;
    TemporaryDirectory media;
    std::unique_ptr<RemoteImagePipeline> pipeline;
    std::unique_ptr<PreferenceStore> defaults;
    std::shared_ptr<NetworkService> network;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        Brand::registerFonts(korvane::testing::brandFontsFolder());
        installApplicationPalette();
        // With reduced motion, zooms and panel slides jump to their end, so a grab can't catch a
        // half-finished one.
        AccessibilitySettings::setReduceMotion(true);
        RemoteImagePipeline::Configuration configuration;
        configuration.cacheDirectory = std::filesystem::path(home.path()) / "RemoteImages";
        pipeline = std::make_unique<RemoteImagePipeline>(configuration);
        defaults = std::make_unique<PreferenceStore>("viewer-shots", home.path());
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        const std::string full = korvane::testing::readText(
            korvane::testing::makeEncodedPhoto(media.path(), "full.jpg", 2400, 1600));
        const std::string thumb = korvane::testing::readText(
            korvane::testing::makeEncodedPhoto(media.path(), "thumb.jpg", 600, 400));
        server.route("/full.jpg",
                     ScriptedResponse{.headers = {{"Content-Type", "image/jpeg"}}, .body = full});
        server.route("/thumb.jpg",
                     ScriptedResponse{.headers = {{"Content-Type", "image/jpeg"}}, .body = thumb});
        const std::string base = server.baseURL();
        // The address is captured by value because the handler runs long after SetUp has returned.
        // Echoing the asked id back lets one route answer for whichever photo the viewer asks
        // about.
        server.route("/api/v2/graphql", [base](const RecordedRequest& request) {
            return ScriptedResponse::json(200, detailAnswer(askedID(request), base));
        });
        // Requests that no route takes end here. Tile paths get a generated PNG; another path gets
        // a 404 rather than leaving its load waiting.
        server.fallback([](const RecordedRequest& request) {
            if (const auto png = korvane::testing::localTilePNG(request.path())) {
                return ScriptedResponse{.headers = {{"Content-Type", "image/png"}}, .body = *png};
            }
            return ScriptedResponse::text(404, "no");
        });
    }
    // Reduced motion and the application's appearance are set through static functions and outlive
    // the fixture, so they are undone for the tests that follow in the same process.
    void TearDown() override {
        AccessibilitySettings::setReduceMotion(false);
        Appearance::setApplication(std::nullopt);
        SignedInServiceTest::TearDown();
    }
    // Two queues have to move: the service's loop, which runUntil turns, and Qt's events, handled
    // before each look at the condition. Without the second, widgets would not react to what has
    // arrived.
    bool settleUntil(const std::function<bool()>& done) {
        return loop.runUntil([&] {
            QApplication::processEvents();
            return done();
        });
    }
    // The file name follows the pattern of detailAnswer, and the size is that of the encoded
    // full.jpg.
    PhotoSummary photo(std::int64_t id) {
        PhotoSummary p;
        p.id = id;
        p.filename = "DSC0" + std::to_string(id) + ".JPG";
        p.thumbnailUrl = server.url("/thumb.jpg");
        p.url = server.url("/full.jpg");
        p.width = 2400;
        p.height = 1600;
        return p;
    }
};

// Takes a point in widget coordinates and reads the device pixel behind it. At a ratio of 2, the
// point (20, 20) reads pixel (40, 40).
QColor at(const QImage& image, QPoint point) {
    return image.pixelColor(point * image.devicePixelRatio());
}

} // namespace

// The viewer with its inspector, and the library's inspector, in the light and the dark
// appearance; written as pictures when KORVANE_SHOTS_DIR names a folder.
TEST_F(ViewerScreenshotTest, TheViewerStaysDarkInBothAppearancesAndTheLibraryInspectorFollowsThem) {
    // Null when the variable is unset. The colour checks run either way; the folder decides just
    // whether pictures are written.
    const char* folder = std::getenv("KORVANE_SHOTS_DIR");
    for (const AppearanceName appearance : {AppearanceName::light, AppearanceName::dark}) {
        Appearance::setApplication(appearance);
        const char* name = appearance == AppearanceName::light ? "light" : "dark";
        std::vector<PhotoSummary> photos;
        for (int id = 1; id <= 9; ++id) {
            photos.push_back(photo(id));
        }
        auto details = makePhotoDetailStore(network);
        // Starts at photo 4. The 240 is the total the viewer reports, as in "4 of 240", and need
        // not match the nine photos listed.
        auto model = std::make_shared<PhotoViewerModel>(
            4, [photos] { return photos; }, [] { return std::optional<std::int64_t>(240); }, [] {});
        PhotoViewerHooks hooks;
        hooks.defaults = defaults.get();
        hooks.pipeline = pipeline.get();
        hooks.announce = [](const std::string&) {};
        hooks.map.tiles = TileURLTemplate::parse(server.url("/tiles/{z}/{x}/{y}.png"));
        hooks.map.tileCache = std::filesystem::path(home.path()) / "tiles";
        PhotoViewerController viewer(model, details, hooks);
        viewer.resize(1400, 860);
        viewer.show();
        // The order of the conditions counts: the map is built once a detail with coordinates is
        // there, so mapView() is tested for null before its tile layer is asked about. Full
        // quality is required because a preview would satisfy a mere check for a picture.
        ASSERT_TRUE(settleUntil([&] {
            return details->detail(4).has_value() && viewer.inspector()->mapView() &&
                   viewer.inspector()->mapView()->tileLayer()->loading().empty() &&
                   viewer.stage()->picture()->quality() == StagePictureQuality::full &&
                   viewer.inspector()->histogram()->histogram().has_value();
        }));
        // The last arrival may have left layout or paint events behind; they are handled before
        // the grab.
        QApplication::processEvents();
        const QImage shot = viewer.grab().toImage();
        // The stage and the panel keep their own dark greys whatever the appearance.
        EXPECT_EQ(at(shot, QPoint(20, 20)), QColor(10, 10, 10)) << name;
        // Five points in from the bottom right corner, at (1395, 855), lies in the inspector panel
        // at the window's trailing side.
        EXPECT_EQ(at(shot, QPoint(1400 - 5, 860 - 5)), QColor(20, 20, 20)) << name;

        PhotoInspectorView library(InspectorMode::library, hooks.map, nullptr, *pipeline);
        library.resize(320, 860);
        library.setAutoFillBackground(true);
        library.show();
        // Reuses the detail the viewer has loaded. Dereferencing it relies on the wait above,
        // which passes only with detail 4 present.
        library.setContent(
            PhotoInspectorContent{details->detail(4)->photo, details->detail(4), false, std::nullopt});
        // The cast gives null both for a missing block and for a block of another type, so the
        // assertion has to come before the wait that uses the pointer.
        const auto* preview = dynamic_cast<RemoteImageView*>(library.block(InspectorBlock::preview));
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(
            settleUntil([&] { return library.histogram()->histogram().has_value() && preview->hasImage(); }));
        QApplication::processEvents();
        const QImage pane = library.grab().toImage();
        // The histogram's surface is the light or dark surface colour.
        const QWidget* graph = library.histogram();
        // Samples the middle of the graph, two points below its top edge. In a graph 300 wide that
        // is (150, 2), which mapTo turns into the pane's coordinates because the pane is what was
        // grabbed.
        const QPoint corner = graph->mapTo(&library, QPoint(graph->width() / 2, 2));
        EXPECT_EQ(at(pane, corner),
                  appearance == AppearanceName::light ? QColor(0xF5, 0xF5, 0xF5) : QColor(0x1A, 0x1A, 0x1A))
            << name;
        if (folder) {
            // Creates missing parent folders too and succeeds when the folder exists. The two
            // passes write four files, from viewer-light.png to library-inspector-dark.png.
            QDir().mkpath(folder);
            shot.save(QString("%1/viewer-%2.png").arg(folder, name));
            pane.save(QString("%1/library-inspector-%2.png").arg(folder, name));
        }
    }
}
