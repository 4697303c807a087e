#include "Concurrency/Attempt.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/video/VideoUploadSlot.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

class VideoUploadSlotTest : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    VideoUploadSlot slot{loop};
    std::shared_ptr<Locked<bool>> finalizing = std::make_shared<Locked<bool>>(false);
};

// The transfer a take-down must wait for: it does not stop when cancelled, because what it waits
// on (its last request, say) is not its own to cancel.
TEST_F(VideoUploadSlotTest, ShutdownCancelsTheTransferAndReturnsOnlyAfterItHasEnded) {
    Task<void> lastRequest = spawn(loop, [&]() -> Async<void> { co_await clock.sleep(1s); });
    bool cancelled = false;
    Task<std::int64_t> work = slot.start("video-1", finalizing, [&]() -> Async<std::int64_t> {
        co_await lastRequest;
        cancelled = currentTask().isCancelled();
        co_return 7;
    });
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
    Task<std::int64_t> work = slot.start("video-1", finalizing, [&]() -> Async<std::int64_t> {
        ran = true;
        co_return 7;
    });
    auto ended = loop.run(attempt(work));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(isCancellation(ended.error()));
}

TEST_F(VideoUploadSlotTest, AnAbortHoldsOnlyForTheActiveUploadAndEndsWithIt) {
    EXPECT_FALSE(slot.abort(VideoUploadSlot::AbortReason::cancel));
    EXPECT_EQ(slot.abortReason(), std::nullopt);

    Task<std::int64_t> work = slot.start("video-1", finalizing, [&]() -> Async<std::int64_t> {
        co_await clock.sleep(1h);
        co_return 7;
    });
    EXPECT_TRUE(slot.holds("video-1"));
    EXPECT_FALSE(slot.holds("video-2"));
    EXPECT_FALSE(slot.isFinalizing());
    finalizing->withLock([](bool& flag) { flag = true; });
    EXPECT_TRUE(slot.isFinalizing());

    EXPECT_TRUE(slot.abort(VideoUploadSlot::AbortReason::interrupt));
    EXPECT_TRUE(isCancellation(loop.run(attempt(work)).error()));
    EXPECT_EQ(slot.abortReason(), VideoUploadSlot::AbortReason::interrupt);

    slot.finish();
    EXPECT_FALSE(slot.isBusy());
    EXPECT_FALSE(slot.isFinalizing());
    EXPECT_EQ(slot.abortReason(), std::nullopt);
}

} // namespace
