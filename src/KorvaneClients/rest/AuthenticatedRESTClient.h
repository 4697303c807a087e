#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/rest/AuthenticatedRESTError.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneClients/rest/RESTMethod.h"
#include "KorvaneClients/rest/SnakeCaseKeys.h"
#include "KorvaneCore/client/APIResponse.h"
#include "Networking/HTTPClient.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Sends the program's authenticated JSON and multipart requests to the service's REST endpoints:
// resolves the path and sends it through the authorized send (identity headers, the bearer token
// only for the service's own hosts, one token refresh and one repeated request after a 401, the
// repeat with a trace identifier of its own).
class AuthenticatedRESTClient {
public:
    using DataLoader = std::function<Async<HTTPData>(HTTPRequest)>;
    using ProgressHandler = std::function<void(double)>;
    using MultipartLoader = std::function<Async<HTTPData>(HTTPRequest, std::string body, ProgressHandler)>;
    using TokenProvider = std::function<std::optional<std::string>()>;
    using TokenRefresher = std::function<Async<std::string>()>;

    struct Options {
        std::optional<std::string> fixedBaseURL{};
        DataLoader loader{};
        MultipartLoader multipartLoader{};
        // Absent: the signed-in user's token (KorvaneClient). Either way a token is handed only to
        // requests for the service's API or assistant hosts, or, for a token of the client's own,
        // for the fixed base when one is set.
        TokenProvider tokenProvider{};
        TokenRefresher tokenRefresher{};
    };

    AuthenticatedRESTClient();
    explicit AuthenticatedRESTClient(Options options);

    static AuthenticatedRESTClient& shared();

    // The absolute URL of a path against the fixed base or the current API base.
    std::string resolveURL(std::string_view path) const;

    Async<HTTPData> sendOnce(std::string url, RESTMethod method, std::optional<std::string> body,
                             std::optional<std::string> token) const;

    template <class T>
    Async<T> request(std::string path, RESTMethod method,
                     std::optional<std::string> body = std::nullopt) const {
        HTTPData answer = co_await exchange(std::move(path), method, std::move(body));
        co_return decodeResponse<T>(answer);
    }

    template <class T> Async<T> get(std::string path) const {
        return request<T>(std::move(path), RESTMethod::get);
    }

    // Encodes the body (camelCase fields become snake_case keys) and sends it.
    template <class T, class Body>
    Async<T> send(std::string path, RESTMethod method, const Body& body) const {
        std::string bytes = SnakeCaseKeys::toSnakeCase(JSONValue::encoding(body)).compactJSONString();
        return request<T>(std::move(path), method, std::move(bytes));
    }

    // Always POST. The progress handler sees fractions from 0 to 1, and 0 again before a retry.
    template <class T>
    Async<T> uploadMultipart(std::string path, std::string body, std::string contentType,
                             ProgressHandler progress) const {
        HTTPData answer = co_await uploadExchange(std::move(path), std::move(body), std::move(contentType),
                                                  std::move(progress));
        co_return decodeResponse<T>(answer);
    }

    template <class T> static T decodeResponse(const HTTPData& answer) {
        auto outcome = APIEnvelope::evaluate<T>(answer.body, answer.head, &SnakeCaseKeys::fromSnakeCase);
        using Kind = typename APIOutcome<T>::Kind;
        switch (outcome.kind) {
        case Kind::success:
            return std::move(*outcome.payload);
        case Kind::refusal:
            throw AuthenticatedRESTError::server(
                outcome.status, outcome.message, outcome.reason, outcome.traceID,
                KorvaneClientIdentity::responseFacts(answer.head, answer.body));
        case Kind::noData:
            throw AuthenticatedRESTError::noData();
        case Kind::invalidAnswer:
            break;
        }
        throw AuthenticatedRESTError::invalidResponse();
    }

    // The default multipart loader's progress rule.
    static std::optional<double> progressFraction(std::int64_t sent, std::int64_t expected);

private:
    Async<HTTPData> exchange(std::string path, RESTMethod method, std::optional<std::string> body) const;
    Async<HTTPData> uploadExchange(std::string path, std::string body, std::string contentType,
                                   ProgressHandler progress) const;
    static HTTPRequest makeRequest(const std::string& url, RESTMethod method);

    Options options_;
    AuthorizedSend authorized_;
};

} // namespace korvane
