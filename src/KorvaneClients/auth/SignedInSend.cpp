/*
 * Awaits one authorized send and turns an AuthError from it into the exception the caller
 * supplied.
 */
#include "KorvaneClients/auth/SignedInSend.h"

#include "KorvaneClients/auth/AuthError.h"

namespace korvane {

Async<HTTPData> sendSignedIn(const AuthorizedSend& authorized, HTTPRequest request,
                             AuthorizedSend::DataAttempt attempt, std::exception_ptr signedOut) {
    HTTPData answer;
    bool refused = false;
    try {
        answer = co_await authorized.send(std::move(request), std::move(attempt));
    } catch (const AuthError&) {
        // Only the token refresh after a 401 fails with an AuthError.
        refused = true;
    }
    if (refused) {
        // `signedOut` must hold an exception, since rethrowing a null `exception_ptr` is undefined
        // behaviour.
        std::rethrow_exception(signedOut);
    }
    co_return answer;
}

} // namespace korvane
