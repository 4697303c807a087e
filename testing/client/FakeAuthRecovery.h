#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"
#include "KorvaneCore/client/KorvaneAuthRecovery.h"

#include <atomic>
#include <functional>
#include <string>

namespace korvane::testing {

// A token recovery that counts its refreshes and session ends. A refresh answers the fresh token
// given at construction, or does whatever the test puts into `onRefresh` (answer another token,
// throw the error under test).
class FakeAuthRecovery final : public KorvaneAuthRecovery {
public:
    explicit FakeAuthRecovery(std::string freshToken = "new-token")
        : onRefresh([token = std::move(freshToken)] { return token; }) {}

    std::atomic<int> refreshes{0};
    std::atomic<int> ends{0};
    // Set before the requests that refresh start; it runs on whichever thread refreshes.
    std::function<std::string()> onRefresh;

    // Every later refresh fails with an Error of this message.
    void refuse(std::string message = "refresh refused") {
        onRefresh = [message = std::move(message)]() -> std::string { throw Error(message); };
    }

    Async<std::string> refresh() override {
        ++refreshes;
        co_return onRefresh();
    }
    Async<void> ended() override {
        ++ends;
        co_return;
    }
};

} // namespace korvane::testing
