/*
 * Exercises the hub commands that act on files already listed: retry, remove, discard, history and
 * check again. A test seeds items through addBatch, which makes the scripted halves publish a
 * state and then empties their call logs, so what the logs hold afterwards comes from the command
 * under test. Results are read from two sides: the hub's own state, and the order and number of
 * calls that reached each half. Tests of the turn signal, the scan progress reporter and callbacks
 * from several threads stand beside them and build their own objects without the fixture.
 */
#include "Concurrency/TurnSignal.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "UploadHubFixture.h"

#include <algorithm>
#include <thread>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

TEST(TurnSignal, OpensOnceForEveryWaiterAndStaysOpen) {
    TestLoop loop;
    TurnSignal signal;
    std::vector<int> resumed;
    std::vector<Task<void>> waiters;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop has ended before any task gets past its
        // wait.
        waiters.push_back(spawn(loop, [&signal, &resumed, i]() -> Async<void> {
            co_await signal.wait();
            resumed.push_back(i);
        }));
    }
    // Brings all three tasks up to their wait; the empty list proves that none slipped through
    // before open().
    loop.runUntilIdle();
    EXPECT_TRUE(resumed.empty());
    signal.open();
    loop.runUntilIdle();
    EXPECT_EQ(resumed, (std::vector<int>{0, 1, 2}));
    // A wait that begins after open() has to finish without a second open(), or this run would not
    // end.
    loop.run([&]() -> Async<void> { co_await signal.wait(); });
    EXPECT_TRUE(signal.isOpen());
}

