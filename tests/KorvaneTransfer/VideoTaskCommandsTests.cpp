/*
 * Runs VideoTaskCommands on tasks that differ only in status and compares which ones each command
 * accepts. Every task starts with progress, an error and a finish time, so a command that clears
 * or keeps those fields leaves a visible difference.
 */
#include "KorvaneTransfer/video/VideoTaskCommands.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using enum UploadItemStatus;

StoredVideoTask taskIn(UploadItemStatus status) {
    StoredVideoTask task;
    task.id = "video-1";
    task.size = 1000;
    task.status = status;
    task.progress = 40;
    task.transferredBytes = 400;
    task.error = "Upload interrupted.";
    task.finishedAt = "2026-01-01T00:00:00.000Z";
    return task;
}

TEST(VideoTaskCommands, EachCommandTakesOnlyTheTasksItsNameSays) {
    struct Case {
        UploadItemStatus status;
        bool cancels, retries, failedOne, finishedOne;
    };
    // The groups overlap: failed and interrupted tasks can be cancelled as well as retried, and a
    // cancelled one counts as finished yet can be retried.
    const std::vector<Case> cases{
        {ready, true, false, false, false},      {queued, true, false, false, false},
        {uploading, false, false, false, false}, {success, false, false, false, true},
        {failed, true, true, true, false},       {cancelled, false, true, false, true},
        {interrupted, true, true, true, false},  {skipped, false, false, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(rawValue(test.status)));
        StoredVideoTask task = taskIn(test.status);
        EXPECT_EQ(VideoTaskCommands::cancel(task, "2026-01-02T00:00:00.000Z"), test.cancels);
        EXPECT_EQ(task.status, test.cancels ? cancelled : test.status);
        // A refused cancel must leave the old finish time alone, not just the status.
        EXPECT_EQ(task.finishedAt, test.cancels ? "2026-01-02T00:00:00.000Z" : "2026-01-01T00:00:00.000Z");
        // cancel may have changed task, so these checks build fresh ones; otherwise a ready task
        // would be judged as cancelled.
        EXPECT_EQ(VideoTaskCommands::canRetry(taskIn(test.status)), test.retries);
        EXPECT_EQ(VideoTaskCommands::isFailed(taskIn(test.status)), test.failedOne);
        EXPECT_EQ(VideoTaskCommands::isFinished(taskIn(test.status)), test.finishedOne);
    }
}

TEST(VideoTaskCommands, ARetryOfTheFailedAndAResumeRequeueFromTheFirstByte) {
    std::vector<StoredVideoTask> tasks{taskIn(failed), taskIn(interrupted), taskIn(cancelled),
                                       taskIn(success)};
    // Holds pointers into tasks, so that vector must not grow while the batch is in use.
    VideoTaskCommands::Batch batch;
    for (StoredVideoTask& task : tasks) {
        batch.push_back(&task);
    }
    const auto statuses = [&] {
        std::vector<UploadItemStatus> out;
        for (const StoredVideoTask& task : tasks) {
            out.push_back(task.status);
        }
        return out;
    };

    // Takes only the interrupted task; the failed one waits for requeueFailed.
    VideoTaskCommands::requeueInterrupted(batch);
    EXPECT_EQ(statuses(), (std::vector{failed, queued, cancelled, success}));
    const StoredVideoTask& resumed = tasks[1];
    EXPECT_EQ(resumed.progress, 0);
    EXPECT_EQ(resumed.transferredBytes, 0);
    EXPECT_EQ(resumed.error, std::nullopt);
    EXPECT_EQ(resumed.finishedAt, std::nullopt);

    EXPECT_TRUE(VideoTaskCommands::requeueFailed(batch));
    EXPECT_EQ(statuses(), (std::vector{queued, queued, cancelled, success}));
    // The call above requeued the only failed task, so nothing is left to change and the result is
    // false.
    EXPECT_FALSE(VideoTaskCommands::requeueFailed(batch));
}

} // namespace
