#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/MapClustering.h"
#include "KorvaneApp/Widgets/MapTileLayer.h"
#include "KorvaneApp/Widgets/TileMapView.h"
#include "UI/Animation.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/HostilePictures.h"
#include "testing/LocalService/LocalServiceTiles.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/qt/HostileCaseWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>

using namespace korvane;
using korvane::testing::HTTPTestServer;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;
using korvane::testing::TemporaryDirectory;

namespace {

// A 256-point tile of one colour with a darker frame, as PNG.
std::string tilePNG(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bitmap bitmap{256, 256, Bitmap::Layout::rgb, {}};
    bitmap.pixels.reserve(256 * 256 * 3);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const bool frame = x < 2 || y < 2;
            bitmap.pixels.insert(bitmap.pixels.end(), {static_cast<std::uint8_t>(frame ? r * 0.8 : r),
                                                       static_cast<std::uint8_t>(frame ? g * 0.8 : g),
                                                       static_cast<std::uint8_t>(frame ? b * 0.8 : b)});
        }
    }
    return ImageSource::pngData(bitmap).value();
}

std::set<std::string> paths(const std::vector<RecordedRequest>& requests) {
    std::set<std::string> all;
    for (const auto& request : requests) {
        all.insert(request.path());
    }
    return all;
}

} // namespace

TEST(MapCamera, ProjectsAndFitsRegions) {
    // Web Mercator at zoom 0: the world is one 256-point tile.
    struct Case {
        GeoPoint point;
        QPointF world;
    };
    for (const Case& c : std::vector<Case>{{{0, 0}, {128, 128}},
                                           {{0, -180}, {0, 128}},
                                           {{MapCamera::maxLatitude, 90}, {192, 0}},
                                           {{-MapCamera::maxLatitude, 0}, {128, 256}}}) {
        SCOPED_TRACE(c.point.latitude);
        const QPointF at = MapCamera::project(c.point, 0);
        EXPECT_NEAR(at.x(), c.world.x(), 1e-6);
        EXPECT_NEAR(at.y(), c.world.y(), 1e-6);
        const GeoPoint back = MapCamera::unproject(at, 0);
        EXPECT_NEAR(back.latitude, c.point.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.point.longitude, 1e-9);
    }
    MapCamera camera{{48.2, 16.37}, 12.3, QSizeF(800, 600)};
    EXPECT_NEAR(camera.pointFor(camera.center).x(), 400, 1e-9);
    EXPECT_NEAR(camera.pointFor(camera.center).y(), 300, 1e-9);
    const GeoPoint corner = camera.coordinateFor({0, 0});
    EXPECT_NEAR(camera.pointFor(corner).x(), 0, 1e-6);
    EXPECT_NEAR(camera.pointFor(corner).y(), 0, 1e-6);
    // Zooming about a point keeps what lies under it.
    const MapCamera zoomed = camera.zoomedAbout(14, {100, 500});
    const GeoPoint under = camera.coordinateFor({100, 500});
    EXPECT_NEAR(zoomed.pointFor(under).x(), 100, 1e-6);
    EXPECT_NEAR(zoomed.pointFor(under).y(), 500, 1e-6);
    // A pin just across longitude 180 stands beside the view, not a world away.
    const MapCamera dateLine{{0, 179.9}, 10, QSizeF(800, 600)};
    EXPECT_GT(dateLine.pointFor({0, -179.9}).x(), 400);
    EXPECT_LT(dateLine.pointFor({0, -179.9}).x(), 800);
    EXPECT_NEAR(dateLine.coordinateFor(dateLine.pointFor({0, -179.9})).longitude, -179.9, 1e-9);

    // A fitted camera shows the whole region, and its region fits again to itself.
    for (const MapRegion wanted :
         {MapRegion{{48.2, 16.37}, 0.1, 0.5}, MapRegion{{-33.9, 151.2}, 4, 1}, MapRegion{{0, 0}, 170, 360}}) {
        SCOPED_TRACE(wanted.latitudeDelta);
        const MapCamera fitted = MapCamera::fitting(wanted, QSizeF(800, 600));
        const MapRegion shown = fitted.region();
        const GeoPoint topLeft = fitted.coordinateFor({0, 0});
        const GeoPoint bottomRight = fitted.coordinateFor({800, 600});
        EXPECT_GE(topLeft.latitude + 1e-6,
                  std::min(wanted.center.latitude + wanted.latitudeDelta / 2, MapCamera::maxLatitude));
        EXPECT_LE(bottomRight.latitude - 1e-6,
                  std::max(wanted.center.latitude - wanted.latitudeDelta / 2, -MapCamera::maxLatitude));
        EXPECT_GE(shown.longitudeDelta + 1e-9, std::min(wanted.longitudeDelta, 360.0));
        // Tight on one side at least, unless the whole world is shown.
        const bool fitsWidth = std::abs(shown.longitudeDelta - wanted.longitudeDelta) < 1e-6;
        const bool fitsHeight =
            std::abs(topLeft.latitude - (wanted.center.latitude + wanted.latitudeDelta / 2)) < 1e-6 ||
            std::abs(bottomRight.latitude - (wanted.center.latitude - wanted.latitudeDelta / 2)) < 1e-6;
        EXPECT_TRUE(fitsWidth || fitsHeight || fitted.zoom == MapCamera::minZoom);
        EXPECT_NEAR(fitted.center.latitude, wanted.center.latitude, 1e-9);
    }
    // About a metre a point near zoom 17 at the equator.
    EXPECT_NEAR((MapCamera{{0, 0}, 17, QSizeF(10, 10)}.metresPerPoint()), 1.194, 0.001);
}

TEST(MapCamera, NormalizedLongitudesStayBelow180) {
    struct Case {
        double longitude;
        double normalized;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : std::vector<Case>{
             // A hair below -180 is a hair below 180, not 180 itself.
             {-180.00000000000003, 179.99999999999997},
             {-180, -180},
             {180, -180},
             {179.99999999999997, 179.99999999999997},
             {16.37, 16.37},
             {540.25, -179.75},
             {-900.5, 179.5},
             {nan, 0},
             {std::numeric_limits<double>::infinity(), 0},
         }) {
        SCOPED_TRACE(c.longitude);
        const MapCamera camera = MapCamera{{10, c.longitude}, 3, QSizeF(800, 600)}.normalized();
        EXPECT_EQ(camera.center.longitude, c.normalized);
        EXPECT_GE(camera.center.longitude, -180);
        EXPECT_LT(camera.center.longitude, 180);
    }
}

