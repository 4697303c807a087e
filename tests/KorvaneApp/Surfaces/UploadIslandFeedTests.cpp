/*
 * Checks when a feed presents or dismisses the upload summary as queue and review states come in.
 * The fixture's two callbacks log their calls with the time, and the tests move a manual clock
 * forward between updates, so exact milliseconds can be compared without real waiting. A held-back
 * push, a trailing recompute or a hide runs while the clock is being advanced. Calling stop() ends
 * all of these and has to happen before the data the callbacks write to is gone.
 */
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Surfaces/UploadIslandFeed.h"
#include "KorvaneUploadText/UploadText.h"
#include "testing/transfer/TransferStates.h"

#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::halfState;
using korvane::testing::hubItem;
using Phase = UploadIslandModel::Phase;

namespace {

// With sent = 30 the first file stands at 30 of its 100 bytes and the batch at 30 of 200, as the
// second file is still queued.
UploadQueueState running(std::string batch, int sent = 0) {
    auto item = hubItem(batch + "-a", batch, UploadItemStatus::uploading, 100);
    item.progress = sent;
    item.transferredBytes = sent;
    auto state = halfState(batch, {item, hubItem(batch + "-b", batch, UploadItemStatus::queued, 100)},
                           UploadPhase::running, true);
    state.totalBytes = 200;
    state.transferredBytes = sent;
    return state;
}

// One file succeeds and attention adds that many failed ones: completed("b1", 1) holds b1-a and
// b1-f0, so its summary differs from that of completed("b1").
UploadQueueState completed(std::string batch, int attention = 0) {
    std::vector<UploadItem> items{hubItem(batch + "-a", batch, UploadItemStatus::success)};
    for (int n = 0; n < attention; ++n) {
        items.push_back(hubItem(batch + "-f" + std::to_string(n), batch, UploadItemStatus::failed));
    }
    return halfState(batch, items, UploadPhase::completed);
}

struct Event {
    std::string what; // "present <phase> <batch>" or "dismiss"
    Clock::Duration at;
    // Lets whole event lists be compared with their times, so an extra, missing or late call fails
    // the test.
    bool operator==(const Event&) const = default;
};

// gtest finds this operator through the type's namespace and uses it to print the lists when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << e.what << " @" << std::chrono::duration_cast<std::chrono::milliseconds>(e.at).count()
               << "ms";
}

struct UploadIslandFeedTest : GuiThreadFixture {
    std::shared_ptr<UploadIslandFeed> feed = UploadIslandFeed::make(5s, 100ms, 100ms, clock);
    std::vector<Event> events;
    std::vector<UploadIslandModel::Summary> presented;

    UploadIslandFeedTest() {
        feed->present = [this](const UploadIslandModel::Summary& s) {
            presented.push_back(s);
            events.push_back({"present " + std::string(rawValue(s.phase)) + " " + s.batchId, elapsed()});
        };
        feed->dismiss = [this] { events.push_back({"dismiss", elapsed()}); };
    }
    // Both callbacks capture this, and events and presented are destroyed before feed, so the feed
    // is stopped while they still exist.
    ~UploadIslandFeedTest() override { feed->stop(); }
};

// Guards the builders above: if a state stopped giving the phase it is named for, the timing tests
// would fail for a misleading reason. An empty queue state gives no summary, which the idle test
// relies on.
TEST_F(UploadIslandFeedTest, TheStatesUsedHereGiveTheSummariesTheyAreNamedFor) {
    auto run = UploadIslandModel::summary(running("b1"), std::nullopt, UploadText::locale());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->phase, Phase::running);
    EXPECT_EQ(run->batchId, "b1");
    auto done = UploadIslandModel::summary(completed("b1"), std::nullopt, UploadText::locale());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->phase, Phase::completed);
    EXPECT_FALSE(UploadIslandModel::summary(UploadQueueState{}, std::nullopt, UploadText::locale()));
}

TEST_F(UploadIslandFeedTest,
       AWatchedBatchShowsItsCompletionForFiveSecondsNotExtendedByASecondCompletedState) {
    feed->updateQueue(running("b1"));
    clock.advance(1s);
    feed->updateQueue(completed("b1"));
    clock.advance(2s);
    feed->updateQueue(completed("b1", 1)); // a file failed late: shown, but the hide stays at 6 s
    clock.advance(10s);
    using Events = std::vector<Event>;
    // The hide is due at 1 s + 5 s = 6 s, counted from the first completed state. Counting again
    // from the second one, at 3 s, would move it to 8 s.
    EXPECT_EQ(events, (Events{{"present running b1", 0ms},
                              {"present completed b1", 1s},
                              {"present completed b1", 3s},
                              {"dismiss", 6s}}));
    EXPECT_EQ(presented.back().attention, 1);

    events.clear();
    feed->updateQueue(completed("b1"));
    clock.advance(1s);
    // Clearing the events does not reset the clock, so the time is 1 + 2 + 10 = 13 s.
    EXPECT_EQ(events, (Events{{"dismiss", 13s}})) << "once hidden, the finished batch stays hidden";
}

