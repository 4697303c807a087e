/*
 * Lays the hub's own facts over the halves' merged state, first those shown at any time, then
 * those of a session. `conditions` and `photo` are dereferenced only in the second part, so they
 * must be set whenever a session is given.
 */
#include "KorvaneTransfer/hub/HubMergedState.h"

namespace korvane {

UploadQueueState HubMergedState::compose(UploadQueueState m, const Inputs& inputs) {
    m.reviewing = inputs.intakeBusy || m.reviewing;
    m.preferences = inputs.preferences;
    m.storage = inputs.storage;
    // Only false is ever written out; a live setting is shown as no value.
    m.concurrencyLive = inputs.concurrencyLive ? std::nullopt : std::optional<bool>(false);
    const auto* session = inputs.session;
    if (!session || (m.items.empty() && !inputs.intakeBusy)) {
        return m;
    }
    m.stopped = inputs.conditions->shownStop(*inputs.photo, inputs.photoInSession);
    m.currentBatchId = session->id;
    // An empty label leaves the one from the merged state in place.
    if (session->label && !session->label->empty()) {
        m.label = session->label;
    }
    if (session->source) {
        m.source = session->source;
    }
    m.startedAt = session->startedAt;
    if (session->ignoredSidecars != 0) {
        m.ignoredSidecars = session->ignoredSidecars;
    }
    m.interruption = inputs.interruption;
    m.duplicateCheckUnavailable = inputs.duplicateCheckUnavailable;
    m.blocked = inputs.conditions->pendingBlock(m.items);
    return m;
}

std::optional<UploadStorage> HubMergedState::storage(const std::optional<UploadStorage>& answered,
                                                     const std::optional<TransferHubAccount>& account) {
    if (answered) {
        return answered;
    }
    // A quota of 0 bytes counts as unknown, so no storage is shown.
    if (account && account->storage && account->storage->quotaBytes > 0) {
        return account->storage;
    }
    return std::nullopt;
}

} // namespace korvane
