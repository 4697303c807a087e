/*
 * Settles one stored request to unregister a push token: a drain sends it, refreshes a refused
 * token pair at most once and sends again, then clears the record or leaves it for a later drain.
 * The store is reached on the actor, through `isolated`. Other work can run there while a drain
 * waits, so the drain compares the stored record with its own copy before each later change. The
 * static `sendUnregistration` and `refreshPushTokens` match the `Send` and `Refresh` signatures
 * and touch no member state.
 */
#include "KorvaneClients/auth/PushUnregistrationService.h"

#include "Concurrency/CancellationError.h"
#include "KorvaneClients/auth/AuthAPIService.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "KorvaneCore/client/KorvaneEndpoints.h"
#include "Networking/URLComponents.h"

namespace korvane {

namespace {

constexpr auto sendLimit = std::chrono::seconds(15);

// Clears the flag however the drain ends.
struct DrainingFlag {
    bool& flag;
    ~DrainingFlag() { flag = false; }
};

} // namespace

PushUnregistrationService::PushUnregistrationService(std::shared_ptr<PendingPushUnregistrationStore> store,
                                                     Send send, Refresh refresh, Executor& base,
                                                     WallClock now)
    : Actor(base)
    , store_(std::move(store))
    , send_(std::move(send))
    , refresh_(std::move(refresh))
    , now_(now ? std::move(now) : WallClock([] { return std::chrono::system_clock::now(); })) {}

// Access and refresh tokens are left out of the comparison, so a record still matches after the
// drain has saved it with a new token pair.
bool PushUnregistrationService::stillPending(const PendingPushUnregistration& record) {
    auto stored = store_->load();
    return stored && stored->pushToken == record.pushToken && stored->createdAt == record.createdAt;
}

Async<PushUnregistrationService::SendResult>
PushUnregistrationService::sendOnce(const PendingPushUnregistration& record) {
    try {
        // The await has to stay inside the try, since a failure of the send surfaces here.
        // `record` is a reference into the drain's frame, which outlives this call because the
        // drain awaits it.
        co_return co_await send_(record.pushToken, record.accessToken, record.apiBaseURL);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // Any failure but cancellation is a failed send; the record stays for the next drain.
        co_return SendResult::failed;
    }
}

Async<void> PushUnregistrationService::drainPendingOnStrand(std::chrono::system_clock::time_point now) {
    assertIsolated();
    // A drain that arrives while another waits on the network ends without sending. A record that
    // `unregister` saved just before is then left in the store for a later drain.
    if (isDraining_) {
        co_return;
    }
    std::optional<PendingPushUnregistration> loaded = store_->load();
    if (!loaded) {
        co_return;
    }
    PendingPushUnregistration record = *loaded;
    isDraining_ = true;
    // Declared after the early returns above, so a drain that was turned away cannot reset the
    // flag of the one still running. No wait lies between the check and this point, so two drains
    // cannot both pass.
    DrainingFlag draining{isDraining_};

    // The limit is inclusive: a record created 168 hours ago is dropped without a send, one
    // created a second later still gets its attempt.
    if (now - record.createdAt >= longestWait) {
        store_->save(std::nullopt);
        co_return;
    }
    SendResult result = co_await sendOnce(record);
    // Every change after a wait is guarded: a record saved meanwhile has another creation time and
    // is neither cleared nor overwritten here.
    if (result != SendResult::unauthorized || !record.refreshToken) {
        // Reached with `unregistered`, or with `unauthorized` when there is no refresh token. Both
        // settle the record, the second because no later attempt could get a valid access token.
        // `failed` keeps it.
        if (result != SendResult::failed && stillPending(record)) {
            store_->save(std::nullopt);
        }
        co_return;
    }
    RefreshResult refreshed;
    try {
        refreshed = co_await refresh_(*record.refreshToken, record.apiBaseURL);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // Any failure but cancellation is no answer, handled as such below.
        refreshed = {};
    }
    // The environment refused the refresh token itself, so repeating the attempt could not succeed
    // and the record goes.
    if (refreshed.kind == RefreshResult::Kind::rejected) {
        if (stillPending(record)) {
            store_->save(std::nullopt);
        }
        co_return;
    }
    if (refreshed.kind == RefreshResult::Kind::failed) {
        co_return;
    }
    // The copy keeps `createdAt`, so a refresh does not extend the week the record may wait.
    PendingPushUnregistration updated = record;
    updated.accessToken = refreshed.accessToken;
    updated.refreshToken = refreshed.refreshToken;
    // Saved before the second send, so that if that send fails the next drain starts from the new
    // pair and not from the refused access token. If the record was replaced during the refresh,
    // nothing is saved, but the second send still goes out for the old push token.
    if (stillPending(record)) {
        store_->save(updated);
    }
    SendResult second = co_await sendOnce(updated);
    // A second `unauthorized` is not refreshed again. It keeps the record, as `failed` does, which
    // bounds a drain to two sends and one refresh.
    if (second == SendResult::unregistered && stillPending(updated)) {
        store_->save(std::nullopt);
    }
}

Async<void> PushUnregistrationService::unregister(PendingPushUnregistration record) {
    // `shared_from_this` requires the service to be owned by a `shared_ptr`; the captured `self`
    // keeps it alive while the work is queued.
    return isolated([self = shared_from_this(), record = std::move(record)]() -> Async<void> {
        self->store_->save(record);
        co_await self->drainPendingOnStrand(self->now_());
    });
}

Async<void> PushUnregistrationService::drainPending(std::chrono::system_clock::time_point now) {
    return isolated(&PushUnregistrationService::drainPendingOnStrand, now);
}

Async<void> PushUnregistrationService::forgetPending(std::string pushToken) {
    return isolated([self = shared_from_this(), pushToken = std::move(pushToken)]() -> Async<void> {
        auto stored = self->store_->load();
        // The creation time is not compared here, so any record for this token goes. A drain
        // waiting on it then finds it no longer pending and does not save it back.
        if (stored && stored->pushToken == pushToken) {
            self->store_->save(std::nullopt);
        }
        co_return;
    });
}

Async<bool> PushUnregistrationService::isStillPending(PendingPushUnregistration record) {
    return isolated(&PushUnregistrationService::stillPending, std::move(record));
}

Async<PushUnregistrationService::SendResult>
PushUnregistrationService::sendUnregistration(std::string pushToken, std::string accessToken,
                                              std::optional<std::string> apiBaseURL) {
    // Without the environment the token came from there is no host it may safely go to.
    if (!apiBaseURL) {
        co_return SendResult::failed;
    }
    HTTPRequest request;
    request.method = "POST";
    request.url = KorvaneEndpoints(*apiBaseURL, *apiBaseURL).graphQLURL();
    // A base that gives no parsable URL fails before the token is put on the request.
    if (!URLComponents::parse(request.url)) {
        co_return SendResult::failed;
    }
    request.totalTimeout = sendLimit;
    request.headers.set("Content-Type", "application/json");
    // The token belongs to the record, not to the signed-in user: it goes to the environment it
    // came from, and a refused one is refreshed by the drain, not here.
    AuthorizedSend::setBearer(request, accessToken);
    KorvaneClientIdentity::apply(request);
    JSONValue::Object variables;
    variables.emplace("token", std::move(pushToken));
    JSONValue::Object body;
    body.emplace("operationName", "UnregisterDeviceToken");
    body.emplace("query",
                 "mutation UnregisterDeviceToken($token: String!) { unregisterDeviceToken(token: $token) }");
    body.emplace("variables", std::move(variables));
    request.body = JSONValue(std::move(body)).compactJSONString();

    HTTPData answer;
    try {
        answer = co_await HTTPClient::shared().data(std::move(request));
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        co_return SendResult::failed;
    }
    // 401 is kept apart from other bad statuses because it alone leads the drain to refresh the
    // tokens.
    if (answer.head.status == 401) {
        co_return SendResult::unauthorized;
    }
    if (!answer.head.isSuccess()) {
        co_return SendResult::failed;
    }
    // A success status is not enough, as GraphQL can report errors under 200. Only `true` in the
    // field confirms: `{"data":{"unregisterDeviceToken":false}}` counts as failed, and so does a
    // body that is not JSON.
    auto json = JSONValue::fromJSONString(answer.body);
    const JSONValue* data = json ? (*json)["data"] : nullptr;
    const JSONValue* done = data ? (*data)["unregisterDeviceToken"] : nullptr;
    bool confirmed = done && done->boolValue() == true;
    co_return confirmed ? SendResult::unregistered : SendResult::failed;
}

Async<PushUnregistrationService::RefreshResult>
PushUnregistrationService::refreshPushTokens(std::string refreshToken,
                                             std::optional<std::string> apiBaseURL) {
    if (!apiBaseURL) {
        co_return RefreshResult{};
    }
    AuthAPIService service{{.fixedBaseURL = KorvaneEndpoints(*apiBaseURL, *apiBaseURL).authBaseURL()}};
    RefreshResult result;
    try {
        AuthResponseData tokens = co_await service.refresh(std::move(refreshToken));
        result = {RefreshResult::Kind::refreshed, tokens.accessToken, tokens.refreshToken};
    } catch (const AuthError& error) {
        // `rejected` makes the drain delete the record, so a transient `refreshFailed` is reported
        // as `failed` and the record survives to be tried again.
        bool rejected = error.kind() == AuthError::Case::unauthorized ||
                        error.kind() == AuthError::Case::accountSuspended ||
                        (error.kind() == AuthError::Case::refreshFailed && !error.isTransient());
        result.kind = rejected ? RefreshResult::Kind::rejected : RefreshResult::Kind::failed;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        result.kind = RefreshResult::Kind::failed;
    }
    co_return result;
}

} // namespace korvane
