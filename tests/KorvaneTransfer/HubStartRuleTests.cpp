/*
 * Checks the choices the hub makes from its state alone: the next step after a change, whether a
 * half has stalled, and whether the automatic start is offered. The tests build state values and
 * compare what static methods return, so they need no loop and no fake halves. The session is the
 * one thing carried from call to call, and it is what keeps a block from being told twice.
 */
#include "KorvaneTransfer/hub/HubStartRule.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;
using Step = HubStartRule::Step;

// One ready file in review. By itself it leads to `startBatch` when a start is wanted and to
// `askDecision` when not; tests add a block or an unavailable check to change that.
UploadQueueState reviewed() {
    return halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready)}, UploadPhase::review);
}

TEST(HubStartRule, AfterAChangeTheHubStartsAsksOrTellsOfTheBlock) {
    auto blocked = reviewed();
    blocked.blocked = UploadBlock{};
    blocked.blocked->reason = UploadBlockReason::storage;
    auto stopped =
        halfState("b1", {hubItem("p1", "b1", UploadItemStatus::queued)}, UploadPhase::paused, false, true);
    stopped.stopped = UploadStop{UploadStopReason::network, "offline", true};
    auto unchecked = reviewed();
    // With the duplicate check unavailable the user is asked even though a start is wanted, where
    // the plain reviewed state would start.
    unchecked.duplicateCheckUnavailable = true;
    const auto sending =
        halfState("b1", {hubItem("p1", "b1", UploadItemStatus::uploading)}, UploadPhase::running);
    struct Case {
        const char* name;
        UploadQueueState state;
        bool someActive;
        bool startWanted;
        Step expected;
    };
    // The first case has a block, an active half and a wanted start together, which shows that the
    // block wins. The second starts the ready halves without a start being wanted, and the third
    // shows that a stop holds that back.
    const Case cases[] = {
        {"a block not told yet", blocked, true, true, Step::announceBlock},
        {"a half sending", sending, true, false, Step::startReadyHalves},
        {"a half sending while stopped", stopped, true, true, Step::none},
        {"reviewed, start wanted", reviewed(), false, true, Step::startBatch},
        {"reviewed, the user decides", reviewed(), false, false, Step::askDecision},
        {"reviewed with something to look at", unchecked, false, true, Step::askDecision},
        {"nothing reviewed yet", halfState("b1", {}, UploadPhase::idle), false, true, Step::none},
    };
    for (const auto& c : cases) {
        // A new session for each case, because a block told in one case would otherwise count as
        // told in the next.
        HubSession session;
        EXPECT_EQ(HubStartRule::afterChange(c.state, c.someActive, c.startWanted, session), c.expected)
            << c.name;
    }
}

TEST(HubStartRule, ABlockIsToldOnceUntilItLifts) {
    auto blocked = reviewed();
    blocked.blocked = UploadBlock{};
    blocked.blocked->reason = UploadBlockReason::storage;
    HubSession session;
    EXPECT_EQ(HubStartRule::afterChange(blocked, false, false, session), Step::announceBlock);
    EXPECT_EQ(HubStartRule::afterChange(blocked, false, false, session), Step::none);
    // A different reason counts as a new block, so it is told although no state without a block
    // came between.
    blocked.blocked->reason = UploadBlockReason::checkFailed;
    EXPECT_EQ(HubStartRule::afterChange(blocked, false, false, session), Step::announceBlock);
    EXPECT_EQ(HubStartRule::afterChange(reviewed(), false, false, session), Step::askDecision);
    // The reason equals the one told last, so only the unblocked state in between can explain the
    // second telling.
    blocked.blocked->reason = UploadBlockReason::checkFailed;
    EXPECT_EQ(HubStartRule::afterChange(blocked, false, false, session), Step::announceBlock)
        << "a block that lifted and came back is told again";
}

TEST(HubStartRule, AHalfWithNothingLeftInReviewOrRunningIsStalled) {
    struct Case {
        const char* name;
        HubHalf half;
        bool checkFailed;
        bool expected;
    };
    // A half is stalled when it is in review and has no ready file left. A failed check holds back
    // photos only: the same skipped entry gives false for the photo half and true for the video
    // half. Paused and completed halves are not stalled, although they have nothing ready either.
    const Case cases[] = {
        {"photos reviewed to nothing",
         {UploadMediaKind::photo,
          halfState("b1", {hubItem("p1", "b1", UploadItemStatus::skipped)}, UploadPhase::review)},
         false,
         true},
        {"photos waiting for a failed check",
         {UploadMediaKind::photo,
          halfState("b1", {hubItem("p1", "b1", UploadItemStatus::skipped)}, UploadPhase::review)},
         true,
         false},
        {"videos whatever the photo check",
         {UploadMediaKind::video,
          halfState("b1", {hubItem("video-1", "b1", UploadItemStatus::skipped)}, UploadPhase::review)},
         true,
         true},
        {"files still ready",
         {UploadMediaKind::photo,
          halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready)}, UploadPhase::review)},
         false,
         false},
        {"paused",
         {UploadMediaKind::photo, halfState("b1", {hubItem("p1", "b1", UploadItemStatus::success)},
                                            UploadPhase::running, false, true)},
         false,
         false},
        {"completed",
         {UploadMediaKind::photo,
          halfState("b1", {hubItem("p1", "b1", UploadItemStatus::success)}, UploadPhase::completed)},
         false,
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HubStartRule::isStalled(c.half, c.checkFailed), c.expected) << c.name;
    }
}

TEST(HubStartRule, TheAutomaticStartIsOfferedOnceAfterABatchThatSentFilesCleanly) {
    // One sent file, a completed phase and both preferences unset is the combination that gets the
    // offer. Each later check changes one thing in it: already offered, already automatic, a
    // failed file, or a cancelled file in place of the sent one.
    auto done = halfState("b1", {hubItem("p1", "b1", UploadItemStatus::success)}, UploadPhase::completed);
    EXPECT_TRUE(HubStartRule::offersAutoStart(done));
    auto offered = done;
    offered.preferences.autoStartOffered = true;
    EXPECT_FALSE(HubStartRule::offersAutoStart(offered));
    auto automatic = done;
    automatic.preferences.autoStart = true;
    EXPECT_FALSE(HubStartRule::offersAutoStart(automatic));
    EXPECT_FALSE(HubStartRule::offersAutoStart(
        halfState("b1", {hubItem("p1", "b1", UploadItemStatus::failed)}, UploadPhase::completed)))
        << "files needing attention";
    EXPECT_FALSE(HubStartRule::offersAutoStart(
        halfState("b1", {hubItem("p1", "b1", UploadItemStatus::cancelled)}, UploadPhase::completed)))
        << "nothing sent";
}

} // namespace
} // namespace korvane
