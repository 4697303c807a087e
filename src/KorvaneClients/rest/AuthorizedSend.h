#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCore/client/KorvaneClientConfiguration.h"
#include "Networking/HTTPClient.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The one way a request carrying a bearer token leaves the program. It sets the identity headers
// and the trace identifier, hands the token only to a URL on the service's own hosts (any other
// URL is refused with CancellationError before a token is read or a byte is sent), and answers a
// 401 with exactly one refresh and one resend; a second 401 is the caller's to judge. Errors of
// the attempts and of the refresh pass through unchanged: what a lost session means is up to the
// caller.
class AuthorizedSend {
public:
    using ConfigurationProvider = std::function<KorvaneClientConfiguration()>;
    using TokenProvider = std::function<std::optional<std::string>()>;
    using TokenRefresher = std::function<Async<std::string>()>;

    // What the resend after a 401 is made of.
    enum class Resend {
        // The first attempt exactly as it went, with the new token.
        asSent,
        // The identity headers read again; the first attempt's trace identifier stays, so that
        // both attempts show up together in the service's logs.
        sameTrace,
        // The identity headers read again with a new trace identifier: a request of its own.
        newTrace,
    };

    struct Rules {
        // Read afresh before the first attempt and again before the refresh; the process-wide
        // client configuration when absent.
        ConfigurationProvider configuration{};
        // The caller's own token source and refresher, used instead of the configuration's session
        // store and recovery.
        TokenProvider token{};
        TokenRefresher refresh{};
        // A base that the caller's own token source and refresher may also serve. The signed-in
        // user's tokens from the configuration only ever go to its API and assistant bases.
        std::optional<std::string> ownTokensBase{};
        Resend resend = Resend::sameTrace;
    };

    using DataAttempt = std::function<Async<HTTPData>(HTTPRequest)>;
    using StreamAttempt = std::function<Async<HTTPResponse>(HTTPRequest)>;

    AuthorizedSend();
    explicit AuthorizedSend(Rules rules);

    // Sends the request through `attempt`, at most twice. The request needs no identity headers
    // or token of its own; a trace identifier it already has is kept.
    Async<HTTPData> send(HTTPRequest request, DataAttempt attempt) const;
    // The same for an answer whose body is still to be read; a refused answer is dropped unread.
    Async<HTTPResponse> send(HTTPRequest request, StreamAttempt attempt) const;
    // The same for an answer of another transport that tells its `status()`.
    template <class Answer>
    Async<Answer> send(HTTPRequest request, std::function<Async<Answer>(HTTPRequest)> attempt) const {
        return sendAuthorized<Answer>(std::move(request), std::move(attempt));
    }

    // The host rule: true when the URL lies on the API or the assistant base of the endpoints, or
    // on the extra base when one is given. An empty URL or one that does not parse lies nowhere.
    static bool releasesTokenTo(std::string_view url, const KorvaneEndpoints& endpoints,
                                const std::optional<std::string>& extraBase = std::nullopt);
    static void setBearer(HTTPRequest& request, std::string_view token);

private:
    static int statusOf(const HTTPData& answer) { return answer.head.status; }
    template <class Answer> static int statusOf(const Answer& answer) { return answer.status(); }

    template <class Answer, class Attempt>
    Async<Answer> sendAuthorized(HTTPRequest request, Attempt attempt) const {
        HTTPRequest first = authorized(std::move(request));
        {
            Answer answer = co_await attempt(first);
            if (statusOf(answer) != 401) {
                co_return std::move(answer);
            }
            // The refused answer is dropped here, before the refresh: a streamed one unread, its
            // connection with it.
        }
        HTTPRequest second = co_await reauthorized(std::move(first));
        co_return co_await attempt(std::move(second));
    }
    HTTPRequest authorized(HTTPRequest request) const;
    Async<HTTPRequest> reauthorized(HTTPRequest first) const;
    void checkHost(const std::string& url, const KorvaneEndpoints& endpoints, bool ownSource) const;

    Rules rules_;
};

} // namespace korvane
