/*
 * Checks how many bytes a batch still has to send, and when the storage left is too small for it.
 * The two steps are tested apart: the sum is taken over task statuses, and the note is made from
 * plain byte counts.
 */
#include "KorvaneTransfer/video/VideoAddReview.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using enum UploadItemStatus;

constexpr std::int64_t GiB = 1024 * 1024 * 1024;

TEST(VideoAddReview, TheStorageNeededIsWhatTheBatchStillHasToSend) {
    // One size per status, each a power of two, so the sum names the statuses counted.
    const std::vector<UploadItemStatus> statuses{ready,  queued,      uploading, success,
                                                 failed, interrupted, cancelled, skipped};
    std::vector<StoredVideoTask> tasks;
    for (std::size_t n = 0; n < statuses.size(); ++n) {
        StoredVideoTask task;
        task.status = statuses[n];
        // The shifts give ready 1, queued 2, failed 16 and interrupted 32, so 51 in all; counting
        // the uploading task by mistake would add 4.
        task.size = std::int64_t(1) << n;
        tasks.push_back(task);
    }
    // Pointers are taken in a second loop because push_back may move the tasks while the vector
    // grows.
    std::vector<const StoredVideoTask*> batch;
    for (const StoredVideoTask& task : tasks) {
        batch.push_back(&task);
    }
    // The one being sent is on its way already, and the ended ones need nothing more.
    EXPECT_EQ(VideoAddReview::bytesToSend(batch), 1 + 2 + 16 + 32);
    EXPECT_EQ(VideoAddReview::bytesToSend({}), 0);
}

TEST(VideoAddReview, ABatchThatFitsExactlyGoesOneByteMoreDoesNot) {
    struct Case {
        std::int64_t needed;
        std::int64_t remaining;
        std::optional<std::string> note;
    };
    // The comparison is on bytes but the note rounds to one decimal, so GiB + 1 is refused against
    // GiB although both read 1.0 GB.
    const std::vector<Case> cases{
        {3 * GiB, 3 * GiB, std::nullopt},
        {0, 0, std::nullopt},
        {3 * GiB, GiB, "This batch needs 3.0 GB, but only 1.0 GB of storage remain."},
        {GiB + 1, GiB, "This batch needs 1.0 GB, but only 1.0 GB of storage remain."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.needed) + " of " + std::to_string(test.remaining));
        EXPECT_EQ(VideoAddReview::storageNote(test.needed, test.remaining, uploadWording()), test.note);
    }
}

} // namespace
