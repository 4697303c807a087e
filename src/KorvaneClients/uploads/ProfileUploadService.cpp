/*
 * Uploads a JPEG as the signed-in user's avatar or banner and returns the address of the new
 * picture. uploadAvatar and uploadBanner differ only in path and answer type; upload checks the
 * address, builds the form, sends it through sendSignedIn and unwraps the envelope. The loader and
 * the sender are set in the constructor, and the attempt count is local to a call, so uploads
 * running at once do not mix their counts.
 */
#include "KorvaneClients/uploads/ProfileUploadService.h"

#include "KorvaneClients/auth/SignedInSend.h"
#include "KorvaneCore/client/APIResponse.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/MultipartFormDataBuilder.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "Networking/URLComponents.h"

namespace korvane {

namespace {

// One table per record serves both encode and decode, so its key is written only once.
constexpr auto avatarUploadResponseFields =
    RecordCoding::FieldTable<AvatarUploadResponse>("AvatarUploadResponse")
        .required("avatarUrl", &AvatarUploadResponse::avatarUrl);
constexpr auto bannerUploadResponseFields =
    RecordCoding::FieldTable<BannerUploadResponse>("BannerUploadResponse")
        .required("bannerUrl", &BannerUploadResponse::bannerUrl);

} // namespace

JSONValue JSONCoder<AvatarUploadResponse>::encode(const AvatarUploadResponse& value) {
    return avatarUploadResponseFields.encode(value);
}
AvatarUploadResponse JSONCoder<AvatarUploadResponse>::decode(const JSONValue& value) {
    return avatarUploadResponseFields.decode(value);
}
JSONValue JSONCoder<BannerUploadResponse>::encode(const BannerUploadResponse& value) {
    return bannerUploadResponseFields.encode(value);
}
BannerUploadResponse JSONCoder<BannerUploadResponse>::decode(const JSONValue& value) {
    return bannerUploadResponseFields.decode(value);
}

ProfileUploadService::ProfileUploadService()
    : ProfileUploadService(Options{}) {}

ProfileUploadService::ProfileUploadService(Options options)
    : options_(std::move(options))
    // The repeat after a refresh is the first request again: same boundary, body and trace.
    , authorized_({.resend = AuthorizedSend::Resend::asSent}) {
    // An empty loader is replaced here because the attempt in upload calls session without a
    // check.
    if (!options_.session) {
        options_.session = UploadExchange::sharedLoader();
    }
}

ProfileUploadService& ProfileUploadService::shared() {
    static ProfileUploadService service;
    return service;
}

// The template can stay in this source file because its two uses, uploadAvatar and uploadBanner,
// are below.
template <class Answer> Async<Answer> ProfileUploadService::upload(std::string path, std::string jpeg) const {
    std::string url = KorvaneClient::endpoints().apiBaseURL + path;
    if (!URLComponents::parse(url)) {
        throw ProfileUploadError::invalidResponse();
    }
    // A bare UUID, no prefix.
    const std::string boundary = MultipartFormDataBuilder::newBoundary("");
    HTTPRequest request = UploadExchange::make(
        "POST", std::move(url), MultipartFormDataBuilder::contentType(boundary),
        MultipartFormDataBuilder::build({{"file", "crop.jpg", "image/jpeg", std::move(jpeg)}}, boundary));
    // Counts the calls of the loader: 1 after a single send, 2 once the request has been repeated.
    // The lambda changes this local through a reference, so the count can be read after the send;
    // the coroutine's frame keeps it alive during the wait.
    int attempts = 0;
    auto attempt = [this, &attempts](HTTPRequest sent) {
        ++attempts;
        return options_.session(std::move(sent));
    };
    HTTPData answer =
        co_await sendSignedIn(authorized_, std::move(request), AuthorizedSend::DataAttempt(attempt),
                              std::make_exception_ptr(ProfileUploadError::unauthorized()));
    if (!answer.head.isSuccess()) {
        // After a refresh the answer's body is not read: whatever it says, the retry failed.
        if (attempts > 1) {
            throw ProfileUploadError::serverError("Upload failed after retry");
        }
        // Reached only when there was no repeat, so the answer's own reason is kept. A first 413
        // reports the refusal text in its body or else "Upload failed with status 413", whereas a
        // 401 repeated into a 500 has already ended above with the fixed text.
        if (auto message = UploadExchange::refusalMessage(answer.body)) {
            throw ProfileUploadError::serverError(*message);
        }
        throw ProfileUploadError::serverError(
            UploadExchange::withStatus("Upload failed with status ", answer.head.status));
    }
    // A 2xx status is not enough: an envelope without data is a failure and is reported with its
    // msg.
    APIResponse<Answer> envelope = APIResponse<Answer>::decodedBody(answer.body);
    if (!envelope.data) {
        throw ProfileUploadError::serverError(envelope.msg);
    }
    // The move is written out because data is part of a local object, and co_return moves
    // implicitly only from a local named by itself.
    co_return std::move(*envelope.data);
}

Async<std::string> ProfileUploadService::uploadAvatar(std::string jpeg) const {
    AvatarUploadResponse answer =
        co_await upload<AvatarUploadResponse>("/api/v1/upload/avatar", std::move(jpeg));
    co_return answer.avatarUrl;
}

Async<std::string> ProfileUploadService::uploadBanner(std::string jpeg) const {
    BannerUploadResponse answer =
        co_await upload<BannerUploadResponse>("/api/v1/upload/banner", std::move(jpeg));
    co_return answer.bannerUrl;
}

} // namespace korvane
