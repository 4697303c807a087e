/*
 * Drives RemoteImagePipeline against a local scripted HTTP server and checks which loads share a
 * download, come from a cache, are refused or are dropped. A load starts as a task on the
 * fixture's loop; a gate on an answer, or an answer that never comes, holds it in flight while the
 * test cancels it, adds a second caller or changes the account. The server's count of requests
 * then tells a download from a cache hit. Pipelines made over the same folder share its disk cache
 * but not their memory, so a new one stands for a new start of the application.
 */
#include "Imaging/PictureLimits.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/RemoteImageOwnership.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "Networking/URLCache.h"
#include "Text/ASCIICase.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/HostilePictures.h"
#include "testing/MediaFixtures.h"
#include "testing/PeakMemory.h"
#include "testing/TemporaryDirectory.h"
#include "testing/TemporaryFolderWatch.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

using namespace korvane;
using korvane::testing::HTTPTestServer;
using korvane::testing::ScriptedResponse;
using korvane::testing::TemporaryDirectory;
using Image = RemoteImagePipeline::Image;

namespace {

// One small JPEG for the whole suite: ffmpeg is slow to start.
const std::string& smallJPEG() {
    // The lambda runs on the first call only, and the static string keeps the returned reference
    // valid for the whole run. The picture's longer side, 1200, must stay above 1024, or the test
    // that expects a bitmap of 1024 pixels could not get one.
    static const std::string bytes = [] {
        static TemporaryDirectory folder;
        return korvane::testing::readText(
            korvane::testing::makeHalvesJPEG(folder.path(), "small.jpg", 1200, 800));
    }();
    return bytes;
}

// Google Test builds a new fixture for each test, so request counts start at zero and the cache
// folder starts empty.
struct RemoteImagePipelineTest : GuiThreadFixture {
    HTTPTestServer server;
    TemporaryDirectory home;
    // Two levels below the temporary directory, so that the parent holds nothing but what the
    // pipeline writes: the account change test counts the entries there.
    std::filesystem::path folder = std::filesystem::path(home.path()) / "Korvane" / "RemoteImages";

    // Each call gives a pipeline with empty memory over the same folder. What it answers without a
    // request to the server must have come from the disk.
    std::unique_ptr<RemoteImagePipeline> pipeline() {
        RemoteImagePipeline::Configuration configuration;
        configuration.cacheDirectory = folder;
        return std::make_unique<RemoteImagePipeline>(configuration);
    }
    // The URL is built at once and held by the lambda, but the pipeline is held by reference: it
    // must outlive the returned task. Nothing waits here, so a test can start several loads before
    // it runs any to its end.
    Task<Image> load(RemoteImagePipeline& p, const std::string& path, int bucket) {
        return spawn(loop, [&p, url = server.url(path), bucket]() -> Async<Image> {
            co_return co_await p.image(url, bucket);
        });
    }
    // Runs the loop until the load has ended; a load that failed or was refused gives null.
    Image get(RemoteImagePipeline& p, const std::string& path, int bucket) {
        return loop.run(load(p, path, bucket));
    }
    void serveJPEG(const std::string& path, korvane::testing::Headers headers = {}) {
        headers.push_back({"Content-Type", "image/jpeg"});
        server.route(path, ScriptedResponse{.headers = headers, .body = smallJPEG()});
    }
    // At least this many, not exactly: a surplus request ends the wait too, so tests that care
    // about the exact count compare it afterwards.
    bool waitForRequests(const std::string& path, std::size_t count) {
        return loop.runUntil([&] { return server.requests(path).size() >= count; });
    }
};

} // namespace