TEST(ScanProgress, ReportsOnlyGrowingCountsWhileOpen) {
    TestLoop loop;
    Channel<TransferEvent> events;
    ScanProgress progress(events);
    // 5 is new, 3 is lower, the second 5 equals the last count and 7 grows again, so two events go
    // out.
    for (int count : {5, 3, 5, 7}) {
        progress.report(count);
    }
    progress.close();
    // A count after close() is neither sent nor remembered: completed() still answers 7.
    progress.report(9);
    // Ends the stream so that the reading loop below gets an empty event and stops; the events
    // sent so far are still delivered first.
    events.finish();
    std::vector<int> seen;
    loop.run([&]() -> Async<void> {
        while (auto event = co_await events.next()) {
            seen.push_back(event->review->completed);
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{5, 7}));
    EXPECT_EQ(progress.completed(), 7);
}

TEST(ScanProgress, AScanOfManyFilesReportsAFewGrowingCountsEndingWithTheLast) {
    TestLoop loop;
    Channel<TransferEvent> events;
    ScanProgress progress(events);
    for (int count = 1; count <= 10000; ++count) {
        progress.report(count);
    }
    EXPECT_EQ(progress.completed(), 10000);
    progress.close();
    events.finish();
    std::vector<int> seen;
    loop.run([&]() -> Async<void> {
        while (auto event = co_await events.next()) {
            seen.push_back(event->review->completed);
        }
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(seen.back(), 10000);
    // One event per step, plus room for the first count and the last one, which need not fall on a
    // step.
    EXPECT_LE(seen.size(), std::size_t(10000 / ScanProgress::step + 2));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // No two neighbours are equal; together with the sorted check this means that the counts
    // strictly grow.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST_F(UploadHubTest, RetryOfAGoneFileMarksItMissingAndAskesNoHalf) {
    addBatch(false, UploadItemStatus::failed);
    // The same path that addBatch gave the photo half for p-1, so the hub finds nothing when it
    // looks for the file.
    std::filesystem::remove(dir / "card/p-1.jpg");
    EXPECT_EQ(failureOf(hub->retry("p-1")), "“p-1.jpg” is no longer on the card or disk.");
    EXPECT_TRUE(state().items.at(0).missing);
    EXPECT_EQ(photos->callsOf("retry"), 0);

    // With the file back, the same command clears the missing mark and goes through to the half:
    // one retry, then one resume to get the queue moving.
    writeText(dir / "card/p-1.jpg", "back");
    run(hub->retry("p-1"));
    EXPECT_FALSE(state().items.at(0).missing);
    EXPECT_EQ(photos->callsOf("retry"), 1);
    EXPECT_EQ(photos->callsOf("resume"), 1);
}

TEST_F(UploadHubTest, RetryOfAFailedVideoGoesThroughTheStopRules) {
    addBatch(true, UploadItemStatus::failed);
    videos->fail("retry", hostKeyFailure());
    run(hub->retry("video-1"));
    // The hub asks the half where the file is before it retries, which is how a missing file can
    // be noticed first.
    EXPECT_EQ(videos->calls().front(), "localPath video-1");
    ASSERT_TRUE(state().stopped);
    EXPECT_EQ(state().stopped->reason, UploadStopReason::hostKey);
}

TEST_F(UploadHubTest, AFailureRaisedWithANetworkCauseStopsForTheNetworkWhateverItsWords) {
    addBatch(true, UploadItemStatus::failed);
    // The message holds no usual network wording, so the stop can come only from the cause passed
    // with the failure. The message itself is kept as the detail.
    videos->fail("retry",
                 std::make_exception_ptr(UploadFailure("The line went quiet", UploadFailureCause::network)));
    run(hub->retry("video-1"));
    ASSERT_TRUE(state().stopped);
    EXPECT_EQ(state().stopped->reason, UploadStopReason::network);
    EXPECT_EQ(state().stopped->detail, "The line went quiet");
}

TEST_F(UploadHubTest, AnEarlierFailedEntryIsAddedAgainUnderItsGroupsLabel) {
    addBatch(false, UploadItemStatus::failed);
    const auto group = state().currentBatchId;
    // A new batch of the photo half begins after the failed one ended: the old entry is earlier.
    run(hub->clearFinished());
    // The half now reports its failed p-1 under the old batch and p-2 under a new one, which moves
    // the hub to a new session and leaves p-1 in the earlier group.
    photos->publish(halfState(
        "p2",
        {hubItem("p-1", "p1", UploadItemStatus::failed), hubItem("p-2", "p2", UploadItemStatus::uploading)},
        UploadPhase::running, true));
    loop.runUntilIdle();
    ASSERT_NE(state().currentBatchId, group);
    photos->clearCalls();
    // Replaces the script from addBatch, which would publish the old p1 state again when the file
    // is prepared.
    photos->onCall("prepare", [] {});
    run(hub->retry("p-1"));
    const auto calls = photos->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "removeMany p-1"), calls.end());
    // An earlier entry is not retried in place: it is taken out of the half and its path is added
    // anew, with prepare as the last step.
    EXPECT_EQ(calls.back(), "prepare " + (dir / "card/p-1.jpg"));
}

TEST_F(UploadHubTest, RemovingAnEntryBeingSentSkipsItAndItComesBack) {
    addBatch(false, UploadItemStatus::uploading);
    run(hub->discardReady(std::nullopt));
    EXPECT_EQ(photos->callsOf("removeMany"), 0) << "nothing waits";

    // Here the half itself refuses the removal; its message reaches the caller unchanged and the
    // entry stays listed.
    photos->fail("remove", std::make_exception_ptr(UploadFailure("Cancel the upload first")));
    EXPECT_EQ(failureOf(hub->remove("p-1")), "Cancel the upload first");
    EXPECT_EQ(state().items.size(), 1u);
}

TEST_F(UploadHubTest, DiscardingWaitingPhotosLeavesTheWaitingVideos) {
    addBatch();
    run(hub->discardReady(UploadMediaKind::photo));
    EXPECT_EQ(photos->callsOf("removeMany"), 1);
    EXPECT_EQ(videos->callsOf("removeMany"), 0);
    const auto items = state().items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "video-1");

    // No kind given means both kinds, so the video left over from the first call goes too.
    run(hub->discardReady(std::nullopt));
    EXPECT_TRUE(state().items.empty());
    EXPECT_EQ(labels->label("p1"), std::nullopt) << "a session whose adds all went leaves no history";
}

TEST_F(UploadHubTest, EarlierUploadsAreListedByGroupAndForgotten) {
    addBatch(false, UploadItemStatus::success);
    const auto group = *state().currentBatchId;
    // The next add begins a new session; the first one becomes an earlier upload.
    photos->onCall("prepare", [this] {
        photos->publish(halfState("p2", {hubItem("p-1", "p1", UploadItemStatus::success),
                                         hubItem("p-2", "p2", UploadItemStatus::ready)}));
    });
    run(hub->enqueue({file("next/p-2.jpg")}));
    ASSERT_NE(state().currentBatchId, group);
    const auto earlier = run(hub->earlierItems(group));
    ASSERT_EQ(earlier.size(), 1u);
    EXPECT_EQ(earlier[0].id, "p-1");
    EXPECT_EQ(earlier[0].batchId, group);

    EXPECT_EQ(run(hub->removeHistoryGroup("unknown")), UploadRemoveResult{0});
    // The unknown group and the real one give the same result, so the removal shows in the empty
    // list and the forgotten label below.
    EXPECT_EQ(run(hub->removeHistoryGroup(group)), UploadRemoveResult{0});
    EXPECT_TRUE(run(hub->earlierItems(group)).empty());
    EXPECT_EQ(labels->label("p1"), std::nullopt);
    EXPECT_EQ(run(hub->clearHistory()), UploadRemoveResult{0});
}

