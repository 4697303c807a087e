/*
 * Checks that a watch over three upload revisions runs the matching action on the GUI loop once a
 * revision has changed. The fixture gives the watch a fake model made of observables and counts
 * the runs of each action. A test sets a revision, lets the loop run until it is idle and only
 * then reads the counters, since the actions are run from the loop.
 */
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Runtime/UploadLandingWatch.h"
#include "Observation/Observable.h"

#include <memory>

using namespace korvane;

namespace {

// The upload model's revisions, as the transfer model keeps them.
struct Revisions final : UploadRevisions {
    Observable<std::uint64_t> photos{4};
    Observable<std::uint64_t> videos{2};
    Observable<std::uint64_t> batches{1};
    std::uint64_t photoRevision() const override { return photos.get(); }
    std::uint64_t videoRevision() const override { return videos.get(); }
    std::uint64_t batchRevision() const override { return batches.get(); }
};

struct UploadLandingWatchTest : GuiThreadFixture {
    std::shared_ptr<Revisions> transfers = std::make_shared<Revisions>();
    int photoRuns = 0;
    int videoRuns = 0;
    int batchRuns = 0;

    // The actions capture the fixture and bump its counters, so the watch must end before the
    // fixture does. The returned pointer lets a test end it earlier with reset().
    std::unique_ptr<UploadLandingWatch> makeWatch() {
        return std::make_unique<UploadLandingWatch>(
            transfers, [this] { ++photoRuns; }, [this] { ++videoRuns; }, [this] { ++batchRuns; });
    }
};

TEST_F(UploadLandingWatchTest, EachRevisionChangeRunsItsActionOnce) {
    auto watch = makeWatch();
    loop.runUntilIdle();
    EXPECT_EQ(photoRuns, 0) << "what landed before the watch is no news";
    EXPECT_EQ(watch->photoRevision(), 4u);

    transfers->photos.set(5);
    loop.runUntilIdle();
    EXPECT_EQ(photoRuns, 1);
    EXPECT_EQ(videoRuns, 0);
    EXPECT_EQ(watch->photoRevision(), 5u);
    loop.runUntilIdle();
    EXPECT_EQ(photoRuns, 1) << "not again until the revision changes again";

    transfers->videos.set(3);
    loop.runUntilIdle();
    EXPECT_EQ(photoRuns, 1);
    EXPECT_EQ(videoRuns, 1);

    // Several changes before the GUI thread runs again are one change.
    transfers->photos.set(6);
    transfers->photos.set(7);
    loop.runUntilIdle();
    EXPECT_EQ(photoRuns, 2);

    EXPECT_EQ(batchRuns, 0) << "the batch that finished before the watch is no news";
    transfers->batches.set(2);
    loop.runUntilIdle();
    EXPECT_EQ(batchRuns, 1);
    EXPECT_EQ(photoRuns, 2);
    EXPECT_EQ(videoRuns, 1);
}

TEST_F(UploadLandingWatchTest, EndsWithItsOwnerAndDoesNotKeepTheUploadModel) {
    auto watch = makeWatch();
    watch.reset();
    transfers->photos.set(5);
    loop.runUntilIdle();
    EXPECT_EQ(photoRuns, 0);

    auto second = makeWatch();
    // The fixture holds the one strong reference besides any the watch might take. That the weak
    // pointer has expired after the reset therefore proves that the watch keeps none.
    std::weak_ptr<Revisions> gone = transfers;
    transfers.reset();
    EXPECT_TRUE(gone.expired());
    loop.runUntilIdle();
    EXPECT_EQ(photoRuns, 0);
}

TEST_F(UploadLandingWatchTest, ActionsAreOptional) {
    UploadLandingWatch photosOnly(
        transfers, [this] { ++photoRuns; }, nullptr);
    // The video action is null: the watch must skip the call, yet still take over the new
    // revision, 9.
    transfers->videos.set(9);
    transfers->photos.set(8);
    loop.runUntilIdle();
    EXPECT_EQ(photoRuns, 1);
    EXPECT_EQ(photosOnly.videoRevision(), 9u);
}

} // namespace