TEST_F(UploadIslandFeedTest, ABatchFinishedBeforeLaunchShowsNothingAndReviewAloneBeforeAnyQueueShowsNothing) {
    feed->updateReview(UploadReviewProgress{});
    clock.advance(1s);
    EXPECT_TRUE(events.empty());
    feed->updateQueue(completed("old"));
    clock.advance(10s);
    using Events = std::vector<Event>;
    // The batch was never seen running, so its completed state is answered with a dismiss at once
    // and starts no display.
    EXPECT_EQ(events, (Events{{"dismiss", 1s}}));
    EXPECT_FALSE(feed->summary());
}

TEST_F(UploadIslandFeedTest, ANewBatchDuringTheCompletionDisplayReplacesItAndCancelsTheHide) {
    feed->updateQueue(running("b1"));
    clock.advance(1s);
    feed->updateQueue(completed("b1"));
    clock.advance(2s);
    feed->updateQueue(running("b2"));
    // The hide for b1 was due at 6 s. The clock runs to 13 s, so a timer left over would show up
    // as a dismiss.
    clock.advance(10s);
    using Events = std::vector<Event>;
    EXPECT_EQ(
        events,
        (Events{{"present running b1", 0ms}, {"present completed b1", 1s}, {"present running b2", 3s}}));
    EXPECT_EQ(feed->trackedBatchID(), "b2");
}

TEST_F(UploadIslandFeedTest, StatesWithinTheWindowShowTheFirstAtOnceAndOnlyTheLastAtItsEnd) {
    feed->updateQueue(running("b1", 10));
    clock.advance(20ms);
    feed->updateQueue(running("b1", 20));
    clock.advance(20ms);
    feed->updateQueue(running("b1", 30));
    // At 40 ms the two later states are still held back. The window opened at 0 ms ends at 100 ms,
    // and by then 30 has replaced 20.
    ASSERT_EQ(presented.size(), 1u);
    clock.advance(60ms);
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_EQ(events[1].at, 100ms);
    EXPECT_EQ(presented[1],
              *UploadIslandModel::summary(running("b1", 30), std::nullopt, UploadText::locale()));
    clock.advance(1s);
    EXPECT_EQ(presented.size(), 2u);
}

TEST_F(UploadIslandFeedTest, AnEqualSummaryPresentsNothing) {
    feed->updateQueue(running("b1", 10));
    // Twice the window's length, so the second update is not held back by it and only the equal
    // summary can explain the missing presentation.
    clock.advance(200ms);
    feed->updateQueue(running("b1", 10));
    clock.advance(200ms);
    EXPECT_EQ(presented.size(), 1u);
}

TEST_F(UploadIslandFeedTest, GoingIdleHidesAtOnceAndDropsTheWaitingPush) {
    feed->updateQueue(running("b1", 10));
    clock.advance(20ms);
    feed->updateQueue(running("b1", 20)); // waits for the window's end
    clock.advance(20ms);
    // The push for 20 was due at 100 ms. Left pending, it would bring the island back after the
    // dismiss.
    feed->updateQueue(UploadQueueState{});
    clock.advance(1s);
    using Events = std::vector<Event>;
    EXPECT_EQ(events, (Events{{"present running b1", 0ms}, {"dismiss", 40ms}}));
    EXPECT_FALSE(feed->trackedBatchID());
}

TEST_F(UploadIslandFeedTest, ReviewProgressEveryFiveMillisecondsRecomputesOncePerInterval) {
    feed->updateQueue(running("b1"));
    ASSERT_EQ(feed->recomputations(), 1);
    for (int n = 0; n < 60; ++n) { // t = 0, 5, ..., 295 ms
        // The count n changes on each pass, so no update equals the one before it.
        feed->updateReview(UploadReviewProgress{UploadReviewStage::scanning, n, 1000, std::nullopt});
        clock.advance(5ms);
    }
    clock.advance(1s);
    // The first change at 0 ms, then at 100 and 200 ms the window's trailing recompute and the
    // change that opens the next window, and the last window's trailing recompute at 300 ms.
    EXPECT_EQ(feed->recomputations(), 1 + 6);
}

TEST_F(UploadIslandFeedTest, NothingReachesTheOwnerAfterStop) {
    feed->updateQueue(running("b1", 10));
    clock.advance(20ms);
    feed->updateQueue(running("b1", 20));
    feed->updateReview(UploadReviewProgress{});
    // The push for 20 would be due at 100 ms; the one event expected below is the presentation at
    // 0 ms.
    feed->stop();
    clock.advance(10s);
    EXPECT_EQ(events.size(), 1u);

    auto second = UploadIslandFeed::make(5s, 100ms, 100ms, clock);
    int calls = 0;
    second->present = [&](const UploadIslandModel::Summary&) { ++calls; };
    second->dismiss = [&] { ++calls; };
    second->updateQueue(running("b1"));
    clock.advance(1s);
    second->updateQueue(completed("b1"));
    second->stop();
    // Calls made before stop() are expected and do not count. The hide would come 5 s after
    // completion, well inside the 10 s that follow.
    calls = 0;
    clock.advance(10s);
    EXPECT_EQ(calls, 0) << "the completion timer was cancelled";
    // Both feeds share this clock, so neither may leave a sleeper on it.
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

} // namespace
