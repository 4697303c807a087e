/*
 * Keeps a session's three strings in memory and answers the client's queries from them, with one
 * mutex guarding the only string that can change after construction.
 */
#pragma once

#include "KorvaneCore/client/KorvaneSessionStore.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace korvane::testing {

// A signed-in user whose access token a test may change or take away while requests read it from
// other threads.
class FakeSessionStore final : public KorvaneSessionStore {
public:
    explicit FakeSessionStore(std::string accessToken = "old-token", std::string refreshToken = "refresh",
                              std::string userId = "7")
        : accessToken_(std::move(accessToken))
        , refreshToken_(std::move(refreshToken))
        , userId_(std::move(userId)) {}

    std::optional<std::string> accessToken() const override {
        std::lock_guard lock(mutex_);
        return accessToken_;
    }
    std::optional<std::string> refreshToken() const override { return refreshToken_; }
    std::optional<std::string> userId() const override { return userId_; }

    // Passing nullopt makes accessToken() answer none from then on, while the refresh token and
    // user id stay as constructed.
    void setAccessToken(std::optional<std::string> token) {
        std::lock_guard lock(mutex_);
        accessToken_ = std::move(token);
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> accessToken_;
    // Const from construction on, so their getters read them without the mutex; making one
    // settable would need the lock there too.
    const std::string refreshToken_;
    const std::string userId_;
};

} // namespace korvane::testing
