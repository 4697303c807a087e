/*
 * Checks what becomes of a failure when the queue starts, and how the queue pauses and comes back.
 * A failure whose reason the hub recognises turns into a stop in the state and the command ends
 * normally, while others go to the caller. A storage refusal first leads to one recheck and then
 * to a second start or the storage message. The connectivity tests send failing uploads through
 * the published states instead, let the hub stop by itself, and advance the clock to see whether
 * it resumes. The user's pause outranks these: later failures are dropped and nothing resumes by
 * itself.
 */
#include "UploadHubFixture.h"

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

// The full message shown to the user, expected both when a refusal outlasts the recheck and when a
// start is turned away by a block.
const std::string storageText =
    "There isn’t enough storage for this upload. Remove some files or free up space, then check again.";

TEST_F(UploadHubTest, AHostKeyFailureOfTheStartStopsTheQueueAndPausesTheVideoHalf) {
    addBatch();
    photos->fail("start", hostKeyFailure());
    EXPECT_EQ(failureOf(hub->start()), "") << "the stop is the answer, not a failure";
    const auto s = state();
    ASSERT_TRUE(s.stopped);
    EXPECT_EQ(*s.stopped,
              (UploadStop{UploadStopReason::hostKey, "Host key mismatch for upload.korvane.test", false}));
    EXPECT_EQ(videos->callsOf("start"), 1) << "the photo half's failure does not cancel the video half";
    // The video half had started without trouble, so it is paused to keep one half from running on
    // behind the stop.
    EXPECT_EQ(videos->callsOf("pause"), 1);
}

TEST_F(UploadHubTest, AFailureArrivingAfterPauseIsDropped) {
    addBatch();
    // Keeps the failure inside the half, so that the pause can be given before it comes out.
    auto gate = photos->hold("start");
    photos->fail("start", hostKeyFailure());
    auto starting = spawn(loop, [this]() -> Async<void> { co_await hub->start(); });
    loop.runUntilIdle();
    ASSERT_EQ(photos->callsOf("start"), 1);
    // Spawned and not run to its end, since the pause may have to wait for the start that is still
    // held.
    auto pausing = spawn(loop, [this]() -> Async<void> { co_await hub->pause(); });
    // Lets the hub take note of the pause before the gate opens; with the order turned round, the
    // failure would come first and set a stop.
    loop.runUntilIdle();
    gate->open();
    loop.run(starting);
    loop.run(pausing);
    EXPECT_EQ(state().stopped, std::nullopt);
}

TEST_F(UploadHubTest, AFailureNamingNoReasonReachesTheCallerAndSetsNoStop) {
    addBatch();
    // The words fit none of the reasons for a stop, and without a refusal from the half they do
    // not count as missing account storage either.
    photos->fail("start", std::make_exception_ptr(UploadFailure("No space left on device")));
    EXPECT_EQ(failureOf(hub->start()), "No space left on device");
    EXPECT_EQ(state().stopped, std::nullopt);
}

TEST_F(UploadHubTest, ARefusalBesideANetworkFailureIsPassedOnAndARefusalThatStaysFailsWithTheStorageText) {
    addBatch();
    // A single true goes on refusing after the recheck, so the start gives up; the next test adds
    // a false, which lets the second try through.
    photos->refusals = {true};
    photos->fail("start", std::make_exception_ptr(UploadFailure("Review is blocked")));
    videos->fail("start", networkFailure());
    EXPECT_EQ(failureOf(hub->start()), storageText);
    EXPECT_EQ(state().stopped, std::nullopt) << "the network failure beside the refusal is not a stop";
    EXPECT_EQ(photos->callsOf("recheckBatch"), 1) << "one storage check before giving up";
}

TEST_F(UploadHubTest, ARefusalClearedByTheCheckStartsTheQueue) {
    addBatch(false);
    photos->refusals = {true, false};
    photos->fail("start", std::make_exception_ptr(UploadFailure("Review is blocked")));
    EXPECT_EQ(failureOf(hub->start()), "");
    EXPECT_EQ(photos->callsOf("start"), 2) << "the retry after the check starts again";
}

