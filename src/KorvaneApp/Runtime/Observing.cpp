#include "KorvaneApp/Runtime/Observing.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Observation/ObservationTracking.h"

namespace korvane {

struct Observing::Core : std::enable_shared_from_this<Observing::Core> {
    bool active = true;
    std::function<void()> apply;

    void track() {
        GuiThread::assertIsolated("Observing");
        withObservationTracking(apply, [weak = weak_from_this()] { onChange(weak); });
    }

    // Runs on whatever thread made the change, before the value is stored: it only posts the
    // re-run to the GUI thread and never calls apply itself.
    static void onChange(std::weak_ptr<Core> weak) {
        GuiThread::executor().post([weak = std::move(weak)] { rearm(weak); });
    }

    static void rearm(const std::weak_ptr<Core>& weak) {
        auto core = weak.lock();
        if (core && core->active) {
            core->track();
        }
    }
};

Observing::Observing(std::function<void()> apply)
    : core_(std::make_shared<Core>()) {
    core_->apply = std::move(apply);
    core_->track();
}

Observing::~Observing() = default;
Observing::Observing(Observing&&) noexcept = default;
Observing& Observing::operator=(Observing&&) noexcept = default;

void Observing::cancel() {
    if (core_) {
        core_->active = false;
    }
}

bool Observing::active() const {
    return core_ && core_->active;
}

} // namespace korvane
