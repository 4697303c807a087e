// The cloud library's photo grid over 20,000 photos in 400 days, every picture already decoded in
// the image pipeline's memory (loaded once from a loopback server before the runs): (a) the grid
// made over the loaded library, its state read, its snapshot of 400 day sections applied and
// first painted, beside a QListView in icon mode whose list model is given the same 20,000 rows
// and the same decoded thumbnails and is first painted; (b) a scroll-through of each, page by
// page to the end, that paints every row once. The library is paged in by the application's own
// model from a loopback GraphQL server, 24 photos a page, before the runs. Prints min and median
// of repeated runs in milliseconds, the ratio of the grid to the QListView, and the peak resident
// memory.

#include "BenchFigures.h"
#include "BenchPictures.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/LibraryScreen/LibraryCollectionView.h"
#include "KorvaneApp/LibraryScreen/LibraryGridController.h"
#include "KorvaneApp/LibraryScreen/LibraryGridRules.h"
#include "KorvaneApp/LibraryScreen/LibraryGridViews.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "testing/HTTPTestServer.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/FakeSessionStore.h"
#include "testing/qt/IconViewReference.h"
#include "testing/qt/ListViewReference.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace korvane;
using korvane::bench::milliseconds;
using korvane::bench::Spread;
using korvane::bench::spreadOf;

namespace {

constexpr int photoCount = 20000;
constexpr int dayCount = 400;
constexpr int pageSize = 24;
// Distinct pictures, shared round the photos as the other photo grids' benchmarks share theirs.
constexpr int pictureCount = 64;
const QSize viewport(1280, 820);

// Photo `id` (from 1) of the library, newest first: 50 a day over 400 days, a minute apart, an
// eighth of them RAW files; its thumbnail one of the shared pictures.
std::string photoJSON(int id, const std::string& base) {
    const int index = id - 1;
    const long long day = 1'735'689'600LL - 86'400LL * (index / (photoCount / dayCount));
    const long long at = day + 43'200 - 60 * (index % (photoCount / dayCount));
    const bool raw = id % 8 == 0;
    return R"({"__typename":"Image","id":)" + std::to_string(id) + R"(,"filename":"IMG_)" +
           std::to_string(id) + (raw ? ".CR3" : ".JPG") + R"(","originalFilename":"IMG_)" +
           std::to_string(id) + (raw ? ".CR3" : ".JPG") + R"(","thumbnailUrl":")" + base + "/thumbnails/" +
           std::to_string(id % pictureCount) +
           R"(.jpg","url":"u","fullsizeUrl":null,"blurhash":"LEHV6nWB2yk8pyo0adR*.7kCMdnj","width":4000,)"
           R"("height":3000,"sizeBytes":4000000,"mimeType":"image/jpeg","extension":")" +
           (raw ? "cr3" : "jpg") + R"(","capturedAt":)" + std::to_string(at) +
           R"(,"cameraMake":"Canon","cameraModel":"Canon EOS R5","lensModel":"RF 24-70mm","focalLength":null,)"
           R"("aperture":null,"exposureTime":null,"iso":null,"city":null,"country":null,"rate":null,)"
           R"("status":"completed","rotation":0,"originalRotation":0,"archivedAt":null,"editedImages":[]})";
}

std::string libraryPage(int page, const std::string& base) {
    const int first = (page - 1) * pageSize + 1;
    const int last = std::min(photoCount, first + pageSize - 1);
    std::string edges;
    for (int id = first; id <= last; ++id) {
        edges += (edges.empty() ? "" : ",") + photoJSON(id, base);
    }
    return R"({"data":{"images":{"__typename":"ImageConnection","edges":[)" + edges +
           R"(],"pageInfo":{"__typename":"PageInfo","page":)" + std::to_string(page) + R"(,"totalCount":)" +
           std::to_string(photoCount) + R"(,"totalPages":)" +
           std::to_string((photoCount + pageSize - 1) / pageSize) + R"(,"hasNextPage":)" +
           (last < photoCount ? "true" : "false") + "}}}}";
}