TEST(MapTiles, ChoosesTheVisibleTilesNearestTheCentreFirst) {
    struct Case {
        const char* name;
        MapCamera camera;
        std::set<TileKey> tiles;
    };
    const std::vector<Case> cases{
        {"four in the middle of zoom 2",
         {{0, 0}, 2, QSizeF(512, 512)},
         {{2, 1, 1}, {2, 2, 1}, {2, 1, 2}, {2, 2, 2}}},
        {"the world at zoom 0, its row only", {{0, 0}, 0, QSizeF(256, 600)}, {{0, 0, 0}}},
        {"across longitude 180 the columns wrap",
         {{0, 180}, 1, QSizeF(256, 256)},
         {{1, 1, 0}, {1, 0, 0}, {1, 1, 1}, {1, 0, 1}}},
        {"between zooms the nearer level",
         {{0, 0}, 2.6, QSizeF(10, 10)},
         {{3, 3, 3}, {3, 4, 3}, {3, 3, 4}, {3, 4, 4}}},
        {"deeper than the tiles go",
         {{0, 0.001}, 20, QSizeF(100, 100)},
         {{19, 262145, 262143}, {19, 262145, 262144}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<TileKey> keys;
        for (const auto& placement : visibleTiles(c.camera.normalized(), 19)) {
            keys.insert(placement.key);
        }
        EXPECT_EQ(keys, c.tiles);
    }
    // Two pixels a point: the next level's tiles, each drawn on half the points.
    const auto sharp = visibleTiles(MapCamera{{0, 0}, 2, QSizeF(512, 512)}, 19, 2);
    EXPECT_EQ(sharp.size(), 16u);
    for (const auto& placement : sharp) {
        EXPECT_EQ(placement.key.z, 3);
        EXPECT_DOUBLE_EQ(placement.rect.width(), 128);
    }
    EXPECT_EQ(tileZoom(MapCamera{{0, 0}, 19, QSizeF(10, 10)}, 19, 2), 19);
    const auto placed = visibleTiles(MapCamera{{0, 0}, 2, QSizeF(600, 512)});
    // Centre first; every tile touches the viewport.
    ASSERT_FALSE(placed.empty());
    EXPECT_TRUE(placed.front().rect.contains(QPointF(300, 256)));
    for (const auto& placement : placed) {
        EXPECT_TRUE(placement.rect.intersects(QRectF(0, 0, 600, 512)));
    }
}

TEST(MapTiles, ReadsTheTemplateFromTheEnvironment) {
    std::string error;
    EXPECT_FALSE(TileURLTemplate::configured({}, &error));
    EXPECT_FALSE(TileURLTemplate::configured({{"KORVANE_TILE_URL", ""}}, &error));
    EXPECT_TRUE(error.empty());
    auto good =
        TileURLTemplate::configured({{"KORVANE_TILE_URL", "https://tiles.example.com/{z}/{x}/{y}.png?k=1"}});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->url({5, 17, 9}), "https://tiles.example.com/5/17/9.png?k=1");
    for (const std::string& bad : std::initializer_list<std::string>{
             "tiles.example.com/{z}/{x}/{y}.png", "file:///tmp/{z}/{x}/{y}.png",
             "https://tiles.example.com/{z}/{x}.png", "https:///{z}/{x}/{y}",
             "https://{z}.example.com/{x}/{y}", "https://tiles.example.com/{z}/{x}/{y} .png",
             // A host of fields sends every tile to another host, with a path after it or without.
             "https://{z}.{x}.{y}.tiles.example", "https://{z}.{x}.{y}.tiles.example/",
             // Control bytes have no place in an address.
             "https://tiles.example.com/{z}/{x}/{y}.png\r\nX-Injected: 1",
             "https://tiles.example.com/{z}/{x}/\t{y}.png", "https://tiles.example.com/{z}/{x}/{y}\x7f.png",
             "https://tiles.example.com/{z}/{x}/{y}\x01.png",
             std::string("https://tiles.example.com/{z}/{x}/{y}\0.png", 42)}) {
        SCOPED_TRACE(bad);
        error.clear();
        EXPECT_FALSE(TileURLTemplate::configured({{"KORVANE_TILE_URL", bad}}, &error));
        EXPECT_TRUE(error.starts_with("KORVANE_TILE_URL \"")) << error;
    }
    // The message goes to the log: a key in the query or the user information stays out of it.
    for (const char* keyed :
         {"https://tiles.example.com/{z}/{x}.png?access_token=SECRET",
          "https://me:SECRET@tiles.example.com/{z}/{x}.png", "ftp://tiles.example.com/#SECRET"}) {
        SCOPED_TRACE(keyed);
        error.clear();
        EXPECT_FALSE(TileURLTemplate::configured({{"KORVANE_TILE_URL", keyed}}, &error));
        EXPECT_TRUE(error.starts_with("KORVANE_TILE_URL \"https://") ||
                    error.starts_with("KORVANE_TILE_URL \"ftp://"))
            << error;
        EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
    }
}

TEST(MapClustering, ClustersByScreenDistanceInOrderOfPriority) {
    struct Case {
        const char* name;
        std::vector<CollisionItem> items;
        std::vector<std::vector<std::size_t>> groups;
        std::vector<std::size_t> hidden;
    };
    const std::vector<Case> cases{
        {"apart they stay single", {{{0, 0}, 10, 250, "spots"}, {{25, 0}, 10, 250, "spots"}}, {{0}, {1}}, {}},
        {"touching with one identifier they cluster",
         {{{0, 0}, 10, 250, "spots"}, {{15, 0}, 10, 250, "spots"}, {{8, 8}, 10, 250, "spots"}},
         {{0, 1, 2}},
         {}},
        {"the more important one leads the cluster",
         {{{0, 0}, 10, 250, "spots"}, {{15, 0}, 10, 750, "spots"}},
         {{1, 0}},
         {}},
        {"other identifiers collide and each keeps its own group",
         {{{0, 0}, 10, 250, "a"}, {{15, 0}, 10, 750, "b"}, {{3, 0}, 10, 250, "a"}},
         {{1}, {0, 2}},
         {}},
        {"without an identifier nothing clusters and the lesser hides",
         {{{0, 0}, 10, 250, ""}, {{15, 0}, 10, 250, ""}},
         {{0}},
         {1}},
        {"a required one hides only what cannot cluster",
         {{{0, 0}, 10, 750, "spots"}, {{5, 0}, 10, 1000, ""}, {{2, 0}, 10, 250, ""}},
         {{1}, {0}},
         {2}},
        {"two required ones both show", {{{0, 0}, 10, 1000, ""}, {{5, 0}, 10, 1000, ""}}, {{0}, {1}}, {}},
        {"a selected pin (required, no identifier) never joins; the rest cluster beside it",
         {{{0, 0}, 10, 250, "spots"}, {{30, 0}, 10, 1000, ""}, {{8, 0}, 10, 250, "spots"}},
         {{1}, {0, 2}},
         {}},
        {"touching two groups it may join, one joins the first placed",
         {{{30, 0}, 10, 250, "spots"}, {{0, 0}, 10, 250, "spots"}, {{15, 0}, 10, 250, "spots"}},
         {{0, 2}, {1}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CollisionResult result = resolveCollisions(c.items);
        std::vector<std::vector<std::size_t>> groups;
        for (const auto& group : result.groups) {
            groups.push_back(group.members);
        }
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(result.hidden, c.hidden);
    }
}

namespace {

// The rules as written, pair by pair: what the grid of placed groups must agree with.
CollisionResult plainCollisions(const std::vector<CollisionItem>& items) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return items[a].displayPriority > items[b].displayPriority;
    });
    CollisionResult result;
    for (std::size_t index : order) {
        const CollisionItem& item = items[index];
        if (!std::isfinite(item.position.x()) || !std::isfinite(item.position.y())) {
            result.hidden.push_back(index);
            continue;
        }
        std::optional<std::size_t> joinable, overlapping;
        for (std::size_t g = 0; g < result.groups.size(); ++g) {
            const CollisionItem& head = items[result.groups[g].members.front()];
            const QPointF d = head.position - item.position;
            const double reach = head.radius + item.radius;
            if (QPointF::dotProduct(d, d) >= reach * reach) {
                continue;
            }
            if (!item.clusteringIdentifier.empty() &&
                head.clusteringIdentifier == item.clusteringIdentifier) {
                if (!joinable) {
                    joinable = g;
                }
            } else if (!overlapping) {
                overlapping = g;
            }
        }
        if (joinable) {
            result.groups[*joinable].members.push_back(index);
        } else if (overlapping && item.displayPriority < CollisionItem::required &&
                   item.clusteringIdentifier.empty()) {
            result.hidden.push_back(index);
        } else {
            result.groups.push_back({{index}});
        }
    }
    return result;
}

std::vector<std::vector<std::size_t>> groupsOf(const CollisionResult& result) {
    std::vector<std::vector<std::size_t>> groups;
    for (const auto& group : result.groups) {
        groups.push_back(group.members);
    }
    return groups;
}

} // namespace

