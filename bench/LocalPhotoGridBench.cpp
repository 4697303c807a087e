// The local photos grid over 10,000 catalogued photos with warm previews: the time to the first
// paint of the grid and a scroll-through that paints every row once, beside a QListView in icon
// mode over a list model of the same names and the same decoded thumbnails. The photos are read
// back from a real catalog file. Prints min and median of repeated runs in milliseconds, the
// ratio of the grid to the QListView, and the peak resident memory.
//
// Arguments: [photos] [runs] (10,000 photos and 5 runs by default).

#include "BenchFigures.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Catalog/LocalCatalogStore.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoGridView.h"
#include "testing/TemporaryDirectory.h"
#include "testing/qt/IconViewReference.h"
#include "testing/qt/ListViewReference.h"

#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <vector>

using namespace korvane;
using korvane::bench::milliseconds;
using korvane::bench::Spread;
using korvane::bench::spreadOf;

namespace {

int photoCount = 10000;
int runs = 5;
const QSize viewport(1280, 820);

// 64 decoded thumbnails at the tile's size (four columns of a 1280-point window), shared round
// the photos: what the thumbnail loader keeps warm.
std::vector<QImage> thumbnails() {
    std::vector<QImage> images;
    for (int i = 0; i < 64; ++i) {
        QImage image(294, 221, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromHsv(i * 5, 180, 200));
        QPainter painter(&image);
        painter.fillRect(0, 0, 192, 288, QColor::fromHsv((i * 37) % 360, 200, 150));
        images.push_back(image);
    }
    return images;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        photoCount = std::max(1, std::atoi(argv[1]));
    }
    if (argc > 2) {
        runs = std::max(1, std::atoi(argv[2]));
    }
    const auto app = testing::makeWidgetApplication(argc, argv);
    TestLoop loop;
    ScopedMainExecutor main(loop);

    // A real catalog of the photos, read back one folder page.
    testing::TemporaryDirectory folder;
    auto store = loop.run(LocalCatalogStore::open(folder / "catalog.sqlite"));
    std::filesystem::create_directories(folder / "photos");
    const std::string folderId = loop.run(store->addFolder(folder / "photos"));
    for (int i = 0; i < photoCount; ++i) {
        const std::string name = "IMG_" + std::to_string(10000 + i) + ".jpg";
        DiscoveredFile file{folder / ("photos/" + name), name, name, "jpg", 4'000'000 + i,
                            1.7e12 - i * 1000.0};
        LocalPhotoMetadata metadata;
        metadata.width = 4000;
        metadata.height = 3000;
        loop.run(store->upsertImage("id-" + std::to_string(i), file, metadata, std::nullopt, folderId, "g1"));
    }
    const auto photos = loop.run(store->page(folderId, "", 0, photoCount)).images;
    loop.run(store->close());
    const auto images = thumbnails();

    std::vector<double> gridFirst, gridScroll, listFirst, listScroll;
    for (int run = 0; run < runs; ++run) {
        {
            LocalTileImages warm;
            warm.cached = [&](const LocalImageSummary& image) -> std::optional<QImage> {
                return images[std::hash<std::string>()(image.id) % images.size()];
            };
            const auto start = std::chrono::steady_clock::now();
            LocalPhotoGridView grid(warm);
            grid.resize(viewport);
            grid.update(photos, folderId, photoCount, false, false);
            const auto made = std::chrono::steady_clock::now();
            auto [first, scroll] = testing::firstPaintAndScrollThrough(grid, *grid.grid(), viewport);
            gridFirst.push_back(milliseconds(made - start) + first);
            gridScroll.push_back(scroll);
        }
        {
            const auto start = std::chrono::steady_clock::now();
            std::vector<QString> names;
            for (const LocalImageSummary& photo : photos) {
                names.push_back(QString::fromStdString(photo.filename));
            }
            testing::IconViewReference list(std::move(names), images, viewport, QSize(294, 221),
                                            QSize(307, 276));
            const auto made = std::chrono::steady_clock::now();
            auto [first, scroll] = testing::firstPaintAndScrollThrough(list.view(), list.view(), viewport);
            listFirst.push_back(milliseconds(made - start) + first);
            listScroll.push_back(scroll);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const Spread gf = spreadOf(gridFirst), gs = spreadOf(gridScroll), lf = spreadOf(listFirst),
                 ls = spreadOf(listScroll);
    std::printf("%d photos, %dx%d, %d runs\n", photoCount, viewport.width(), viewport.height(), runs);
    std::printf("grid first paint        min %8.3f ms  median %8.3f ms\n", gf.least, gf.median);
    std::printf("QListView first paint   min %8.3f ms  median %8.3f ms\n", lf.least, lf.median);
    std::printf("grid scroll-through     min %8.3f ms  median %8.3f ms\n", gs.least, gs.median);
    std::printf("QListView scroll-through min %8.3f ms  median %8.3f ms\n", ls.least, ls.median);
    std::printf("ratio grid / QListView (median): first paint %.2f, scroll-through %.2f\n",
                gf.median / lf.median, gs.median / ls.median);
    std::printf("peak RSS %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}