// The value of the work run on the loop; a failure or a hang ends the benchmark, naming the step.
template <class Work> auto runOrFail(TestLoop& loop, Work work, const std::string& what) {
    try {
        return loop.run(std::move(work), std::chrono::seconds(60));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", what.c_str(), error.what());
        std::exit(1);
    }
}

void settle(TestLoop& loop) {
    loop.runUntilIdle();
    QCoreApplication::processEvents();
    loop.runUntilIdle();
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Days are cut in one zone whatever the machine's.
    qputenv("TZ", "UTC");
    const auto app = testing::makeWidgetApplication(argc, argv);
    TestLoop loop;
    ScopedMainExecutor main(loop);
    Clock& clock = ContinuousClock::shared();
    testing::HTTPTestServer server;
    const std::string base = server.baseURL();
    server.route("/api/v2/graphql", [base](const testing::RecordedRequest& request) {
        const auto at = request.body.find("\"page\":");
        const int page = at == std::string::npos ? 1 : std::stoi(request.body.substr(at + 7));
        return testing::ScriptedResponse::json(200, libraryPage(page, base));
    });
    KorvaneClientConfiguration configuration;
    configuration.source = "desktop";
    configuration.version = "1.0.0";
    configuration.endpoints = KorvaneEndpoints(base, "http://127.0.0.1:1");
    // Signed in: the library's queries are the signed-in user's and go out only with a token.
    configuration.session = std::make_shared<testing::FakeSessionStore>("bench-token");
    KorvaneClient::configure(configuration);

    // The library paged in as the user would scroll it in: page after page to the last.
    auto network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    auto model = LibraryModel::make(network, nullptr, clock);
    model->active = true;
    runOrFail(loop, model->query()->refetch(), "the first page");
    while (auto next = model->query()->fetchNextPage()) {
        runOrFail(loop, std::move(*next), "page " + std::to_string(model->query()->pages()->size() + 1));
    }
    const std::vector<PhotoSummary> photos = model->photos();
    if (photos.size() != std::size_t(photoCount)) {
        std::fprintf(stderr, "the library holds %zu photos, not %d\n", photos.size(), photoCount);
        return 1;
    }

    testing::TemporaryDirectory cache;
    RemoteImagePipeline::Configuration pictures;
    pictures.cacheDirectory = std::filesystem::path(cache.path()) / "RemoteImages";
    auto pipeline = std::make_unique<RemoteImagePipeline>(pictures);
    QWidget window;
    window.resize(viewport);
    window.show();
    QCoreApplication::processEvents();

    // The tile's size by the grid's own rules for a window of the benchmark's width, less the
    // scroll bar a grid of 20,000 photos shows; every measured grid is checked against it. The
    // pictures are served at that size and loaded once into the grid's pipeline.
    const int gridWidth = viewport.width() - QScrollBar(Qt::Vertical).sizeHint().width();
    const int columns = libraryColumns(LibraryTileSize::medium, gridWidth);
    const LibraryTileMetrics metrics = libraryTileMetrics(gridWidth, columns);
    const QSize tile(int(std::lround(metrics.width)), int(metrics.height));
    const double scale = window.devicePixelRatioF();
    const QSize pixels(int(std::lround(tile.width() * scale)), int(std::lround(tile.height() * scale)));
    std::vector<QImage> images;
    const auto source = libraryTileSource(photos.front());
    const int bucket = RemoteImagePipeline::bucket(
        RemoteImageLoading::targetPixelSize(source, tile.width(), tile.height(), scale));
    for (int i = 0; i < pictureCount; ++i) {
        const std::string path = "/thumbnails/" + std::to_string(i) + ".jpg";
        server.route(path,
                     testing::ScriptedResponse{.body = *ImageFile::jpegData(bench::tilePicture(i, pixels))});
        const auto image = runOrFail(loop, pipeline->image(server.url(path), bucket), "the picture " + path);
        if (!image) {
            std::fprintf(stderr, "the picture %s did not load\n", path.c_str());
            return 1;
        }
        images.push_back(imageOfBitmap(*image).copy());
    }
    settle(loop);
    const std::size_t requestsWarm = server.requestCount();

    // Every tile in view shows its picture from memory; none waits for one.
    std::size_t cold = 0;
    const auto checkWarm = [&](const LibraryGridController& grid) {
        for (const auto& [item, cell] : grid.collectionView()->liveCells()) {
            if (LibraryTileView* shown = cell->findChild<LibraryTileView*>();
                shown && !shown->isHidden() && !shown->imageView()->hasImage()) {
                ++cold;
            }
        }
    };

    std::vector<double> gridFirst, gridScroll, listFirst, listScroll;
    int gridPages = 0, listPages = 0;
    for (int run = 0; run < runs; ++run) {
        {
            const auto start = std::chrono::steady_clock::now();
            auto* grid = new LibraryGridController(model, {}, clock, *pipeline, &window);
            grid->setGeometry(window.rect());
            grid->show();
            const auto made = std::chrono::steady_clock::now();
            LibraryCollectionView& view = *grid->collectionView();
            auto [first, scroll] = testing::firstPaintAndScrollThrough(*grid, view, viewport,
                                                                       testing::ScrollRepaint::scrolledArea);
            gridFirst.push_back(milliseconds(made - start) + first);
            gridScroll.push_back(scroll);
            gridPages =
                view.verticalScrollBar()->maximum() / std::max(1, view.verticalScrollBar()->pageStep()) + 1;
            if (view.rectOfItem(0).size() != tile || grid->columns() != columns) {
                std::fprintf(stderr, "the grid shows %d columns of %dx%d tiles, not %d of %dx%d\n",
                             grid->columns(), view.rectOfItem(0).width(), view.rectOfItem(0).height(),
                             columns, tile.width(), tile.height());
                return 1;
            }
            if (grid->snapshot().itemCount() != photoCount) {
                std::fprintf(stderr, "the grid shows %d items, not %d\n", int(grid->snapshot().itemCount()),
                             photoCount);
                return 1;
            }
            if (run == 0) {
                view.scrollToOffset(0);
                checkWarm(*grid);
            }
            delete grid;
            settle(loop);
        }
        {
            const auto start = std::chrono::steady_clock::now();
            std::vector<QString> names;
            names.reserve(photos.size());
            for (const PhotoSummary& photo : photos) {
                names.push_back(QString::fromStdString(photo.filename));
            }
            testing::IconViewReference list(std::move(names), images, viewport, tile,
                                            tile + QSize(int(libraryGridSpacing), int(libraryGridSpacing)));
            list.view().show();
            const auto made = std::chrono::steady_clock::now();
            auto [first, scroll] = testing::firstPaintAndScrollThrough(list.view(), list.view(), viewport,
                                                                       testing::ScrollRepaint::scrolledArea);
            listFirst.push_back(milliseconds(made - start) + first);
            listScroll.push_back(scroll);
            QScrollBar* bar = list.view().verticalScrollBar();
            listPages = bar->maximum() / std::max(1, bar->pageStep()) + 1;
        }
        settle(loop);
    }
    if (!bench::picturesStayedWarm(cold, server.requestCount() - requestsWarm)) {
        return 1;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const Spread gf = spreadOf(gridFirst), gs = spreadOf(gridScroll), lf = spreadOf(listFirst),
                 ls = spreadOf(listScroll);
    std::printf("%d photos in %d days, %d columns of %dx%d tiles, %dx%d window, %d runs\n", photoCount,
                dayCount, columns, tile.width(), tile.height(), viewport.width(), viewport.height(), runs);
    std::printf("grid snapshot apply + first paint  min %8.3f ms  median %8.3f ms\n", gf.least, gf.median);
    std::printf("QListView rows set + first paint   min %8.3f ms  median %8.3f ms\n", lf.least, lf.median);
    std::printf("grid scroll-through (%4d pages)    min %8.3f ms  median %8.3f ms\n", gridPages, gs.least,
                gs.median);
    std::printf("QListView scroll-through (%4d pages) min %8.3f ms  median %8.3f ms\n", listPages, ls.least,
                ls.median);
    std::printf(
        "ratio grid / QListView (median): snapshot apply %.2f, scroll-through %.2f (goal at most 1.5)\n",
        gf.median / lf.median, gs.median / ls.median);
    std::printf("peak RSS %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}