TEST_F(UploadHubTest, AStartWhileBlockedForStorageFailsAndLeavesTheHubsConditions) {
    // With 95 of 100 used, the 5 left are too little for the added photo, so the hub is blocked
    // before any start.
    account = TransferHubAccount{"u1", UploadStorage{95, 100}};
    videos->interruptedAtRestore = 1;
    addBatch(false);
    run(hub->restore());
    photos->fail("resumeRestored", hostKeyFailure());
    // Sets up the third condition: a block, a relaunch mark and a stop now stand together, and the
    // refused start must not clear any of them.
    run(hub->resumeRestored());
    auto before = state();
    ASSERT_TRUE(before.blocked);
    ASSERT_EQ(before.blocked->reason, UploadBlockReason::storage);
    ASSERT_TRUE(before.stopped);

    EXPECT_EQ(failureOf(hub->start()), storageText);
    const auto after = state();
    EXPECT_EQ(after.stopped, before.stopped);
    EXPECT_EQ(after.interruption, UploadInterruption::relaunch);
    // The block is checked in the hub, so the photo half is not asked at all.
    EXPECT_EQ(photos->callsOf("start"), 0);

    // The user pause survives the refusal too: a later failure is still dropped.
    run(hub->pause());
    EXPECT_EQ(failureOf(hub->start()), storageText);
    photos->fail("resumeRestored", hostKeyFailure());
    run(hub->resumeRestored());
    EXPECT_EQ(state().stopped, std::nullopt);
}

TEST_F(UploadHubTest, PauseNowKeepsAStopOtherThanTheNetworkAndAbortsTheVideoInFlight) {
    addBatch();
    photos->fail("start",
                 std::make_exception_ptr(UploadFailure("All configured authentication methods failed")));
    // The login failure becomes a stop, so the command itself ends without an error.
    run(hub->start());
    const auto stop = state().stopped;
    ASSERT_TRUE(stop);
    ASSERT_EQ(stop->reason, UploadStopReason::credentials);
    run(hub->pauseNow());
    // A pause does nothing about wrong credentials, so the reason has to stay visible.
    EXPECT_EQ(state().stopped, stop);
    EXPECT_EQ(videos->calls().back(), "abortActive Upload interrupted");
}

// The photo half runs three uploads that fail for the network one after another.
class UploadHubConnectivityTest : public UploadHubTest {
protected:
    void runThenFail(std::vector<UploadItem> extra = {}) {
        std::vector<UploadItem> running;
        for (const auto* id : {"p-1", "p-2", "p-3"}) {
            running.push_back(hubItem(id, "p1", UploadItemStatus::uploading));
        }
        // Extra items go after the three, so indexes 0 to 2 below are still the ones that fail.
        running.insert(running.end(), extra.begin(), extra.end());
        photos->publish(halfState("p1", running, UploadPhase::running, true));
        // Lets the hub take in the running state by itself, so the next one is seen as three
        // uploads going from running to failed.
        clock.advance(1s);
        auto failed = running;
        for (int i = 0; i < 3; ++i) {
            failed[i].status = UploadItemStatus::failed;
            failed[i].error = "socket hang up";
            failed[i].cause = UploadFailureCause::network;
            // The seconds run from 00 to 02, which gives the failures a clear order.
            failed[i].finishedAt = "2026-03-01T08:00:0" + std::to_string(i) + ".000Z";
        }
        photos->publish(halfState("p1", failed, UploadPhase::running, true));
        clock.advance(1s);
    }
};

TEST_F(UploadHubConnectivityTest, ThreeNetworkFailuresStopForTheNetworkPauseTheHalvesAndPutTheFilesBack) {
    addBatch();
    follow();
    // The fake half does not change its state by itself, so the script publishes what a paused
    // half would report.
    photos->onCall("pause", [this] {
        auto s = photos->current();
        s.paused = true;
        s.phase = UploadPhase::paused;
        s.active = false;
        photos->publish(s);
    });
    runThenFail();
    const auto s = state();
    ASSERT_TRUE(s.stopped);
    EXPECT_EQ(s.stopped->reason, UploadStopReason::network);
    EXPECT_EQ(s.stopped->detail, "socket hang up");
    EXPECT_TRUE(s.stopped->retryingWhenOnline);
    EXPECT_EQ(videos->callsOf("pause"), 1) << "the video half with work pauses";
    const auto calls = photos->calls();
    const auto paused = std::find(calls.begin(), calls.end(), "pause");
    const auto retried = std::find(calls.begin(), calls.end(), "retry p-1");
    ASSERT_NE(retried, calls.end());
    EXPECT_LT(paused, retried) << "the running photo half pauses before its files go back";
    EXPECT_EQ(photos->callsOf("retry"), 3);
    // Three failures add up to one stop and therefore one notice.
    EXPECT_EQ(countNotices(UploadNotificationEvent::stopped), 1);
}

