#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Async.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// A request to make the service forget a device's push token, kept until it is settled.
struct PendingPushUnregistration {
    std::string pushToken;
    std::string accessToken;
    std::optional<std::string> refreshToken;
    std::chrono::system_clock::time_point createdAt{};
    // The API base of the server environment the tokens were issued by. The tokens go to that
    // environment only: after a switch of environment they must not reach another one's host, and
    // a record without it is never sent.
    std::optional<std::string> apiBaseURL;

    bool operator==(const PendingPushUnregistration&) const = default;
};

// Where the one pending record lives. It holds tokens, so an implementation keeps it where the
// user alone can read it.
class PendingPushUnregistrationStore {
public:
    virtual ~PendingPushUnregistrationStore() = default;
    virtual std::optional<PendingPushUnregistration> load() = 0;
    // None clears the store.
    virtual void save(std::optional<PendingPushUnregistration> record) = 0;
};

// Tells the service to forget a push token and keeps trying, one attempt per drain, until the
// service confirms, the attempt becomes pointless, or the request is a week old.
class PushUnregistrationService : public Actor,
                                  public std::enable_shared_from_this<PushUnregistrationService> {
public:
    enum class SendResult { unregistered, unauthorized, failed };
    struct RefreshResult {
        enum class Kind { refreshed, rejected, failed };
        Kind kind = Kind::failed;
        std::string accessToken{};
        std::string refreshToken{};
    };

    // One attempt: push token, access token and the API base the tokens belong to.
    using Send = std::function<Async<SendResult>(std::string pushToken, std::string accessToken,
                                                 std::optional<std::string> apiBaseURL)>;
    // A new token pair from the environment the refresh token belongs to.
    using Refresh =
        std::function<Async<RefreshResult>(std::string refreshToken, std::optional<std::string> apiBaseURL)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::chrono::seconds longestWait = std::chrono::hours(24 * 7);

    PushUnregistrationService(std::shared_ptr<PendingPushUnregistrationStore> store, Send send,
                              Refresh refresh, Executor& base = ThreadPool::shared(), WallClock now = {});

    // Stores the record in place of any other, then drains with the current time.
    Async<void> unregister(PendingPushUnregistration record);
    // One attempt to settle the stored record. Never fails.
    Async<void> drainPending(std::chrono::system_clock::time_point now);
    // Clears the store when it holds a record for this push token.
    Async<void> forgetPending(std::string pushToken);
    // True when the store holds a record with the same push token and creation time.
    Async<bool> isStillPending(PendingPushUnregistration record);

    // The standard attempt: the hand-written mutation sent straight to the GraphQL endpoint of the
    // tokens' own environment, without interceptors, cache or automatic refresh.
    static Async<SendResult> sendUnregistration(std::string pushToken, std::string accessToken,
                                                std::optional<std::string> apiBaseURL);
    // The standard refresh, through the authentication service of the tokens' own environment.
    static Async<RefreshResult> refreshPushTokens(std::string refreshToken,
                                                  std::optional<std::string> apiBaseURL);

private:
    Async<void> drainPendingOnStrand(std::chrono::system_clock::time_point now);
    bool stillPending(const PendingPushUnregistration& record);
    // Sends the record once; any failure but cancellation answers `failed`.
    Async<SendResult> sendOnce(const PendingPushUnregistration& record);

    std::shared_ptr<PendingPushUnregistrationStore> store_;
    Send send_;
    Refresh refresh_;
    WallClock now_;
    bool isDraining_ = false;
};

} // namespace korvane