TEST(RemoteImagePipelineBucket, RoundsUpToMultiplesOf256Between256And4096) {
    // Above 256 the next multiple is taken, even for a fraction: 256.01 gives 512 and 1025 gives 5
    // × 256 = 1280. 3841 is one more than 15 × 256, so it gives 4096, where larger wishes stop as
    // well. A negative size and NaN fall to the lowest bucket, infinity to the highest.
    const std::vector<std::pair<double, int>> cases{
        {0, 256},     {200.4, 256}, {256, 256},          {256.01, 512},
        {700, 768},   {1024, 1024}, {1025, 1280},        {3841, 4096},
        {9000, 4096}, {-5, 256},    {std::nan(""), 256}, {std::numeric_limits<double>::infinity(), 4096},
    };
    for (auto [wanted, bucket] : cases) {
        SCOPED_TRACE(wanted);
        EXPECT_EQ(RemoteImagePipeline::bucket(wanted), bucket);
    }
    // The bucket is part of the key, so one URL at two sizes is two loads and two bitmaps in
    // memory.
    EXPECT_EQ(RemoteImagePipeline::key("https://a/b.jpg", 512), "512|https://a/b.jpg");
}

TEST_F(RemoteImagePipelineTest, TwoCallersOfOneKeyShareOneDownloadAndTheBitmap) {
    // The gate keeps the answer back until both calls have been made; without it the first could
    // finish early and the second be a plain cache hit.
    server.route("/p.jpg", ScriptedResponse{.body = smallJPEG(), .gate = "go"});
    auto p = pipeline();
    auto first = load(*p, "/p.jpg", 512);
    auto second = load(*p, "/p.jpg", 512);
    ASSERT_TRUE(waitForRequests("/p.jpg", 1));
    server.openGate("go");
    Image a = loop.run(first);
    Image b = loop.run(second);
    ASSERT_TRUE(a);
    // Image is a pointer, so equality means the very same bitmap, not two with equal pixels.
    EXPECT_EQ(a, b);
    EXPECT_EQ(server.requests("/p.jpg").size(), 1u);
    EXPECT_EQ(std::max(a->width, a->height), 512);
    EXPECT_EQ(p->cachedImage(server.url("/p.jpg"), 512), a);
    EXPECT_FALSE(p->cachedImage(server.url("/p.jpg"), 768));
    // The bitmap is charged once, by its bytes, although two callers asked for it.
    EXPECT_EQ(p->memoryCost(), static_cast<std::size_t>(a->bytesPerRow() * a->height));
}

TEST_F(RemoteImagePipelineTest, OneOfTwoCallersGivingUpLeavesTheDownloadToTheOther) {
    server.route("/p.jpg", ScriptedResponse{.body = smallJPEG(), .gate = "go"});
    auto p = pipeline();
    auto leaving = load(*p, "/p.jpg", 256);
    auto staying = load(*p, "/p.jpg", 256);
    ASSERT_TRUE(waitForRequests("/p.jpg", 1));
    leaving.cancel();
    // Lets the loop deal with the cancellation before the check below; otherwise the load might be
    // found running merely because nobody had acted on the cancellation yet.
    loop.runUntilIdle();
    EXPECT_TRUE(p->isLoading(RemoteImagePipeline::key(server.url("/p.jpg"), 256)));
    server.openGate("go");
    EXPECT_FALSE(loop.run(leaving));
    EXPECT_TRUE(loop.run(staying));
    // No connection was closed by the client, so the download that served the staying caller was
    // not broken off.
    EXPECT_TRUE(server.disconnects().empty());
}

