/*
 * Builds the `ProfileAPI` table of calls behind the profile screens, each one a closure that
 * shares ownership of the client it needs. The profile, banner, library and source photo questions
 * go through `ask` to the GraphQL service and come back as the app's own records. Photo bytes come
 * over plain HTTP, and a finished crop leaves as a multipart upload over REST. Download and upload
 * turn the failures they recognise into `UploadErrorText` sentences, while failures of the GraphQL
 * questions reach the caller unchanged.
 */
#include "KorvaneApp/Library/ConnectionPage.h"
#include "KorvaneApp/Profile/ProfileService.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneClients/rest/AuthenticatedRESTClient.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/MultipartFormDataBuilder.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneGraphQL/operations/queries/DesktopCurrentUserQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopProfileBannerQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopProfileLibraryQuery.h"
#include "KorvaneGraphQL/operations/queries/DesktopProfileSourceQuery.h"
#include "Networking/HTTPClient.h"
#include "Networking/URLError.h"

#include <algorithm>
#include <chrono>

namespace korvane {

using namespace RecordCoding;

// A specialisation has to be declared before the first use that would instantiate the general
// template, so this one stands ahead of `uploadImage`.
template <> struct JSONCoder<ProfileImageUploadResponse> {
    static JSONValue encode(const ProfileImageUploadResponse& value) {
        JSONValue::Object out;
        // An absent address leaves its key out of the object instead of writing a null.
        if (value.avatarUrl) {
            put(out, "avatarUrl", *value.avatarUrl);
        }
        if (value.bannerUrl) {
            put(out, "bannerUrl", *value.bannerUrl);
        }
        return out;
    }
    static ProfileImageUploadResponse decode(const JSONValue& value) {
        const auto& members = object(value, "ProfileImageUploadResponse");
        // The members are filled by position, avatar first. Both are optional strings, so swapping
        // them would still compile and hand back the wrong picture's address.
        return {optional<std::string>(members, "avatarUrl"), optional<std::string>(members, "bannerUrl")};
    }
};

namespace {

using namespace KorvaneAPI;

// The service is taken by value so that the coroutine's frame owns it until the answer is in. The
// policy is `networkOnly`, so a profile or library changed a moment ago is asked for anew.
template <class Query> Async<typename Query::Data> ask(std::shared_ptr<NetworkService> network, Query query) {
    co_return co_await network->fetch(std::move(query), GraphQLCachePolicy::networkOnly, false);
}

// GraphQL's Int has 32 bits. A larger value stops at the limit instead of wrapping: 3,000,000,000
// becomes 2,147,483,647, where a bare cast would give -1,294,967,296.
std::int32_t int32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Shown when a body passes the `maximumBodySize` set below, so this figure and that limit have to
// change together.
constexpr const char* tooLarge = "The source photo must be smaller than 100 MB";

// A plain GET of a photo: no cookies, credentials, cache or authorization. The body is read only
// up to the largest source taken: a server that sends more is cut off at once instead of being
// held in memory first.
Async<ProfileDownload> downloadPhoto(std::shared_ptr<HTTPClient> http, std::string url) {
    HTTPRequest request;
    request.url = std::move(url);
    request.totalTimeout = std::chrono::seconds(60);
    request.maximumBodySize = ProfileService::maximumSourceSize;
    HTTPResponse response = co_await http->send(std::move(request));
    // The status is judged before the body is read, so an error page is never collected as if it
    // were a photo.
    if (!response.head().isSuccess()) {
        response.abandon();
        throw UploadErrorText("Unable to download this photo");
    }
    ProfileDownload download;
    download.contentType = response.head().headers.value("Content-Type");
    bool refused = false;
    try {
        download.data = co_await response.readAll();
    } catch (const URLError& error) {
        // Only passing the size limit gets the sentence about size; a lost connection or a timeout
        // goes on to the caller as the `URLError` it is.
        if (error.code() != URLError::Code::dataLengthExceedsMaximum) {
            throw;
        }
        refused = true;
    }
    // After a refusal `download.data` was never assigned, so the function must leave here and not
    // return an empty photo as a success.
    if (refused) {
        throw UploadErrorText(tooLarge);
    }
    co_return download;
}

// Sends the JPEG as the single part "file" to the path ending in the kind's raw value, such as
// /api/v1/upload/avatar, and returns the new address of that kind.
Async<std::optional<std::string>> uploadImage(std::shared_ptr<const AuthenticatedRESTClient> rest,
                                              ProfileImageKind kind, std::string jpeg) {
    // Made once and used twice: the body is cut with this boundary and the content type announces
    // it. With two different values the server could not find the part.
    const std::string boundary = MultipartFormDataBuilder::newBoundary("korvane-");
    std::string body =
        MultipartFormDataBuilder::build({{"file", "crop.jpg", "image/jpeg", std::move(jpeg)}}, boundary);
    std::optional<ProfileImageUploadResponse> answer;
    std::optional<AuthenticatedRESTError::Kind> refusal;
    try {
        // The empty callback ignores progress reports.
        answer = co_await rest->uploadMultipart<ProfileImageUploadResponse>(
            "/api/v1/upload/" + std::string(rawValue(kind)), std::move(body),
            MultipartFormDataBuilder::contentType(boundary), [](double) {});
    } catch (const AuthenticatedRESTError& error) {
        // Only the kind is kept for choosing the sentence below. Exceptions of other types are not
        // caught and pass through.
        refusal = error.kind();
    }
    if (refusal) {
        // A failure on the server's side invites another try; every other kind is told as an
        // invalid answer.
        if (*refusal == AuthenticatedRESTError::Kind::server) {
            throw UploadErrorText("Unable to upload the image. Please try again.");
        }
        throw UploadErrorText("The server returned an invalid profile image");
    }
    // `answer` is set here, since a failed upload has thrown by now. The result is still none when
    // the server left out the address of the kind asked for: a banner upload answered with
    // `avatarUrl` alone gives none.
    co_return kind == ProfileImageKind::avatar ? answer->avatarUrl : answer->bannerUrl;
}

} // namespace

// `rest` and `http` may be null and then stand for the shared clients; `network` has no such
// fallback.
ProfileAPI ProfileAPI::live(std::shared_ptr<NetworkService> network,
                            std::shared_ptr<const AuthenticatedRESTClient> rest,
                            std::shared_ptr<HTTPClient> http) {
    if (!rest) {
        // The deleter does nothing because the shared client is not owned here. The default
        // deleter would destroy it along with the last copy of the table.
        rest = std::shared_ptr<const AuthenticatedRESTClient>(&AuthenticatedRESTClient::shared(),
                                                              [](const AuthenticatedRESTClient*) {});
    }
    if (!http) {
        http = std::shared_ptr<HTTPClient>(&HTTPClient::shared(), [](HTTPClient*) {});
    }
    ProfileAPI api;
    api.currentUser = [network]() -> Async<SignedInUser> {
        const auto data = co_await ask(network, DesktopCurrentUserQuery());
        co_return SignedInUser::fromCurrentUser(data.me());
    };
    api.banner = [network](std::string slug) -> Async<std::optional<ProfileBanner>> {
        const auto data = co_await ask(network, DesktopProfileBannerQuery(std::move(slug)));
        const auto profile = data.userProfile();
        // None means there is no such profile; a profile without a banner still gives a
        // `ProfileBanner`, with its addresses empty.
        if (!profile) {
            co_return std::nullopt;
        }
        ProfileBanner banner{profile->id(), profile->bannerUrl(), std::nullopt};
        if (const auto image = profile->bannerImage()) {
            banner.bannerImageUrl = image->url();
        }
        co_return banner;
    };
    api.library = [network](std::int64_t page, std::int64_t pageSize,
                            std::optional<std::string> search) -> Async<PageResult<PhotoSummary>> {
        // Without a search the filter stays null, which differs from sending an `ImageFilter`
        // whose search is an empty text.
        NullableInput<ImageFilter> filter(nullptr);
        if (search) {
            ImageFilter only;
            only.search = std::move(*search);
            filter = NullableInput<ImageFilter>(std::move(only));
        }
        const auto data = co_await ask(
            network,
            DesktopProfileLibraryQuery(InputPagination{.page = int32(page), .pageSize = int32(pageSize)},
                                       std::move(filter)));
        co_return pageOfConnection<PhotoSummary>(
            data.images(), [](const auto& edge) { return PhotoSummary::fromProfileEdge(edge); });
    };
    api.image = [network](std::int64_t id) -> Async<std::optional<ProfileSourcePhoto>> {
        const auto data = co_await ask(network, DesktopProfileSourceQuery(int32(id)));
        const auto image = data.image();
        if (!image) {
            co_return std::nullopt;
        }
        // The remainder keeps its sign: 450 becomes 90 and -90 stays -90, which
        // `ProfileImaging::upright` later folds to 270.
        ProfileSourcePhoto photo{image->id(), image->url(), static_cast<int>(image->rotation() % 360), {}};
        for (const auto& edit : image->editedImages()) {
            photo.editedImages.push_back({edit.url(), edit.createdAt()});
        }
        co_return photo;
    };
    // A plain lambda, not a coroutine: the client is copied into `downloadPhoto`'s own frame, so a
    // running download does not depend on this closure.
    api.download = [http](std::string url) { return downloadPhoto(http, std::move(url)); };
    api.upload = [rest](ProfileImageKind kind, std::string jpeg) {
        return uploadImage(rest, kind, std::move(jpeg));
    };
    return api;
}

} // namespace korvane
