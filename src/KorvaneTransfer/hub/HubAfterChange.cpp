/*
 * Runs as one coroutine: reads both halves once, nudges the stalled ones, then merges the state
 * and carries out one step of the start rule. The wait on the nudge splits it in two. What is
 * judged before it (who is active, whether anything new was sent) comes from the first reading,
 * while the merged state and the session are looked up afresh after it.
 */
#include "KorvaneTransfer/hub/HubAfterChange.h"

#include "Concurrency/Attempt.h"
#include "KorvaneTransfer/hub/HubStartRule.h"
#include "KorvaneTransfer/status/UploadSummary.h"

#include <algorithm>
#include <utility>

namespace korvane {

HubAfterChange::HubAfterChange(Context context, Owner& owner)
    : context_(std::move(context))
    , owner_(owner) {}

// Halves are matched by their kind, not by their state. With the photo half stalled and one
// interrupted file in the video half the answer is true, so the session keeps its announcement.
bool HubAfterChange::othersBusy(const std::vector<HubHalf>& halves, const std::vector<HubHalf>& stalled) {
    return std::any_of(halves.begin(), halves.end(), [&](const HubHalf& half) {
        const bool isStalled = std::any_of(stalled.begin(), stalled.end(),
                                           [&](const HubHalf& s) { return s.queue == half.queue; });
        return !isStalled &&
               (half.state().hasOpenItems() || half.state().counts.count(UploadItemStatus::interrupted) > 0);
    });
}

Async<void> HubAfterChange::follow(bool start) {
    auto& batches = *context_.batches;
    if (!batches.session() || owner_.isDisposed()) {
        co_return;
    }
    // The states are shared and constant, so the loop and the check for other work judge the same
    // moment even if a half reports again meanwhile.
    const auto both = owner_.halves();
    bool someActive = false;
    std::vector<HubHalf> stalled;
    for (const auto& half : both) {
        const auto phase = half.state().displayPhase();
        someActive = someActive || phase == UploadPhase::connecting || phase == UploadPhase::running;
        if (context_.actions->isStalled(half)) {
            stalled.push_back(half);
        }
    }
    if (!stalled.empty()) {
        bool nothingNew = false;
        std::optional<UploadSummary> summary;
        if (!othersBusy(both, stalled)) {
            summary = UploadSummary(owner_.mergedState());
            // Disarmed before the nudge, since the end of a batch is announced only while the
            // session is armed and the nudge may bring that end about. With nothing uploaded,
            // nothing needing attention and 3 duplicates, the notice below takes its place; with
            // no duplicates and none already in the upload, neither is given.
            if (summary->uploaded == 0 && summary->attention == 0) {
                if (batches.session()) {
                    batches.session()->armed = false;
                }
                nothingNew = true;
            }
        }
        co_await context_.actions->nudge(stalled);
        // `nothingNew` is set only after `summary` was filled, so the summary is never read while
        // empty.
        if (nothingNew && summary->duplicates + summary->alreadyInUpload >= 1) {
            owner_.notify(UploadNotificationEvent::nothingNew, std::nullopt);
        }
    }
    // The session may have ended during the nudge, and the start rule below dereferences it.
    if (!batches.session()) {
        co_return;
    }
    // A large batch's merge is costly: merged once, and again only for a new storage block.
    auto s = owner_.mergedState();
    if (owner_.keepProjectedBlock(s)) {
        s = owner_.mergedState();
    }
    owner_.phaseChanged(s);
    const bool startWanted = start || context_.preferences->get().autoStart;
    switch (HubStartRule::afterChange(s, someActive, startWanted, *batches.session())) {
    case HubStartRule::Step::none:
        co_return;
    case HubStartRule::Step::announceBlock:
        // Handed over: the last use of a large batch's state.
        owner_.notify(UploadNotificationEvent::blocked, std::move(s));
        co_return;
    case HubStartRule::Step::startReadyHalves:
        co_await startAutomatically([this]() -> Async<void> {
            co_await context_.halfStarts->onBoth(
                [this](UploadMediaKind kind,
                       const UploadQueueState& state) -> std::optional<HubHalfStarts::HalfOperation> {
                    // A half without ready files gets no operation, so only the halves with
                    // something to send are started.
                    if (state.counts.count(UploadItemStatus::ready) == 0) {
                        return std::nullopt;
                    }
                    if (kind == UploadMediaKind::photo) {
                        // The operation holds the owner and the half by shared pointer and not
                        // `this`, so both live as long as it does.
                        return HubHalfStarts::HalfOperation(
                            [owner = owner_.holder(), photos = context_.photos]() -> Async<void> {
                                co_await photos->start();
                            });
                    }
                    return HubHalfStarts::HalfOperation(
                        [owner = owner_.holder(), videos = context_.videos]() -> Async<void> {
                            co_await videos->start();
                        });
                });
        });
        co_return;
    case HubStartRule::Step::startBatch:
        co_await startAutomatically(
            [this]() -> Async<void> { co_await context_.starts->start(false, true, false); });
        co_return;
    case HubStartRule::Step::askDecision:
        owner_.notify(UploadNotificationEvent::needsDecision, std::move(s));
        co_return;
    }
}

// `attempt` turns a thrown failure into a value, so `follow` returns normally after a failed start
// and its caller sees no exception.
Async<void> HubAfterChange::startAutomatically(std::function<Async<void>()> operation) {
    const auto failure = (co_await attempt(operation())).error();
    if (failure) {
        owner_.reportError(failure, context_.words(UploadNote{.kind = UploadNoteKind::couldNotStart}));
    }
}

} // namespace korvane
