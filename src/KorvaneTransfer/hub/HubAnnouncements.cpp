/*
 * Compares each emitted state with what earlier ones left behind: the session's armed flag for the
 * end of the batch, and the last stop reason for a stop.
 */
#include "KorvaneTransfer/hub/HubAnnouncements.h"

#include "KorvaneTransfer/status/UploadSummary.h"

namespace korvane {

HubAnnouncements::Due HubAnnouncements::after(const UploadQueueState& s, HubSession* session,
                                              bool hubStopped) {
    Due due;
    if (session && s.currentBatchId == session->id) {
        if (s.active) {
            session->armed = true;
        }
        // While a review runs or the hub is stopped the flag stays set, so a later completed state
        // can still announce the end.
        if (s.phase == UploadPhase::completed && !s.reviewing && session->armed && !hubStopped) {
            session->armed = false;
            due.batchFinished = true;
            const UploadSummary summary(s);
            due.finished = summary.uploaded > 0 || summary.attention >= 1;
        }
    }
    std::optional<UploadStopReason> reason;
    if (s.stopped) {
        reason = s.stopped->reason;
    }
    // A state without a stop clears the memory: the same reason twice running is announced once,
    // but again after a state without one.
    due.stopped = reason && announcedStop_ != reason;
    announcedStop_ = reason;
    return due;
}

} // namespace korvane