// Crowds of every kind, some far off screen (a selected pin held there), of many priorities or of
// a few: the grid finds what the pairs do, and moving every item alike (a pan) regroups nothing.
TEST(MapClustering, AgreesWithThePairwiseRulesAndIgnoresWhereTheScreenLies) {
    static const char* const kinds[] = {"", "spots", "spots", "spots", "cells"};
    struct Case {
        unsigned seed;
        int count;
        double spread;
        int priorities;
        bool outliers;
    };
    for (const Case& c : std::vector<Case>{{1, 0, 100, 2, false},
                                           {2, 1, 100, 2, false},
                                           {3, 60, 80, 3, false},
                                           {4, 800, 600, 3, false},
                                           {5, 800, 300, 12, false},
                                           {6, 500, 400, 3, true},
                                           {7, 3000, 1400, 2, true}}) {
        SCOPED_TRACE(c.seed);
        std::mt19937 random(c.seed);
        std::uniform_int_distribution<int> at(0, static_cast<int>(c.spread)), radius(4, 20), kind(0, 4),
            priority(0, c.priorities - 1), rare(0, 99);
        std::vector<CollisionItem> items;
        for (int i = 0; i < c.count; ++i) {
            QPointF position(at(random), at(random));
            if (c.outliers && rare(random) < 2) {
                position = QPointF(rare(random) % 2 ? 3e7 : -2e7, at(random) * 1e4);
            }
            if (c.outliers && rare(random) == 0) {
                position.setX(std::numeric_limits<double>::quiet_NaN());
            }
            const int p = priority(random);
            items.push_back({position, static_cast<double>(radius(random)),
                             p == c.priorities - 1 && c.priorities < 4 ? CollisionItem::required : 100.0f * p,
                             kinds[kind(random)]});
        }
        const CollisionResult expected = plainCollisions(items);
        const CollisionResult found = resolveCollisions(items);
        EXPECT_EQ(groupsOf(found), groupsOf(expected));
        EXPECT_EQ(found.hidden, expected.hidden);
        // Whole points moved by whole points: the distances are exactly those before.
        std::vector<CollisionItem> panned = items;
        for (CollisionItem& item : panned) {
            item.position += QPointF(-4093, 7717);
        }
        const CollisionResult moved = resolveCollisions(panned);
        EXPECT_EQ(groupsOf(moved), groupsOf(found));
        EXPECT_EQ(moved.hidden, found.hidden);
    }
}

namespace {

// A round view that leaves its cluster while selected, as the spots pins do.
class DotView : public MapAnnotationView {
public:
    DotView(MapAnnotation* annotation, const std::string& id)
        : MapAnnotationView(annotation, id) {
        resize(24, 24);
        setClusteringIdentifier("spots");
        setDisplayPriority(250);
    }
    void setSelected(bool selected, bool animated) override {
        MapAnnotationView::setSelected(selected, animated);
        setClusteringIdentifier(selected ? "" : "spots");
        setDisplayPriority(selected ? 1000 : 250);
        setZPriority(selected ? 1000 : 500);
        resize(selected ? 32 : 24, selected ? 32 : 24);
    }
    void prepareForReuse() override { ++reused; }
    int reused = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(isSelected() ? Brand::accent().resolve(this) : QColor(0x22, 0x22, 0x22));
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
};

struct Recorder : TileMapViewClient {
    std::vector<std::string> calls;
    std::vector<MapDragState> drags;
    int settled = 0;
    bool styled = true;
    MapAnnotationView* makeAnnotationView(TileMapView& map, MapAnnotation& annotation) override {
        if (dynamic_cast<MapClusterAnnotation*>(&annotation)) {
            return nullptr;
        }
        return map.reusableView("dot", &annotation);
    }
    void annotationActivated(TileMapView&, MapAnnotationView& view) override {
        calls.push_back("select " + view.annotation()->title());
    }
    void didDeselect(TileMapView&, MapAnnotationView& view) override {
        calls.push_back("deselect " + view.annotation()->title());
    }
    void dragStateChanged(TileMapView&, MapAnnotationView&, MapDragState now, MapDragState) override {
        drags.push_back(now);
    }
    void regionChanged(TileMapView&, bool) override { ++settled; }
    std::optional<MapOverlayStyle> styleForOverlay(TileMapView&, const MapOverlay& overlay) override {
        if (overlay.kind() == MapOverlay::Kind::polygon) {
            return MapOverlayStyle{.fill = Brand::dynamicColor(0x5753D4, 0xA8A6FF).withAlpha(0.16)};
        }
        MapOverlayStyle style{.stroke = overlay.title() == "sunset" ? Brand::dynamicColor(0x5753D4, 0xA8A6FF)
                                                                    : Brand::textSecondary(),
                              .lineWidth = 2,
                              .dashPattern = {5, 5},
                              .cap = Qt::RoundCap};
        return style;
    }
};

struct TileMapViewTest : GuiThreadFixture {
    HTTPTestServer server;
    TemporaryDirectory cache;
    Recorder recorder;

