/*
 * Turns raw enter and exit events into delayed calls on the owner's callbacks. An event only
 * starts a timer; hovering_ changes when that timer fires, and apply then opens the island or
 * closes it and starts the wait for shrinking the panel.
 */
#include "KorvaneApp/Surfaces/UploadIslandHover.h"

#include "KorvaneApp/Surfaces/SurfaceTimer.h"

namespace korvane {

std::shared_ptr<UploadIslandHover> UploadIslandHover::make(Callbacks callbacks, Clock& clock) {
    return std::make_shared<UploadIslandHover>(std::move(callbacks), clock);
}

UploadIslandHover::UploadIslandHover(Callbacks callbacks, Clock& clock)
    : callbacks_(std::move(callbacks))
    , clock_(clock) {}

void UploadIslandHover::pointerEntered() {
    pointerEvent(true);
}

void UploadIslandHover::pointerExited() {
    pointerEvent(false);
}

void UploadIslandHover::pointerEvent(bool entered) {
    // The newest event replaces the pending one. Entering at 0 and leaving at 50 ms never opens
    // the island: only the exit takes effect, at 190 ms.
    if (hoverTask_) {
        hoverTask_->cancel();
    }
    hoverTask_ = surfaceTimer(lifetime_, clock_, entered ? enterDelay : exitDelay, [this, entered] {
        hovering_ = entered;
        apply();
    });
}

void UploadIslandHover::apply() {
    // A shrink still waiting from an earlier exit must not hit an island that has just reopened.
    if (collapseTask_) {
        collapseTask_->cancel();
    }
    collapseTask_.reset();
    if (hovering_) {
        if (callbacks_.viewportExpanded()) {
            callbacks_.show(true, true);
        } else {
            callbacks_.setExpanded(true);
        }
        return;
    }
    // The drawing closes first and the panel shrinks 300 ms later, so the closing animation still
    // has the open panel's room.
    callbacks_.show(false, true);
    if (!callbacks_.viewportExpanded()) {
        return;
    }
    collapseTask_ = surfaceTimer(lifetime_, clock_, collapseDelay, [this] {
        // Only when the pointer has not come back meanwhile.
        if (!hovering_) {
            callbacks_.setExpanded(false);
        }
    });
}

void UploadIslandHover::reset() {
    if (hoverTask_) {
        hoverTask_->cancel();
    }
    hoverTask_.reset();
    if (collapseTask_) {
        collapseTask_->cancel();
    }
    collapseTask_.reset();
    hovering_ = false;
}

} // namespace korvane
