#include "KorvaneApp/Surfaces/UploadIslandHover.h"

#include "KorvaneApp/Surfaces/SurfaceTimer.h"

namespace korvane {

std::shared_ptr<UploadIslandHover> UploadIslandHover::make(Callbacks callbacks, Clock& clock) {
    return std::make_shared<UploadIslandHover>(std::move(callbacks), clock);
}

UploadIslandHover::UploadIslandHover(Callbacks callbacks, Clock& clock)
    : callbacks_(std::move(callbacks))
    , clock_(clock) {}

UploadIslandHover::~UploadIslandHover() {
    reset();
}

void UploadIslandHover::pointerEntered() {
    pointerEvent(true);
}

void UploadIslandHover::pointerExited() {
    pointerEvent(false);
}

void UploadIslandHover::pointerEvent(bool entered) {
    if (hoverTask_) {
        hoverTask_->cancel();
    }
    hoverTask_ = surfaceTimer(clock_, entered ? enterDelay : exitDelay, weak_from_this(),
                              [entered](UploadIslandHover& self) {
                                  self.hovering_ = entered;
                                  self.apply();
                              });
}

void UploadIslandHover::apply() {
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
    callbacks_.show(false, true);
    if (!callbacks_.viewportExpanded()) {
        return;
    }
    collapseTask_ = surfaceTimer(clock_, collapseDelay, weak_from_this(), [](UploadIslandHover& self) {
        // Only when the pointer has not come back meanwhile.
        if (!self.hovering_) {
            self.callbacks_.setExpanded(false);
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
