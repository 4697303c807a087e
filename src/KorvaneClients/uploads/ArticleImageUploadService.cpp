/*
 * Uploads an article picture as three requests in a fixed order: a signed-in POST that describes
 * the file, a plain PUT of the bytes to the address in that answer, and a signed-in POST that
 * confirms it. The confirmation needs the identifier and key from the first answer, and an
 * exception at one step keeps the later ones from running. Both POSTs pass through send and
 * decodeEnvelope, while the PUT goes straight to the session loader.
 */
#include "KorvaneClients/uploads/ArticleImageUploadService.h"

#include "KorvaneClients/auth/SignedInSend.h"
#include "KorvaneCore/client/APIResponse.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "Networking/URLComponents.h"

namespace korvane {

namespace {

std::string journeyPath(std::int64_t journeyId) {
    return "/api/v1/upload/journeys/" + std::to_string(journeyId) + "/article-images";
}

// A 2xx answer counts only if its envelope carries data; a 200 without data becomes serverError
// with the envelope's msg. Outside 2xx the refusal text found in the body comes first, and the
// status is used only when there is none, as in "Request failed with status 503".
template <class Answer> Answer decodeEnvelope(const HTTPData& answer) {
    if (answer.head.isSuccess()) {
        APIResponse<Answer> envelope = APIResponse<Answer>::decodedBody(answer.body);
        if (envelope.data) {
            return std::move(*envelope.data);
        }
        throw ArticleImageUploadError::serverError(envelope.msg);
    }
    if (auto message = UploadExchange::refusalMessage(answer.body)) {
        throw ArticleImageUploadError::serverError(*message);
    }
    throw ArticleImageUploadError::serverError(
        UploadExchange::withStatus("Request failed with status ", answer.head.status));
}

} // namespace

ArticleImageUploadService::ArticleImageUploadService()
    : ArticleImageUploadService(Options{}) {}

ArticleImageUploadService::ArticleImageUploadService(Options options)
    : options_(std::move(options))
    // Every attempt is a request of its own, with its own trace identifier.
    , authorized_({.resend = AuthorizedSend::Resend::newTrace}) {
    // An empty loader in the options means the shared one, so putData can call session without a
    // check.
    if (!options_.session) {
        options_.session = UploadExchange::sharedLoader();
    }
}

ArticleImageUploadService& ArticleImageUploadService::shared() {
    static ArticleImageUploadService service;
    return service;
}

template <class Answer>
Async<Answer> ArticleImageUploadService::send(std::string path, JSONValue body) const {
    std::string url = KorvaneClient::endpoints().apiBaseURL + path;
    if (!URLComponents::parse(url)) {
        throw ArticleImageUploadError::invalidResponse();
    }
    HTTPRequest request =
        UploadExchange::make("POST", std::move(url), "application/json", body.compactJSONString());
    HTTPData answer = co_await sendSignedIn(authorized_, std::move(request), options_.session,
                                            std::make_exception_ptr(ArticleImageUploadError::unauthorized()));
    co_return decodeEnvelope<Answer>(answer);
}

Async<ArticleImageSummaryResponse> ArticleImageUploadService::uploadArticleImage(
    std::int64_t journeyId, std::string bytes, std::optional<std::int64_t> width,
    std::optional<std::int64_t> height, std::optional<std::string> blurhash, std::string filename) const {
    // The size is read while bytes still holds the picture; the buffer is moved away to putData
    // further down.
    const auto size = static_cast<std::int64_t>(bytes.size());
    ArticleImageUploadTarget target = co_await send<ArticleImageUploadTarget>(
        journeyPath(journeyId),
        JSONValue::encoding(ArticleImagePresignRequest{std::move(filename), "image/jpeg", size}));
    // The PUT uses the content type named in the service's target, not the one sent in the request
    // above.
    co_await putData(target.uploadUrl, std::move(bytes), target.contentType);
    ArticleImageConfirmRequest confirm{target.articleImageId, target.s3Key, width, height,
                                       std::move(blurhash)};
    co_return co_await send<ArticleImageSummaryResponse>(journeyPath(journeyId) + "/confirm",
                                                         JSONValue::encoding(confirm));
}

Async<void> ArticleImageUploadService::putData(std::string url, std::string bytes,
                                               std::string contentType) const {
    // This address comes from the service's answer, so one that does not parse is reported as
    // invalidResponse before the picture is sent.
    if (!URLComponents::parse(url)) {
        throw ArticleImageUploadError::invalidResponse();
    }
    HTTPData answer = co_await options_.session(
        UploadExchange::make("PUT", std::move(url), std::move(contentType), std::move(bytes)));
    if (!answer.head.isSuccess()) {
        throw ArticleImageUploadError::serverError(
            UploadExchange::withStatus("Upload failed with status ", answer.head.status));
    }
}

} // namespace korvane
