// 5,000 pins on the tile map view while it pans across the screen and zooms in and out: per
// frame, the view's placement (collisions and clustering of every pin on screen, its views moved)
// and its paint into an image; beside a QGraphicsScene holding an item for each of the same points
// in its BSP index, its view taken through the same frames and painted the same way (the scene
// finds what a frame shows through its index; it clusters nothing). Prints the median and the 90th
// percentile frame time of each and the ratio of the medians.
//
// Arguments: [runs] [frames] (3 runs of 240 frames by default).

#include "Concurrency/MainActor.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Kit/TileMapView.h"
#include "testing/qt/GraphicsSceneReference.h"
#include "testing/qt/ListViewReference.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace korvane;

namespace {

constexpr int pinCount = 5000;
int frames = 240;
int runs = 3;
const QSize viewport(1280, 820);

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = 0;
    double p90 = 0;
};

Figures figures(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10]};
}

// A pin as the spots map draws one: a 24-point disc that clusters with its kind.
class PinView : public MapAnnotationView {
public:
    PinView(MapAnnotation* annotation, const std::string& id)
        : MapAnnotationView(annotation, id) {
        resize(24, 24);
        setClusteringIdentifier("spots");
        setDisplayPriority(250);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(QColor(0x57, 0x53, 0xD4));
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
};

struct Delegate : TileMapViewDelegate {
    MapAnnotationView* viewForAnnotation(TileMapView& map, MapAnnotation& annotation) override {
        if (dynamic_cast<MapClusterAnnotation*>(&annotation))
            return nullptr;
        return map.dequeueReusableView("pin", &annotation);
    }
};

// The frames: across the screen and back at zoom 5, then in to zoom 9 and out to zoom 4 about the
// middle of the pins.
std::vector<MapCamera> path() {
    std::vector<MapCamera> cameras;
    const GeoPoint middle{48, 10};
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / frames;
        MapCamera camera{middle, 5, QSizeF(viewport)};
        if (t < 0.5) {
            // One screen width to the east and back.
            const double phase = std::sin(t * 2 * 3.141592653589793);
            camera = camera.panned(QPointF(-phase * viewport.width(), phase * viewport.height() * 0.3));
        } else {
            camera.zoom = 4 + 5 * std::sin((t - 0.5) * 2 * 3.141592653589793);
        }
        cameras.push_back(camera);
    }
    return cameras;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        runs = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        frames = std::max(2, std::atoi(argv[2]));
    const auto app = testing::makeWidgetApplication(argc, argv);
    TestLoop loop;
    ScopedMainExecutor main(loop);

    // Pins over Europe, denser in its middle, the same for every run.
    std::mt19937 random(54);
    std::normal_distribution<double> latitude(48, 6), longitude(10, 10);
    std::vector<GeoPoint> points;
    for (int i = 0; i < pinCount; ++i)
        points.push_back(
            {std::clamp(latitude(random), 30.0, 70.0), std::clamp(longitude(random), -25.0, 45.0)});
    const std::vector<MapCamera> cameras = path();

    std::vector<double> mapTimes, sceneTimes;
    std::size_t shownClusters = 0;
    for (int run = 0; run < runs; ++run) {
        {
            Delegate delegate;
            TileMapView map(TileMapView::Options{});
            map.setDelegate(&delegate);
            map.registerViewClass("pin",
                                  [](MapAnnotation* a, const std::string& id) { return new PinView(a, id); });
            map.resize(viewport);
            map.setCamera(cameras.front(), false);
            std::vector<std::shared_ptr<MapAnnotation>> pins;
            for (const GeoPoint& point : points)
                pins.push_back(std::make_shared<MapPointAnnotation>(point));
            map.addAnnotations(pins);
            map.show();
            QImage canvas(viewport, QImage::Format_ARGB32_Premultiplied);
            for (const MapCamera& camera : cameras) {
                const auto start = std::chrono::steady_clock::now();
                map.setCamera(camera, false);
                QPainter painter(&canvas);
                map.render(&painter);
                painter.end();
                mapTimes.push_back(milliseconds(std::chrono::steady_clock::now() - start));
                shownClusters = std::max(shownClusters, map.clusterAnnotations().size());
            }
        }
        {
            std::vector<QPointF> world;
            for (const GeoPoint& point : points)
                world.push_back(MapCamera::project(point, 0));
            testing::GraphicsSceneReference scene(world, MapCamera::tileSize, viewport);
            QImage canvas(viewport, QImage::Format_ARGB32_Premultiplied);
            for (const MapCamera& camera : cameras) {
                const auto start = std::chrono::steady_clock::now();
                scene.frame(MapCamera::project(camera.center, 0), std::exp2(camera.zoom), canvas);
                sceneTimes.push_back(milliseconds(std::chrono::steady_clock::now() - start));
            }
        }
    }
    const Figures m = figures(mapTimes), s = figures(sceneTimes);
    std::printf("%d pins, %d frames of pan and zoom, %dx%d, %d runs (at most %zu clusters on screen)\n",
                pinCount, frames, viewport.width(), viewport.height(), runs, shownClusters);
    std::printf("TileMapView (clustering + paint)   median %7.3f ms  p90 %7.3f ms\n", m.median, m.p90);
    std::printf("QGraphicsScene (BSP index + paint) median %7.3f ms  p90 %7.3f ms\n", s.median, s.p90);
    std::printf("ratio TileMapView / QGraphicsScene (median) %.2f\n", m.median / s.median);
    return 0;
}
