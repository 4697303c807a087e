/*
 * Turns raw pointer crossings into delayed opening and closing of the island. A crossing takes
 * effect only after its delay, and leaving closes in two steps: the content is told to hide first,
 * and the collapse follows after a further delay.
 */
#include "KorvaneApp/Surfaces/NotchHover.h"

#include "KorvaneApp/Surfaces/SurfaceTimer.h"

namespace korvane {

std::shared_ptr<NotchHover> NotchHover::make(Callbacks callbacks, Clock& clock) {
    return std::make_shared<NotchHover>(std::move(callbacks), clock);
}

NotchHover::NotchHover(Callbacks callbacks, Clock& clock)
    : callbacks_(std::move(callbacks))
    , clock_(clock) {}

NotchHover::~NotchHover() {
    reset();
}

void NotchHover::pointerEntered() {
    pointerEvent(true);
}

void NotchHover::pointerExited() {
    pointerEvent(false);
}

void NotchHover::pointerEvent(bool entered) {
    // Each crossing replaces the pending one, so a pointer that only brushes past ends with the
    // last crossing alone, and hovering_ changes only once that has settled.
    if (hoverTask_)
        hoverTask_->cancel();
    hoverTask_ =
        surfaceTimer(clock_, entered ? enterDelay : exitDelay, weak_from_this(), [entered](NotchHover& self) {
            self.hovering_ = entered;
            self.apply();
        });
}

void NotchHover::apply() {
    if (collapseTask_)
        collapseTask_->cancel();
    collapseTask_.reset();
    if (hovering_) {
        if (callbacks_.viewportExpanded())
            callbacks_.show(true, true);
        else
            callbacks_.setExpanded(true);
        return;
    }
    callbacks_.show(false, true);
    if (!callbacks_.viewportExpanded())
        return;
    collapseTask_ = surfaceTimer(clock_, collapseDelay, weak_from_this(), [](NotchHover& self) {
        // Only when the pointer has not come back meanwhile.
        if (!self.hovering_)
            self.callbacks_.setExpanded(false);
    });
}

// Drops both pending timers without calling back, so the owner has to close the island itself.
void NotchHover::reset() {
    if (hoverTask_)
        hoverTask_->cancel();
    hoverTask_.reset();
    if (collapseTask_)
        collapseTask_->cancel();
    collapseTask_.reset();
    hovering_ = false;
}

} // namespace korvane