TEST_F(RemoteImagePipelineTest, TheOnlyCallerGivingUpCancelsTheDownloadAndALaterCallLoadsAgain) {
    // The queued answer is used up by the first request; the one after it gets the route's JPEG.
    server.enqueue("/p.jpg", ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    serveJPEG("/p.jpg");
    auto p = pipeline();
    auto only = load(*p, "/p.jpg", 256);
    ASSERT_TRUE(waitForRequests("/p.jpg", 1));
    only.cancel();
    EXPECT_FALSE(loop.run(only));
    EXPECT_FALSE(p->isLoading(RemoteImagePipeline::key(server.url("/p.jpg"), 256)));
    // Looks from the server's side: the connection of the abandoned request is really closed, not
    // left open with its result ignored.
    EXPECT_TRUE(server.waitForDisconnect(server.requests("/p.jpg").at(0).connectionID));
    EXPECT_TRUE(get(*p, "/p.jpg", 256));
    // One abandoned request and one that was answered: the cancelled load left nothing behind that
    // the later call could join or take as its result.
    EXPECT_EQ(server.requests("/p.jpg").size(), 2u);
}

TEST_F(RemoteImagePipelineTest, ASecondBucketAndANewPipelineAreAnsweredFromTheURLCache) {
    serveJPEG("/fresh.jpg");
    // By HTTP's rules this answer is stale at once, yet the pipeline is expected to read it back
    // without asking the server again, just like the fresh one.
    serveJPEG("/stale.jpg", {{"Cache-Control", "max-age=0"}});
    for (std::string path : {"/fresh.jpg", "/stale.jpg"}) {
        SCOPED_TRACE(path);
        auto p = pipeline();
        Image small = get(*p, path, 512);
        // The larger bucket comes second on purpose: 1024 pixels cannot come from the 512 bitmap
        // in memory, so the kept bytes have to be decoded again.
        Image large = get(*p, path, 1024);
        ASSERT_TRUE(small && large);
        EXPECT_NE(small, large);
        EXPECT_EQ(std::max(large->width, large->height), 1024);
        EXPECT_EQ(server.requests(path).size(), 1u);
    }
    // Its memory is empty and the bucket is new, so the unchanged request count shows that the
    // bytes were read from the folder.
    auto later = pipeline();
    EXPECT_TRUE(get(*later, "/stale.jpg", 256));
    EXPECT_EQ(server.requests("/stale.jpg").size(), 1u);
}

TEST_F(RemoteImagePipelineTest, FailedAnswersGiveNothingAndAreNotKept) {
    server.route("/missing.jpg", ScriptedResponse::text(404, "not here"));
    // A sign-in page in place of the picture: here the body is what fails, not the status.
    server.route("/page.jpg", ScriptedResponse{.headers = {{"Content-Type", "text/html"}},
                                               .body = "<!doctype html><html><body>Sign in</body></html>"});
    auto p = pipeline();
    for (std::string path : {"/missing.jpg", "/page.jpg"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(get(*p, path, 256));
        EXPECT_FALSE(p->cachedImage(server.url(path), 256));
        // Asking again must reach the server again, hence two requests per path: neither the
        // answer nor the failure is remembered.
        EXPECT_FALSE(get(*p, path, 256));
        EXPECT_EQ(server.requests(path).size(), 2u);
    }
}

// Thumbnails, avatars and the assistant's pictures all come through here: bytes that claim or
// hold far more pixels than any photo give no picture (the view keeps its placeholder), without
// being decoded, and are not kept.
TEST_F(RemoteImagePipelineTest, APictureBombAsThumbnailGivesNoPictureWithoutDecodingIt) {
    const std::vector<korvane::testing::PictureBomb> bombs = korvane::testing::pictureBombs();
    auto p = pipeline();
    // Made before the loop, so the check after it covers temporary files left by any of the bombs.
    korvane::testing::TemporaryFolderWatch temporary;
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(bomb.name);
        const std::string path = "/" + bomb.key;
        server.route(path,
                     ScriptedResponse{.headers = {{"Content-Type", bomb.contentType}}, .body = bomb.bytes});
        // Begins once the server has its copy of the body, to keep that copy out of the growth
        // measured for the load.
        const korvane::testing::PeakMemoryWatch memory;
        const auto start = std::chrono::steady_clock::now();
        // The largest bucket first and the smallest below, so a bomb has to be refused at both
        // ends of the range. The time limit catches a decode that is started and only then given
        // up.
        EXPECT_FALSE(get(*p, path, 4096));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (korvane::testing::PeakMemoryWatch::isMeaningful) {
            EXPECT_LT(memory.grownBytes(), std::uint64_t{64} << 20);
        }
        EXPECT_FALSE(get(*p, path, 256));
        EXPECT_EQ(server.requests(path).size(), 2u);
    }
    EXPECT_EQ(p->memoryCost(), 0u);
    EXPECT_EQ(temporary.created(), std::vector<std::string>());
}

// A picture refused for its place, or that turned out to be no picture, is never kept on disk,
// however its load ends (its caller gone before the decode was done among them): every later page
// that shows it fetches it anew rather than read it back and refuse it again at every start. One
// the disk cache kept from before, that no longer decodes, is dropped from it.
TEST_F(RemoteImagePipelineTest, ARefusedPictureIsNeverKeptOnDiskAndOneKeptBeforeIsDropped) {
    const korvane::testing::PictureBomb bomb = korvane::testing::nearBoundBomb("AVIF9000");
    server.route("/bomb",
                 ScriptedResponse{.headers = {{"Content-Type", bomb.contentType}}, .body = bomb.bytes});
    {
        // The scope ends this pipeline before the next one opens the same folder.
        auto p = pipeline();
        EXPECT_FALSE(get(*p, "/bomb", 256));
        // Its only caller gone while it downloads and decodes.
        Task<Image> gone = load(*p, "/bomb", 512);
        ASSERT_TRUE(waitForRequests("/bomb", 2));
        gone.cancel();
        loop.run(gone);
        // The task ends when its caller leaves, but work on the picture may still be running.
        // Waiting for zero running loads lets that work reach the point where it could have stored
        // something, which the next pipeline would then find.
        ASSERT_TRUE(loop.runUntil([&] { return p->runningLoads() == 0; }));
    }
    // The two loads above made two requests; a third shows that neither left the picture on the
    // disk.
    auto later = pipeline();
    EXPECT_FALSE(get(*later, "/bomb", 256));
    EXPECT_EQ(server.requests("/bomb").size(), 3u) << "the refused picture was read back from the disk";

    // As an earlier build kept it, before it was refused.
    {
        // Writes the bomb's bytes straight into the pipeline's folder under the address /kept,
        // past the pipeline's own checks. The scope closes this cache before a pipeline opens the
        // folder.
        URLCache earlier(1 << 20, 1 << 30, folder);
        earlier.store(server.url("/kept"),
                      HTTPData{{.status = 200, .headers = {{"Content-Type", bomb.contentType}}}, bomb.bytes});
    }
    // The server offers a good picture at the same address. A null result without a request can
    // then only mean that the kept bytes were read and refused.
    server.route("/kept", ScriptedResponse{.headers = {{"Content-Type", "image/jpeg"}}, .body = smallJPEG()});
    auto upgraded = pipeline();
    EXPECT_FALSE(get(*upgraded, "/kept", 256));
    EXPECT_TRUE(server.requests("/kept").empty());
    auto next = pipeline();
    EXPECT_TRUE(get(*next, "/kept", 256)) << "the dropped picture is fetched anew";
    EXPECT_EQ(server.requests("/kept").size(), 1u);
}

// Answers that never end, twenty at once: each is given up at its place's limit, and together
// they never hold more than the pipeline's bytes in flight; an ordinary picture loads beside them.
TEST_F(RemoteImagePipelineTest, EndlessAnswersStopAtTheirPlacesLimitWithinTheBytesInFlight) {
    const auto path = [](int index) { return "/endless/" + std::to_string(index); };
    for (int index = 0; index < 20; ++index) {
        // The body is sent in chunks, so no length is announced and the limit has to be applied
        // while the bytes arrive.
        server.route(path(index),
                     ScriptedResponse{.headers = {{"Content-Type", "image/jpeg"}},
                                      .generatedBodySize = std::numeric_limits<std::uint64_t>::max(),
                                      .generatedChunked = true});
    }
    serveJPEG("/p.jpg");
    RemoteImagePipeline::Configuration configuration;
    configuration.cacheDirectory = folder;
    RemoteImagePipeline p(configuration);
    const korvane::testing::PeakMemoryWatch memory;
    std::vector<Task<Image>> loads;
    for (int index = 0; index < 20; ++index) {
        // Odd indexes ask for 256 and even ones for 4096, so loads with different limits compete
        // for the same bytes in flight.
        loads.push_back(load(p, path(index), index % 2 ? 256 : 4096));
    }
    // Started last, behind the twenty endless ones, so it also shows that they do not shut an
    // ordinary picture out.
    loads.push_back(load(p, "/p.jpg", 256));
    for (Task<Image>& each : loads) {
        loop.run(each);
    }
    for (int index = 0; index < 20; ++index) {
        EXPECT_FALSE(p.cachedImage(server.url(path(index)), index % 2 ? 256 : 4096)) << index;
    }
    EXPECT_TRUE(p.cachedImage(server.url("/p.jpg"), 256));
    EXPECT_LE(p.peakBodyBytes(), configuration.bodyBytesInFlight);
    // Guards the check above, which would also hold if hardly anything had been downloaded: more
    // than one thumbnail's limit must have been held at some moment.
    EXPECT_GT(p.peakBodyBytes(), RemoteImagePipeline::maximumDownloadSize(256));
    if (korvane::testing::PeakMemoryWatch::isMeaningful) {
        EXPECT_LT(memory.grownBytes(), configuration.bodyBytesInFlight + (std::uint64_t{64} << 20));
    }
}

// Pictures their decoder holds whole, twenty of each at once at a thumbnail's size: all are shown,
// waiting their turn for the process's decoding memory, which they never pass together.
TEST_F(RemoteImagePipelineTest, PicturesNearTheirPlacesBoundManyAtOnceAreShownWithinTheBudget) {
    auto p = pipeline();
    ByteBudget& budget = PictureLimits::decodingBudget();
    for (const korvane::testing::PictureBomb& picture : korvane::testing::picturesNearTheThumbnailBound()) {
        SCOPED_TRACE(picture.name);
        // The budget belongs to the whole process, so the peak left by earlier tests or pictures
        // has to be cleared first.
        budget.resetPeak();
        std::vector<Task<Image>> loads;
        for (int index = 0; index < 20; ++index) {
            // An address for each load, or the twenty would share one download and one decode and
            // put no pressure on the budget.
            const std::string path = "/" + picture.key + "/" + std::to_string(index);
            server.route(path, ScriptedResponse{.headers = {{"Content-Type", picture.contentType}},
                                                .body = picture.bytes});
            loads.push_back(load(*p, path, 512));
        }
        int shown = 0;
        for (Task<Image>& each : loads) {
            shown += loop.run(each) != nullptr;
        }
        EXPECT_EQ(shown, 20);
        EXPECT_LE(budget.peak(), PictureLimits::decodingCapacity);
    }
}

TEST_F(RemoteImagePipelineTest, RequestsAreAnonymousWithTheApplicationsUserAgent) {
    serveJPEG("/p.jpg");
    auto p = pipeline();
    get(*p, "/p.jpg", 256);
    auto request = server.requests("/p.jpg").at(0);
    EXPECT_EQ(request.header("User-Agent"), "korvane-desktop/" + appVersion());
    // A list of what is allowed rather than of what is forbidden: a cookie, a referrer or a
    // language header would fail here without being named.
    for (const auto& [name, value] : request.headers) {
        const std::string lower = Text::asciiLowercased(name);
        EXPECT_TRUE(lower == "host" || lower == "user-agent" || lower == "accept" ||
                    lower == "accept-encoding")
            << name << ": " << value;
    }
}

TEST_F(RemoteImagePipelineTest, OneQuarterTurnedPhotoComesOutUprightAtTheBucket) {
    TemporaryDirectory media;
    // Orientation 6 in EXIF means the stored picture is shown turned a quarter clockwise. 6000 ×
    // 4000 becomes 4000 × 6000, so the height is the longer side and gets the 256 pixels, the
    // width about 171.
    std::string path = korvane::testing::makeHalvesJPEG(media.path(), "turned.jpg", 6000, 4000);
    korvane::testing::setOrientation(path, 6);
    server.route("/turned.jpg", ScriptedResponse{.body = korvane::testing::readText(path)});
    auto p = pipeline();
    Image image = get(*p, "/turned.jpg", 256);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->height, 256);
    EXPECT_LT(image->width, image->height);
    // Turned clockwise: the red left half is now on top.
    auto pixel = [&](int x, int y) {
        // Rows are bytesPerRow() apart and a pixel takes four bytes, so column 10 begins 40 bytes
        // into its row.
        return &image->pixels[static_cast<std::size_t>(y * image->bytesPerRow() + x * 4)];
    };
    EXPECT_GT(pixel(image->width / 2, 10)[2], 200);                 // red (BGRA)
    EXPECT_GT(pixel(image->width / 2, image->height - 10)[0], 200); // blue
}

