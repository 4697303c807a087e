#include "KorvaneClients/graphql/AuthInterceptor.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneCore/client/KorvaneClient.h"

namespace korvane {

namespace {

// What a failed attempt or refresh means for the session.
enum class Loss { none, refused, suspended };

Loss lossOf(const std::exception_ptr& error) {
    const auto* e = findError<AuthError>(error);
    if (!e) {
        return Loss::none;
    }
    switch (e->kind()) {
    case AuthError::Case::refreshFailed:
        return e->isTransient() ? Loss::none : Loss::refused;
    case AuthError::Case::unauthorized:
        return Loss::refused;
    case AuthError::Case::accountSuspended:
        return Loss::suspended;
    default:
        return Loss::none;
    }
}

} // namespace

AuthInterceptor::AuthInterceptor(std::shared_ptr<AuthCallbackHolder> callbackHolder,
                                 ConfigurationProvider configuration)
    : callbackHolder_(std::move(callbackHolder))
    , configuration_(configuration ? std::move(configuration) : &KorvaneClient::configuration)
    , authorized_({.configuration = configuration_, .resend = AuthorizedSend::Resend::sameTrace}) {}

Async<void> AuthInterceptor::endSession() {
    KorvaneClientConfiguration configuration = configuration_();
    co_await configuration.recovery->ended();
    if (AuthCallbackHolder::Callback callback = callbackHolder_->onUnauthorized()) {
        // The application's reaction touches GUI-thread state; wait until it has run, then go
        // on where this request was.
        Task<void> onMain = spawn(GuiThread::executor(), [callback]() -> Async<void> {
            callback();
            co_return;
        });
        co_await onMain;
    }
}

Async<HTTPResponse> AuthInterceptor::intercept(HTTPRequest request, GraphQLHTTPChain next) {
    // Every operation asks in the account's name. Without a token the session has ended (here,
    // or in the command-line tool that shares it): the request stays home and fails as a
    // cancellation, which nobody reports, rather than reaching the service as nobody's.
    if (!configuration_().session->accessToken()) {
        throw CancellationError();
    }
    // A second 401 is not refreshed again; it travels on to the later stages and the caller.
    auto sent = co_await attempt(authorized_.send(
        std::move(request), [&next](HTTPRequest retried) { return next.proceed(std::move(retried)); }));
    if (sent.ok()) {
        co_return std::move(sent).value();
    }
    const std::exception_ptr failure = sent.error();

    Loss loss = lossOf(failure);
    if (loss != Loss::none) {
        co_await endSession();
        if (loss == Loss::refused) {
            throw AuthError::unauthorized();
        }
    }
    std::rethrow_exception(failure);
}

} // namespace korvane
