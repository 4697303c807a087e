/*
 * Checks how many stored tasks count as cut off by a quit: the status must be interrupted and the
 * error must be exactly the closing note, and a paused queue or an empty batch gives 0.
 */
#include "KorvaneTransfer/video/VideoQueueRestore.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using enum UploadItemStatus;

TEST(VideoQueueRestore, OnlyTasksTheQuitCutOffAreOfferedAgainAndOnlyForAQueueNotPaused) {
    const std::string closed = uploadNoteText(UploadNote{.kind = UploadNoteKind::interruptedAtClose});
    struct Row {
        UploadItemStatus status;
        std::optional<std::string> error;
    };
    // Only the first two rows match on both points. The others fail on a different note, no note,
    // or a status other than interrupted, so a retry is not offered for them.
    const std::vector<Row> rows{
        {interrupted, closed},
        {interrupted, closed},
        {interrupted, "Paused because this account signed out."},
        {interrupted, std::nullopt},
        {failed, closed},
        {ready, std::nullopt},
    };
    std::vector<StoredVideoTask> tasks;
    for (const Row& row : rows) {
        StoredVideoTask task;
        task.status = row.status;
        task.error = row.error;
        tasks.push_back(task);
    }
    // The pointers are taken after tasks is complete, since a later push_back could move its
    // elements and leave them dangling.
    std::vector<const StoredVideoTask*> batch;
    for (const StoredVideoTask& task : tasks) {
        batch.push_back(&task);
    }
    EXPECT_EQ(VideoQueueRestore::interruptedByQuit(batch, false, closed), 2);
    EXPECT_EQ(VideoQueueRestore::interruptedByQuit(batch, true, closed), 0);
    EXPECT_EQ(VideoQueueRestore::interruptedByQuit({}, false, closed), 0);
}

} // namespace
