// A journey page of 5,000 photos and videos scrolled through page by page with warm thumbnails:
// every picture is already decoded in the image pipeline's memory cache (the pipeline loaded it
// once from a loopback server before the runs), so a frame is the page's layout of the rows that
// come into view, the tiles' configuration and their paint. Beside it a QListView in icon mode
// over the same 5,000 pictures (the same decoded bitmaps, and the videos' lengths as their text)
// with the same tile size, grid pitch and window size. Both are shown offscreen and each frame
// sets the scroll position and paints the window into an image. Prints the median and the 90th
// percentile frame time of each, the ratio of the medians, and the peak resident memory.

#include "BenchPictures.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/JourneysScreen/JourneyPage.h"
#include "KorvaneApp/JourneysScreen/JourneyPageRules.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "testing/HTTPTestServer.h"
#include "testing/TemporaryDirectory.h"
#include "testing/qt/IconViewReference.h"
#include "testing/qt/ListViewReference.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <sys/resource.h>
#include <vector>

using namespace korvane;

namespace {

constexpr int mediaCount = 5000;
// Every tenth entry is a video, which shows its length on the tile.
constexpr int videoEvery = 10;
// Distinct pictures, shared round the media as the photo grid's benchmark shares its own.
constexpr int pictureCount = 64;
constexpr int runs = 3;
constexpr std::int64_t journeyId = 7;
const QSize viewport(1280, 820);

struct Figures {
    double median = 0;
    double p90 = 0;
};

Figures figures(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10]};
}

std::string pictureURL(const testing::HTTPTestServer& server, int picture) {
    return server.url("/thumbnails/" + std::to_string(picture) + ".jpg");
}

std::vector<JourneyMediaItem> journeyMedia(const testing::HTTPTestServer& server) {
    std::vector<JourneyMediaItem> media;
    for (int i = 0; i < mediaCount; ++i) {
        const std::string url = pictureURL(server, i % pictureCount);
        if (i % videoEvery == videoEvery - 1) {
            media.push_back(JourneyMediaItem::video({100000 + i, "Clip " + std::to_string(i), url,
                                                     std::nullopt, 12.0 + i % 50, 1920, 1080, std::nullopt}));
        } else {
            media.push_back(JourneyMediaItem::photo({1 + i, url, std::nullopt, 4000, 3000, 0, std::nullopt}));
        }
    }
    return media;
}

// The journey as the service would page it, from memory: the page's own loads and nothing else.
class MemoryJourneyClient final : public JourneyClient {
public:
    explicit MemoryJourneyClient(std::vector<JourneyMediaItem> media)
        : media_(std::move(media)) {}

    Async<std::optional<JourneyDetailData>> detail(std::int64_t, std::int64_t page,
                                                   std::int64_t pageSize) override {
        JourneyDetailData data;
        data.id = journeyId;
        data.name = "Five thousand";
        data.description = "Every photo and video of a long summer.";
        data.isOwner = true;
        const JourneyMediaPage part = slice(page, pageSize);
        data.media = part.items;
        data.hasNextPage = part.hasNextPage;
        data.imageCount = part.imageCount;
        data.videoCount = part.videoCount;
        co_return data;
    }
    Async<std::optional<JourneyMediaPage>> media(std::int64_t, std::int64_t page,
                                                 std::int64_t pageSize) override {
        co_return slice(page, pageSize);
    }
    Async<std::optional<JourneySummary>> hero(std::int64_t) override {
        JourneySummary summary;
        summary.id = journeyId;
        summary.name = "Five thousand";
        summary.description = "Every photo and video of a long summer.";
        summary.isOwner = true;
        summary.imageCount = mediaCount - mediaCount / videoEvery;
        summary.videoCount = mediaCount / videoEvery;
        summary.places = {{"Lisbon", "", "Portugal"}, {"Porto", "", "Portugal"}};
        co_return summary;
    }
    Async<JourneyCreations> creations(std::int64_t) override { co_return JourneyCreations::empty(); }