TEST_F(UploadHubTest, CheckAgainReviewsTheWaitingFilesAgain) {
    addBatch(false);
    photos->clearCalls();
    photos->onCall("prepare", [] {});
    // Checking again is a removal followed by a new add of the same path, so the waiting file
    // passes through the whole review once more.
    run(hub->checkAgain());
    const auto calls = photos->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "removeMany p-1"), calls.end());
    EXPECT_EQ(calls.back(), "prepare " + (dir / "card/p-1.jpg"));
}

} // namespace

namespace {

// The halves call back from threads of their own while the hub runs on the shared pool.
TEST(UploadHubThreads, CallbacksFromOtherThreadsReachTheMirrorSafely) {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    // Declared before the hub because the options keep a plain pointer to it, and locals are
    // destroyed in reverse order.
    ManualClock clock;
    auto photos = std::make_shared<FakePhotoHalf>();
    auto videos = std::make_shared<FakeVideoHalf>();
    TransferHubOptions options;
    options.words = uploadWording();
    options.clock = &clock;
    // Drops the action it is given and returns a stop function that does nothing, so no periodic
    // work runs during the test.
    options.intervalTimer = [](Clock::Duration, std::function<void()>) {
        return std::function<void()>([] {});
    };
    // No loop is passed, unlike in the fixture's makeHub, so the hub's work really does run beside
    // the two threads.
    auto hub = UploadHub::make(photos, videos, options);
    loop.run(hub->listen());
    auto channel = loop.run(hub->events());
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // One thread per half: t is copied, while the halves are taken by reference and outlive
        // the threads because of the join below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                auto& half =
                    t == 0 ? static_cast<FakeHalfScript&>(*photos) : static_cast<FakeHalfScript&>(*videos);
                const std::string batch = t == 0 ? "p1" : "v1";
                const std::string id = (t == 0 ? "p-" : "video-") + std::to_string(i);
                half.publish(halfState(batch, {hubItem(id, batch, UploadItemStatus::ready)}));
                half.review(UploadReviewProgress{UploadReviewStage::metadata, i, 200, std::nullopt});
                half.preflight(VideoPreflightResult{UploadStorage{i, 1000}, i % 2 == 0});
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        // Reads the state while the threads may still be writing, so that reads and callbacks
        // overlap.
        loop.run(hub->state());
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The mirror is written by the callbacks themselves, so it is complete once they returned.
    EXPECT_EQ(loop.run(hub->reviewProgress()),
              (UploadReviewProgress{UploadReviewStage::metadata, 398, 400, std::nullopt}));
    // Storage belongs to the account and is not added up: both halves last answered 199 of 1000.
    EXPECT_EQ(loop.run(hub->state()).storage, (UploadStorage{199, 1000}));
    loop.run(hub->dispose());
    EXPECT_EQ(photos->listenerCount(), 0);
}

} // namespace

namespace {

TEST_F(UploadHubTest, RetryFailedRetriesTheRunningBatchesOnlyWhenSomethingFailed) {
    struct Case {
        UploadItemStatus status;
        int photoRetries;
        int videoRetries;
    };
    for (const auto& c : std::vector<Case>{{UploadItemStatus::ready, 0, 0},
                                           {UploadItemStatus::failed, 1, 1},
                                           {UploadItemStatus::interrupted, 1, 1}}) {
        // Each case needs a hub and halves with no past. The old hub is disposed first, and the
        // halves are replaced before makeHub, which reads those members.
        run(hub->dispose());
        photos = std::make_shared<FakePhotoHalf>();
        videos = std::make_shared<FakeVideoHalf>();
        hub = makeHub();
        addBatch(true, c.status);
        run(hub->retryFailed());
        EXPECT_EQ(photos->callsOf("retryFailed"), c.photoRetries);
        EXPECT_EQ(videos->callsOf("retryFailed"), c.videoRetries);
        EXPECT_EQ(photos->callsOf("prepare"), 0) << "nothing of an earlier batch to add again";
    }
}

TEST_F(UploadHubTest, RemovingAVideoBeingSentLeavesItInTheList) {
    addBatch(true, UploadItemStatus::uploading);
    run(hub->remove("video-1"));
    // The removal is left to the half and is the one call made; the hub does not drop the entry by
    // itself.
    EXPECT_EQ(videos->calls(), (std::vector<std::string>{"remove video-1"}));
    const auto items = state().items;
    EXPECT_TRUE(
        std::any_of(items.begin(), items.end(), [](const UploadItem& item) { return item.id == "video-1"; }));
}

} // namespace
