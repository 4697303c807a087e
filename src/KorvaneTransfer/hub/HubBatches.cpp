/*
 * Sorts the halves' batch ids into those of the current session and the retired ones, which
 * `track` passes over until `adopt` takes them back. An add opens its session with `begin`, which
 * has no batch yet; `track` then brings in the batches the halves report, and the label reaches
 * the store only from that point on. Ending or replacing a session retires its batches first.
 */
#include "KorvaneTransfer/hub/HubBatches.h"

#include "Crypto/Crypto.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneTransfer/history/UploadLabelWording.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"

#include <algorithm>

namespace korvane {

namespace {

bool hasWork(const UploadQueueState& state) {
    return state.reviewing || state.hasOpenItems() || state.counts.count(UploadItemStatus::interrupted) > 0;
}

} // namespace

HubBatches::HubBatches(Context context)
    : context_(std::move(context)) {}

bool HubBatches::holds(const UploadQueueState& state) const {
    return state.currentBatchId && holdsBatch(*state.currentBatchId);
}

bool HubBatches::holdsBatch(const std::string& batchId) const {
    return session_ && session_->batches.count(batchId) > 0;
}

std::string HubBatches::nowText() const {
    return ISO8601Timestamp::string(context_.now());
}

bool HubBatches::track(const UploadQueueState& photo, const UploadQueueState& video, bool adding) {
    std::vector<const UploadQueueState*> live;
    // A half can go on reporting a batch that has ended; without this check it would be taken in
    // again as a new one.
    for (const auto* state : {&photo, &video}) {
        if (state->currentBatchId && retired_.count(*state->currentBatchId) == 0) {
            live.push_back(state);
        }
    }
    if (live.empty()) {
        return false;
    }
    if (session_) {
        bool changed = false;
        bool adopted = false;
        for (const auto* state : live) {
            const auto& batchId = *state->currentBatchId;
            if (session_->batches.count(batchId) > 0) {
                continue;
            }
            // Each batch is judged against the session as the one before left it. Say the
            // session's work is done and the halves report new batches B and C, both with work: B
            // is adopted as a new session, which makes the session busy, so C joins it.
            if (busy(photo, video, adding)) {
                session_->addBatch(batchId);
                changed = true;
            } else {
                retireSession();
                adopted = adopt({batchId}) || adopted;
            }
        }
        if (changed) {
            saveLabel();
        }
        return adopted;
    }
    std::vector<std::string> working;
    // Without a session, a batch with no work left is retired at once, so later calls skip it;
    // those with work are adopted together as one session.
    for (const auto* state : live) {
        if (hasWork(*state)) {
            working.push_back(*state->currentBatchId);
        } else {
            retired_.insert(*state->currentBatchId);
        }
    }
    return !working.empty() && adopt(working);
}

bool HubBatches::busy(const UploadQueueState& photo, const UploadQueueState& video, bool adding) const {
    if (!session_) {
        return false;
    }
    // A session fresh from `begin` holds no batch, so the check below would find it idle. The
    // first batch joins it, rather than replacing it, only while `adding` is true.
    if (adding) {
        return true;
    }
    for (const auto* state : {&photo, &video}) {
        if (holds(*state) && hasWork(*state)) {
            return true;
        }
    }
    return false;
}

bool HubBatches::adopt(const std::vector<std::string>& batchIds) {
    std::optional<UploadLabel> stored;
    std::vector<std::string> groupIds;
    // The first batch with a stored label decides, and the other batches of its group come back
    // with it, so a resumed session covers its earlier batches too.
    for (const auto& batchId : batchIds) {
        if (auto label = context_.labels->label(batchId)) {
            stored = label;
            groupIds = context_.labels->batchIds(label->groupId);
            break;
        }
    }
    std::vector<std::string> all = batchIds;
    for (const auto& id : groupIds) {
        if (std::find(all.begin(), all.end(), id) == all.end()) {
            all.push_back(id);
        }
    }
    // An id must not be both retired and in the session, or `track` would skip a batch the session
    // holds.
    for (const auto& id : all) {
        retired_.erase(id);
    }
    HubSession session;
    if (stored) {
        session.id = stored->groupId;
        session.label = stored->label;
        session.source = stored->source;
        session.startedAt = stored->startedAt;
        session.sources = stored->sources ? *stored->sources : std::vector<std::string>{stored->label};
    } else {
        // With no stored label the session stays unlabelled, and nothing is saved until
        // `recordLabel` gives it one.
        session.id = Crypto::randomUUID();
        session.startedAt = nowText();
    }
    for (const auto& id : all) {
        session.addBatch(id);
    }
    session_ = std::move(session);
    saveLabel();
    return true;
}

void HubBatches::begin(const std::string& label, UploadSource source, const UploadQueueState& photo,
                       const UploadQueueState& video) {
    retireSession();
    // The batches the halves still report are retired too, so the new session takes in only
    // batches that start after it.
    for (const auto* state : {&photo, &video}) {
        if (state->currentBatchId) {
            retired_.insert(*state->currentBatchId);
        }
    }
    HubSession session;
    session.id = Crypto::randomUUID();
    session.sources = {label};
    session.label = label;
    session.source = source;
    session.startedAt = nowText();
    session.armed = true;
    session_ = std::move(session);
}

void HubBatches::recordLabel(const std::string& label, UploadSource source) {
    if (!session_) {
        return;
    }
    auto& sources = session_->sources;
    if (sources.empty()) {
        sources.push_back(label);
        session_->label = label;
        session_->source = source;
    } else if (std::find(sources.begin(), sources.end(), label) == sources.end()) {
        // Counted before the new label is added, so it is the number of sources besides the first:
        // the second source gives 1, the third 2. A label already in the list changes nothing.
        const auto before = static_cast<std::int64_t>(sources.size());
        sources.push_back(label);
        session_->label = UploadLabelWording::labelWithMore(sources.front(), before, context_.locale);
    }
    saveLabel();
}

void HubBatches::saveLabel() {
    // A record needs a label, a source and at least one batch. Each save passes the whole batch
    // list, so batches that joined later come under the same label.
    if (!session_ || !session_->label || session_->label->empty() || !session_->source ||
        session_->batchOrder.empty()) {
        return;
    }
    std::optional<std::string> accountId;
    if (auto account = context_.account()) {
        accountId = account->id;
    }
    const UploadLabel label{session_->id,        *session_->label,  *session_->source,
                            session_->startedAt, session_->sources, accountId};
    context_.labels->record(label, session_->batchOrder);
}

// Leaves the session itself in place; the callers replace or reset it afterwards.
void HubBatches::retireSession() {
    if (session_) {
        retired_.insert(session_->batchOrder.begin(), session_->batchOrder.end());
    }
}

void HubBatches::end() {
    retireSession();
    session_.reset();
}

} // namespace korvane