    void SetUp() override {
        Appearance::setSystem(AppearanceName::light);
        AccessibilitySettings::setReduceMotion(true);
    }
    void TearDown() override {
        // A given-up tile's cache lookup still runs on the workers until it hands back; it must
        // not be running while the process tears down at exit.
        EXPECT_TRUE(loop.runUntil([] {
            QApplication::processEvents();
            return WorkerPool::shared().isIdle();
        }));
        loop.runUntilIdle();
        AccessibilitySettings::setReduceMotion(false);
        Appearance::setSystem(AppearanceName::light);
    }
    std::unique_ptr<TileMapView> map(bool tiles, MapCamera camera = {{0, 0}, 2, {}},
                                     QSize size = {512, 512}) {
        TileMapView::Options options;
        if (tiles) {
            options.tiles = TileURLTemplate::parse(server.url("/tiles/{z}/{x}/{y}.png"));
        }
        options.tileCache = std::filesystem::path(cache.path()) / "tiles";
        auto view = std::make_unique<TileMapView>(options);
        view->setClient(&recorder);
        view->registerViewFactory("dot",
                                  [](MapAnnotation* a, const std::string& id) { return new DotView(a, id); });
        view->setCamera(camera, false);
        view->resize(size);
        // On the screen of one pixel a point, where a zoom's tiles are drawn at that zoom.
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->devicePixelRatio() == 1) {
                view->move(screen->geometry().topLeft() + QPoint(20, 20));
            }
        }
        view->show();
        QApplication::processEvents();
        return view;
    }
    static std::shared_ptr<MapAnnotation> pin(double latitude, double longitude, std::string title) {
        return std::make_shared<MapPointAnnotation>(GeoPoint{latitude, longitude}, std::move(title));
    }
    void serveLocalServiceTiles() {
        server.fallback([](const RecordedRequest& request) {
            auto png = korvane::testing::localTilePNG(request.path());
            return png ? ScriptedResponse{.headers = {{"Content-Type", "image/png"}}, .body = *png}
                       : ScriptedResponse::text(404, "no tile");
        });
    }
    void serveTiles() {
        server.fallback([png = tilePNG(0xC8, 0xE0, 0xC0)](const RecordedRequest&) {
            return ScriptedResponse{.headers = {{"Content-Type", "image/png"}}, .body = png};
        });
    }
    bool loaded(TileMapView& view, std::size_t count) {
        return loop.runUntil(
            [&] { return view.tileLayer()->loading().empty() && server.requestCount() >= count; });
    }
};

} // namespace

TEST_F(TileMapViewTest, TheFirstPaintAsksForExactlyTheVisibleTilesAndASecondRunForNone) {
    serveTiles();
    const std::set<std::string> visible{"/tiles/2/1/1.png", "/tiles/2/2/1.png", "/tiles/2/1/2.png",
                                        "/tiles/2/2/2.png"};
    {
        auto view = map(true);
        ASSERT_TRUE(loaded(*view, 4));
        EXPECT_EQ(paths(server.requests()), visible);
        EXPECT_EQ(server.requestCount(), 4u);
        const QImage shot = view->grab().toImage();
        EXPECT_EQ(shot.pixelColor(100, 100).rgb(), QColor(0xC8, 0xE0, 0xC0).rgb());
        // Settling again asks for nothing more.
        view->layoutAnnotations();
        loop.runUntilIdle();
        EXPECT_EQ(server.requestCount(), 4u);
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(cache.path()) / "tiles"));
    auto again = map(true);
    ASSERT_TRUE(loop.runUntil([&] { return again->tileLayer()->loading().empty(); }));
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_TRUE(again->tileLayer()->image({2, 1, 1}));
    EXPECT_EQ(again->grab().toImage().pixelColor(300, 300).rgb(), QColor(0xC8, 0xE0, 0xC0).rgb());
}

TEST_F(TileMapViewTest, AMissingTileIsAskedForOnce) {
    serveTiles();
    server.route("/tiles/2/1/1.png", ScriptedResponse::text(404, "no tile"));
    // 56 points of the same four tiles beyond each side, so small moves keep them on screen.
    auto view = map(true, {{0, 0}, 2, {}}, {400, 400});
    ASSERT_TRUE(loaded(*view, 4));
    EXPECT_TRUE(view->tileLayer()->hasFailed({2, 1, 1}));
    for (int i = 0; i < 6; ++i) {
        view->setCamera(view->camera().panned({i % 2 ? -3.0 : 3.0, 0}), false);
        view->update();
        QApplication::processEvents();
        loop.runUntilIdle();
    }
    EXPECT_TRUE(view->tileLayer()->loading().empty());
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(server.requests("/tiles/2/1/1.png").size(), 1u);
    // Where the tile is missing the background shows, not a stale picture.
    EXPECT_NE(view->grab().toImage().pixelColor(100, 100).rgb(), QColor(0xC8, 0xE0, 0xC0).rgb());
    EXPECT_EQ(view->grab().toImage().pixelColor(300, 300).rgb(), QColor(0xC8, 0xE0, 0xC0).rgb());
}

TEST_F(TileMapViewTest, ATileTheServerCouldNotBeReachedForIsTriedAgainOnlyWhenItComesBack) {
    serveTiles();
    server.route("/tiles/2/1/1.png", ScriptedResponse{.headers = {{"Content-Type", "image/png"}},
                                                      .body = tilePNG(0xC8, 0xE0, 0xC0)});
    // Cut off mid-answer: a connection closed before any answer may be taken for a stale kept
    // connection and the request sent again on a fresh one, unseen by the layer.
    server.enqueue("/tiles/2/1/1.png", ScriptedResponse{.headers = {{"Content-Type", "image/png"}},
                                                        .generatedBodySize = 4096,
                                                        .generatedChunked = true,
                                                        .ending = ScriptedResponse::Ending::closeAbruptly});
    auto view = map(true);
    ASSERT_TRUE(loaded(*view, 4));
    EXPECT_TRUE(view->tileLayer()->hasFailed({2, 1, 1}));
    view->layoutAnnotations();
    loop.runUntilIdle();
    EXPECT_EQ(server.requests("/tiles/2/1/1.png").size(), 1u);
    view->setCamera(MapCamera{{0, 120}, 2, {}}, false);
    view->setCamera(MapCamera{{0, 0}, 2, {}}, false);
    ASSERT_TRUE(loop.runUntil([&] { return view->tileLayer()->image({2, 1, 1}) != nullptr; }));
    EXPECT_EQ(server.requests("/tiles/2/1/1.png").size(), 2u);
}

// A hostile tile server: each picture of the table served as every tile of the map. A bomb is
// refused from its header, never decoded, the map's background showing where it would be; an
// ordinary tile is drawn. The window stays responsive, the memory bounded, the temporary folder clean.
struct HostileTiles : TileMapViewTest, ::testing::WithParamInterface<korvane::testing::HostilePicture> {};

