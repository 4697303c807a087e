#pragma once

#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/hub/HubConditions.h"
#include "KorvaneTransfer/hub/TransferHubOptions.h"
#include "KorvaneTransfer/model/UploadInterruption.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadStorage.h"

#include <optional>

namespace korvane {

// The one state the hub publishes, made from the halves' merged state and what only the hub
// knows: its intake, settings, storage, the session's label and start, and its stops and blocks.
// What belongs to a session (its stop, block, label, interruption) shows only while a session
// has entries or files are still being added.
struct HubMergedState {
    struct Inputs {
        const HubSession* session = nullptr;
        const HubConditions* conditions = nullptr;
        // The paused photo half, and whether its batch belongs to the session.
        const UploadQueueState* photo = nullptr;
        bool photoInSession = false;
        bool intakeBusy = false; // files waiting for, or in, their review
        UploadPreferences preferences;
        std::optional<UploadStorage> storage;
        bool concurrencyLive = true;
        std::optional<UploadInterruption> interruption;
        bool duplicateCheckUnavailable = false;
    };

    // `merged` with the hub's facts on it; its earlier uploads are the caller's.
    static UploadQueueState compose(UploadQueueState merged, const Inputs& inputs);

    // The storage to show: the last answer of a half, else the account's when it names a quota.
    static std::optional<UploadStorage> storage(const std::optional<UploadStorage>& answered,
                                                const std::optional<TransferHubAccount>& account);
};

} // namespace korvane
