#pragma once

#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/model/UploadQueueState.h"

namespace korvane {

// When the hub starts by itself, asks the user, or tells of a block, decided on the session's
// merged state after the halves changed.
struct HubStartRule {
    enum class Step {
        none,
        announceBlock,    // a block the session has not been told of yet
        startReadyHalves, // a half is already sending: its ready files follow
        startBatch,       // the review is done and the batch starts by itself
        askDecision,      // the review is done and the user decides
    };

    // `someActive`: a half of the session connects or sends; `startWanted`: the add asked for a
    // start, or the user starts automatically. Notes the block told in `session`.
    static Step afterChange(const UploadQueueState& s, bool someActive, bool startWanted,
                            HubSession& session);
    // A half of the session that sits in review or running with nothing left to do: it needs a
    // nudge to end its batch. The photo half waits while its server check failed.
    static bool isStalled(const HubHalf& half, bool checkFailed);
    // The automatic start is offered once, after a batch that put files in the library with
    // nothing left needing attention, to a user who does not start automatically yet.
    static bool offersAutoStart(const UploadQueueState& s);
};

} // namespace korvane
