/*
 * Connects property reads to one-shot change handlers. Reads collect in the scopes open on the
 * thread, `install` ties one registration to the cells read, and the first write to one of them
 * fires it and removes it from the others. Cells own registrations while registrations refer to
 * cells weakly, so no ownership cycle forms.
 */
#include "Observation/ObservationTracking.h"

#include <algorithm>
#include <atomic>

namespace korvane::detail {

namespace {
thread_local TrackingScope* innermost = nullptr;
}

// One installed onChange: fires at most once, then detaches from every property it watched.
struct ObservationRegistration : std::enable_shared_from_this<ObservationRegistration> {
    std::atomic<bool> fired{false};
    std::function<void()> onChange;
    std::vector<std::weak_ptr<ObservationCell::State>> cells;

    void fire();
};

struct ObservationCell::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<ObservationRegistration>> observers;
};

void ObservationRegistration::fire() {
    if (fired.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    for (auto& weak : cells) {
        if (auto cell = weak.lock()) {
            std::lock_guard lock(cell->mutex);
            std::erase_if(cell->observers, [this](const auto& r) { return r.get() == this; });
        }
    }
    auto handler = std::move(onChange);
    if (handler) {
        handler();
    }
}

ObservationCell::ObservationCell()
    : state_(std::make_shared<State>()) {}
ObservationCell::~ObservationCell() = default;

void ObservationCell::recordAccess() const {
    for (TrackingScope* scope = innermost; scope; scope = scope->outer_) {
        scope->accessed_.push_back(state_);
    }
}

void ObservationCell::willSet() const {
    std::vector<std::shared_ptr<ObservationRegistration>> observers;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->observers.empty()) {
            return;
        }
        // Taken out before firing: `fire` locks the watched cells, this one included, and would
        // deadlock under the lock. The local list also keeps each registration alive while it
        // detaches itself.
        observers.swap(state_->observers);
    }
    for (auto& r : observers) {
        r->fire();
    }
}

TrackingScope::TrackingScope()
    : outer_(innermost) {
    innermost = this;
}
TrackingScope::~TrackingScope() {
    innermost = outer_;
}

void TrackingScope::install(std::function<void()> onChange) {
    // Sorting puts repeated reads side by side, so A, B, A leaves A and B once each. When nothing
    // was read, the handler is dropped uncalled.
    std::sort(accessed_.begin(), accessed_.end());
    accessed_.erase(std::unique(accessed_.begin(), accessed_.end()), accessed_.end());
    if (accessed_.empty()) {
        return;
    }
    auto registration = std::make_shared<ObservationRegistration>();
    registration->onChange = std::move(onChange);
    for (auto& cell : accessed_) {
        registration->cells.push_back(cell);
        std::lock_guard lock(cell->mutex);
        cell->observers.push_back(registration);
    }
}

} // namespace korvane::detail
