/*
 * Sends one edited JPEG as a multipart POST and turns the answer into a record or a typed error.
 * uploadEditedImage checks the identifier and the address, builds the request and leaves tokens
 * and the repeat to AuthorizedSend. decodeUploadResponse then judges the answer in order:
 * envelope, status and code, data, success flag.
 */
#include "KorvaneClients/uploads/EditedImageUploadService.h"

#include "KorvaneClients/rest/SnakeCaseKeys.h"
#include "KorvaneClients/uploads/EditedImageMultipart.h"
#include "KorvaneCore/client/APIResponse.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/MultipartFormDataBuilder.h"
#include "Networking/URLComponents.h"

namespace korvane {

EditedImageUploadService::EditedImageUploadService()
    : EditedImageUploadService(Options{}) {}

// authorized_ is set up from options_, as the parameter has been moved from by then; this relies
// on options_ being declared first in the class.
EditedImageUploadService::EditedImageUploadService(Options options)
    : options_(std::move(options))
    // The repeat after a refresh is the first request again, trace identifier included.
    , authorized_({.token = options_.tokenProvider,
                   .refresh = options_.tokenRefresher,
                   .ownTokensBase = options_.fixedBaseURL,
                   .resend = AuthorizedSend::Resend::asSent}) {
    if (!options_.loader) {
        options_.loader = UploadExchange::sharedLoader();
    }
}

EditedImageUploadService& EditedImageUploadService::shared() {
    static EditedImageUploadService service;
    return service;
}

Async<EditedImageUploadResponse> EditedImageUploadService::uploadEditedImage(std::int64_t imageId,
                                                                             std::string jpeg) const {
    if (imageId < 1) {
        throw EditedImageUploadError::invalidImageID();
    }
    // The header and the body must name the same boundary, or the receiver cannot split the form.
    const std::string boundary = MultipartFormDataBuilder::newBoundary("Korvane-");
    std::string base = options_.fixedBaseURL ? *options_.fixedBaseURL : KorvaneClient::endpoints().apiBaseURL;
    auto url = URLComponents::resolve(base, "/api/v1/upload/images/" + std::to_string(imageId) + "/edited");
    if (!url) {
        throw EditedImageUploadError::invalidURL();
    }
    HTTPRequest request =
        UploadExchange::make("POST", std::move(*url), MultipartFormDataBuilder::contentType(boundary),
                             EditedImageMultipart::makeBody(jpeg, boundary, "file", "edited.jpg"));
    request.headers.set("Accept", "application/json");
    HTTPData answer = co_await authorized_.send(std::move(request), options_.loader);
    co_return decodeUploadResponse(answer);
}

EditedImageUploadResponse EditedImageUploadService::decodeUploadResponse(const HTTPData& answer) {
    const int status = answer.head.status;
    std::optional<APIResponse<EditedImageUploadResponse>> envelope;
    // The body is parsed before the status is judged, so an error answer with an envelope keeps
    // the service's own msg. A body that is not JSON leaves the envelope empty: a 502 then gives
    // server with its standard status text, a 200 gives invalidResponse.
    if (auto json = JSONValue::fromJSONString(answer.body)) {
        envelope = APIResponse<EditedImageUploadResponse>::decode(SnakeCaseKeys::fromSnakeCase(*json));
    }
    if (!envelope) {
        if (!answer.head.isSuccess()) {
            throw EditedImageUploadError::server(status, APIEnvelope::standardStatusText(status));
        }
        throw EditedImageUploadError::invalidResponse();
    }
    // Both the HTTP status and the envelope's code must be 2xx. A 200 answer with code 409 fails
    // here, and its error carries status 200 with the envelope's msg.
    if (!answer.head.isSuccess() || envelope->code < 200 || envelope->code > 299) {
        throw EditedImageUploadError::server(status, envelope->msg);
    }
    if (!envelope->data) {
        throw EditedImageUploadError::noData();
    }
    if (envelope->data->success) {
        return std::move(*envelope->data);
    }
    // The record's own error text is preferred; msg stands in when it has none.
    throw EditedImageUploadError::server(status, envelope->data->error.value_or(envelope->msg));
}

} // namespace korvane
