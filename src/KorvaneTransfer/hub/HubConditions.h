#pragma once

#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/model/UploadBlock.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadItems.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadStop.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What stands between the session and uploading: a failed server check of the photo half, the
// storage the queue would overrun, a stop the hub took (the network went, or a failure it knows),
// and the user's own pause. Each rule of the page's block and stop is decided on these alone.
struct HubConditions {
    std::optional<HubCheckFailure> checkFailed;
    std::optional<UploadBlock> storageBlock;
    std::optional<UploadStop> stopped;
    bool pausedByUser = false;

    // The block the page shows: a failed check always, the storage only while a file waits for
    // a start.
    std::optional<UploadBlock> pendingBlock(const UploadItems& items) const;
    // The stop the page shows: the hub's own, or the one a paused photo half of the session names
    // in its message, unless the user paused.
    std::optional<UploadStop> shownStop(const UploadQueueState& photo, bool photoInSession) const;
    // Stopped because the network went or the upload server failed over it: uploads resume by
    // themselves once it is reachable again.
    bool stoppedUntilReachable() const;
    // Whether failed files put back stay queued rather than start: the user paused or the network
    // (or the server over it) is gone.
    bool holdsQueue() const;
    // Forgets all of them, as a new session does.
    void clear();

    // Why a start is refused while the block stands, in `words`.
    static std::string refusalText(UploadBlockReason reason, const UploadWording& words);
};

} // namespace korvane
