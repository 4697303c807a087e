// Pins on the tile map view while it pans across the screen and zooms in and out, at 2,000 and at
// 20,000 points: per frame, the view's placement (collisions and clustering of every pin on
// screen, its views moved) and its paint into an image; beside a plain grid clustering of the same
// points drawn the same way (every point taken to the screen and counted into a cell of a pin's
// size, a disc for each cell). Prints the median, 90th and 99th percentile and the longest frame of
// each, the ratio of the medians and the machine's load. A frame in which a pin on screen is
// neither shown on its own nor counted in exactly one cluster fails the bench.
// `MapClusterBench [POINTS[,POINTS...]] [RUNS]` picks the sizes (2000,20000) and the rounds (3).

#include "BenchFigures.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Widgets/TileMapView.h"
#include "testing/qt/GridClusterReference.h"
#include "testing/qt/ListViewReference.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace korvane;

namespace {

constexpr int frames = 240;
const QSize viewport(1280, 820);

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = 0;
    double p90 = 0;
    double p99 = 0;
    double longest = 0;
};

Figures figures(const std::vector<double>& times) {
    return {bench::medianOf(times), bench::percentileOf(times, 0.9), bench::percentileOf(times, 0.99),
            bench::maximumOf(times)};
}

// A pin as the spots map draws one: a 24-point disc that clusters with its kind, painted from the
// picture of its look as the map's views are.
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
        paintCached(painter, 0, [this](QPainter& onto) {
            onto.setPen(QPen(Qt::white, 3));
            onto.setBrush(QColor(0x57, 0x53, 0xD4));
            onto.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        });
    }
};