TEST_F(RemoteImagePipelineTest, AnotherOwnerOrEnvironmentPurgesWhileQuittingKeepsTheCache) {
    serveJPEG("/p.jpg");
    const RemoteImagePipeline::Owner alice{"1", "default"};
    struct Step {
        const char* name;
        RemoteImagePipeline::Owner owner;
        bool downloads;
    };
    // Each step is a new start of the application over the same cache folder.
    const std::vector<Step> steps{
        {"first run", alice, true},
        {"the same account again", alice, false},
        {"signed out by the command-line tool while closed", {std::nullopt, "default"}, true},
        {"signed in again", alice, true},
        {"another server environment", {"1", "staging"}, true},
        {"another account", {"2", "staging"}, true},
    };
    // Grows with the steps, since one server counts for all of them: 1, 1, 2, 3, 4, 5. Being
    // signed out is an owner of its own, so signing in again as the same account downloads too.
    std::size_t expected = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        auto p = pipeline();
        // Must come before the load: this is where the owner is compared with the one the folder
        // was last used for, and the cache emptied if they differ.
        p->followOwner(step.owner);
        ASSERT_TRUE(get(*p, "/p.jpg", 256));
        expected += step.downloads ? 1 : 0;
        EXPECT_EQ(server.requests("/p.jpg").size(), expected);
    }
}

