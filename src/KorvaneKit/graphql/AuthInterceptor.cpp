/*
 * Sends a GraphQL request with the session's token and, on a 401, refreshes the token and sends
 * the request once more. A failure of either attempt or of the refresh is kept in one exception
 * pointer, which `lossOf` sorts into no loss, a refused session or a suspended account. For the
 * last two the session is ended before the error reaches the caller. The URL is checked before
 * either token is attached.
 */
#include "KorvaneKit/graphql/AuthInterceptor.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "KorvaneKit/auth/AuthError.h"

namespace korvane {

namespace {

bool isAllowed(const HTTPRequest& request, const KorvaneClientConfiguration& configuration) {
    return !request.url.empty() && KorvaneClient::isAllowedURL(request.url, configuration.endpoints);
}

// What a failed attempt or refresh means for the session.
enum class Loss { none, refused, suspended };

// Rethrows the error to learn its type. Whatever is not an `AuthError`, such as a lost connection,
// leaves the session alone, and so does a transient refresh failure.
Loss lossOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AuthError& e) {
        switch (e.kind()) {
        case AuthError::Case::refreshFailed: return e.isTransient() ? Loss::none : Loss::refused;
        case AuthError::Case::unauthorized: return Loss::refused;
        case AuthError::Case::accountSuspended: return Loss::suspended;
        default: return Loss::none;
        }
    } catch (...) {
        return Loss::none;
    }
}

} // namespace

AuthInterceptor::AuthInterceptor(std::shared_ptr<AuthCallbackHolder> callbackHolder,
                                 ConfigurationProvider configuration)
    : callbackHolder_(std::move(callbackHolder)), configuration_(std::move(configuration)) {
    if (!configuration_)
        configuration_ = &KorvaneClient::configuration;
}

Async<void> AuthInterceptor::endSession() {
    KorvaneClientConfiguration configuration = configuration_();
    // The recovery is told and awaited first, so this step is over before the application's
    // callback runs.
    co_await configuration.recovery->ended();
    if (AuthCallbackHolder::Callback callback = callbackHolder_->onUnauthorized()) {
        // The application's reaction touches main-actor state; wait until it has run, then go
        // on where this request was.
        Task<void> onMain = spawn(MainActor::executor(), [callback]() -> Async<void> {
            callback();
            co_return;
        });
        co_await onMain;
    }
}

Async<HTTPResponse> AuthInterceptor::intercept(HTTPRequest request, GraphQLHTTPChain next) {
    HTTPRequest first = std::move(request);
    KorvaneClientIdentity::apply(first);
    KorvaneClientConfiguration configuration = configuration_();
    if (!isAllowed(first, configuration))
        throw CancellationError();
    // Without a token the request still goes out, and a 401 then leads to a refresh like any
    // other.
    if (std::optional<std::string> token = configuration.session->accessToken())
        first.headers.set("Authorization", "Bearer " + *token);

    // A handler cannot contain `co_await`, so errors are stored here and dealt with after the try
    // blocks.
    std::exception_ptr failure;
    try {
        // `first` is not moved away, since the repeat is built from it.
        HTTPResponse answer = co_await next.proceed(first);
        if (answer.status() != 401)
            co_return std::move(answer);
        // The refused answer is dropped unread; its connection goes with it.
    } catch (...) {
        failure = std::current_exception();
    }

    // Only a 401 gets here without a failure; an attempt that threw is not repeated.
    if (!failure) {
        // The configuration may have changed during the first attempt, so it is read and checked
        // again before a new token goes out.
        configuration = configuration_();
        if (!isAllowed(first, configuration))
            throw CancellationError();
        try {
            std::string fresh = co_await configuration.recovery->refresh();
            // The repeat keeps the first attempt's trace identifier, so both show up together
            // in the service's logs.
            HTTPRequest second = first;
            KorvaneClientIdentity::apply(second);
            second.headers.set("Authorization", "Bearer " + fresh);
            // A second 401 is returned as an ordinary answer and does not end the session.
            co_return co_await next.proceed(std::move(second));
        } catch (...) {
            failure = std::current_exception();
        }
    }

    Loss loss = lossOf(failure);
    if (loss != Loss::none) {
        co_await endSession();
        // A refused refresh thus reaches the caller as `unauthorized`, while a suspension keeps
        // its original error.
        if (loss == Loss::refused)
            throw AuthError::unauthorized();
    }
    std::rethrow_exception(failure);
}

} // namespace korvane