    // Nothing the page asks while it is only scrolled.
    Async<PageResult<JourneySummary>> journeys(std::int64_t, std::int64_t,
                                               std::optional<std::string>) override {
        throw std::logic_error("not asked by the benchmark");
        co_return PageResult<JourneySummary>{};
    }
    Async<JourneyChangeAnswer> addVideos(std::int64_t, std::vector<std::int64_t>) override {
        throw std::logic_error("not asked by the benchmark");
        co_return JourneyChangeAnswer{};
    }
    Async<JourneyChangeAnswer> removeVideos(std::int64_t, std::vector<std::int64_t>) override {
        throw std::logic_error("not asked by the benchmark");
        co_return JourneyChangeAnswer{};
    }
    Async<JourneyChangeAnswer> addPhotos(std::int64_t, std::vector<std::int64_t>) override {
        throw std::logic_error("not asked by the benchmark");
        co_return JourneyChangeAnswer{};
    }
    Async<void> useCreationAsCover(std::int64_t, std::int64_t) override {
        throw std::logic_error("not asked by the benchmark");
        co_return;
    }
    Async<void> deleteJourney(std::int64_t) override {
        throw std::logic_error("not asked by the benchmark");
        co_return;
    }
    Async<PageResult<JourneyMediaPhoto>> libraryPhotos(std::int64_t, std::int64_t) override {
        throw std::logic_error("not asked by the benchmark");
        co_return PageResult<JourneyMediaPhoto>{};
    }
    Async<PageResult<JourneyVideoItem>> libraryVideos(std::int64_t, std::int64_t) override {
        throw std::logic_error("not asked by the benchmark");
        co_return PageResult<JourneyVideoItem>{};
    }
    Async<std::int64_t> createJourney(KorvaneAPI::CreateJourneyInput) override {
        throw std::logic_error("not asked by the benchmark");
        co_return 0;
    }
    Async<void> updateJourney(KorvaneAPI::UpdateJourneyInput) override {
        throw std::logic_error("not asked by the benchmark");
        co_return;
    }

private:
    JourneyMediaPage slice(std::int64_t page, std::int64_t pageSize) const {
        JourneyMediaPage out;
        const auto begin = std::min<std::size_t>(media_.size(), std::size_t((page - 1) * pageSize));
        const auto end = std::min<std::size_t>(media_.size(), begin + std::size_t(pageSize));
        out.items.assign(media_.begin() + std::ptrdiff_t(begin), media_.begin() + std::ptrdiff_t(end));
        out.hasNextPage = end < media_.size();
        out.videoCount = mediaCount / videoEvery;
        out.imageCount = mediaCount - out.videoCount;
        return out;
    }

    std::vector<JourneyMediaItem> media_;
};

} // namespace

