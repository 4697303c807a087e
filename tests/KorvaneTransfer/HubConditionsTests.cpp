/*
 * Fills a HubConditions by hand and checks the answers it derives: the block to show before a
 * start, the stop to show on the page, and whether files put back must stay queued. The conditions
 * are plain fields that a test sets directly, and each query combines them with the items or the
 * photo half state it is given. Most cases are about precedence, since several conditions can
 * stand at once and only one of them may be shown.
 */
#include "KorvaneTransfer/hub/HubConditions.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;

// The detail differs from the failed check's text, so a mix-up of the two blocks would show in the
// detail as well as in the reason.
UploadBlock storageBlock() {
    UploadBlock block;
    block.reason = UploadBlockReason::storage;
    block.detail = "2 GB over";
    return block;
}

TEST(HubConditions, AFailedCheckAlwaysBlocksTheStorageOnlyWhileAFileWaitsForAStart) {
    struct Case {
        const char* name;
        bool checkFailed;
        bool storage;
        UploadItemStatus status;
        std::optional<UploadBlockReason> expected;
    };
    // The storage block needs a file in status ready, and the same block with a file already
    // uploading yields nothing. A failed check needs no such file and wins when both stand.
    const Case cases[] = {
        {"nothing stands", false, false, UploadItemStatus::ready, std::nullopt},
        {"storage, a file ready", false, true, UploadItemStatus::ready, UploadBlockReason::storage},
        {"storage, files already going", false, true, UploadItemStatus::uploading, std::nullopt},
        {"failed check, nothing ready", true, false, UploadItemStatus::success,
         UploadBlockReason::checkFailed},
        {"failed check beats the storage", true, true, UploadItemStatus::ready,
         UploadBlockReason::checkFailed},
    };
    for (const auto& c : cases) {
        // Fresh conditions for each row, so a failure or block set by one row cannot leak into the
        // next.
        HubConditions conditions;
        if (c.checkFailed) {
            conditions.checkFailed = HubCheckFailure{"server said no", {"/a.jpg"}};
        }
        if (c.storage) {
            conditions.storageBlock = storageBlock();
        }
        const auto block = conditions.pendingBlock({hubItem("p1", "b1", c.status)});
        // The block is reduced to its reason, with an empty optional for no block, so a single
        // comparison covers both outcomes.
        EXPECT_EQ(block ? std::optional(block->reason) : std::nullopt, c.expected) << c.name;
        // In the row where both stand this also proves that the text is the check's own and not "2
        // GB over".
        if (block && c.checkFailed) {
            EXPECT_EQ(block->detail, std::optional<std::string>("server said no")) << c.name;
        }
    }
}

TEST(HubConditions, ThePageShowsTheHubsStopOrTheOneAPausedPhotoHalfNames) {
    // Builds a paused half with one queued file, so the rows that use it differ only in the
    // message and in the conditions around it.
    auto paused = [](std::optional<std::string> message) {
        auto state = halfState("b1", {hubItem("p1", "b1", UploadItemStatus::queued)}, UploadPhase::paused,
                               false, true);
        state.message = std::move(message);
        return state;
    };
    const UploadStop network{UploadStopReason::network, "offline", true};
    struct Case {
        const char* name;
        std::optional<UploadStop> stopped;
        bool pausedByUser;
        bool inSession;
        UploadQueueState photo;
        std::optional<UploadStopReason> expected;
    };
    // The hub's own stop is shown even outside a session and with a half that says nothing. The
    // half's message counts only if the half is in the session, the user did not pause, and the
    // words match a known stop: the same host key text gives a stop in the second row and none in
    // the two after it.
    const Case cases[] = {
        {"the hub's own stop", network, false, false, halfState("b1", {}), UploadStopReason::network},
        {"a host key the half names", std::nullopt, false, true, paused("SFTP host key changed"),
         UploadStopReason::hostKey},
        {"the user paused", std::nullopt, true, true, paused("SFTP host key changed"), std::nullopt},
        {"an earlier batch's half", std::nullopt, false, false, paused("SFTP host key changed"),
         std::nullopt},
        {"a failure that stops nothing", std::nullopt, false, true, paused("The file is too large"),
         std::nullopt},
        {"no message", std::nullopt, false, true, paused(std::nullopt), std::nullopt},
    };
    for (const auto& c : cases) {
        HubConditions conditions;
        conditions.stopped = c.stopped;
        conditions.pausedByUser = c.pausedByUser;
        const auto stop = conditions.shownStop(c.photo, c.inSession);
        EXPECT_EQ(stop ? std::optional(stop->reason) : std::nullopt, c.expected) << c.name;
    }
}

