/*
 * Tests how the pager keeps its list right when page requests overlap, fail or come back late. The
 * pager gets a page function that records the request, sleeps on a manual clock and then reads a
 * real catalog store. A test starts loads as tasks, waits until they sleep and advances the clock
 * to choose which answer lands first. The recorded requests show what was asked for, or that
 * nothing was.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Catalog/LocalCatalogStore.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoPager.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// A real catalog file with one folder of 500 photos; every page request waits on the manual
// clock for the delay the test set, so answers arrive in the order a case needs.
struct LocalPhotoPagerTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
    korvane::testing::TemporaryDirectory folder;
    std::shared_ptr<LocalCatalogStore> store;
    std::string folderId;
    struct Request {
        std::string folderId;
        int offset;
        int limit;
    };
    std::vector<Request> requests;
    std::chrono::milliseconds delay{0};
    bool failNext = false;
    // The failure flag is taken and cleared before the sleep, so it belongs to this request even
    // if another starts meanwhile; delay is likewise read here, and later changes affect later
    // requests only. The store is read after the sleep, so an answer shows the catalog as it is at
    // that moment.
    LocalPhotoPager pager{[this](std::string id, int offset, int limit) -> Async<LocalCatalogStore::Page> {
        requests.push_back({id, offset, limit});
        const bool fail = std::exchange(failNext, false);
        co_await clock.sleep(delay);
        if (fail) {
            throw std::runtime_error("");
        }
        co_return co_await store->page(id, "", offset, limit);
    }};

    void SetUp() override {
        store = loop.run(LocalCatalogStore::open(folder / "catalog.sqlite"));
        std::filesystem::create_directories(folder / "photos");
        folderId = loop.run(store->addFolder(folder / "photos"));
        addPhotos(500, "g1");
    }
    void TearDown() override { loop.run(store->close()); }

    // Ids depend on the index alone, so a second call updates existing photos instead of adding
    // more, and moves them to the new generation. The last number falls by 1000 per photo, and the
    // pager lists id-0 first.
    void addPhotos(int count, const std::string& generation) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "IMG_" + std::to_string(1000 + i) + ".jpg";
            DiscoveredFile file{folder / ("photos/" + name), name, name, "jpg", 1000 + i,
                                1.7e12 - i * 1000.0};
            LocalPhotoMetadata metadata;
            loop.run(store->upsertImage("id-" + std::to_string(i), file, metadata, std::nullopt, folderId,
                                        generation));
        }
    }

    // Runs the work in the background, where loop.run would wait for an answer that cannot come
    // until the test advances the clock. The work is moved out when awaited, so it runs once.
    Task<void> start(Async<void> work) {
        return spawn(loop, [w = std::make_shared<Async<void>>(std::move(work))]() -> Async<void> {
            co_await std::move(*w);
        });
    }
    // Returns as soon as one request sleeps. With one already asleep it would not wait for a
    // second, so the overlapping case below waits for a count of two instead.
    void settle() {
        loop.runUntil([&] { return clock.sleeperCount() > 0; }, 2s);
    }
};

TEST_F(LocalPhotoPagerTest, firstLoadIsPendingThenListsAPageAndPagesOn) {
    delay = 10ms;
    auto first = start(pager.load(folderId));
    settle();
    EXPECT_TRUE(pager.isPending());
    clock.advance(10ms);
    loop.run(first);
    EXPECT_FALSE(pager.isPending());
    EXPECT_EQ(pager.images().size(), 200u);
    EXPECT_EQ(pager.totalCount(), 500);
    EXPECT_EQ(pager.images().front().id, "id-0");

    delay = 0ms;
    loop.run(pager.loadMore());
    EXPECT_EQ(pager.images().size(), 400u);
    // A reload of the shown folder replaces the list by a window of all it lists, without a
    // pending state.
    delay = 10ms;
    auto reload = start(pager.load(folderId));
    settle();
    EXPECT_FALSE(pager.isPending());
    EXPECT_EQ(pager.images().size(), 400u);
    clock.advance(10ms);
    loop.run(reload);
    EXPECT_EQ(requests.back().offset, 0);
    // Two pages of 200 were listed, so the reload asks for 400 from offset 0 in one request and
    // the list keeps its length.
    EXPECT_EQ(requests.back().limit, 400);
    EXPECT_EQ(pager.images().size(), 400u);

    ASSERT_EQ(pager.neighbor("id-0", -1), std::nullopt);
    EXPECT_EQ(pager.neighbor("id-0", 1)->id, "id-1");
    EXPECT_EQ(pager.neighbor("id-399", 1), std::nullopt);
    EXPECT_EQ(pager.neighbor("unlisted", 1), std::nullopt);
    EXPECT_EQ(pager.index("id-7"), 7u);
}

TEST_F(LocalPhotoPagerTest, aNextPageDuringAReloadIsDroppedAndTheReloadClearsLoadingMore) {
    loop.run(pager.load(folderId));
    delay = 20ms;
    auto more = start(pager.loadMore());
    settle();
    EXPECT_TRUE(pager.loadingMore());
    delay = 10ms;
    auto reload = start(pager.load(folderId));
    loop.runUntil([&] { return clock.sleeperCount() == 2; }, 2s);
    // The reload wakes at 10 ms, the older next page at 20 ms. That late page would have made the
    // list 400 long; it is dropped and 200 remain.
    clock.advance(10ms);
    loop.run(reload);
    EXPECT_FALSE(pager.loadingMore());
    EXPECT_EQ(pager.images().size(), 200u);
    clock.advance(10ms);
    loop.run(more);
    EXPECT_EQ(pager.images().size(), 200u);
    EXPECT_FALSE(pager.loadingMore());
}

TEST_F(LocalPhotoPagerTest, noFolderWhileALoadIsInFlightEmptiesTheListAndDropsTheAnswer) {
    delay = 10ms;
    auto first = start(pager.load(folderId));
    settle();
    // Completes without the clock moving. The first load is still asleep, and its 200 photos must
    // not fill the list when it wakes.
    loop.run(pager.load(std::nullopt));
    EXPECT_FALSE(pager.isPending());
    clock.advance(10ms);
    loop.run(first);
    EXPECT_TRUE(pager.images().empty());
    EXPECT_EQ(pager.folderId(), std::nullopt);
    EXPECT_EQ(pager.totalCount(), 0);
}

TEST_F(LocalPhotoPagerTest, loadMoreDoesNothingUnlessAPageIsDue) {
    loop.run(pager.loadMore());
    EXPECT_TRUE(requests.empty());
    delay = 10ms;
    auto first = start(pager.load(folderId));
    settle();
    loop.run(pager.loadMore());
    EXPECT_EQ(requests.size(), 1u);
    clock.advance(10ms);
    loop.run(first);
    auto more = start(pager.loadMore());
    settle();
    loop.run(pager.loadMore());
    EXPECT_EQ(requests.size(), 2u);
    clock.advance(10ms);
    loop.run(more);
}

TEST_F(LocalPhotoPagerTest, aShrunkTotalStopsPaging) {
    loop.run(pager.load(folderId));
    // The folder is rescanned and now holds 150 photos.
    addPhotos(150, "g2");
    loop.run(store->finishScan(folderId, "g2", "2026-01-01T00:00:00.000Z"));
    // The scan's end leaves the 150 photos of g2. The request still starts at offset 200, past the
    // end, and brings no photos but the new total. With 200 listed against 150, no page is due,
    // and the next call sends no request.
    loop.run(pager.loadMore());
    EXPECT_EQ(pager.totalCount(), 150);
    EXPECT_EQ(pager.images().size(), 200u);
    EXPECT_FALSE(pager.hasNextPage());
    const auto asked = requests.size();
    loop.run(pager.loadMore());
    EXPECT_EQ(requests.size(), asked);
}

TEST_F(LocalPhotoPagerTest, failuresShowOnlyOnAnEmptyListAndNextPagesFailSilently) {
    failNext = true;
    loop.run(pager.load(folderId));
    // The exception carries an empty message, so this general text is what the pager shows.
    EXPECT_EQ(pager.error(), "The local photo action failed");
    EXPECT_FALSE(pager.isPending());
    loop.run(pager.load(folderId));
    EXPECT_EQ(pager.error(), std::nullopt);
    failNext = true;
    loop.run(pager.loadMore());
    EXPECT_FALSE(pager.loadingMore());
    EXPECT_EQ(pager.images().size(), 200u);
    // With 200 photos listed, a failed reload keeps them and sets no error, unlike the failed
    // first load above.
    failNext = true;
    loop.run(pager.load(folderId));
    EXPECT_EQ(pager.error(), std::nullopt);
    EXPECT_EQ(pager.images().size(), 200u);
}

} // namespace
