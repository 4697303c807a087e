/*
 * Posts a spoken camera command as JSON and turns the reply into exposure settings or an error.
 * interpret packs its arguments into one request record for post, which builds the HTTP request,
 * sends it as the signed-in user and gives the answer to decode. The options are settled in the
 * constructor and only read afterwards.
 */
#include "KorvaneClients/camera/CameraVoiceAPIService.h"

#include "KorvaneClients/auth/SignedInSend.h"
#include "KorvaneClients/rest/RequestTimeLimit.h"
#include "KorvaneCore/client/APIResponse.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "Networking/URLComponents.h"

namespace korvane {

CameraVoiceAPIService::CameraVoiceAPIService()
    : CameraVoiceAPIService(Options{}) {}

CameraVoiceAPIService::CameraVoiceAPIService(Options options)
    : options_(std::move(options))
    // The resend after a refresh is a request of its own, with its own trace identifier.
    , authorized_({.resend = AuthorizedSend::Resend::newTrace}) {
    // An empty loader is replaced here, so post can pass the session on without checking it.
    if (!options_.session) {
        options_.session = &RequestTimeLimit::sharedLoader;
    }
}

CameraVoiceAPIService& CameraVoiceAPIService::shared() {
    static CameraVoiceAPIService service;
    return service;
}

Async<CameraVoiceResponse> CameraVoiceAPIService::interpret(std::string text, CameraVoiceSettings current,
                                                            CameraVoiceOptions options) const {
    // post takes its arguments by value, so they live in its coroutine after interpret has
    // returned. The service itself must outlive the returned Async, because post reads its
    // members.
    return post(voicePath, CameraVoiceRequest{std::move(text), std::move(current), std::move(options)});
}

Async<CameraVoiceResponse> CameraVoiceAPIService::post(std::string path, CameraVoiceRequest body) const {
    // The endpoints are read at every call: a switch of server environment applies to the next one.
    std::string url = KorvaneClient::endpoints().apiBaseURL + path;
    // An address that does not parse fails here, before anything is sent.
    if (!URLComponents::parse(url)) {
        throw CameraVoiceAPIError::invalidResponse();
    }
    HTTPRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.idleTimeout = RequestTimeLimit::idleLimit;
    request.headers.set("Content-Type", "application/json");
    request.body = JSONValue::encoding(body).compactJSONString();
    HTTPData answer = co_await sendSignedIn(authorized_, std::move(request), options_.session,
                                            std::make_exception_ptr(CameraVoiceAPIError::unauthorized()));
    co_return decode(answer);
}

CameraVoiceResponse CameraVoiceAPIService::decode(const HTTPData& answer) {
    if (answer.head.isSuccess()) {
        APIResponse<CameraVoiceResponse> envelope =
            APIResponse<CameraVoiceResponse>::decodedBody(answer.body);
        if (!envelope.data) {
            throw CameraVoiceAPIError::serverError(envelope.msg);
        }
        return std::move(*envelope.data);
    }
    // A refusal's envelope carries text or nothing as its data; an empty message says nothing.
    if (auto refusal = APIResponse<std::string>::fromBody(answer.body); refusal && !refusal->msg.empty()) {
        throw CameraVoiceAPIError::serverError(refusal->msg);
    }
    // Reached when no envelope can be read or its message is empty; a 502 then reads "Request
    // failed with status 502".
    throw CameraVoiceAPIError::serverError("Request failed with status " +
                                           std::to_string(answer.head.status));
}

} // namespace korvane
