#include "KorvaneClients/rest/AuthorizedSend.h"

#include "Concurrency/CancellationError.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"

namespace korvane {

AuthorizedSend::AuthorizedSend()
    : AuthorizedSend(Rules{}) {}

AuthorizedSend::AuthorizedSend(Rules rules)
    : rules_(std::move(rules)) {
    if (!rules_.configuration) {
        rules_.configuration = &KorvaneClient::configuration;
    }
}

bool AuthorizedSend::releasesTokenTo(std::string_view url, const KorvaneEndpoints& endpoints,
                                     const std::optional<std::string>& extraBase) {
    if (url.empty()) {
        return false;
    }
    if (extraBase && KorvaneClient::liesOnBase(url, *extraBase)) {
        return true;
    }
    return KorvaneClient::isAllowedURL(url, endpoints);
}

void AuthorizedSend::setBearer(HTTPRequest& request, std::string_view token) {
    request.headers.set("Authorization", "Bearer " + std::string(token));
}

void AuthorizedSend::checkHost(const std::string& url, const KorvaneEndpoints& endpoints,
                               bool ownSource) const {
    static const std::optional<std::string> none;
    if (!releasesTokenTo(url, endpoints, ownSource ? rules_.ownTokensBase : none)) {
        throw CancellationError();
    }
}

HTTPRequest AuthorizedSend::authorized(HTTPRequest request) const {
    KorvaneClientIdentity::apply(request);
    KorvaneClientConfiguration configuration = rules_.configuration();
    checkHost(request.url, configuration.endpoints, bool(rules_.token));
    std::optional<std::string> token = rules_.token ? rules_.token() : configuration.session->accessToken();
    if (token) {
        setBearer(request, *token);
    }
    return request;
}

Async<HTTPRequest> AuthorizedSend::reauthorized(HTTPRequest first) const {
    // The configuration may have changed while the first attempt was out (another environment,
    // another recovery): the new token is asked for, and goes, only where the new one allows.
    KorvaneClientConfiguration configuration = rules_.configuration();
    checkHost(first.url, configuration.endpoints, bool(rules_.refresh));
    std::string fresh;
    std::optional<std::string> refused = first.headers.value("Authorization");
    if (rules_.refresh) {
        fresh = co_await rules_.refresh();
    } else if (refused && refused->starts_with("Bearer ")) {
        fresh = co_await configuration.recovery->tokenAfterRefusal(refused->substr(7));
    } else {
        fresh = co_await configuration.recovery->refresh();
    }
    switch (rules_.resend) {
    case Resend::asSent:
        break;
    case Resend::newTrace:
        first.headers.remove(KorvaneClientIdentity::traceHeader);
        KorvaneClientIdentity::apply(first);
        break;
    case Resend::sameTrace:
        KorvaneClientIdentity::apply(first);
        break;
    }
    setBearer(first, fresh);
    co_return std::move(first);
}

Async<HTTPData> AuthorizedSend::send(HTTPRequest request, DataAttempt attempt) const {
    return sendAuthorized<HTTPData>(std::move(request), std::move(attempt));
}

Async<HTTPResponse> AuthorizedSend::send(HTTPRequest request, StreamAttempt attempt) const {
    return sendAuthorized<HTTPResponse>(std::move(request), std::move(attempt));
}

} // namespace korvane