TEST_P(HostileTiles, AreRefusedOrDrawnWithTheWindowResponsiveAndTheMemoryBounded) {
    const korvane::testing::HostilePicture& row = GetParam();
    const korvane::testing::PictureBomb picture = row.picture();
    SCOPED_TRACE(picture.name);
    const QRgb background = map(false)->grab().toImage().pixelColor(100, 100).rgb();
    server.fallback([picture](const RecordedRequest&) {
        return ScriptedResponse{.headers = {{"Content-Type", picture.contentType}}, .body = picture.bytes};
    });
    const TileKey keys[] = {{2, 1, 1}, {2, 2, 1}, {2, 1, 2}, {2, 2, 2}};
    std::unique_ptr<TileMapView> view;
    {
        korvane::testing::HostileCaseWatch watch;
        view = map(true);
        ASSERT_TRUE(loop.runUntil(
            [&] {
                QApplication::processEvents();
                return view->tileLayer()->loading().empty() && server.requestCount() >= std::size(keys);
            },
            std::chrono::seconds(20)));
        view->grab();
        watch.expectBounded(row.name);
    }
    for (const TileKey key : keys) {
        EXPECT_NE(view->tileLayer()->hasFailed(key), row.shown);
        EXPECT_EQ(view->tileLayer()->image(key) != nullptr, row.shown);
    }
    EXPECT_EQ(view->tileLayer()->memoryCost() > 0, row.shown);
    EXPECT_EQ(view->grab().toImage().pixelColor(100, 100).rgb() == background, !row.shown);
    EXPECT_EQ(row.sentence, ""); // the map has no words for a tile it cannot draw
}

INSTANTIATE_TEST_SUITE_P(Kit, HostileTiles, ::testing::ValuesIn(korvane::testing::hostileTiles()),
                         [](const ::testing::TestParamInfo<korvane::testing::HostilePicture>& info) {
                             return info.param.name;
                         });

// A tile larger than tiles are drawn is decoded at the size shown, and the decoded tiles held
// are bounded by their bytes, however many different tiles come.
TEST_F(TileMapViewTest, LargeTilesAreShrunkAndTheHeldTilesStayWithinTheirBytes) {
    TemporaryDirectory made;
    const std::string large = korvane::testing::readText(
        korvane::testing::makeFlatPicture(made.path(), "large.png", 1024, 1024, 3));
    server.fallback([large](const RecordedRequest&) {
        return ScriptedResponse{.headers = {{"Content-Type", "image/png"}}, .body = large};
    });
    MapTileLayer layer(*TileURLTemplate::parse(server.url("/tiles/{z}/{x}/{y}.png")),
                       std::filesystem::path(cache.path()) / "tiles", [] {});
    // Ninety-six tiles of 512 × 512 decoded: 96 MiB, more than the layer keeps.
    std::vector<TileKey> keys;
    for (int x = 0; x < 12; ++x) {
        for (int y = 0; y < 8; ++y) {
            keys.push_back({4, x, y});
        }
    }
    layer.show(keys);
    ASSERT_TRUE(loop.runUntil([&] { return layer.loading().empty(); }, std::chrono::seconds(60)));
    // Which tiles are still held depends on the order their decodes finished in.
    std::size_t held = 0;
    for (const TileKey& key : keys) {
        EXPECT_FALSE(layer.hasFailed(key)) << key.x << "," << key.y;
        if (const QImage* image = layer.image(key)) {
            ++held;
            EXPECT_EQ(image->size(), QSize(512, 512));
        }
    }
    EXPECT_LT(held, keys.size());
    EXPECT_LE(layer.memoryCost(), std::size_t{64} << 20);
    EXPECT_GT(layer.memoryCost(), std::size_t{48} << 20);
}

TEST_F(TileMapViewTest, ZoomControlsWheelAndShowAnnotationsMoveTheMap) {
    auto view = map(false, {{45, 7}, 8, {}}, {400, 300});
    const int settled = recorder.settled;
    QAbstractButton* zoomIn = nullptr;
    for (auto* button : view->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == "Zoom In") {
            zoomIn = button;
        }
    }
    ASSERT_TRUE(zoomIn);
    zoomIn->click();
    EXPECT_DOUBLE_EQ(view->camera().zoom, 9);
    EXPECT_EQ(recorder.settled, settled + 1);
    view->zoomOut();
    view->zoomOut();
    EXPECT_DOUBLE_EQ(view->camera().zoom, 7);
    // The wheel zooms about the pointer: what lies under it stays there.
    const QPointF at(300, 80);
    const GeoPoint under = view->coordinateForPoint(at);
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &wheel);
    EXPECT_DOUBLE_EQ(view->camera().zoom, 8);
    EXPECT_NEAR(view->pointForCoordinate(under).x(), at.x(), 1e-6);
    EXPECT_NEAR(view->pointForCoordinate(under).y(), at.y(), 1e-6);
    // A touchpad pinch zooms about its point (a value of 1 doubles the scale) and settles at its end.
    const int beforePinch = recorder.settled;
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                              view->mapToGlobal(at), 1.0, QPointF());
    QApplication::sendEvent(view.get(), &pinch);
    EXPECT_DOUBLE_EQ(view->camera().zoom, 9);
    EXPECT_NEAR(view->pointForCoordinate(under).x(), at.x(), 1e-6);
    EXPECT_EQ(recorder.settled, beforePinch);
    QNativeGestureEvent end(Qt::EndNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                            view->mapToGlobal(at), 0, QPointF());
    QApplication::sendEvent(view.get(), &end);
    EXPECT_EQ(recorder.settled, beforePinch + 1);
    // Showing annotations brings every one of them on screen.
    std::vector<std::shared_ptr<MapAnnotation>> pins{pin(40, -3, "a"), pin(52, 13, "b"), pin(47, 25, "c")};
    view->addAnnotations(pins);
    view->showAnnotations({pins[0].get(), pins[1].get(), pins[2].get()}, true);
    for (const auto& p : pins) {
        const QPointF point = view->pointForCoordinate(p->coordinate());
        EXPECT_TRUE(QRectF(0, 0, 400, 300).contains(point)) << p->title();
    }
    const MapRegion fits = view->regionThatFits({{47, 10}, 10, 10});
    EXPECT_NEAR(fits.longitudeDelta / fits.latitudeDelta, 400.0 / 300.0 / std::cos(47 * 3.14159265 / 180),
                0.1);
}

// A window lays out the map after showing it: a region set before the map was drawn is fitted to
// the size it is drawn at, not kept at the zoom that fitted the size it had first.
TEST_F(TileMapViewTest, ARegionSetBeforeTheFirstPaintFitsTheSizeTheMapIsDrawnAt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new TileMapView(TileMapView::Options{});
    layout->addWidget(view);
    view->setRegion(MapRegion{{20, 10}, 0, 360}, false);
    window.resize(800, 600);
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(view->size(), QSize(800, 600));
    // The world's width once, across the whole map, centred where asked.
    EXPECT_NEAR(view->camera().zoom, std::log2(800.0 / 256), 1e-6);
    EXPECT_NEAR(view->region().center.latitude, 20, 1e-6);
    // Drawn, the map keeps its zoom when it is resized, as a map on screen does.
    view->repaint();
    const double zoom = view->camera().zoom;
    window.resize(1000, 600);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->camera().zoom, zoom);
}

