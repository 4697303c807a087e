#include "KorvaneApp/Surfaces/LauncherEntryController.h"

#include "Concurrency/ContinuousClock.h"
#include "Desktop/LauncherEntry.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneUploadText/UploadText.h"

namespace korvane {

std::shared_ptr<LauncherEntryController> LauncherEntryController::make(Hooks hooks, Clock& clock) {
    return std::make_shared<LauncherEntryController>(std::move(hooks), clock);
}

std::shared_ptr<LauncherEntryController> LauncherEntryController::make(Hooks hooks) {
    return make(std::move(hooks), ContinuousClock::shared());
}

LauncherEntryController::LauncherEntryController(Hooks hooks, Clock& clock)
    : hooks_(std::move(hooks))
    , coalescer_(interval, clock) {}

void LauncherEntryController::start() {
    // Stopped for good: what it would follow would end at once.
    if (lifetime_.ended()) {
        return;
    }
    lifetime_.own(std::make_unique<Observing>([this] {
        // Read here, so that a change of any of them runs the loop again.
        readUploads(hooks_.source);
        (void)hooks_.showsProgress();
        // The coalescer is this object's own: an update it holds back goes with it.
        coalescer_.schedule([this] { update(); });
    }));
}

void LauncherEntryController::stop() {
    lifetime_.end();
    coalescer_.cancel();
    // Sent even when the entry was already clear: a launcher that restarted may still hold the
    // bar from before.
    shown_ = LauncherProgress::State{};
    Desktop::updateLauncherEntry({});
}

void LauncherEntryController::update() {
    UploadsSource* source = hooks_.source();
    const UploadQueueState& state = source ? source->state() : UploadQueueState::empty();
    static const std::optional<UploadReviewProgress> noReview;
    const std::optional<UploadReviewProgress>& review = source ? source->review() : noReview;
    show(LauncherProgress::make(state, review, hooks_.showsProgress(), UploadText::locale()));
}

void LauncherEntryController::show(const LauncherProgress::State& state) {
    if (state == shown_) {
        return;
    }
    const bool entryChanges =
        state.progress != shown_.progress || badgeCount(state.badge) != badgeCount(shown_.badge);
    shown_ = state;
    // Muted alone changes nothing the launcher draws.
    if (entryChanges) {
        Desktop::updateLauncherEntry({state.progress, badgeCount(state.badge)});
    }
}

std::optional<long long> LauncherEntryController::badgeCount(const std::optional<std::string>& badge) {
    if (!badge) {
        return std::nullopt;
    }
    long long count = 0;
    bool any = false;
    for (char c : *badge) {
        if (c >= '0' && c <= '9') {
            count = count * 10 + (c - '0');
            any = true;
        }
    }
    if (!any) {
        return std::nullopt;
    }
    return count;
}

} // namespace korvane
