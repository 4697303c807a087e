#include "KorvaneClients/auth/DeviceLoginAPIService.h"

#include "Concurrency/ContinuousClock.h"
#include "KorvaneClients/rest/RequestTimeLimit.h"
#include "KorvaneCore/client/APIResponse.h"
#include "KorvaneCore/client/AccountGates.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "KorvaneCore/json/IdentifierText.h"
#include "Networking/URLComponents.h"

namespace korvane {

namespace {

constexpr std::size_t longestDeviceText = 64;

template <class T> T answerOf(const HTTPData& answer) {
    using Failure = DeviceLoginAPIService::Failure;
    int status = answer.head.status;
    // An expired session is gone on the server, whatever the body says.
    if (status == 404) {
        throw Failure::expired();
    }
    auto json = JSONValue::fromJSONString(answer.body);
    std::optional<APIResponse<T>> envelope;
    if (json) {
        envelope = APIResponse<T>::decode(*json);
    }
    if (status < 200 || status > 299) {
        std::optional<APIResponse<std::string>> refusal;
        if (json) {
            refusal = APIResponse<std::string>::decode(*json);
        }
        std::optional<std::string> reason = refusal ? refusal->reason : std::nullopt;
        if (EmailVerificationGate::matches(reason)) {
            EmailVerificationGate::post();
        }
        std::string message = refusal ? refusal->msg : APIEnvelope::standardStatusText(status);
        throw Failure::server(status, KorvaneClientIdentity::appendingTraceID(message, &answer.head), reason);
    }
    if (envelope && envelope->data) {
        return std::move(*envelope->data);
    }
    throw Failure::invalidResponse();
}

} // namespace

DeviceLoginAPIService::Failure DeviceLoginAPIService::Failure::server(int statusCode, std::string message,
                                                                      std::optional<std::string> reason) {
    return Failure(Kind::server, std::move(message), statusCode, std::move(reason));
}
DeviceLoginAPIService::Failure DeviceLoginAPIService::Failure::expired() {
    return Failure(Kind::expired, "This sign-in request expired. Start again.");
}
DeviceLoginAPIService::Failure DeviceLoginAPIService::Failure::invalidResponse() {
    return Failure(Kind::invalidResponse, "Invalid server response");
}

DeviceLoginAPIService::DeviceLoginAPIService()
    : DeviceLoginAPIService(Options{}) {}

DeviceLoginAPIService::DeviceLoginAPIService(Options options)
    : options_(std::move(options)) {
    if (!options_.session) {
        options_.session = &RequestTimeLimit::sharedLoader;
    }
    if (!options_.clock) {
        options_.clock = &ContinuousClock::shared();
    }
}

DeviceLoginAPIService& DeviceLoginAPIService::shared() {
    static DeviceLoginAPIService service;
    return service;
}

template <class T> Async<T> DeviceLoginAPIService::exchange(std::string path, JSONValue body) const {
    HTTPRequest request;
    request.method = "POST";
    request.url = KorvaneClient::endpoints().apiBaseURL + path;
    if (!URLComponents::parse(request.url)) {
        throw Failure::invalidResponse();
    }
    request.headers.set("Content-Type", "application/json");
    request.headers.set("Accept", "application/json");
    KorvaneClientIdentity::apply(request);
    request.body = body.compactJSONString();
    HTTPData answer = co_await RequestTimeLimit::send(options_.session, std::move(request), *options_.clock,
                                                      requestTimeout);
    co_return answerOf<T>(answer);
}

Async<DeviceLoginSession> DeviceLoginAPIService::startSession(std::string architecture,
                                                              std::string operatingSystem) const {
    JSONValue::Object body;
    body.emplace("architecture", IdentifierText::prefixCharacters(architecture, longestDeviceText));
    body.emplace("operatingSystem", IdentifierText::prefixCharacters(operatingSystem, longestDeviceText));
    co_return co_await exchange<DeviceLoginSession>("/api/v1/auth/device/sessions", std::move(body));
}

Async<DeviceLoginPoll> DeviceLoginAPIService::pollSession(DeviceLoginSession session) const {
    std::string path =
        "/api/v1/auth/device/sessions/" + IdentifierText::percentEncoded(session.sessionId) + "/token";
    JSONValue::Object body;
    body.emplace("pollToken", session.pollToken);
    co_return co_await exchange<DeviceLoginPoll>(std::move(path), std::move(body));
}

} // namespace korvane