TEST_F(RemoteImagePipelineTest, AnAccountChangeDropsMemoryDiskAndLoadsAndAnOldLoadNeverStores) {
    serveJPEG("/p.jpg");
    server.route("/slow.jpg", ScriptedResponse{.body = smallJPEG(), .gate = "go"});
    // The account hook is a template; an id is all that this test's user type gives it.
    struct User {
        std::string id;
    };
    auto hooks = BasicRuntimeHooks<User>::make({}, clock);
    auto p = pipeline();
    followAccountForRemoteImages<User>(*hooks, "default", User{"1"}, *p);
    ASSERT_TRUE(get(*p, "/p.jpg", 256));
    auto old = load(*p, "/slow.jpg", 256);
    ASSERT_TRUE(waitForRequests("/slow.jpg", 1));

    // The loop does not run between this call and the two checks below, so the bitmap and the
    // running load must be gone by the time it returns.
    hooks->tellAccountObservers(User{"2"});
    EXPECT_FALSE(p->cachedImage(server.url("/p.jpg"), 256));
    EXPECT_FALSE(p->isLoading(RemoteImagePipeline::key(server.url("/slow.jpg"), 256)));
    // Opened only after the change, so the old download's answer arrives, if at all, under the new
    // account. It must neither reach its caller nor be charged to memory.
    server.openGate("go");
    EXPECT_FALSE(loop.run(old));
    EXPECT_EQ(p->memoryCost(), 0u);

    ASSERT_TRUE(get(*p, "/p.jpg", 256));
    ASSERT_TRUE(get(*p, "/slow.jpg", 256));
    // One request before the change and one after it for each address: nothing of the first
    // account's, in memory or on disk, answered the second.
    EXPECT_EQ(server.requests("/p.jpg").size(), 2u);
    EXPECT_EQ(server.requests("/slow.jpg").size(), 2u);
    EXPECT_TRUE(loop.runUntil([&] {
        std::size_t entries = 0;
        for (auto& entry : std::filesystem::directory_iterator(folder.parent_path())) {
            entries += entry.path().filename().string().find(".purged-") == std::string::npos ? 1 : 0;
        }
        return entries == 2; // the cache folder and the owner record, nothing renamed aside left
    }));
}
