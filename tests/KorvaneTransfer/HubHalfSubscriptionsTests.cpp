/*
 * Publishes states, review progress and preflight answers from two fake halves and checks that
 * HalfSubscriptions writes them into the shared mirror and wakes the owner. The mirror is updated
 * on each report, while the wake-up for changed states depends on a flag that the owner lowers
 * once it has caught up.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/hub/HalfSubscriptions.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;

TEST(HubHalfSubscriptions, WhatTheHalvesReportGoesIntoTheMirrorAndABurstWakesTheOwnerOnce) {
    TestLoop loop;
    auto photos = std::make_shared<testing::FakePhotoHalf>();
    auto videos = std::make_shared<testing::FakeVideoHalf>();
    auto mirror = std::make_shared<HubMirror>();
    auto changes = std::make_shared<HubFlag>();
    HalfSubscriptions subscriptions(photos, videos, mirror, changes);
    int changed = 0;
    int reviewed = 0;
    int preflights = 0;
    // Both halves report on subscribing, yet one wake-up is expected, because the first report
    // raises the flag and the second finds it up.
    loop.run(subscriptions.attach(
        HalfSubscriptions::Wakes{[&] { changed += 1; }, [&] { reviewed += 1; }, [&] { preflights += 1; }}));
    EXPECT_EQ(changed, 1) << "a half tells its current state on subscribing";

    photos->publish(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready)}));
    videos->publish(halfState("b2", {hubItem("video-1", "b2", UploadItemStatus::queued)}));
    EXPECT_EQ(changed, 1) << "the burst waits for the owner to lower the flag";
    EXPECT_EQ(mirror->read().photo().currentBatchId, std::optional<std::string>("b1"));
    EXPECT_EQ(mirror->read().video().currentBatchId, std::optional<std::string>("b2"));
    // Without lowering the flag the next publish would still reach the mirror but wake nobody.
    changes->lower();
    photos->publish(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::queued)}));
    EXPECT_EQ(changed, 2);

    // The flag is up again after the last publish and is not lowered, so review progress evidently
    // does not wait for it.
    videos->review(UploadReviewProgress{UploadReviewStage::scanning, 3, std::nullopt, std::nullopt});
    EXPECT_EQ(reviewed, 1);
    EXPECT_EQ(mirror->read().videoReview->completed, 3);

    UploadStorage storage;
    storage.quotaBytes = 100;
    // The first answer has figures and no trouble, the second no figures but an unavailable
    // duplicate check. Both wake the owner, and each leaves a different mark in the mirror.
    photos->preflight(VideoPreflightResult{storage, false});
    videos->preflight(VideoPreflightResult{std::nullopt, true});
    EXPECT_EQ(preflights, 2);
    const auto value = mirror->read();
    EXPECT_EQ(value.storageAnswers, 1) << "only an answer with figures counts";
    EXPECT_TRUE(value.duplicateCheckUnavailable);

    loop.run(subscriptions.detach());
    EXPECT_EQ(photos->listenerCount(), 0);
    EXPECT_EQ(videos->listenerCount(), 0);
    EXPECT_FALSE(photos->hasReviewHandler());
    // A second detach must finish as well, with nothing left to take down.
    loop.run(subscriptions.detach());
}

} // namespace
} // namespace korvane
