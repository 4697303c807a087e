/*
 * Checks what happens to a session when the connection is lost and comes back. A loss records a
 * stop, pauses the halves that were sending and puts the failed files back; the return resumes the
 * queue if the network or the server had stopped it. The first tests cover the plain decision
 * functions, the later ones run the whole object on a loop with fake halves, where Wired plays the
 * owner. Calls to lost, back and failedWhileStopped start work that the loop carries on, so the
 * checks come after runUntilIdle.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/hub/HubReconnection.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;
using Session = HubReconnection::Session;

// Marks both halves as part of the session; a test that needs an earlier batch clears the flag
// afterwards.
Session sessionOf(UploadQueueState photo, UploadQueueState video) {
    Session session;
    session.photo = std::move(photo);
    session.video = std::move(video);
    session.photoInSession = true;
    session.videoInSession = true;
    for (const auto* state : {&session.photo, &session.video}) {
        session.entries.insert(session.entries.end(), state->items.begin(), state->items.end());
    }
    return session;
}

TEST(HubReconnection, OnlyFailedOrInterruptedFilesOfTheirHalfsCurrentBatchGoBack) {
    // Three conditions must hold for an id to go back: it is asked for, its status is failed or
    // interrupted, and its batch is its own half's current one. p-old fails on the batch, p-queued
    // on the status, p-unasked on the request, and p-gone matches no entry. The result follows the
    // order of the session, not of the request: p-cut is asked for before p-failed but comes after
    // it.
    const auto session = sessionOf(halfState("b2", {hubItem("p-old", "b1", UploadItemStatus::failed),
                                                    hubItem("p-failed", "b2", UploadItemStatus::failed),
                                                    hubItem("p-queued", "b2", UploadItemStatus::queued),
                                                    hubItem("p-cut", "b2", UploadItemStatus::interrupted),
                                                    hubItem("p-unasked", "b2", UploadItemStatus::failed)}),
                                   halfState("v2", {hubItem("video-1", "v2", UploadItemStatus::failed),
                                                    hubItem("video-2", "b2", UploadItemStatus::failed)}));
    // "video-2" is in the photo half's batch, not its own half's: it stays.
    EXPECT_EQ(HubReconnection::returning(
                  session, {"video-2", "p-cut", "p-old", "p-failed", "p-queued", "video-1", "p-gone"}),
              (std::vector<std::string>{"p-failed", "p-cut", "video-1"}));
    EXPECT_TRUE(HubReconnection::returning(session, {}).empty());
}

TEST(HubReconnection, ALossStopsTheQueueOnceAndAfterTheUsersPauseOnlyPutsFilesBack) {
    using OnLoss = HubReconnection::OnLoss;
    struct Case {
        const char* name;
        bool pausedByUser;
        std::optional<UploadStop> stopped;
        OnLoss expected;
    };
    // The user's pause is weighed first: with it set, a stop for the network still gives
    // putBackOnly. Without it, an existing stop gives nothing for either reason tried, so the
    // first stop is kept.
    const Case cases[] = {
        {"running", false, std::nullopt, OnLoss::stop},
        {"the user paused", true, std::nullopt, OnLoss::putBackOnly},
        {"already stopped for the network", false, UploadStop{UploadStopReason::network, "gone", true},
         OnLoss::nothing},
        {"stopped for another reason", false, UploadStop{UploadStopReason::credentials, "no", false},
         OnLoss::nothing},
        {"paused beats a stop", true, UploadStop{UploadStopReason::network, "gone", true},
         OnLoss::putBackOnly},
    };
    for (const auto& c : cases) {
        HubConditions conditions;
        conditions.pausedByUser = c.pausedByUser;
        conditions.stopped = c.stopped;
        EXPECT_EQ(HubReconnection::onLoss(conditions), c.expected) << c.name;
    }
}

TEST(HubReconnection, ALossPausesOnlyTheSessionsHalvesThatWereSending) {
    struct Case {
        const char* name;
        UploadQueueState photo;
        UploadQueueState video;
        bool photoInSession;
        std::pair<bool, bool> expected;
    };
    const auto sending =
        halfState("b1", {hubItem("p1", "b1", UploadItemStatus::uploading)}, UploadPhase::running, true);
    const auto openVideo = halfState("v1", {hubItem("video-1", "v1", UploadItemStatus::queued)});
    const auto cutVideo = halfState("v1", {hubItem("video-1", "v1", UploadItemStatus::interrupted)});
    const auto doneVideo = halfState("v1", {hubItem("video-1", "v1", UploadItemStatus::success)});
    // The expected pair is photo, then video. A queued or interrupted video counts as open, a sent
    // one does not. The last case has a photo half busy with p1, yet it is left alone because it
    // is outside the session.
    const Case cases[] = {
        {"both busy", sending, openVideo, true, {true, true}},
        {"an interrupted video", halfState("b1", {}), cutVideo, true, {false, true}},
        {"nothing open", halfState("b1", {}), doneVideo, true, {false, false}},
        {"a photo half of an earlier batch", sending, doneVideo, false, {false, false}},
    };
    for (const auto& c : cases) {
        auto session = sessionOf(c.photo, c.video);
        session.photoInSession = c.photoInSession;
        EXPECT_EQ(HubReconnection::halvesToPause(session), c.expected) << c.name;
    }
}

// The object on fake halves, as the hub wires it.
struct Wired : HubReconnection::Owner {
    // Members are built in the order declared, and reconnection comes last because it is given the
    // loop, the halves, the address of conditions and this object.
    TestLoop loop;
    std::shared_ptr<testing::FakePhotoHalf> photos = std::make_shared<testing::FakePhotoHalf>();
    std::shared_ptr<testing::FakeVideoHalf> videos = std::make_shared<testing::FakeVideoHalf>();
    // Stands for the owner's lifetime: holder hands it out, and a test resets it to play an owner
    // that is going away.
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    HubConditions conditions;
    Session session;
    std::vector<std::string> failedIds;
    std::vector<std::string> log;
    bool resumeFails = false;
    bool blocked = false;
    HubReconnection reconnection{
        loop,
        HubReconnection::Context{
            .photos = photos, .videos = videos, .conditions = &conditions, .words = uploadWording()},
        *this};

    std::shared_ptr<void> holder() override { return owner; }
    Session reconnectionSession() override { return session; }
    Session reconnectionHalves() const override { return session; }
    // Taking the ids empties the list, so ids still there after a loss were not taken.
    std::vector<std::string> takeFailedIds() override { return std::exchange(failedIds, {}); }
    Async<void> resumeAfterReconnect() override {
        // Logged before the throw, so a refused resume still shows in the log.
        log.push_back("resume");
        if (resumeFails) {
            throw std::runtime_error("refused");
        }
        co_return;
    }
    bool blockedWithReady() override { return blocked; }
    Async<void> restPaused() override {
        log.push_back("rest paused");
        co_return;
    }
    void changed() override { log.push_back("changed"); }
    void reportError(std::exception_ptr, const std::string& what) override { log.push_back(what); }
};

TEST(HubReconnection, ALossStopsPausesTheSendingHalvesAndPutsTheFailedFilesBackHeld) {
    Wired w;
    // Each half has one failed file and one open file, so each has both a file to retry and a
    // reason to be paused.
    w.session = sessionOf(halfState("b1",
                                    {hubItem("p1", "b1", UploadItemStatus::failed),
                                     hubItem("p2", "b1", UploadItemStatus::uploading)},
                                    UploadPhase::running, true),
                          halfState("v1", {hubItem("video-1", "v1", UploadItemStatus::failed),
                                           hubItem("video-2", "v1", UploadItemStatus::queued)}));
    w.failedIds = {"p1", "video-1"};
    w.reconnection.lost("The network is gone", UploadFailureCause::network, true);
    w.loop.runUntilIdle();
    EXPECT_EQ(w.conditions.stopped, (UploadStop{UploadStopReason::network, "The network is gone", true}));
    EXPECT_EQ(w.photos->callsOf("pause"), 2) << "once for the loss, once to hold the put-back file";
    EXPECT_EQ(w.photos->callsOf("retry p1"), 1);
    // The video half is told to hold in the retry itself, so it needs just the pause for the loss;
    // the photo half's retry carries no hold, and a second pause does that job.
    EXPECT_EQ(w.videos->callsOf("pause"), 1);
    EXPECT_EQ(w.videos->callsOf("retry video-1 hold"), 1) << "held while the network is gone";

    // A second loss while stopped changes nothing and leaves the ids with the watch.
    w.failedIds = {"p1"};
    // Forgets the calls of the first loss, so an empty list below proves that the second one did
    // not reach the photo half.
    w.photos->clearCalls();
    w.reconnection.lost("again", UploadFailureCause::network, false);
    w.loop.runUntilIdle();
    EXPECT_TRUE(w.photos->calls().empty());
    EXPECT_EQ(w.failedIds, std::vector<std::string>{"p1"});
    EXPECT_EQ(w.conditions.stopped->detail, "The network is gone");
}

// A loss the upload server caused over a sound connection stops for the server, and holds the
// queue as a lost network does until it resumes by itself.
TEST(HubReconnection, ALossTheServerCausedStopsForTheServerAndHoldsTheFilesPutBack) {
    Wired w;
    w.session = sessionOf(
        halfState("b1", {hubItem("p1", "b1", UploadItemStatus::failed)}, UploadPhase::running, true),
        halfState("v1", {hubItem("video-1", "v1", UploadItemStatus::failed)}));
    w.failedIds = {"p1", "video-1"};
    w.reconnection.lost("the server left SFTP requests unanswered for 120 seconds",
                        UploadFailureCause::server, true);
    w.loop.runUntilIdle();
    EXPECT_EQ(w.conditions.stopped,
              (UploadStop{UploadStopReason::server,
                          "the server left SFTP requests unanswered for 120 seconds", true}));
    // A stop for the server holds the queue just like one for the network, which fits the hold on
    // the video retry below.
    EXPECT_TRUE(w.conditions.holdsQueue());
    EXPECT_EQ(w.photos->callsOf("retry p1"), 1);
    EXPECT_EQ(w.videos->callsOf("retry video-1 hold"), 1);
}

TEST(HubReconnection, ALossAfterTheUsersPausePutsTheFilesBackAndStopsNothing) {
    Wired w;
    // With the user's pause in place the loss takes the putBackOnly path: the failed file is
    // retried but no stop is recorded, so the network's return will not resume a queue the user
    // paused.
    w.conditions.pausedByUser = true;
    w.session = sessionOf(
        halfState("b1", {hubItem("p1", "b1", UploadItemStatus::failed)}, UploadPhase::paused, false, true),
        halfState("v1", {}));
    w.failedIds = {"p1"};
    w.reconnection.lost("gone", UploadFailureCause::network, true);
    w.loop.runUntilIdle();
    EXPECT_EQ(w.conditions.stopped, std::nullopt);
    EXPECT_EQ(w.photos->calls(), std::vector<std::string>{"retry p1"}) << "already paused: no pause";
}

TEST(HubReconnection, TheNetworksReturnResumesOnlyAQueueItStoppedAndRestsPausedWhenBlocked) {
    struct Case {
        const char* name;
        std::optional<UploadStopReason> stoppedFor;
        bool pausedByUser;
        bool resumeFails;
        bool blocked;
        std::vector<std::string> expected;
    };
    // A refused resume ends in one of two ways: if ready files are blocked, the queue rests paused
    // and no error is reported; otherwise the error's words are logged. A stop for the host key is
    // not one that the network's return ends.
    const Case cases[] = {
        {"stopped for the network", UploadStopReason::network, false, false, false, {"resume"}},
        {"stopped for the server", UploadStopReason::server, false, false, false, {"resume"}},
        {"stopped for the host key", UploadStopReason::hostKey, false, false, false, {}},
        {"not stopped", std::nullopt, false, false, false, {}},
        {"the user paused", UploadStopReason::network, true, false, false, {}},
        {"refused for want of room", UploadStopReason::network, false, true, true, {"resume", "rest paused"}},
        {"refused otherwise",
         UploadStopReason::network,
         false,
         true,
         false,
         {"resume", "Couldn’t resume the upload"}},
    };
    for (const auto& c : cases) {
        Wired w;
        if (c.stoppedFor) {
            w.conditions.stopped = UploadStop{*c.stoppedFor, "gone", true};
        }
        w.conditions.pausedByUser = c.pausedByUser;
        w.resumeFails = c.resumeFails;
        w.blocked = c.blocked;
        w.reconnection.back();
        w.loop.runUntilIdle();
        EXPECT_EQ(w.log, c.expected) << c.name;
    }
}

TEST(HubReconnection, ShutdownAwaitsAPutBackAndAfterItNothingStarts) {
    Wired w;
    w.session =
        sessionOf(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::failed)}), halfState("v1", {}));
    // Keeps the retry open, so the put-back is still under way when the shutdown begins.
    auto gate = w.photos->hold("retry");
    w.reconnection.failedWhileStopped({"p1"});
    w.loop.runUntilIdle();
    bool down = false;
    auto shutdown = spawn(w.loop, [&]() -> Async<void> {
        co_await w.reconnection.shutdown();
        down = true;
    });
    w.loop.runUntilIdle();
    gate->open();
    w.loop.runUntilIdle();
    EXPECT_TRUE(down);
    // Asked for after the shutdown with the same file as before; the count of retries must stay at
    // 1.
    w.reconnection.failedWhileStopped({"p1"});
    w.reconnection.back();
    w.loop.runUntilIdle();
    EXPECT_EQ(w.photos->callsOf("retry"), 1) << "the put-back after the take-down never ran";
}

TEST(HubReconnection, NothingStartsOnceTheOwnerIsGoing) {
    Wired w;
    w.owner.reset();
    // With an owner present this stop would bring a resume, as in the table above, so the empty
    // log is due to the missing owner.
    w.conditions.stopped = UploadStop{UploadStopReason::network, "gone", true};
    w.reconnection.back();
    w.loop.runUntilIdle();
    EXPECT_TRUE(w.log.empty());
}

} // namespace
} // namespace korvane