TEST_F(TileMapViewTest, AnAnimatedRegionFliesThereAndSettlesOnceAtTheEnd) {
    AnimationClock::setManual(true);
    AccessibilitySettings::setReduceMotion(false);
    auto view = map(false, {{45, 7}, 6, {}}, {400, 300});
    const int settled = recorder.settled;
    view->setRegion({{48, 16}, 0.5, 0.5}, true);
    EXPECT_NEAR(view->camera().center.latitude, 45, 1e-9);
    AnimationClock::advance(0.15);
    EXPECT_GT(view->camera().center.longitude, 7.5);
    EXPECT_LT(view->camera().center.longitude, 15.5);
    EXPECT_EQ(recorder.settled, settled);
    AnimationClock::advance(0.2);
    EXPECT_NEAR(view->camera().center.latitude, 48, 1e-9);
    EXPECT_NEAR(view->camera().center.longitude, 16, 1e-9);
    EXPECT_EQ(recorder.settled, settled + 1);
    AnimationClock::advance(0.5);
    EXPECT_EQ(recorder.settled, settled + 1);
    // With reduce motion on, the map jumps.
    AccessibilitySettings::setReduceMotion(true);
    view->setRegion({{40, 0}, 1, 1}, true);
    EXPECT_NEAR(view->camera().center.latitude, 40, 1e-9);
    EXPECT_EQ(recorder.settled, settled + 2);
    AnimationClock::setManual(false);
}

TEST_F(TileMapViewTest, PanningAwayCancelsThePendingTiles) {
    server.fallback([](const RecordedRequest&) {
        return ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer};
    });
    auto view = map(true);
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() >= 4; }));
    const auto first = server.requests();
    EXPECT_EQ(view->tileLayer()->loading().size(), 4u);
    // Far away at another zoom: none of the first tiles is on screen any more.
    view->setCamera(MapCamera{{60, 100}, 6, {}}, false);
    for (const auto& request : first) {
        SCOPED_TRACE(request.path());
        EXPECT_TRUE(server.waitForDisconnect(request.connectionID));
    }
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() > first.size(); }));
    for (const auto& key : view->tileLayer()->loading()) {
        EXPECT_EQ(key.z, 6);
    }
    // A map that goes away takes its loads with it.
    view.reset();
    for (const auto& request : server.requests()) {
        EXPECT_TRUE(server.waitForDisconnect(request.connectionID)) << request.path();
    }
    loop.runUntilIdle();
}

TEST_F(TileMapViewTest, SelectionTellsTheDelegateAtOnceAndClicksSelect) {
    auto view = map(false, {{0, 0}, 10, {}}, {400, 300});
    auto a = pin(0, 0, "a");
    auto b = pin(0, 0.05, "b");
    view->addAnnotations({a, b});
    view->selectAnnotation(a.get(), true);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"select a"}));
    ASSERT_TRUE(view->viewFor(a.get()));
    EXPECT_TRUE(view->viewFor(a.get())->isSelected());
    view->selectAnnotation(b.get(), false);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"select a", "deselect a", "select b"}));
    // A click on a pin selects it; a click on the bare map deselects.
    const QPointF atA = view->pointForCoordinate(a->coordinate());
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonPress, atA);
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonRelease, atA, Qt::NoButton);
    EXPECT_EQ(view->selectedAnnotations(), std::vector<MapAnnotation*>{a.get()});
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonPress, {20, 20});
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonRelease, {20, 20}, Qt::NoButton);
    EXPECT_TRUE(view->selectedAnnotations().empty());
    EXPECT_EQ(recorder.calls.back(), "deselect a");
}

TEST_F(TileMapViewTest, NearbyPinsClusterAndASelectedOneStandsAlone) {
    auto view = map(false, {{0, 0}, 4, {}}, {400, 300});
    std::vector<std::shared_ptr<MapAnnotation>> pins{pin(0, 0, "a"), pin(0.1, 0.1, "b"), pin(-0.1, 0.2, "c"),
                                                     pin(0, 40, "far")};
    view->addAnnotations(pins);
    ASSERT_EQ(view->clusterAnnotations().size(), 1u);
    MapClusterAnnotation* cluster = view->clusterAnnotations().front();
    EXPECT_EQ(cluster->members().size(), 3u);
    EXPECT_TRUE(view->viewFor(cluster)->isVisible());
    EXPECT_EQ(view->viewFor(pins[0].get()), nullptr) << "drawn inside its cluster, a pin has no view";
    // A click on the cluster selects it: the delegate is handed the cluster's view.
    const QPointF atCluster = view->pointForCoordinate(cluster->coordinate());
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonPress, atCluster);
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonRelease, atCluster, Qt::NoButton);
    EXPECT_EQ(view->selectedAnnotations(), std::vector<MapAnnotation*>{cluster});
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"select "});
    view->deselectAnnotation(cluster, false);
    // Selected, a pin leaves its cluster and stands over the others, which cluster under it: none
    // is dropped from sight.
    view->selectAnnotation(pins[1].get(), false);
    ASSERT_EQ(view->clusterAnnotations().size(), 1u);
    EXPECT_EQ(view->clusterAnnotations().front()->members(),
              (std::vector<MapAnnotation*>{pins[0].get(), pins[2].get()}));
    EXPECT_TRUE(view->viewFor(pins[1].get())->isVisible());
    EXPECT_TRUE(view->viewFor(view->clusterAnnotations().front())->isVisible());
    EXPECT_EQ(view->viewFor(pins[0].get()), nullptr);
    view->deselectAnnotation(pins[1].get(), false);
    ASSERT_EQ(view->clusterAnnotations().size(), 1u);
    EXPECT_EQ(view->clusterAnnotations().front()->members().size(), 3u);
    // Zoomed in far enough they part.
    view->setCamera(MapCamera{{0, 0.1}, 11, {}}, false);
    EXPECT_TRUE(view->clusterAnnotations().empty());
    // A view that left the screen goes back for reuse and serves the next pin.
    auto* far = static_cast<DotView*>(view->viewFor(pins[1].get()));
    ASSERT_TRUE(far);
    const int reusedBefore = far->reused;
    view->setCamera(MapCamera{{50, 100}, 12, {}}, false);
    EXPECT_EQ(far->reused, reusedBefore + 1);
    EXPECT_TRUE(far->isHidden());
    auto next = pin(50, 100, "next");
    view->addAnnotations({next});
    EXPECT_TRUE(view->viewFor(next.get()));
}

