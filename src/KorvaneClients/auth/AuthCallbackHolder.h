#pragma once

#include <functional>
#include <mutex>

namespace korvane {

// Where the GraphQL chain finds the application's reaction to a lost session. Set once at
// start-up, before the first request; read by every request that loses the session.
class AuthCallbackHolder {
public:
    using Callback = std::function<void()>;

    Callback onUnauthorized() const {
        std::lock_guard lock(mutex_);
        return onUnauthorized_;
    }
    void setOnUnauthorized(Callback callback) {
        std::lock_guard lock(mutex_);
        onUnauthorized_ = std::move(callback);
    }

private:
    mutable std::mutex mutex_;
    Callback onUnauthorized_;
};

} // namespace korvane
