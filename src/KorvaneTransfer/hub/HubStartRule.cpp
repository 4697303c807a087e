/*
 * Decides from a state snapshot what the hub does next, without starting anything itself. The one
 * thing it writes is the session's announced block, which keeps a standing block from being told
 * at every change.
 */
#include "KorvaneTransfer/hub/HubStartRule.h"

#include "KorvaneTransfer/status/UploadAttention.h"
#include "KorvaneTransfer/status/UploadQueueView.h"
#include "KorvaneTransfer/status/UploadSummary.h"

namespace korvane {

HubStartRule::Step HubStartRule::afterChange(const UploadQueueState& s, bool someActive, bool startWanted,
                                             HubSession& session) {
    if (s.blocked) {
        if (session.announcedBlock == s.blocked->reason) {
            return Step::none;
        }
        session.announcedBlock = s.blocked->reason;
        return Step::announceBlock;
    }
    // Once no block stands the mark is cleared, so the same reason coming back later is announced
    // again.
    session.announcedBlock.reset();
    // This comes before the view check, so files that become ready during a sending batch follow
    // it without a new question, unless the queue is stopped.
    if (someActive && !s.stopped) {
        return Step::startReadyHalves;
    }
    if (uploadQueueView(s) != UploadQueueView::ready) {
        return Step::none;
    }
    return startWanted && !needsAttention(s) ? Step::startBatch : Step::askDecision;
}

bool HubStartRule::isStalled(const HubHalf& half, bool checkFailed) {
    const auto phase = half.state().displayPhase();
    return (phase == UploadPhase::review || phase == UploadPhase::running) && !half.state().paused &&
           !half.state().reviewing && !half.state().hasOpenItems() &&
           (half.queue == UploadMediaKind::video || !checkFailed);
}

bool HubStartRule::offersAutoStart(const UploadQueueState& s) {
    const UploadPreferences& preferences = s.preferences;
    return !preferences.autoStart && !preferences.autoStartOffered &&
           uploadQueueView(s) == UploadQueueView::done && UploadSummary(s).uploaded > 0;
}

} // namespace korvane
