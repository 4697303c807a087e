#pragma once

#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadStopReason.h"

#include <optional>

namespace korvane {

// Which announcements an emitted state calls for: the end of the session's batch, once per run
// (a start or an active state arms it, the end disarms it), told to the desktop only when the
// batch put files in the library or left some needing attention; and a stop, once per reason.
class HubAnnouncements {
public:
    struct Due {
        bool batchFinished = false; // the end of the batch on the event stream
        bool finished = false;      // the notice of it
        bool stopped = false;

        bool operator==(const Due&) const = default;
    };

    // `session` is armed and disarmed here; `hubStopped`: the hub holds a stop of its own, and a
    // batch that stopped has not finished.
    Due after(const UploadQueueState& state, HubSession* session, bool hubStopped);

private:
    std::optional<UploadStopReason> announcedStop_;
};

} // namespace korvane