struct Delegate : TileMapViewClient {
    MapAnnotationView* makeAnnotationView(TileMapView& map, MapAnnotation& annotation) override {
        if (dynamic_cast<MapClusterAnnotation*>(&annotation)) {
            return nullptr;
        }
        return map.reusableView("pin", &annotation);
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

// Two frames whose pictures are written when KORVANE_BENCH_PICTURES names a folder: one panned at
// zoom 5, one zoomed in past zoom 8.
constexpr std::size_t panned = 60, zoomed = 150;

QString picturePath(const char* folder, const char* what, int pins, std::size_t frame) {
    return QString::fromUtf8(folder) +
           QStringLiteral("/%1-%2-frame%3.png").arg(QString::fromUtf8(what)).arg(pins).arg(frame);
}

// Every pin inside the viewport is on screen exactly once: its own view shown, or one member of
// one cluster. Returns the pins counted, or -1 when one is missing or counted twice.
long countShown(const TileMapView& map, const std::vector<std::shared_ptr<MapAnnotation>>& pins) {
    std::map<const MapAnnotation*, int> seen;
    for (MapClusterAnnotation* cluster : map.clusterAnnotations()) {
        const MapAnnotationView* view = map.viewFor(cluster);
        if (!view || !view->isVisible()) {
            continue;
        }
        for (const MapAnnotation* member : cluster->members()) {
            ++seen[member];
        }
    }
    const QRectF screen(QPointF(0, 0), QSizeF(viewport));
    long counted = 0;
    for (const auto& pin : pins) {
        const MapAnnotationView* view = map.viewFor(pin.get());
        const int times = seen[pin.get()] + (view && view->isVisible() ? 1 : 0);
        if (times > 1 || (times == 0 && screen.contains(map.pointForCoordinate(pin->coordinate())))) {
            return -1;
        }
        counted += times;
    }
    return counted;
}

// Pins over Europe, denser in its middle, the same for every run.
std::vector<GeoPoint> pinsOverEurope(int count) {
    std::mt19937 random(54);
    std::normal_distribution<double> latitude(48, 6), longitude(10, 10);
    std::vector<GeoPoint> points;
    for (int i = 0; i < count; ++i) {
        points.push_back(
            {std::clamp(latitude(random), 30.0, 70.0), std::clamp(longitude(random), -25.0, 45.0)});
    }
    return points;
}

bool measure(int pinCount, int runs) {
    const std::vector<GeoPoint> points = pinsOverEurope(pinCount);
    const std::vector<MapCamera> cameras = path();
    const char* pictures = std::getenv("KORVANE_BENCH_PICTURES");
    std::vector<double> mapTimes, gridTimes, placeTimes;
    std::size_t shownClusters = 0;
    long mostShown = 0, mostDrawn = 0;
    for (int run = 0; run < runs; ++run) {
        {
            Delegate delegate;
            TileMapView map(TileMapView::Options{});
            map.setClient(&delegate);
            map.registerViewFactory(
                "pin", [](MapAnnotation* a, const std::string& id) { return new PinView(a, id); });
            map.resize(viewport);
            map.setCamera(cameras.front(), false);
            std::vector<std::shared_ptr<MapAnnotation>> pins;
            for (const GeoPoint& point : points) {
                pins.push_back(std::make_shared<MapPointAnnotation>(point));
            }
            map.addAnnotations(pins);
            map.show();
            QCoreApplication::processEvents();
            for (std::size_t frame = 0; frame < cameras.size(); ++frame) {
                const MapCamera& camera = cameras[frame];
                const auto start = std::chrono::steady_clock::now();
                map.setCamera(camera, false);
                const auto placed = std::chrono::steady_clock::now();
                // The window draws the map as it does on screen, with whatever else the frame
                // left the event loop to do.
                QCoreApplication::processEvents();
                mapTimes.push_back(milliseconds(std::chrono::steady_clock::now() - start));
                placeTimes.push_back(milliseconds(placed - start));
                shownClusters = std::max(shownClusters, map.clusterAnnotations().size());
                const long shown = countShown(map, pins);
                if (shown < 0) {
                    std::fprintf(stderr, "a pin on screen was missing or shown twice at zoom %.2f\n",
                                 camera.zoom);
                    return false;
                }
                mostShown = std::max(mostShown, shown);
                if (pictures && run == 0 && (frame == panned || frame == zoomed)) {
                    map.grab().save(picturePath(pictures, "map", pinCount, frame));
                }
            }
        }
        {
            std::vector<QPointF> world;
            for (const GeoPoint& point : points) {
                world.push_back(MapCamera::project(point, 0));
            }
            testing::GridClusterReference grid(world, viewport, {});
            QImage canvas(viewport, QImage::Format_ARGB32_Premultiplied);
            for (std::size_t frame = 0; frame < cameras.size(); ++frame) {
                const MapCamera& camera = cameras[frame];
                const auto start = std::chrono::steady_clock::now();
                const auto drawn =
                    grid.frame(MapCamera::project(camera.center, 0), std::exp2(camera.zoom), canvas);
                gridTimes.push_back(milliseconds(std::chrono::steady_clock::now() - start));
                mostDrawn = std::max(mostDrawn, static_cast<long>(drawn));
                if (pictures && run == 0 && (frame == panned || frame == zoomed)) {
                    canvas.save(picturePath(pictures, "grid", pinCount, frame));
                }
            }
        }
    }
    const Figures m = figures(mapTimes), g = figures(gridTimes), pl = figures(placeTimes);
    std::printf("%d pins, %d frames of pan and zoom, %dx%d, %d runs (at most %zu clusters, %ld pins counted "
                "on screen; the grid at most %ld)\n",
                pinCount, frames, viewport.width(), viewport.height(), runs, shownClusters, mostShown,
                mostDrawn);
    std::printf(
        "TileMapView (clustering + paint)  median %7.3f ms  p90 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n",
        m.median, m.p90, m.p99, m.longest);
    std::printf(
        "grid clustering (cells + paint)   median %7.3f ms  p90 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n",
        g.median, g.p90, g.p99, g.longest);
    std::printf(
        "of which the placement (setCamera)  median %7.3f ms  p90 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n",
        pl.median, pl.p90, pl.p99, pl.longest);
    std::printf("ratio TileMapView / grid (median) %.2f, (p99) %.2f\n", m.median / g.median, m.p99 / g.p99);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const auto app = testing::makeWidgetApplication(argc, argv);
    TestLoop loop;
    ScopedMainExecutor main(loop);

    std::vector<int> sizes{2000, 20000};
    if (argc > 1) {
        sizes.clear();
        std::stringstream list(argv[1]);
        for (std::string size; std::getline(list, size, ',');) {
            sizes.push_back(std::max(1, std::atoi(size.c_str())));
        }
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::printf("load average before: %s\n", bench::loadAverages().c_str());
    for (int size : sizes) {
        if (!measure(size, runs)) {
            return 1;
        }
    }
    std::printf("load average after: %s\n", bench::loadAverages().c_str());
    return 0;
}
