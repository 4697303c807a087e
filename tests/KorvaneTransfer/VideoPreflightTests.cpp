/*
 * Checks the lookup of already uploaded videos and the reading of storage figures, both of which
 * must let an upload go on when the service fails. Lists are split into chunks and handed to a
 * fake fetch, whose answers are merged into one map while progress is reported. A manual clock
 * holds answers back, so the tests can see how many requests are out at once. The fixture gathers
 * progress, log lines and calls of the unavailable callback for the tests to compare.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneTransfer/video/DesktopVideoPreflight.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// The size equals the index, so a test can tell from a size alone which identity it has.
std::vector<VideoUploadIdentity> identities(std::size_t count) {
    std::vector<VideoUploadIdentity> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back({"video-" + std::to_string(i), "clip" + std::to_string(i) + ".mp4", std::int64_t(i)});
    }
    return out;
}

struct VideoPreflightTest : ::testing::Test {
    TestLoop loop;
    // The clock takes its settler from the loop, so the loop has to be declared first.
    ManualClock clock{loop.settler()};
    std::shared_ptr<MemoryLogDestination> lines = std::make_shared<MemoryLogDestination>();
    std::shared_ptr<KorvaneLogger> logger = std::make_shared<KorvaneLogger>(
        LogLevel::trace, OrderedJSON::Object{}, std::vector<std::string>{}, lines);
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    int unavailable = 0;

    // Runs the lookup to its end in one call. It suits fetches that do not wait on the clock,
    // since nobody can advance the clock while the loop is running here.
    std::map<std::string, std::int64_t> check(std::vector<VideoUploadIdentity> list,
                                              DesktopVideoPreflight::Fetch fetch) {
        return loop.run([&]() -> Async<std::map<std::string, std::int64_t>> {
            co_return co_await DesktopVideoPreflight::existingUploads(
                std::move(list), std::move(fetch), logger,
                [this](std::size_t done, std::size_t total) { progress.emplace_back(done, total); },
                [this] { ++unavailable; });
        });
    }
};

} // namespace

TEST_F(VideoPreflightTest, AsksInChunksOfFiveHundredTwoAtATime) {
    std::vector<std::size_t> sizes;
    int running = 0, most = 0;
    auto fetch = [&](std::vector<VideoUploadIdentity> chunk) -> Async<DesktopVideoPreflight::Matches> {
        sizes.push_back(chunk.size());
        // The peak is recorded before the sleep and the count lowered after it, so two overlapping
        // fetches show as 2.
        most = std::max(most, ++running);
        // Both workers are out before either answers.
        co_await clock.sleep(1s);
        --running;
        DesktopVideoPreflight::Matches found;
        for (const auto& identity : chunk) {
            // Sizes run from 0 to 1000, so the multiples of 100 give 11 matches. The added 7 makes
            // the answer differ from the size sent, which proves that the fetched value is what
            // comes back: 1007 for video-1000.
            if (identity.sizeBytes % 100 == 0) {
                found.emplace_back(identity.clientKey, identity.sizeBytes + 7);
            }
        }
        co_return found;
    };
    // Spawned rather than run through check, because the clock has to be moved while the lookup is
    // under way.
    auto task = spawn(loop, [&]() -> Async<std::map<std::string, std::int64_t>> {
        co_return co_await DesktopVideoPreflight::existingUploads(
            identities(1001), fetch, logger,
            [this](std::size_t d, std::size_t t) { progress.emplace_back(d, t); }, [this] { ++unavailable; });
    });
    // Lets both workers reach their sleep; the third chunk must not have been asked for yet.
    loop.runUntilIdle();
    EXPECT_EQ(sizes.size(), 2u);
    // The first second answers the two full chunks and lets a worker take the last identity; the
    // second one answers that.
    clock.advance(1s);
    clock.advance(1s);
    auto matches = loop.run(task);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 1}));
    EXPECT_EQ(most, 2);
    // One report for each chunk. Just the last is compared, as it holds the full total.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress.back(), (std::pair<std::size_t, std::size_t>{1001, 1001}));
    EXPECT_EQ(matches.size(), 11u);
    EXPECT_EQ(matches.at("video-1000"), 1007);
    EXPECT_EQ(unavailable, 0);
    EXPECT_TRUE(lines->lines().empty());
}

TEST_F(VideoPreflightTest, NoIdentitiesAskNothing) {
    int fetches = 0;
    auto matches = check({}, [&](std::vector<VideoUploadIdentity>) -> Async<DesktopVideoPreflight::Matches> {
        ++fetches;
        co_return DesktopVideoPreflight::Matches{};
    });
    EXPECT_TRUE(matches.empty());
    EXPECT_EQ(fetches, 0);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(unavailable, 0);
}

TEST_F(VideoPreflightTest, OneFailingChunkMakesTheCheckUnavailable) {
    int fetches = 0;
    auto fetch = [&](std::vector<VideoUploadIdentity> chunk) -> Async<DesktopVideoPreflight::Matches> {
        // Numbers the calls from 0, so the second one throws at once while the first is still
        // asleep.
        int n = fetches++;
        if (n == 1) {
            throw Error("service unavailable");
        }
        // The other worker's chunk, already out, is still answered and counted.
        co_await clock.sleep(1s);
        co_return DesktopVideoPreflight::Matches{{chunk.front().clientKey, 1}};
    };
    auto task = spawn(loop, [&]() -> Async<std::map<std::string, std::int64_t>> {
        co_return co_await DesktopVideoPreflight::existingUploads(
            identities(1800), fetch, logger,
            [this](std::size_t d, std::size_t t) { progress.emplace_back(d, t); }, [this] { ++unavailable; });
    });
    loop.runUntilIdle();
    clock.advance(1s);
    auto matches = loop.run(task);
    // The first chunk did find a match, but a partial answer is dropped as a whole.
    EXPECT_TRUE(matches.empty());
    EXPECT_EQ(fetches, 2); // no chunk starts after the failure
    EXPECT_EQ(unavailable, 1);
    // The failed chunk counts as done too: two chunks of 500 make 1000 of 1800, and the remaining
    // 800 are not reported.
    EXPECT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress.back(), (std::pair<std::size_t, std::size_t>{1000, 1800}));
    auto logged = lines->lines();
    ASSERT_EQ(logged.size(), 1u);
    // The record is parsed, so the checks do not depend on how its fields are ordered or spaced.
    OrderedJSON record = OrderedJSON::parse(logged[0]);
    EXPECT_EQ(*record.member("level")->stringValue(), "warn");
    EXPECT_EQ(*record.member("event")->stringValue(), "upload.video.preflight_unavailable");
    EXPECT_EQ(*record.member("msg")->stringValue(),
              "Video duplicate check unavailable; uploading without it");
    EXPECT_EQ(*record.member("err")->member("message")->stringValue(), "service unavailable");
}

TEST_F(VideoPreflightTest, EveryFailureIsAbsorbedAndLoggedOnce) {
    // 2500 identities make five chunks and every fetch fails, yet one warning and one callback are
    // expected.
    auto matches = check(identities(2500),
                         [](std::vector<VideoUploadIdentity>) -> Async<DesktopVideoPreflight::Matches> {
                             throw Error("down");
                             // Not reached, but the keyword makes the lambda a coroutine; without
                             // it the error would be thrown by the call itself instead of inside
                             // the coroutine.
                             co_return DesktopVideoPreflight::Matches{};
                         });
    EXPECT_TRUE(matches.empty());
    EXPECT_EQ(unavailable, 1);
    EXPECT_EQ(lines->lines().size(), 1u);
    // Without a logger or callbacks nothing is told, and still nothing fails.
    auto quiet = loop.run([&]() -> Async<std::map<std::string, std::int64_t>> {
        co_return co_await DesktopVideoPreflight::existingUploads(
            identities(3), [](std::vector<VideoUploadIdentity>) -> Async<DesktopVideoPreflight::Matches> {
                throw Error("down");
                co_return DesktopVideoPreflight::Matches{};
            });
    });
    EXPECT_TRUE(quiet.empty());
}

TEST(VideoPreflightStorage, ReadsTheFiguresAsTheServiceWritesThem) {
    // Figures may come as numbers, text, booleans or null. Fractions are cut toward zero, so -3.7
    // becomes -3, and text must be a number as a whole, which rules out "12abc". One unreadable
    // figure voids the pair. The range ends short of the 64-bit limit: 9e18 would fit but is
    // refused, while 8.9e18 is taken.
    struct Case {
        OrderedJSON used, quota;
        std::optional<UploadStorage> storage;
    } cases[] = {
        {123, 456, UploadStorage{123, 456}},
        {" 123 ", "\n456\t", UploadStorage{123, 456}},
        {"", nullptr, UploadStorage{0, 0}},
        {true, false, UploadStorage{1, 0}},
        {12.9, -3.7, UploadStorage{12, -3}},
        {"1e3", "+5", UploadStorage{1000, 5}},
        {"x", 1, std::nullopt},
        {"12abc", 1, std::nullopt},
        {OrderedJSON::Array{}, 1, std::nullopt},
        {OrderedJSON::Object{}, 1, std::nullopt},
        {"inf", 1, std::nullopt},
        {9e18, 1, std::nullopt},
        {-9e18, 1, std::nullopt},
        {8.9e18, 1, UploadStorage{8900000000000000000, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(OrderedJSON::text(c.used, 0) + " " + OrderedJSON::text(c.quota, 0));
        EXPECT_EQ(DesktopVideoPreflight::storageFigures(c.used, c.quota), c.storage);
    }

    TestLoop loop;
    // Runs the asynchronous form to its end, so each expectation below compares a plain value.
    auto ask = [&](DesktopVideoPreflight::StorageFetch fetch) {
        return loop.run([&]() -> Async<std::optional<UploadStorage>> {
            co_return co_await DesktopVideoPreflight::storage(fetch);
        });
    };
    // The fetched pair goes through the same reading rules as above: padded text beside a number.
    EXPECT_EQ(ask([]() -> Async<std::optional<std::pair<OrderedJSON, OrderedJSON>>> {
                  co_return std::pair<OrderedJSON, OrderedJSON>{" 123 ", 456};
              }),
              (UploadStorage{123, 456}));
    EXPECT_EQ(
        ask([]() -> Async<std::optional<std::pair<OrderedJSON, OrderedJSON>>> { co_return std::nullopt; }),
        std::nullopt);
    // An error from the fetch ends like a missing answer, with no storage figures and nothing
    // thrown.
    EXPECT_EQ(ask([]() -> Async<std::optional<std::pair<OrderedJSON, OrderedJSON>>> {
                  throw Error("offline");
                  co_return std::nullopt;
              }),
              std::nullopt);
}