int main(int argc, char** argv) {
    // The shared pipeline keeps its disk cache under the cache home: a temporary one.
    testing::TemporaryDirectory cacheHome;
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome.path()));
    const auto app = testing::makeWidgetApplication(argc, argv);
    TestLoop loop;
    ScopedMainExecutor main(loop);
    testing::HTTPTestServer server;
    auto client = std::make_shared<MemoryJourneyClient>(journeyMedia(server));

    // A page shown at the window size, filled page by page to its 5,000 media. The first one made
    // only tells the tile's size, so that the pictures are served and loaded at that size before
    // the measured page asks for any.
    const auto filledPage = [&] {
        auto page = std::make_unique<JourneyPage>(journeyId, client, JourneyPageHooks{}, [](bool) {});
        page->resize(viewport);
        page->show();
        QCoreApplication::processEvents();
        loop.runUntil([&] { return page->model()->data().has_value(); });
        while (page->model()->data() && page->model()->data()->hasNextPage) {
            loop.run(page->model()->loadMore());
        }
        // The page follows its model on the loop: its last render comes after the last page.
        loop.runUntilIdle();
        QCoreApplication::processEvents();
        return page;
    };
    auto sizing = filledPage();
    const JourneyPage::Grid& sized = *sizing->grid();
    if (sized.items().size() != std::size_t(mediaCount)) {
        std::fprintf(stderr, "the page holds %zu media, not %d\n", sized.items().size(), mediaCount);
        return 1;
    }

    // The tile's size in pixels, the bucket its picture view asks of the pipeline, and the
    // pictures served at that size and loaded into the pipeline's memory once.
    const JourneyGridMetrics metrics = sized.metrics();
    const QSize tile(int(std::lround(metrics.tileWidth)), int(std::lround(metrics.tileHeight)));
    const double scale = sizing->windowHandle() ? sizing->windowHandle()->devicePixelRatio()
                                                : QGuiApplication::primaryScreen()->devicePixelRatio();
    const QSize pixels(int(std::lround(tile.width() * scale)), int(std::lround(tile.height() * scale)));
    RemoteImagePipeline& pipeline = RemoteImagePipeline::shared();
    std::vector<QImage> images;
    for (int i = 0; i < pictureCount; ++i) {
        server.route("/thumbnails/" + std::to_string(i) + ".jpg",
                     testing::ScriptedResponse{.body = *ImageFile::jpegData(bench::tilePicture(i, pixels))});
        const std::string url = pictureURL(server, i);
        // Photos (4:3) and videos (16:9) may want different buckets; both are loaded.
        std::set<int> buckets;
        for (double aspect : {4000.0 / 3000, 1920.0 / 1080}) {
            RemoteImageSource source;
            source.url = url;
            source.aspect = aspect;
            buckets.insert(RemoteImagePipeline::bucket(
                RemoteImageLoading::targetPixelSize(source, tile.width(), tile.height(), scale)));
        }
        for (int bucket : buckets) {
            const auto image = loop.run(pipeline.image(url, bucket), std::chrono::seconds(20));
            if (!image) {
                std::fprintf(stderr, "the picture %s did not load\n", url.c_str());
                return 1;
            }
            if (images.size() == std::size_t(i)) {
                images.push_back(imageOfBitmap(*image).copy());
            }
        }
    }
    sizing.reset();
    loop.runUntilIdle();
    const std::size_t requestsWarm = server.requestCount();
    auto page = filledPage();
    JourneyPage::Grid& grid = *page->grid();
    std::vector<QString> texts;
    for (const JourneyMediaItem& item : grid.items()) {
        const auto* video = std::get_if<JourneyVideoItem>(&item.payload);
        texts.push_back(
            video ? QString::fromStdString(DisplayFormat::formatClockDuration(*video->durationSeconds))
                  : QString());
    }

    // Every tile in view shows its picture from memory; none waits for one.
    std::size_t cold = 0;
    const auto checkWarm = [&] {
        for (int index = 0; index < mediaCount; ++index) {
            if (JourneyMediaTileView* shown = grid.tileAt(index); shown && !shown->image()->hasImage()) {
                ++cold;
            }
        }
    };

    std::vector<double> pageFrames, listFrames;
    for (int run = 0; run < runs; ++run) {
        const auto frames = testing::scrollThroughFrames(
            *page, grid, viewport, run == 0 ? std::function<void()>(checkWarm) : nullptr);
        pageFrames.insert(pageFrames.end(), frames.begin(), frames.end());
        testing::IconViewReference list(
            texts, images, viewport, tile,
            QSize(int(std::lround(metrics.tileWidth + journeyPageShape().gap)),
                  int(std::lround(metrics.tileHeight + journeyPageShape().rowGap))));
        list.view().show();
        QCoreApplication::processEvents();
        const auto reference = testing::scrollThroughFrames(list.view(), list.view(), viewport);
        listFrames.insert(listFrames.end(), reference.begin(), reference.end());
    }
    if (!bench::picturesStayedWarm(cold, server.requestCount() - requestsWarm)) {
        return 1;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const Figures p = figures(pageFrames), l = figures(listFrames);
    std::printf("%d media (%d videos), %d columns of %dx%d tiles, %dx%d window, %d runs\n", mediaCount,
                mediaCount / videoEvery, metrics.columns, tile.width(), tile.height(), viewport.width(),
                viewport.height(), runs);
    std::printf("journey page frame  median %7.3f ms  p90 %7.3f ms  (%zu frames a run)\n", p.median, p.p90,
                pageFrames.size() / runs);
    std::printf("QListView frame     median %7.3f ms  p90 %7.3f ms  (%zu frames a run)\n", l.median, l.p90,
                listFrames.size() / runs);
    std::printf("ratio page / QListView (median) %.2f\n", p.median / l.median);
    std::printf("peak RSS %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}
