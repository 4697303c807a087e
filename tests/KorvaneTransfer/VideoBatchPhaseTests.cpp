/*
 * Checks which phase a batch gets from the statuses of its tasks, once when it is restored and
 * once when asked whether it has settled. Each table row builds one batch and puts both questions
 * to it.
 */
#include "KorvaneTransfer/video/VideoBatchPhase.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using enum UploadItemStatus;

TEST(VideoBatchPhase, AnInterruptedTaskPausesTheBatchAReadyOneKeepsItInReview) {
    struct Case {
        std::vector<UploadItemStatus> statuses;
        UploadPhase restored;
        std::optional<UploadPhase> settled;
    };
    using enum UploadPhase;
    // An interrupted task outweighs a ready one, and a ready one outweighs the ended ones. A
    // queued or uploading task leaves the batch unsettled, as does an empty batch, while restoring
    // still names a phase for each.
    const std::vector<Case> cases{
        {{}, idle, std::nullopt},
        {{success, cancelled, skipped, failed}, completed, completed},
        {{success, ready}, review, review},
        {{ready, interrupted, success}, paused, paused},
        {{failed, interrupted}, paused, paused},
        // Still running: the run's end decides.
        {{interrupted, queued}, paused, std::nullopt},
        {{success, uploading}, completed, std::nullopt},
    };
    for (const Case& test : cases) {
        std::vector<StoredVideoTask> tasks;
        std::string trace;
        for (UploadItemStatus status : test.statuses) {
            StoredVideoTask task;
            task.status = status;
            tasks.push_back(task);
            trace += std::string(rawValue(status)) + " ";
        }
        SCOPED_TRACE(trace);
        VideoBatchPhase::Batch batch;
        for (const StoredVideoTask& task : tasks) {
            batch.push_back(&task);
        }
        EXPECT_EQ(VideoBatchPhase::restored(batch), test.restored);
        EXPECT_EQ(VideoBatchPhase::settled(batch), test.settled);
    }
}

} // namespace
