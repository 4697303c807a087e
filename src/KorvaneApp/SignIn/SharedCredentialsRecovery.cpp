#include "KorvaneApp/SignIn/SharedCredentialsRecovery.h"

#include "Base/FindError.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/ThreadPool.h"
#include "KorvaneApp/SignIn/SharedCredentialsSession.h"
#include "KorvaneClients/auth/AuthAPIService.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneHome/logging/KorvaneLogger.h"

#include <exception>
#include <utility>

namespace korvane {

namespace {

// A refresh failure after which the pair may still be good: the service could not be reached
// or answered with something that is not its answer (a captive portal's page). Such a failure
// goes back to the caller as it is, and the pair stays for a later try.
bool keepsThePair(const std::exception_ptr& failure) {
    const auto* error = findError<AuthError>(failure);
    return error && error->isTransientRefreshFailure();
}

} // namespace

SharedCredentialsRecovery::SharedCredentialsRecovery(std::shared_ptr<SharedCredentialsSession> session,
                                                     std::shared_ptr<const AuthAPIService> api,
                                                     const KorvaneLogger& logger, Executor* executor)
    : session_(std::move(session))
    , api_(std::move(api))
    , logger_(logger.child("auth"))
    , inFlight_(executor ? *executor : ThreadPool::shared()) {}

Async<std::string> SharedCredentialsRecovery::refresh() {
    std::optional<StoredCredentials> before = session_->current();
    co_await session_->reload();
    std::optional<StoredCredentials> after = session_->current();
    if (after && after != before) {
        // The command-line tool (or another copy of this program) renewed or signed in since the
        // refused request read its token: use its pair, ask the service nothing.
        logger_->info("adopted a token pair another Korvane client saved", {{"event", "auth.adopted"}});
        co_return after->token;
    }
    // Callers that arrive while a refresh runs share it; the pair it renews is that of the caller
    // that started it.
    Task<std::string> running =
        inFlight_.run([session = session_, api = api_, logger = logger_, pair = std::move(before)]() mutable {
            return refreshBody(std::move(session), std::move(api), std::move(logger), std::move(pair));
        });
    co_return co_await running;
}

Async<std::string> SharedCredentialsRecovery::tokenAfterRefusal(std::string refusedToken) {
    // Refused with a token that a refresh has replaced since: the request left before that
    // refresh and came back after it. The current pair answers it; refreshing again would
    // renew (and, at a service that revokes the old pair, revoke) a pair that is still good.
    if (std::optional<StoredCredentials> current = session_->current();
        current && current->token != refusedToken) {
        co_return current->token;
    }
    co_return co_await refresh();
}

Async<std::string> SharedCredentialsRecovery::refreshBody(std::shared_ptr<SharedCredentialsSession> session,
                                                          std::shared_ptr<const AuthAPIService> api,
                                                          std::shared_ptr<KorvaneLogger> logger,
                                                          std::optional<StoredCredentials> pair) {
    if (!pair) {
        throw AuthError::unauthorized();
    }
    std::exception_ptr failure;
    try {
        AuthResponseData data = co_await api->refresh(pair->refreshToken);
        co_await session->store().save(StoredCredentials{data.accessToken, data.refreshToken});
        co_await session->reload();
        logger->debug("refreshed the access token", {{"event", "auth.refreshed"}});
        co_return data.accessToken;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isCancellation(failure)) {
        std::rethrow_exception(failure);
    }
    co_await session->reload();
    if (std::optional<StoredCredentials> now = session->current(); now && now != pair) {
        // Another program renewed meanwhile; its pair is as good as ours would have been.
        co_return now->token;
    }
    if (keepsThePair(failure)) {
        std::rethrow_exception(failure);
    }
    logger->warn("the refresh token was rejected; the session has ended",
                 {{"event", "auth.refresh_rejected"}});
    throw AuthError::unauthorized();
}

Async<void> SharedCredentialsRecovery::ended() {
    std::function<void()> ended;
    {
        std::lock_guard lock(lock_);
        ended = ended_;
    }
    if (ended) {
        ended();
    }
    co_return;
}

void SharedCredentialsRecovery::setEnded(std::function<void()> ended) {
    std::lock_guard lock(lock_);
    ended_ = std::move(ended);
}

} // namespace korvane
