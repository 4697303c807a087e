/*
 * Checks how HubAfterChange judges whether halves outside the stalled ones are still at work, and
 * what it does after a half's state changes. The tests of follow begin a session on a HubWiring,
 * publish a photo state and run follow on the wiring's loop, then read the calls the photo half
 * recorded and the shared log. The session comes first, because follow does nothing without one.
 */
#include "HubWiring.h"
#include "KorvaneTransfer/errors/UploadFailure.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;

TEST(HubAfterChange, AHalfThatIsNotStalledIsBusyWhileItHasFilesOpenOrCutOff) {
    const HubHalf photoStalled{UploadMediaKind::photo, halfState("b1", {}, UploadPhase::review)};
    const auto video = [](UploadItemStatus status) {
        return HubHalf{UploadMediaKind::video, halfState("v1", {hubItem("video-1", "v1", status)})};
    };
    struct Case {
        const char* name;
        std::vector<HubHalf> halves;
        std::vector<HubHalf> stalled;
        bool expected;
    };
    // Stalled halves are left out before the files are looked at, so a queued video counts for
    // nothing when the video half is itself stalled. An interrupted file keeps its half busy as an
    // uploading one does.
    const Case cases[] = {
        {"the other half sends", {photoStalled, video(UploadItemStatus::uploading)}, {photoStalled}, true},
        {"the other half has a file cut off",
         {photoStalled, video(UploadItemStatus::interrupted)},
         {photoStalled},
         true},
        {"the other half is done", {photoStalled, video(UploadItemStatus::success)}, {photoStalled}, false},
        {"a stalled half's own files do not count",
         {video(UploadItemStatus::queued)},
         {video(UploadItemStatus::queued)},
         false},
        {"the stalled half alone", {photoStalled}, {photoStalled}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HubAfterChange::othersBusy(c.halves, c.stalled), c.expected) << c.name;
    }
}

TEST(HubAfterChange, AStalledHalfIsNudgedAndNothingNewIsSaidOnlyWhenTheFilesWereThereAlready) {
    struct Case {
        const char* name;
        UploadItem entry;
        bool notice;
    };
    auto skipped = [](UploadSkipReason reason) {
        auto item = hubItem("p1", "b1", UploadItemStatus::skipped);
        item.skipReason = reason;
        return item;
    };
    const Case cases[] = {
        {"sent before", skipped(UploadSkipReason::duplicate), true},
        {"queued already", skipped(UploadSkipReason::queued), true},
        {"sent now", hubItem("p1", "b1", UploadItemStatus::success), false},
    };
    for (const auto& c : cases) {
        // New wiring for each case, so calls and log hold only what this case caused.
        testing::HubWiring w;
        w.batches.begin("session", UploadSource::files, w.photos->current(), w.videos->current());
        w.photos->publish(halfState("b1", {c.entry}, UploadPhase::review));
        w.loop.run(w.afterChange.follow(false));
        EXPECT_EQ(w.photos->calls(), (std::vector<std::string>{"resume"})) << c.name;
        EXPECT_EQ(w.log,
                  c.notice ? std::vector<std::string>{"notice nothingNew"} : std::vector<std::string>{})
            << c.name;
        // The notice already tells the user the outcome, so the session is disarmed; when files
        // were sent it stays armed and their end can still be announced.
        EXPECT_EQ(w.batches.session()->armed, !c.notice) << c.name << ": its end is not announced";
    }
}

TEST(HubAfterChange, AFailedAutomaticStartIsReportedAndNotPassedOn) {
    testing::HubWiring w;
    w.batches.begin("session", UploadSource::files, w.photos->current(), w.videos->current());
    w.photos->publish(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready)}, UploadPhase::running));
    // Makes the start call fail. The run below must still return normally, with the error's
    // message in the log.
    w.photos->fail("start", std::make_exception_ptr(UploadFailure("The moon is full")));
    w.loop.run(w.afterChange.follow(false));
    EXPECT_EQ(w.photos->callsOf("start"), 1) << "a half sending starts its ready files";
    EXPECT_EQ(w.log, (std::vector<std::string>{"Couldn’t start the upload: The moon is full"}));
}

TEST(HubAfterChange, NothingFollowsWithoutASession) {
    testing::HubWiring w;
    // The same ready file in a running half that gets a start call in the test above; here only
    // the session is absent.
    w.photos->publish(halfState("b1", {hubItem("p1", "b1", UploadItemStatus::ready)}, UploadPhase::running));
    w.loop.run(w.afterChange.follow(true));
    EXPECT_TRUE(w.photos->calls().empty());
    EXPECT_TRUE(w.log.empty());
}

} // namespace
} // namespace korvane
