/*
 * Feeds StorageRecheck a series of queue states blocked for storage and pins when observe answers
 * true: once, on the change from files queued or sending to none left. The second test covers
 * claim and begin, which keep a single recheck queued at a time, and checked, which drops what
 * observe has remembered. All of it runs on plain values, without a loop or a clock.
 */
#include "KorvaneTransfer/hub/StorageRecheck.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;

// The second entry stays ready in every state built here, so a ready entry alone does not hold a
// recheck back.
UploadQueueState storageBlocked(UploadItemStatus status, bool reviewing = false) {
    auto state = halfState("b1", {hubItem("p1", "b1", status), hubItem("p2", "b1", UploadItemStatus::ready)});
    state.blocked = UploadBlock{};
    state.blocked->reason = UploadBlockReason::storage;
    state.reviewing = reviewing;
    return state;
}

TEST(HubStorageRecheck, TheBlockIsCheckedAgainOnceTheFilesMeasuredWithItHaveGone) {
    struct Step {
        const char* name;
        UploadQueueState state;
        bool due;
    };
    // Differs from the queued state in its reason alone, so the false after it shows that another
    // reason wipes the memory.
    auto checkBlocked = storageBlocked(UploadItemStatus::queued);
    checkBlocked.blocked->reason = UploadBlockReason::checkFailed;
    const Step steps[] = {
        {"blocked with nothing open", storageBlocked(UploadItemStatus::success), false},
        {"files still queued", storageBlocked(UploadItemStatus::queued), false},
        {"one sending", storageBlocked(UploadItemStatus::uploading), false},
        {"still reviewing", storageBlocked(UploadItemStatus::success, true), false},
        {"all gone out", storageBlocked(UploadItemStatus::success), true},
        {"once only", storageBlocked(UploadItemStatus::success), false},
        {"queued again", storageBlocked(UploadItemStatus::queued), false},
        {"another block forgets it", checkBlocked, false},
        {"gone out after the other block", storageBlocked(UploadItemStatus::success), false},
    };
    // One object sees all the steps, so their order matters: the same success state gives false
    // first, true after queued and uploading, then false again.
    StorageRecheck recheck;
    for (const auto& step : steps) {
        EXPECT_EQ(recheck.observe(step.state), step.due) << step.name;
    }
}

TEST(HubStorageRecheck, OneRecheckIsQueuedAtATimeAndACheckForgetsTheOldMeasure) {
    StorageRecheck recheck;
    EXPECT_TRUE(recheck.claim());
    EXPECT_FALSE(recheck.claim()) << "one is queued already";
    recheck.begin();
    EXPECT_TRUE(recheck.claim());

    EXPECT_FALSE(recheck.observe(storageBlocked(UploadItemStatus::queued)));
    recheck.checked();
    EXPECT_FALSE(recheck.observe(storageBlocked(UploadItemStatus::success)))
        << "the block checked since the files were queued needs no other check";
}

} // namespace
} // namespace korvane