TEST(HubConditions, TheCauseAPausedPhotoHalfCarriesDecidesItsStopOverItsWords) {
    // Here the cause is optional in two steps: the state may have no cause at all, or a cause
    // whose own fields are empty. The two lead to different answers below.
    auto paused = [](std::string message, std::optional<UploadMessageCause> cause) {
        auto state = halfState("b1", {hubItem("p1", "b1", UploadItemStatus::queued)}, UploadPhase::paused,
                               false, true);
        state.message = std::move(message);
        state.messageCause = cause;
        return state;
    };
    using Cause = UploadFailureCause;
    struct Case {
        const char* name;
        UploadQueueState photo;
        std::optional<UploadStopReason> expected;
    };
    // A cause that is present settles the matter, even an empty one: "fetch failed" with
    // UploadMessageCause{} gives no stop. The words are consulted only when the cause is missing,
    // which is why "The line went quiet" is a network stop in the first row and nothing in the
    // last.
    const Case cases[] = {
        {"words that match no rule, a network cause",
         paused("The line went quiet", {{Cause::network, UploadStopReason::network}}),
         UploadStopReason::network},
        {"words of a host key, a cause that stops nothing",
         paused("SFTP host key changed", UploadMessageCause{Cause::other, std::nullopt}), std::nullopt},
        {"words of the network, a note that tells of no failure",
         paused("fetch failed", UploadMessageCause{}), std::nullopt},
        {"refused credentials in plain words",
         paused("Sign-in refused", {{Cause::other, UploadStopReason::credentials}}),
         UploadStopReason::credentials},
        {"another program's lease",
         paused("Someone else is sending", {{std::nullopt, UploadStopReason::busy}}), UploadStopReason::busy},
        {"a stored state without a cause keeps the text rules", paused("SFTP host key changed", std::nullopt),
         UploadStopReason::hostKey},
        {"a stored state without a cause whose words match nothing",
         paused("The line went quiet", std::nullopt), std::nullopt},
    };
    for (const auto& c : cases) {
        HubConditions conditions;
        // Passed as in session, because a half outside it yields no stop and every row would then
        // come out empty.
        const auto stop = conditions.shownStop(c.photo, true);
        EXPECT_EQ(stop ? std::optional(stop->reason) : std::nullopt, c.expected) << c.name;
        if (stop) {
            // The cause picks the reason only; the detail remains the half's message word for
            // word.
            EXPECT_EQ(stop->detail, c.photo.message) << c.name;
        }
    }
}

TEST(HubConditions, PutBackFilesStayQueuedWhileTheUserPausedOrTheNetworkIsGone) {
    HubConditions conditions;
    EXPECT_FALSE(conditions.holdsQueue());
    conditions.stopped = UploadStop{UploadStopReason::credentials, "denied", false};
    EXPECT_FALSE(conditions.holdsQueue()) << "a stop of another kind starts them";
    conditions.stopped = UploadStop{UploadStopReason::network, "offline", true};
    EXPECT_TRUE(conditions.holdsQueue());
    // Without this the network stop would still hold the queue, and the next check would pass even
    // if the user's pause were ignored.
    conditions.clear();
    conditions.pausedByUser = true;
    EXPECT_TRUE(conditions.holdsQueue());
    // Clearing has to drop the user's pause too, not just the stop, or the queue would stay held
    // afterwards.
    conditions.clear();
    EXPECT_EQ(conditions.stopped, std::nullopt);
    EXPECT_FALSE(conditions.pausedByUser);
}

} // namespace
} // namespace korvane