TEST_F(UploadHubConnectivityTest, TheNetworkReturningAfterTheUserPausedResumesNothing) {
    addBatch(false);
    runThenFail();
    ASSERT_TRUE(state().stopped);
    run(hub->pause());
    photos->clearCalls();
    // Four times the 5 seconds after which the tests below see the hub act on the network's
    // return, so a resume would have shown by now.
    clock.advance(20s);
    EXPECT_EQ(photos->callsOf("resume") + photos->callsOf("start"), 0);
}

TEST_F(UploadHubConnectivityTest, TheNetworkReturningWhileBlockedForStorageEndsPausedWithoutAReport) {
    // 35 in all is enough for the ready file of 30 but not for the three put back as well, which
    // is what makes the block possible.
    account = TransferHubAccount{"u1", UploadStorage{0, 35}};
    addBatch(false);
    runThenFail({hubItem("p-4", "p1", UploadItemStatus::ready, 30)});
    // Refresh the block from the state with the ready file: a removal does it.
    run(hub->remove("p-9"));
    ASSERT_TRUE(state().stopped);
    ASSERT_TRUE(state().blocked);
    photos->clearCalls();
    clock.advance(5s);
    loop.runUntilIdle();
    EXPECT_TRUE(reported.empty()) << (reported.empty() ? "" : reported.front());
    EXPECT_EQ(state().stopped, std::nullopt);
    EXPECT_EQ(photos->callsOf("resume") + photos->callsOf("start"), 0);
    // Paused by the user now: a failure that would stop the queue is dropped.
    photos->fail("resumeRestored", hostKeyFailure());
    run(hub->resumeRestored());
    EXPECT_EQ(state().stopped, std::nullopt);
}

TEST_F(UploadHubConnectivityTest, TheNetworkReturningResumesTheHalves) {
    addBatch(false);
    photos->onCall("retry", [this] {
        auto s = photos->current();
        // The last call reads like "retry p-1", and dropping the six characters of "retry " leaves
        // the id.
        const auto id = photos->calls().back().substr(6);
        for (auto& item : s.items) {
            if (item.id == id) {
                item.status = UploadItemStatus::ready;
                item.error.reset();
                item.cause.reset();
            }
        }
        // Builds the state anew as idle, so the half looks ready to be started and no longer in
        // the middle of a run.
        s = halfState(s.currentBatchId, s.items, UploadPhase::idle);
        photos->publish(s);
    });
    runThenFail();
    ASSERT_TRUE(state().stopped);
    photos->clearCalls();
    clock.advance(5s);
    loop.runUntilIdle();
    EXPECT_EQ(state().stopped, std::nullopt);
    // Either call counts, because the half may be resumed or started afresh.
    EXPECT_GE(photos->callsOf("resume") + photos->callsOf("start"), 1);
}

} // namespace

namespace {

TEST_F(UploadHubTest, AStorageHoldIsCheckedAgainOnceTheFilesBeingSentAreDone) {
    account = TransferHubAccount{"u1", UploadStorage{0, 35}};
    photos->onCall("prepare", [this] {
        // Two files of 30 need 60 and the account has room for 35, so the hub blocks.
        photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready, 30),
                                         hubItem("p-2", "p1", UploadItemStatus::queued, 30)}));
    });
    run(hub->enqueue({file("hold/p-1.jpg")}));
    ASSERT_TRUE(state().blocked);
    follow();
    // The recheck answers with room for 100, where 60 fits, so a single check is enough to lift
    // the block.
    photos->onCall("recheckBatch", [this] {
        photos->preflight(VideoPreflightResult{UploadStorage{0, 100}, false});
    });

    photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready, 30),
                                     hubItem("p-2", "p1", UploadItemStatus::uploading, 30)}));
    clock.advance(1s);
    EXPECT_EQ(photos->callsOf("recheckBatch"), 0) << "nothing is checked while files are still being sent";
    photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready, 30),
                                     hubItem("p-2", "p1", UploadItemStatus::success, 30)}));
    clock.advance(1s);
    // The size moves from 30 to 31 so that the hub sees a real change, which must not set off a
    // second check.
    photos->publish(halfState("p1", {hubItem("p-1", "p1", UploadItemStatus::ready, 31),
                                     hubItem("p-2", "p1", UploadItemStatus::success, 30)}));
    clock.advance(1s);
    EXPECT_EQ(photos->callsOf("recheckBatch"), 1) << "one check, not one per state";
    EXPECT_EQ(state().blocked, std::nullopt) << "the new figures lift the block";
}

} // namespace
