/*
 * Drives a run's start, pause and resume through PhotoRunControl, with the test fixture standing
 * in as its owner. Plain flags in the fixture decide what the owner answers: whether transfers are
 * under way, whether a start is refused, whether the connect fails. The run calls back into the
 * fixture, which counts the calls and keeps the message, so a test checks both the run's phase and
 * what was asked of the owner. The queue is shared: tests fill it directly and read from it the
 * statuses the run has set. The coroutines are driven to their end on a test loop.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoRunControl.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;

// The default batch "b1" is the one the fixture counts as the run's own; a task given "b0" is
// there to show that the run leaves it alone.
StoredUploadTask entry(const std::string& id, UploadItemStatus status, const std::string& batch = "b1") {
    return StoredUploadTask(id, batch, "42", "/p/" + id, "/p/" + id, 0, id + ".jpg", 10, status, std::nullopt,
                            "2026-01-01T00:00:00.000Z", std::nullopt);
}

// The run with an owner that records what was asked of it.
class PhotoRunControlTest : public ::testing::Test, public PhotoRunControl::Owner {
protected:
    bool inBatch(const StoredUploadTask& task) const override { return task.batchId() == "b1"; }
    bool sending() const override { return sendingNow; }
    std::optional<UploadFailure> startRefusal() const override {
        return refusal ? std::optional(UploadFailure(*refusal, UploadFailureCause::storage)) : std::nullopt;
    }
    Async<void> connect() override {
        // What the run shows while the connect is under way.
        phaseWhileConnecting = run.phase();
        ++connects;
        if (connectFails) {
            throw UploadFailure("Unable to connect to 127.0.0.1:2222");
        }
        // This makes the body a coroutine, so the throw above travels through the coroutine
        // instead of straight out of the call.
        co_return;
    }
    std::string startFailed(const std::exception_ptr&) override {
        message = "Unable to connect to 127.0.0.1:2222";
        return *message;
    }
    void clearMessage() override { message.reset(); }
    void changed() override { ++changes; }
    void fillSlots() override { ++fills; }
    void finishBatch() override { ++finishes; }
    UploadQueueState snapshot() const override { return UploadQueueState(); }
    std::optional<std::string> batchId() const override { return "b1"; }
    int concurrency() const override { return 2; }

    // The id must be in the queue, since the result of the lookup is dereferenced unchecked.
    UploadItemStatus status(const std::string& id) { return tasks.find(id)->status(); }

    TestLoop loop;
    PhotoTaskQueue tasks;
    bool sendingNow = false;
    std::optional<std::string> refusal;
    bool connectFails = false;
    std::optional<UploadPhase> phaseWhileConnecting;
    // Starts out filled, so that a start which clears the message can be told from one which never
    // touches it.
    std::optional<std::string> message = std::string("the last batch's words");
    int connects = 0, changes = 0, fills = 0, finishes = 0;
    // Declared after the queue it is given, as members are initialised in order of declaration.
    PhotoRunControl run{tasks, *this, KorvaneLogger::silent()};
};

TEST_F(PhotoRunControlTest, AStartQueuesTheBatchAndConnectsBeforeItSends) {
    tasks.add(entry("ready", ready));
    tasks.add(entry("sending", uploading));
    tasks.add(entry("failedOnce", failed));
    tasks.add(entry("otherBatch", ready, "b0"));
    // Paused beforehand, so that the check below shows the start itself lifting the pause.
    run.setPaused(true);

    loop.run(run.start());
    EXPECT_EQ(status("ready"), queued);
    EXPECT_EQ(status("failedOnce"), failed);
    EXPECT_EQ(status("otherBatch"), ready);
    EXPECT_EQ(phaseWhileConnecting, UploadPhase::connecting);
    EXPECT_EQ(run.phase(), UploadPhase::running);
    EXPECT_FALSE(run.paused());
    EXPECT_TRUE(run.active());
    EXPECT_EQ(message, std::nullopt);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(finishes, 0);
}

TEST_F(PhotoRunControlTest, AStartIsRefusedWhileBlockedAndFinishesWhatHasNothingToSend) {
    tasks.add(entry("failedOnce", failed));
    tasks.add(entry("sent", success));
    tasks.add(entry("otherBatch", ready, "b0"));

    refusal = "Not enough storage for this upload";
    try {
        loop.run(run.start());
        FAIL() << "a blocked start went";
    } catch (const UploadFailure& failure) {
        EXPECT_EQ(failure.message(), "Not enough storage for this upload");
        // What blocks the batch goes with the refusal, so nobody reads it off the words.
        EXPECT_EQ(failure.cause(), UploadFailureCause::storage);
    }
    EXPECT_EQ(status("otherBatch"), ready);
    EXPECT_EQ(finishes, 0);

    refusal.reset();
    loop.run(run.start());
    // The batch holds only a failed and a sent photo, so the start goes straight to finishing: no
    // connect, and the earlier message stays.
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(run.phase(), UploadPhase::idle);
    EXPECT_EQ(message, "the last batch's words");
}

TEST_F(PhotoRunControlTest, AFailedConnectLeavesTheBatchPausedWithItsWords) {
    tasks.add(entry("ready", ready));
    connectFails = true;

    EXPECT_THROW(loop.run(run.start()), UploadFailure);
    EXPECT_EQ(run.phase(), UploadPhase::paused);
    EXPECT_TRUE(run.paused());
    EXPECT_FALSE(run.active());
    EXPECT_EQ(message, "Unable to connect to 127.0.0.1:2222");
    EXPECT_EQ(fills, 0);
    // The photo waits, queued, for the next start.
    EXPECT_EQ(status("ready"), queued);
}

TEST_F(PhotoRunControlTest, APausedBatchIsPausingUntilItsTransfersEnd) {
    EXPECT_FALSE(run.holdWhilePaused());

    sendingNow = true;
    run.pause();
    EXPECT_EQ(run.phase(), UploadPhase::pausing);
    EXPECT_TRUE(run.active());
    EXPECT_TRUE(run.holdWhilePaused());
    EXPECT_EQ(run.phase(), UploadPhase::pausing);

    sendingNow = false;
    // Earlier steps may have reported changes too, so only the difference counts: the move from
    // pausing to paused reports exactly one.
    const int before = changes;
    EXPECT_TRUE(run.holdWhilePaused());
    EXPECT_EQ(run.phase(), UploadPhase::paused);
    EXPECT_EQ(changes, before + 1);

    // With nothing being sent, a pause skips the pausing phase.
    PhotoRunControl idle{tasks, *this, KorvaneLogger::silent()};
    idle.pause();
    EXPECT_EQ(idle.phase(), UploadPhase::paused);
}

TEST_F(PhotoRunControlTest, AResumeStartsOnlyWhenAPhotoIsQueuedAgain) {
    struct Case {
        const char* name;
        std::vector<UploadItemStatus> statuses;
        bool starts;
    };
    for (const Case& c : {Case{"interrupted", {interrupted, success}, true}, Case{"queued", {queued}, true},
                          Case{"nothing left", {success, failed}, false}}) {
        SCOPED_TRACE(c.name);
        // Assigned in place, so the fixture's own run still refers to a live queue.
        tasks = PhotoTaskQueue();
        connects = finishes = 0;
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            tasks.add(entry("t" + std::to_string(i), c.statuses[i]));
        }
        tasks.add(entry("otherBatch", interrupted, "b0"));
        // A fresh control for each case keeps the phase and pause of the case before out of this
        // one.
        PhotoRunControl control{tasks, *this, KorvaneLogger::silent()};
        control.setPaused(true);

        loop.run(control.resume());
        // For {success, failed} nothing can be queued again, giving 0 connects and 1 finish; for
        // {interrupted, success} "t0" is queued again, giving 1 and 0.
        EXPECT_EQ(connects, c.starts ? 1 : 0);
        EXPECT_EQ(finishes, c.starts ? 0 : 1);
        EXPECT_FALSE(control.paused());
        EXPECT_EQ(status("otherBatch"), interrupted);
        if (c.statuses[0] == interrupted) {
            EXPECT_EQ(status("t0"), queued);
        }
    }
}

} // namespace
} // namespace korvane
