/*
 * Checks the steps that sort files on their way into an upload: dividing chosen paths between the
 * photo and video halves, picking the earlier entries a new add replaces, and spotting skipped
 * files that were sent before. The steps feed each other: replaceable gives the candidates that
 * replacement divides, and freshSkips and confirmedPhotos give the two lists that sentBefore
 * compares. They take and return plain values, so no event loop or fake half is needed.
 */
#include "KorvaneTransfer/hub/HubIntake.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::hubItem;

std::vector<std::string> ids(const std::vector<UploadItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) {
        result.push_back(item.id);
    }
    return result;
}

TEST(HubIntake, SidecarsBesideMediaAreCountedAndAloneGoToThePhotoHalf) {
    struct Case {
        const char* name;
        UploadInputs inputs;
        std::vector<std::string> photos;
        int ignored;
    };
    // The inputs are photos, videos and sidecars, in that order. A sidecar is either counted or
    // handed on: a.xmp beside a.jpg raises the count to 1, while a.xmp alone becomes a photo path
    // and the count stays 0.
    const Case cases[] = {
        {"photos and a sidecar", {{"/a.jpg"}, {}, {"/a.xmp"}}, {"/a.jpg"}, 1},
        {"a video and two sidecars", {{}, {"/v.mp4"}, {"/a.xmp", "/b.xmp"}}, {}, 2},
        {"sidecars alone", {{}, {}, {"/a.xmp"}}, {"/a.xmp"}, 0},
    };
    for (const auto& c : cases) {
        const auto handed = HubIntake::hand(c.inputs);
        EXPECT_EQ(handed.photoPaths, c.photos) << c.name;
        EXPECT_EQ(handed.videoPaths, c.inputs.videoPaths) << c.name;
        EXPECT_EQ(handed.ignoredSidecars, c.ignored) << c.name;
    }
}

TEST(HubIntake, AnAddReplacesEndedEntriesOfItsFilesAndKeepsHandedPhotosUntilQueued) {
    auto unconfirmed = hubItem("p-unconfirmed", "b0", UploadItemStatus::success);
    unconfirmed.unconfirmed = true;
    auto transferOnly = hubItem("p-transfer", "b0", UploadItemStatus::success);
    transferOnly.ack = UploadAck::transfer;
    const std::vector<UploadItem> session = {hubItem("p-failed", "b1", UploadItemStatus::failed),
                                             hubItem("p-ready", "b1", UploadItemStatus::ready),
                                             hubItem("video-cancelled", "b1", UploadItemStatus::cancelled)};
    const std::vector<UploadItem> others = {unconfirmed, transferOnly,
                                            hubItem("p-sent", "b0", UploadItemStatus::success)};
    const std::vector<UploadItem> hidden = {hubItem("p-hidden", "b0", UploadItemStatus::skipped),
                                            hubItem("p-going", "b0", UploadItemStatus::uploading)};
    // Candidates come in the order session, others, hidden. Ready and uploading entries are left
    // out because they have not ended, while a skipped one from the hidden list counts as ended.
    const auto candidates = HubIntake::replaceable(session, others, hidden);
    EXPECT_EQ(ids(candidates), (std::vector<std::string>{"p-failed", "video-cancelled", "p-unconfirmed",
                                                         "p-transfer", "p-hidden"}));

    const std::map<std::string, std::string> local = {{"p-failed", "/a.jpg"},
                                                      {"video-cancelled", "/v.mp4"},
                                                      {"p-unconfirmed", "/b.jpg"},
                                                      {"p-transfer", "/c.jpg"},
                                                      {"p-hidden", "/elsewhere.jpg"}};
    const std::set<std::string> photoPaths = {"/a.jpg", "/b.jpg"};
    // p-failed and p-unconfirmed have files among the photo paths, so they are reported instead of
    // removed. /c.jpg and /v.mp4 are in the add but not among those paths, so their entries go at
    // once; /elsewhere.jpg is not in the add, so p-hidden is in neither list.
    const auto result =
        HubIntake::replacement(candidates, local, {"/a.jpg", "/b.jpg", "/c.jpg", "/v.mp4"}, photoPaths);
    EXPECT_EQ(result.handedPhotos, (std::vector<std::string>{"p-failed", "p-unconfirmed"}));
    EXPECT_EQ(ids(result.removed), (std::vector<std::string>{"video-cancelled", "p-transfer"}))
        << "a file the add holds but does not hand to the photo half goes now; one it does not hold stays";
}

TEST(HubIntake, AQueuedSkipWhoseFileWasConfirmedBeforeIsSentBefore) {
    auto fresh = hubItem("p-new", "b1", UploadItemStatus::skipped);
    fresh.skipReason = UploadSkipReason::queued;
    auto known = hubItem("p-known", "b1", UploadItemStatus::skipped);
    known.skipReason = UploadSkipReason::queued;
    auto duplicate = hubItem("p-dup", "b1", UploadItemStatus::skipped);
    duplicate.skipReason = UploadSkipReason::duplicate;
    // p-known drops out because its id is in the set passed in, p-dup because its reason is
    // duplicate and not queued.
    const auto skips = HubIntake::freshSkips({fresh, known, duplicate}, {"p-known"});
    EXPECT_EQ(ids(skips), std::vector<std::string>{"p-new"});

    auto unconfirmed = hubItem("p-unconfirmed", "b0", UploadItemStatus::success);
    unconfirmed.unconfirmed = true;
    const auto confirmed =
        HubIntake::confirmedPhotos({hubItem("p-old", "b0", UploadItemStatus::success), unconfirmed},
                                   {hubItem("video-old", "b0", UploadItemStatus::success)});
    EXPECT_EQ(ids(confirmed), std::vector<std::string>{"p-old"});

    // The match is by local path, not by id: p-new and p-old both point at /a.jpg, and the id
    // returned is that of the skip. With p-old at /b.jpg below, nothing matches.
    EXPECT_EQ(HubIntake::sentBefore(skips, confirmed, {{"p-new", "/a.jpg"}, {"p-old", "/a.jpg"}}),
              std::vector<std::string>{"p-new"});
    EXPECT_TRUE(HubIntake::sentBefore(skips, confirmed, {{"p-new", "/a.jpg"}, {"p-old", "/b.jpg"}}).empty());
}

} // namespace
} // namespace korvane
