/*
 * Checks when HubAnnouncements reports that a session's batch has ended or that the hub has
 * stopped. Each call to after gets the merged queue state, the session and whether the hub is
 * stopped, and returns flags for what is due. It also changes state: an active queue arms the
 * session, an announced end disarms it, and the last stop is remembered so that it is not told
 * twice.
 */
#include "KorvaneTransfer/hub/HubAnnouncements.h"
#include "testing/transfer/TransferStates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::halfState;
using testing::hubItem;
using Due = HubAnnouncements::Due;

UploadQueueState merged(std::string batch, UploadItemStatus status, UploadPhase phase, bool active = false) {
    auto state = halfState("b1", {hubItem("p1", "b1", status)}, phase, active);
    // Replaces the half's batch id with the one under test, since an end counts only when this id
    // equals the session's.
    state.currentBatchId = std::move(batch);
    return state;
}

TEST(HubAnnouncements, TheEndOfTheSessionsBatchIsAnnouncedOncePerRun) {
    struct Case {
        const char* name;
        bool armed;
        std::string batch;
        UploadItemStatus status;
        UploadPhase phase;
        bool reviewing;
        bool hubStopped;
        // The first flag is set when the batch ends, the second only if a file was sent or needs
        // attention, so a lone cancelled file gives {true, false, false}. An empty Due means
        // nothing is to be said.
        Due expected;
        bool armedAfter;
    };
    const Case cases[] = {
        {"sent files",
         true,
         "s1",
         UploadItemStatus::success,
         UploadPhase::completed,
         false,
         false,
         {true, true, false},
         false},
        {"files needing attention",
         true,
         "s1",
         UploadItemStatus::failed,
         UploadPhase::completed,
         false,
         false,
         {true, true, false},
         false},
        {"nothing sent, nothing wrong",
         true,
         "s1",
         UploadItemStatus::cancelled,
         UploadPhase::completed,
         false,
         false,
         {true, false, false},
         false},
        {"not armed",
         false,
         "s1",
         UploadItemStatus::success,
         UploadPhase::completed,
         false,
         false,
         {},
         false},
        {"still reviewing",
         true,
         "s1",
         UploadItemStatus::success,
         UploadPhase::completed,
         true,
         false,
         {},
         true},
        {"stopped by the hub",
         true,
         "s1",
         UploadItemStatus::success,
         UploadPhase::completed,
         false,
         true,
         {},
         true},
        {"still running",
         true,
         "s1",
         UploadItemStatus::uploading,
         UploadPhase::running,
         false,
         false,
         {},
         true},
        {"another session's state",
         true,
         "other",
         UploadItemStatus::success,
         UploadPhase::completed,
         false,
         false,
         {},
         true},
    };
    for (const auto& c : cases) {
        // Both are new for each case, because after keeps memory of its own and writes to the
        // session.
        HubAnnouncements announcements;
        HubSession session;
        session.id = "s1";
        session.armed = c.armed;
        auto state = merged(c.batch, c.status, c.phase);
        state.reviewing = c.reviewing;
        EXPECT_EQ(announcements.after(state, &session, c.hubStopped), c.expected) << c.name;
        // An end that is held back leaves the session armed, so a later call can still announce
        // it.
        EXPECT_EQ(session.armed, c.armedAfter) << c.name;
    }
}

TEST(HubAnnouncements, AnActiveStateArmsTheEndAndAStopIsToldOncePerReason) {
    HubAnnouncements announcements;
    HubSession session;
    session.id = "s1";
    EXPECT_EQ(announcements.after(merged("s1", UploadItemStatus::uploading, UploadPhase::running, true),
                                  &session, false),
              Due{});
    EXPECT_TRUE(session.armed);

    auto stopped = merged("s1", UploadItemStatus::queued, UploadPhase::paused);
    stopped.stopped = UploadStop{UploadStopReason::network, "offline", true};
    EXPECT_EQ(announcements.after(stopped, &session, true), (Due{false, false, true}));
    EXPECT_EQ(announcements.after(stopped, &session, true), Due{}) << "the same stop is told once";
    // Another reason makes this a new stop, though the one before never cleared.
    stopped.stopped = UploadStop{UploadStopReason::credentials, "denied", false};
    EXPECT_EQ(announcements.after(stopped, &session, true), (Due{false, false, true}));
    stopped.stopped.reset();
    // A state without a stop clears the memory; without this call the next one would count as a
    // repeat and return an empty Due.
    EXPECT_EQ(announcements.after(stopped, &session, false), Due{});
    stopped.stopped = UploadStop{UploadStopReason::credentials, "denied", false};
    EXPECT_EQ(announcements.after(stopped, &session, true), (Due{false, false, true}))
        << "a stop that ended and came again is told again";

    EXPECT_EQ(
        announcements.after(merged("s1", UploadItemStatus::success, UploadPhase::completed), nullptr, false),
        Due{})
        << "without a session nothing ends";
}

} // namespace
} // namespace korvane