namespace {

// Every annotation in the viewport is on screen exactly once: its own view shown, or one member
// of one shown cluster. Returns the views shown alone, or -1 when one is missing or twice there.
long shownAlone(const TileMapView& map) {
    std::map<const MapAnnotation*, int> inClusters;
    for (MapClusterAnnotation* cluster : map.clusterAnnotations()) {
        if (map.viewFor(cluster) && map.viewFor(cluster)->isVisible()) {
            for (const MapAnnotation* member : cluster->members()) {
                ++inClusters[member];
            }
        }
    }
    long alone = 0;
    for (MapAnnotation* annotation : map.annotations()) {
        const MapAnnotationView* view = map.viewFor(annotation);
        const bool shown = view && view->isVisible();
        const int times = inClusters[annotation] + (shown ? 1 : 0);
        const bool inside = QRectF(map.rect()).contains(map.pointForCoordinate(annotation->coordinate()));
        if (times > 1 || (times == 0 && inside)) {
            return -1;
        }
        alone += shown ? 1 : 0;
    }
    return alone;
}

} // namespace

// Thousands of pins drawn as a few clusters keep no widget each: a map zoomed out over them has
// the views it shows and a bounded few put back, at every zoom, and every pin is shown once.
TEST_F(TileMapViewTest, ThousandsOfClusteredPinsKeepViewsOnlyForWhatIsShown) {
    auto view = map(false, {{0, 0}, 3, {}}, {600, 400});
    std::mt19937 random(7);
    std::normal_distribution<double> spread(0, 1.5);
    std::vector<std::shared_ptr<MapAnnotation>> pins;
    for (int i = 0; i < 3000; ++i) {
        pins.push_back(pin(spread(random), spread(random), "p"));
    }
    view->addAnnotations(pins);
    // DotView has no meta-object of its own, so findChildren would take any widget for one. Views
    // let go are deleted once the loop is back.
    const auto dots = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QObjectList& children = view->children();
        return static_cast<std::size_t>(std::count_if(children.begin(), children.end(), [](QObject* child) {
            auto* dot = dynamic_cast<DotView*>(child);
            return dot && !dot->isHidden();
        }));
    };
    const auto pooled = [&] {
        const QObjectList& children = view->children();
        return static_cast<std::size_t>(std::count_if(children.begin(), children.end(), [](QObject* child) {
            auto* dot = dynamic_cast<DotView*>(child);
            return dot && dot->isHidden();
        }));
    };
    ASSERT_FALSE(view->clusterAnnotations().empty());
    EXPECT_EQ(shownAlone(*view), static_cast<long>(dots())) << "every dot shown is a pin shown alone";
    EXPECT_LT(dots() + pooled(), 50u);
    for (double zoom : {5.0, 7.0, 9.0, 11.0, 8.0, 4.0, 3.0}) {
        SCOPED_TRACE(zoom);
        view->setCamera(MapCamera{{0, 0}, zoom, {}}, false);
        QApplication::processEvents();
        const long alone = shownAlone(*view);
        ASSERT_GE(alone, 0);
        EXPECT_EQ(static_cast<long>(dots()), alone);
        EXPECT_LE(pooled(), 256u);
    }
    EXPECT_LT(dots() + pooled(), 300u) << "zoomed out again, the views of the pins that parted are let go";
}

// A pin drawn inside a cluster has no view to say how it collides now: told that it changed, the
// map asks a new one, and a pin that became another kind leaves the cluster.
TEST_F(TileMapViewTest, AChangedPinInsideAClusterIsAskedAgainHowItCollides) {
    struct KindPin : MapAnnotation {
        explicit KindPin(GeoPoint at)
            : MapAnnotation(at) {}
        std::string kind = "spots";
    };
    struct KindView : MapAnnotationView {
        KindView(MapAnnotation* annotation, const std::string& id)
            : MapAnnotationView(annotation, id) {
            resize(24, 24);
        }
        void prepareForDisplay() override {
            if (auto* pin = dynamic_cast<KindPin*>(annotation())) {
                setClusteringIdentifier(pin->kind);
            }
        }
    };
    struct Kinds : TileMapViewClient {
        MapAnnotationView* makeAnnotationView(TileMapView& map, MapAnnotation& annotation) override {
            return dynamic_cast<KindPin*>(&annotation) ? map.reusableView("kind", &annotation) : nullptr;
        }
    } kinds;
    auto view = map(false, {{0, 0}, 6, {}}, {400, 300});
    view->setClient(&kinds);
    view->registerViewFactory("kind",
                              [](MapAnnotation* a, const std::string& id) { return new KindView(a, id); });
    auto a = std::make_shared<KindPin>(GeoPoint{0, 0});
    auto b = std::make_shared<KindPin>(GeoPoint{0.01, 0.01});
    view->addAnnotations({a, b});
    ASSERT_EQ(view->clusterAnnotations().size(), 1u);
    ASSERT_EQ(view->viewFor(b.get()), nullptr);
    b->kind = "cells";
    b->changed();
    QApplication::processEvents();
    EXPECT_TRUE(view->clusterAnnotations().empty());
    ASSERT_TRUE(view->viewFor(a.get()) && view->viewFor(b.get()));
    EXPECT_TRUE(view->viewFor(b.get())->isVisible());
    EXPECT_EQ(view->viewFor(b.get())->clusteringIdentifier(), "cells");
    view->setClient(&recorder);
}

// A selected pin is drawn over the pins it overlaps, whichever view was made first, and a click
// where they overlap is its own.
TEST_F(TileMapViewTest, ASelectedPinIsDrawnAndClickedOverThoseItOverlaps) {
    auto view = map(false, {{0, 0}, 8, {}}, {400, 300});
    auto a = pin(0, 0, "a");
    view->addAnnotations({a});
    auto b = pin(0, 0.02, "b");
    view->addAnnotations({b});
    view->selectAnnotation(a.get(), false);
    MapAnnotationView* over = view->viewFor(a.get());
    MapAnnotationView* under = view->viewFor(b.get());
    ASSERT_TRUE(over && under);
    ASSERT_TRUE(under->isVisible()) << "a selected pin stands alone and the other beside it";
    ASSERT_TRUE(over->geometry().intersects(under->geometry()));
    const QObjectList& children = view->children();
    EXPECT_GT(children.indexOf(over), children.indexOf(under));
    recorder.calls.clear();
    const QPointF both = QRectF(over->geometry().intersected(under->geometry())).center();
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonPress, both);
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonRelease, both, Qt::NoButton);
    EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front();
    EXPECT_EQ(view->selectedAnnotations(), std::vector<MapAnnotation*>{a.get()});
}

