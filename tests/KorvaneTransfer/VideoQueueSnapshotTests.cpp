/*
 * Checks how VideoQueueSnapshot turns a task list and the queue's running facts into the state
 * that is shown. The rows cover the account's tasks from each batch, while the counts, byte totals
 * and remaining time cover the current batch alone. The phase also depends on the list, because a
 * batch without tasks shows as idle whatever the queue says.
 */
#include "KorvaneTransfer/video/VideoQueueSnapshot.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using enum UploadItemStatus;

// Sent bytes default to 0 even for finished tasks, so the totals test can show that a success
// counts by its size and not by this field.
StoredVideoTask task(std::string id, std::string account, std::string batch, UploadItemStatus status,
                     std::int64_t size, std::int64_t sent = 0) {
    StoredVideoTask task;
    task.id = std::move(id);
    task.accountId = std::move(account);
    task.batchId = std::move(batch);
    task.status = status;
    task.size = size;
    task.transferredBytes = sent;
    task.name = task.id + ".mp4";
    return task;
}

// The account is fixed to u1, so a task of any other account is expected to stay out of the
// snapshot even when its batch id matches.
VideoTaskList list(std::vector<StoredVideoTask> tasks, std::optional<std::string> batch) {
    VideoTaskList list;
    list.replace(std::move(tasks));
    list.setAccount("u1");
    list.setBatch(std::move(batch));
    return list;
}

// Batch b2 adds up to 100 + 200 + 300 = 600 bytes, since the cancelled 400 and the skipped 500 are
// left out. The transferred figure is the finished 100 plus the 50 sent so far, or 150.
TEST(VideoQueueSnapshot, TheBatchsTotalsLeaveOutCancelledAndSkippedTasksAndOtherBatches) {
    const VideoTaskList tasks =
        list({task("old", "u1", "b1", success, 1000), task("done", "u1", "b2", success, 100),
              task("sending", "u1", "b2", uploading, 200, 50), task("waiting", "u1", "b2", queued, 300),
              task("dropped", "u1", "b2", cancelled, 400), task("same", "u1", "b2", skipped, 500),
              task("theirs", "u2", "b2", queued, 600)},
             "b2");
    const UploadQueueState state =
        VideoQueueSnapshot{UploadPhase::running, false, false, std::nullopt, 100}.of(tasks);

    std::vector<std::string> rows;
    for (const UploadItem& row : state.items) {
        rows.push_back(row.id);
    }
    // The old batch's row stays listed and so do the cancelled and skipped ones; only the task of
    // account u2 is missing.
    EXPECT_EQ(rows, (std::vector<std::string>{"old", "done", "sending", "waiting", "dropped", "same"}));
    EXPECT_EQ(state.currentBatchId, "b2");
    // The old batch also holds a success, so a count of 1 shows that counts are per batch.
    // Cancelled tasks do appear in the counts, although their bytes are not in the totals.
    EXPECT_EQ(state.counts.count(success), 1);
    EXPECT_EQ(state.counts.count(queued), 1);
    EXPECT_EQ(state.counts.count(cancelled), 1);
    EXPECT_EQ(state.totalBytes, 600);
    EXPECT_EQ(state.completedBytes, 100);
    EXPECT_EQ(state.transferredBytes, 150);
    EXPECT_EQ(state.video, (UploadKindSummary{3, 600}));
    EXPECT_EQ(state.photo, (UploadKindSummary{0, 0}));
    // 450 bytes left at 100 a second.
    EXPECT_EQ(state.etaSeconds, 5);
    EXPECT_TRUE(state.active);
}

TEST(VideoQueueSnapshot, ThePhaseShowsOnlyWhileTheBatchHasTasksAndIsActiveOnlyWhileSending) {
    struct Case {
        UploadPhase phase;
        std::optional<std::string> batch;
        UploadPhase shown;
        bool active;
    };
    using enum UploadPhase;
    // Paused, review and completed keep their phase but are not active. The last two rows reach
    // idle in different ways: one has no batch, the other names a batch that no task belongs to.
    const std::vector<Case> cases{
        {running, "b1", running, true},       {connecting, "b1", connecting, true},
        {pausing, "b1", pausing, true},       {paused, "b1", paused, false},
        {review, "b1", review, false},        {completed, "b1", completed, false},
        {running, std::nullopt, idle, false}, {paused, "empty", idle, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(rawValue(test.phase)) + " in " + test.batch.value_or("no batch"));
        const VideoTaskList tasks = list({task("a", "u1", "b1", queued, 10)}, test.batch);
        const UploadQueueState state = VideoQueueSnapshot{test.phase, true, true, "text", 0}.of(tasks);
        EXPECT_EQ(state.phase, test.shown);
        EXPECT_EQ(state.active, test.active);
        // An idle state also hides the batch id, so the id "empty" does not come through.
        EXPECT_EQ(state.currentBatchId.has_value(), test.shown != idle);
        // The paused and reviewing flags and the message pass through unchanged, even when the
        // phase is replaced by idle.
        EXPECT_TRUE(state.paused);
        EXPECT_TRUE(state.reviewing);
        EXPECT_EQ(state.message, "text");
    }
}

TEST(VideoQueueSnapshot, ARowCarriesTheTasksFactsAndAnUnknownMissingReadsAsPresent) {
    StoredVideoTask stored = task("a", "u1", "b1", skipped, 10);
    stored.skipReason = UploadSkipReason::duplicate;
    stored.error = "This video already exists in Korvane (same filename and size).";
    stored.videoId = 77;
    stored.addedAt = "2026-06-01T10:00:00Z";
    stored.finishedAt = "2026-06-01T10:00:01Z";
    UploadItem row = VideoQueueSnapshot::item(stored);
    EXPECT_EQ(row.kind, UploadMediaKind::video);
    EXPECT_EQ(row.name, "a.mp4");
    EXPECT_EQ(row.batchId, "b1");
    EXPECT_EQ(row.status, skipped);
    EXPECT_EQ(row.skipReason, UploadSkipReason::duplicate);
    EXPECT_EQ(row.error, stored.error);
    EXPECT_EQ(row.videoId, 77);
    EXPECT_EQ(row.finishedAt, stored.finishedAt);
    // The stored flag has three states: unset, false and true. A row has only two, and unset
    // becomes false so that a file nobody has checked is not shown as gone.
    EXPECT_FALSE(row.missing);
    stored.missing = true;
    EXPECT_TRUE(VideoQueueSnapshot::item(stored).missing);
}

} // namespace
