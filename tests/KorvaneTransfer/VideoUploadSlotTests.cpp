/*
 * Tests the slot that holds the one active video upload: how it starts a transfer, passes its
 * reports on, aborts it and waits for it to end. Most tests use one loop for both of the slot's
 * executors and a manual clock, so a transfer stays suspended until the test moves on. The report
 * test gives the owner a second loop to tell a report that was made from one that was delivered.
 */
#include "Concurrency/Attempt.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/video/VideoUploadSlot.h"

#include <gtest/gtest.h>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

using Event = VideoUploadSlot::Event;

class VideoUploadSlotTest : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    VideoUploadSlot slot{loop, loop};
    std::vector<Event> events;

    Task<std::int64_t> start(std::function<Async<std::int64_t>(VideoTransferHooks)> transfer) {
        return slot.start("video-1", std::move(transfer),
                          [this](const Event& event) { events.push_back(event); }, {});
    }
};

// The transfer a take-down must wait for: it does not stop when cancelled, because what it waits
// on (its last request, say) is not its own to cancel.
TEST_F(VideoUploadSlotTest, ShutdownCancelsTheTransferAndReturnsOnlyAfterItHasEnded) {
    // A task of its own, so cancelling the transfer does not cancel it; it ends only when the
    // clock is advanced by a second.
    Task<void> lastRequest = spawn(loop, [&]() -> Async<void> { co_await clock.sleep(1s); });
    bool cancelled = false;
    Task<std::int64_t> work = start([&](VideoTransferHooks) -> Async<std::int64_t> {
        co_await lastRequest;
        cancelled = currentTask().isCancelled();
        co_return 7;
    });
    // Brings the transfer to its wait before the shutdown is asked for; otherwise it might be
    // cancelled before it had begun.
    loop.runUntilIdle();
    Task<void> shutdown = spawn(loop, [&]() -> Async<void> { co_await slot.shutdown(); });
    loop.runUntilIdle();
    EXPECT_FALSE(shutdown.isFinished());
    EXPECT_FALSE(work.isFinished());

    clock.advance(1s);
    loop.run(shutdown);
    EXPECT_TRUE(work.isFinished());
    EXPECT_TRUE(cancelled);
}

TEST_F(VideoUploadSlotTest, ATransferStartedAfterShutdownNeverRuns) {
    loop.run(slot.shutdown());
    bool ran = false;
    Task<std::int64_t> work = start([&](VideoTransferHooks) -> Async<std::int64_t> {
        ran = true;
        co_return 7;
    });
    // The attempt turns the cancellation into a value, so the test can inspect it instead of
    // having it thrown out of the run.
    auto ended = loop.run(attempt(work));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(isCancellation(ended.error()));
    loop.run(slot.drain());
    EXPECT_TRUE(events.empty());
}

// The transfer reports from a thread of its own; the slot hands every report over on the
// owner's executor (here a second loop, run only when the test says), in order, and the drain
// returns only after the last one.
TEST(VideoUploadSlotReports, FromAnotherThreadTheyArriveInOrderAndTheDrainWaitsForTheLast) {
    TestLoop loop;
    TestLoop owner;
    VideoUploadSlot slot{owner, loop};
    std::vector<Event> events;
    bool finalizingSeenFirst = false;
    Task<std::int64_t> work = slot.start(
        "video-1",
        [&](VideoTransferHooks hooks) -> Async<std::int64_t> {
            std::thread reporter([&] {
                hooks.onStage(UploadItemStage::uploading);
                for (int n = 1; n <= 50; ++n) {
                    hooks.onProgress(n / 50.0);
                }
                hooks.onStage(UploadItemStage::finalizing);
                // The flag is up before its report can have arrived.
                finalizingSeenFirst = slot.isFinalizing();
            });
            // Joined before the id is returned, so all the reports have been made by the time the
            // transfer ends.
            reporter.join();
            co_return 7;
        },
        [&](const Event& event) { events.push_back(event); }, {});
    EXPECT_EQ(loop.run(work), 7);
    EXPECT_TRUE(finalizingSeenFirst);

    Task<void> drained = spawn(loop, [&]() -> Async<void> { co_await slot.drain(); });
    loop.runUntilIdle();
    EXPECT_FALSE(drained.isFinished());
    // The transfer is over, yet nothing has been delivered, because the owner's loop has not run.
    EXPECT_TRUE(events.empty());
    owner.runUntilIdle();
    loop.run(drained);
    // One stage, 50 fractions and one more stage make 52. The first stage takes index 0, so
    // fraction n sits at index n: events[25] is 0.5.
    ASSERT_EQ(events.size(), 52u);
    EXPECT_EQ(events.front(), Event(UploadItemStage::uploading));
    for (int n = 1; n <= 50; ++n) {
        EXPECT_EQ(events[static_cast<std::size_t>(n)], Event(n / 50.0));
    }
    EXPECT_EQ(events.back(), Event(UploadItemStage::finalizing));
}

TEST_F(VideoUploadSlotTest, AnAbortHoldsOnlyForTheActiveUploadAndEndsWithIt) {
    EXPECT_FALSE(slot.abort(VideoUploadSlot::AbortReason::cancel));
    EXPECT_EQ(slot.abortReason(), std::nullopt);

    Task<std::int64_t> work = start([&](VideoTransferHooks) -> Async<std::int64_t> {
        // The clock is never advanced here, so only the abort can end this transfer.
        co_await clock.sleep(1h);
        co_return 7;
    });
    EXPECT_TRUE(slot.holds("video-1"));
    EXPECT_FALSE(slot.holds("video-2"));
    EXPECT_FALSE(slot.isFinalizing());

    EXPECT_TRUE(slot.abort(VideoUploadSlot::AbortReason::interrupt));
    EXPECT_TRUE(isCancellation(loop.run(attempt(work)).error()));
    // The reason outlasts the transfer itself and is cleared only by finish, so it can still be
    // read once the work has ended.
    EXPECT_EQ(slot.abortReason(), VideoUploadSlot::AbortReason::interrupt);

    slot.finish();
    EXPECT_FALSE(slot.isBusy());
    EXPECT_EQ(slot.abortReason(), std::nullopt);
}

} // namespace
