#include "KorvaneApp/Uploads/FailureRelay.h"

#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"

namespace korvane {

void FailureRelay::setHandler(Handler handler) {
    std::lock_guard guard(lock_);
    handler_ = std::move(handler);
}

void FailureRelay::relay(std::exception_ptr error, const std::string& text) const {
    Handler handler;
    {
        std::lock_guard guard(lock_);
        handler = handler_;
    }
    if (!handler) {
        return;
    }
    spawn(MainActor::executor(), [handler = std::move(handler), error, text]() -> Async<void> {
        handler(error, text);
        co_return;
    });
}

} // namespace korvane
