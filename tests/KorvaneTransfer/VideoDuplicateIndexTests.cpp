/*
 * Checks the two ways a video is recognised as a duplicate: by resolved path against the tasks of
 * one account, and by name and size within a batch. The path check keeps state, since a path it
 * lets through counts as queued afterwards, so the order of calls matters. The name and size check
 * is a static call that returns the tasks found to be repeats.
 */
#include "KorvaneTransfer/video/VideoDuplicateIndex.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using enum UploadItemStatus;
using Skip = VideoDuplicateIndex::Skip;

// The defaults for name and size let the path test give only what it compares.
StoredVideoTask task(std::string id, std::string account, UploadItemStatus status, std::string realPath,
                     std::string name = "a.mp4", std::int64_t size = 10) {
    StoredVideoTask task;
    task.id = std::move(id);
    task.accountId = std::move(account);
    task.status = status;
    task.realPath = std::move(realPath);
    task.name = std::move(name);
    task.size = size;
    return task;
}

TEST(VideoDuplicateIndex, AFileIsKnownByItsResolvedPathAndAnEarlierSuccessNamesTheSkip) {
    // Task 6 succeeded under another account, so its path is free for u1. Cancelled and skipped
    // tasks do not hold their paths either, but a failed one does.
    const std::vector<StoredVideoTask> tasks{
        task("1", "u1", success, "/v/sent.mp4"),    task("2", "u1", queued, "/v/waiting.mp4"),
        task("3", "u1", failed, "/v/failed.mp4"),   task("4", "u1", cancelled, "/v/cancelled.mp4"),
        task("5", "u1", skipped, "/v/skipped.mp4"), task("6", "u2", success, "/v/theirs.mp4"),
    };
    const Skip uploaded{UploadSkipReason::duplicate, "This video was already uploaded from this computer."};
    const Skip inQueue{UploadSkipReason::queued, "This video is already in the upload queue."};
    struct Case {
        std::string realPath;
        std::optional<Skip> skip;
    };
    const std::vector<Case> cases{
        {"/v/sent.mp4", uploaded},
        {"/v/waiting.mp4", inQueue},
        {"/v/failed.mp4", inQueue},
        {"/v/cancelled.mp4", std::nullopt},
        {"/v/skipped.mp4", std::nullopt},
        {"/v/theirs.mp4", std::nullopt},
        // Each of the files let through is held from then on, also within the same add.
        {"/v/cancelled.mp4", inQueue},
        {"/v/new.mp4", std::nullopt},
        {"/v/new.mp4", inQueue},
    };
    // One index serves all the cases: a fresh one for each would let the second "/v/cancelled.mp4"
    // and the second "/v/new.mp4" through.
    VideoDuplicateIndex index(tasks, "u1", uploadWording());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.realPath);
        EXPECT_EQ(index.checkPath(test.realPath), test.skip);
    }
}

TEST(VideoDuplicateIndex, ASecondFileOfTheSameNameAndSizeInTheBatchIsTheSameVideo) {
    std::vector<StoredVideoTask> tasks{
        task("old", "u1", queued, "/x/a.mp4", "a.mp4", 10),
        task("gone", "u1", cancelled, "/x/b.mp4", "b.mp4", 10),
        task("new-a", "u1", ready, "/y/a.mp4", "a.mp4", 10),
        task("new-a-bigger", "u1", ready, "/y/a2/a.mp4", "a.mp4", 11),
        task("new-b", "u1", ready, "/y/b.mp4", "b.mp4", 10),
        task("new-b-again", "u1", ready, "/z/b.mp4", "b.mp4", 10),
        // The name and size together: not a name ending where another begins.
        task("new-c", "u1", ready, "/y/c.mp4", "a.mp41", 0),
    };
    std::vector<const StoredVideoTask*> batch;
    for (const StoredVideoTask& task : tasks) {
        batch.push_back(&task);
    }
    // Three of these stay out of the result: new-a-bigger differs in size from the other a.mp4
    // tasks, new-b matches just a cancelled task when it comes up, and new-c would collide with
    // "a.mp4" and 10 only if name and size were joined without a separator, as "a.mp410".
    const std::vector<std::string> added{"new-a", "new-a-bigger", "new-b", "new-b-again", "new-c"};
    // The positions follow the order of tasks above, so a task inserted before the last one shifts
    // them.
    std::vector<StoredVideoTask*> candidates{&tasks[2], &tasks[3], &tasks[4], &tasks[5], &tasks[6]};
    std::vector<std::string> same;
    for (const StoredVideoTask* task : VideoDuplicateIndex::sameNameAndSize(batch, added, candidates)) {
        same.push_back(task->id);
    }
    // Of a matching pair in the same add, the first stays and the later one is reported:
    // new-b-again, not new-b.
    EXPECT_EQ(same, (std::vector<std::string>{"new-a", "new-b-again"}));
}

} // namespace
