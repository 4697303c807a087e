#pragma once

#include "Concurrency/Locked.h"
#include "KorvaneTransfer/hub/TransferHubOptions.h"

#include <optional>

namespace korvane {

// The signed-in account as the transfer hub reads it from its own executor: the transfer model
// writes it on the GUI thread, the hub reads a copy whenever it applies an account. Every read
// and write takes the whole account under the lock.
class HubAccountBox {
public:
    std::optional<TransferHubAccount> value() const {
        return value_.withLock([](const std::optional<TransferHubAccount>& held) { return held; });
    }
    void set(std::optional<TransferHubAccount> account) {
        value_.withLock([&](std::optional<TransferHubAccount>& held) { held = std::move(account); });
    }

private:
    mutable Locked<std::optional<TransferHubAccount>> value_;
};

} // namespace korvane
