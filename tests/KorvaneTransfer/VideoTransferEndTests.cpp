/*
 * Checks how the end of one video upload is written onto its stored task. Each row of the table
 * pairs a VideoTransferEnd with the values the task must then hold, and the loop applies it to a
 * fresh half-sent task. A video id settles the matter as success; without one, an abort reason or
 * the last flag gives cancelled or interrupted, and a failure with neither is the upload's own.
 */
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/video/VideoTransferEnd.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using enum UploadItemStatus;
using Reason = VideoUploadSlot::AbortReason;

// Progress 40 and 400 of 1000 bytes differ from the results expected below, 100 and 1000 or 0 and
// 0, so an end that left them alone would fail.
StoredVideoTask sending() {
    StoredVideoTask task;
    task.id = "video-1";
    task.size = 1000;
    task.status = uploading;
    task.stage = UploadItemStage::uploading;
    task.progress = 40;
    task.transferredBytes = 400;
    return task;
}

TEST(VideoTransferEnd, AVideoIdWinsTheReasonItWasCutOffDecidesAndOnlyAFailureOfItsOwnIsOne) {
    const auto failure =
        std::make_exception_ptr(UploadFailure("The service refused the video", UploadFailureCause::format));
    struct Case {
        const char* name;
        VideoTransferEnd end;
        UploadItemStatus status;
        std::optional<std::string> error;
        int progress;
        bool failedOnItsOwn;
    };
    const std::vector<Case> cases{
        {"sent", {7, nullptr, std::nullopt, false}, success, std::nullopt, 100, false},
        // The cancellation came after the last byte: the video is on the service all the same.
        {"sent though cancelled", {7, nullptr, Reason::cancel, false}, success, std::nullopt, 100, false},
        {"cancelled", {std::nullopt, failure, Reason::cancel, false}, cancelled, std::nullopt, 0, false},
        {"interrupted",
         {std::nullopt, failure, Reason::interrupt, false},
         interrupted,
         "Paused now.",
         0,
         false},
        {"taken down", {std::nullopt, failure, std::nullopt, true}, interrupted, "Paused now.", 0, false},
        {"failed",
         {std::nullopt, failure, std::nullopt, false},
         failed,
         "The service refused the video",
         0,
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StoredVideoTask task = sending();
        // Fresh for each case, because they all share the id video-1 and a cause kept from one
        // could answer for another.
        UploadFailureCauses causes;
        test.end.apply(task, "Paused now.", causes, "2026-01-02T03:04:05.000Z", uploadWording());
        EXPECT_EQ(task.status, test.status);
        EXPECT_EQ(task.error, test.error);
        EXPECT_EQ(task.progress, test.progress);
        // Success counts the whole 1000 bytes even though the last report said 400; the other ends
        // drop the partial count.
        EXPECT_EQ(task.transferredBytes, test.status == success ? 1000 : 0);
        EXPECT_EQ(task.videoId, test.status == success ? std::optional<std::int64_t>(7) : std::nullopt);
        EXPECT_EQ(task.stage, std::nullopt);
        EXPECT_EQ(task.finishedAt, "2026-01-02T03:04:05.000Z");
        EXPECT_EQ(test.end.failedOnItsOwn(), test.failedOnItsOwn);
        // The failure's own cause goes with its row, not the one its words would suggest.
        if (test.status == failed) {
            EXPECT_EQ(causes.causeOf(task.id, task.error), UploadFailureCause::format);
        }
    }
}

} // namespace