TEST_F(TileMapViewTest, ADraggedPinMovesThroughItsDragStatesAndSettledRegionsAreTold) {
    auto view = map(false, {{0, 0}, 10, {}}, {400, 300});
    const int settledBefore = recorder.settled;
    auto dropped = pin(0, 0, "dropped");
    view->addAnnotations({dropped});
    view->selectAnnotation(dropped.get(), false);
    view->viewFor(dropped.get())->setDraggable(true);
    const QPointF start = view->pointForCoordinate(dropped->coordinate());
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonPress, start);
    korvane::testing::sendMouse(view.get(), QEvent::MouseMove, start + QPointF(30, 0));
    korvane::testing::sendMouse(view.get(), QEvent::MouseMove, start + QPointF(60, 20));
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonRelease, start + QPointF(60, 20),
                                Qt::NoButton);
    EXPECT_EQ(recorder.drags, (std::vector<MapDragState>{MapDragState::starting, MapDragState::dragging,
                                                         MapDragState::ending}));
    EXPECT_EQ(view->viewFor(dropped.get())->dragState(), MapDragState::none);
    const QPointF now = view->pointForCoordinate(dropped->coordinate());
    EXPECT_NEAR(now.x(), start.x() + 60, 0.5);
    EXPECT_NEAR(now.y(), start.y() + 20, 0.5);
    EXPECT_EQ(recorder.settled, settledBefore) << "a drag moves a pin, not the map";

    // Panning the map settles once, at the release.
    const GeoPoint centre = view->camera().center;
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonPress, {50, 50});
    korvane::testing::sendMouse(view.get(), QEvent::MouseMove, {90, 50});
    korvane::testing::sendMouse(view.get(), QEvent::MouseMove, {150, 80});
    EXPECT_EQ(recorder.settled, settledBefore);
    korvane::testing::sendMouse(view.get(), QEvent::MouseButtonRelease, {150, 80}, Qt::NoButton);
    EXPECT_EQ(recorder.settled, settledBefore + 1);
    EXPECT_LT(view->camera().center.longitude, centre.longitude);
    // A region set by the program settles too.
    view->setRegion({{10, 10}, 1, 1}, false);
    EXPECT_EQ(recorder.settled, settledBefore + 2);
    EXPECT_NEAR(view->region().center.latitude, 10, 1e-6);
}

TEST_F(TileMapViewTest, TheContextMenuIsAskedForTheClickedCoordinate) {
    auto view = map(false, {{45, 7}, 8, {}}, {400, 300});
    std::optional<GeoPoint> asked;
    QMenu* shown = nullptr;
    view->onMenu = [&](GeoPoint at) {
        asked = at;
        shown = new QMenu;
        shown->addAction(QStringLiteral("Drop Pin Here"));
        return shown;
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 100), view->mapToGlobal(QPoint(300, 100)));
    QApplication::sendEvent(view.get(), &event);
    ASSERT_TRUE(asked);
    const GeoPoint expected = view->coordinateForPoint({300, 100});
    EXPECT_NEAR(asked->latitude, expected.latitude, 1e-9);
    EXPECT_NEAR(asked->longitude, expected.longitude, 1e-9);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    shown->hide();
}

TEST(LocalServiceTiles, MakesAPNGForEveryTileOfTheGridAndNothingElse) {
    EXPECT_EQ(korvane::testing::localTileTemplate("http://127.0.0.1:5"),
              "http://127.0.0.1:5/tiles/{z}/{x}/{y}.png");
    for (const char* path : {"/tiles/0/0/0.png", "/tiles/3/7/0.png", "/tiles/19/524287/1.png"}) {
        SCOPED_TRACE(path);
        auto png = korvane::testing::localTilePNG(path);
        ASSERT_TRUE(png);
        auto bitmap = ImageSource::decode(*png);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width, 256);
        EXPECT_EQ(bitmap->height, 256);
    }
    EXPECT_EQ(korvane::testing::localTilePNG("/tiles/2/1/1.png"),
              korvane::testing::localTilePNG("/tiles/2/1/1.png"));
    for (const char* path : {"/tiles/3/8/0.png", "/tiles/-1/0/0.png", "/tiles/20/0/0.png", "/tiles/2/1.png",
                             "/tiles/2/1/1/1.png", "/tiles/2/1/1.jpg", "/tiles/2/a/1.png", "/tiles//1/1.png",
                             "/tile/2/1/1.png"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(korvane::testing::localTilePNG(path));
    }
}

TEST_F(TileMapViewTest, ScreenshotsOfTilesClustersASelectionAndOverlays) {
    serveLocalServiceTiles();
    auto view = map(true, {{0, 0}, 2.5, {}}, {640, 420});
    ASSERT_TRUE(loaded(*view, 4));
    std::vector<std::shared_ptr<MapAnnotation>> pins{pin(10, 10, "a"), pin(12, 12, "b"), pin(11, 14, "c"),
                                                     pin(-20, -40, "selected"), pin(30, 60, "single")};
    view->addAnnotations(pins);
    view->selectAnnotation(pins[3].get(), false);
    const GeoPoint p = pins[3]->coordinate();
    std::vector<GeoPoint> wedge{p};
    for (int i = 0; i <= 12; ++i) {
        wedge.push_back(p.offset(250 + (290 - 250) * i / 12.0, 20));
    }
    view->addOverlays({std::make_shared<MapOverlay>(MapOverlay::Kind::polygon, wedge, "golden"),
                       std::make_shared<MapOverlay>(MapOverlay::Kind::polyline,
                                                    std::vector<GeoPoint>{p, p.offset(70, 20)}, "sunrise"),
                       std::make_shared<MapOverlay>(MapOverlay::Kind::polyline,
                                                    std::vector<GeoPoint>{p, p.offset(290, 20)}, "sunset")});
    EXPECT_EQ(view->clusterAnnotations().size(), 1u);
    QDir().mkpath(QStringLiteral("/tmp/shots/map54"));
    for (auto [appearance, name] : {std::pair{AppearanceName::light, "map-light.png"},
                                    std::pair{AppearanceName::dark, "map-dark.png"}}) {
        Appearance::setSystem(appearance);
        QApplication::processEvents();
        const QImage shot = view->grab().toImage();
        EXPECT_TRUE(shot.save(QStringLiteral("/tmp/shots/map54/") + QString::fromLatin1(name))) << name;
        // The sunset line is drawn in the accent colour somewhere along it.
        const QPointF from = view->pointForCoordinate(p);
        const QPointF to = view->pointForCoordinate(p.offset(290, 20));
        int accent = 0;
        const QColor wanted = Brand::dynamicColor(0x5753D4, 0xA8A6FF).resolve(view.get());
        for (int i = 20; i < 100; ++i) {
            const QPointF at = from + (to - from) * (i / 100.0);
            const QColor c = shot.pixelColor(at.toPoint());
            if (std::abs(c.red() - wanted.red()) < 20 && std::abs(c.blue() - wanted.blue()) < 20) {
                ++accent;
            }
        }
        EXPECT_GT(accent, 20) << name;
        EXPECT_LT(accent, 80) << name << ": the line is dashed";
    }
    // Without tiles: the background and its graticule.
    auto plain = map(false, {{40, 0}, 3, {}}, {640, 420});
    EXPECT_TRUE(plain->grab().toImage().save(QStringLiteral("/tmp/shots/map54/graticule-dark.png")));
    Appearance::setSystem(AppearanceName::light);
    QApplication::processEvents();
    EXPECT_TRUE(plain->grab().toImage().save(QStringLiteral("/tmp/shots/map54/graticule-light.png")));
}
