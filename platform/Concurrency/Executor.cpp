#include "Concurrency/Executor.h"

#include <mutex>

namespace korvane {

bool Executor::Lifeline::post(Job job) {
    {
        std::shared_lock lock(mutex_);
        if (target_) {
            target_->post(std::move(job));
            return true;
        }
    }
    // Dropped outside the lock: what the job holds may post again as it goes.
    job = nullptr;
    return false;
}

void Executor::Lifeline::end() noexcept {
    // Waits for posts in progress, so none is still inside the executor once this returns.
    std::unique_lock lock(mutex_);
    target_ = nullptr;
}

Executor::Executor()
    : lifeline_(std::make_shared<Lifeline>(*this)) {}

Executor::~Executor() {
    endLifeline();
}

} // namespace korvane
