#pragma once

#include "KorvaneTransfer/hub/TransferHubOptions.h"

#include <mutex>
#include <optional>

namespace korvane {

// The signed-in account as the transfer hub reads it from its own executor: the transfer model
// writes it on the main actor, the hub reads a copy whenever it applies an account. Every read
// and write takes the whole account under the lock.
class HubAccountBox {
public:
    std::optional<TransferHubAccount> value() const {
        std::lock_guard guard(lock_);
        return value_;
    }
    void set(std::optional<TransferHubAccount> account) {
        std::lock_guard guard(lock_);
        value_ = std::move(account);
    }

private:
    mutable std::mutex lock_;
    std::optional<TransferHubAccount> value_;
};

} // namespace korvane
