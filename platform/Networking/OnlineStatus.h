#pragma once

#include <atomic>
#include <memory>

namespace korvane {

// Whether this computer is online: some default route goes out through a link that is up and
// is no loopback. Watches the kernel's links and routes from a thread of its own and answers
// synchronously from any thread. Counts as online until the first look at the routing table
// says otherwise, so a slow start never holds uploads back.
class OnlineStatus {
public:
    OnlineStatus();
    ~OnlineStatus();
    OnlineStatus(const OnlineStatus&) = delete;
    OnlineStatus& operator=(const OnlineStatus&) = delete;

    bool isOnline() const noexcept { return online_->load(std::memory_order_acquire); }

private:
    struct Monitor;
    std::shared_ptr<std::atomic<bool>> online_;
    std::unique_ptr<Monitor> monitor_;
};

} // namespace korvane
