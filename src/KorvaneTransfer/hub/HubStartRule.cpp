#include "KorvaneTransfer/hub/HubStartRule.h"

#include "KorvaneTransfer/presentation/UploadAttention.h"
#include "KorvaneTransfer/presentation/UploadPresenterSummary.h"
#include "KorvaneTransfer/presentation/UploadPresenterView.h"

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
    session.announcedBlock.reset();
    if (someActive && !s.stopped) {
        return Step::startReadyHalves;
    }
    if (UploadPresenter::view(s) != UploadPresenter::View::ready) {
        return Step::none;
    }
    return startWanted && !needsAttention(s) ? Step::startBatch : Step::askDecision;
}

bool HubStartRule::isStalled(const HubHalf& half, bool checkFailed) {
    const auto phase = half.state.displayPhase();
    return (phase == UploadPhase::review || phase == UploadPhase::running) && !half.state.paused &&
           !half.state.reviewing && !half.state.hasOpenItems() &&
           (half.queue == UploadMediaKind::video || !checkFailed);
}

bool HubStartRule::offersAutoStart(const UploadQueueState& s) {
    const UploadPreferences& preferences = s.preferences;
    return !preferences.autoStart && !preferences.autoStartOffered &&
           UploadPresenter::view(s) == UploadPresenter::View::done &&
           UploadPresenter::Summary(s).uploaded > 0;
}

} // namespace korvane
