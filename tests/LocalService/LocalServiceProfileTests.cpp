/*
 * Starts a LocalService for each test and talks to it over HTTP as a client would, checking how it
 * keeps and serves profile pictures, banners and library photos. The fixture signs in once for a
 * bearer token; upload and query shape a request, and send puts it through the client on the test
 * loop. The tests follow an address from an upload or GraphQL answer back to the bytes behind it,
 * and compare the service's journal with what was sent. Where the service cannot run, SetUp skips
 * the test.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Networking/HTTPClient.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalService.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// The operation name in each document is repeated as the first argument of query(), which sends it
// as operationName, so a rename has to touch both.
const char* currentUserDocument =
    "query DesktopCurrentUser { me { __typename id name email avatar slug storageUsedBytes "
    "storageQuotaBytes tier memory { __typename content generatedAt } } }";
const char* bannerDocument =
    "query DesktopProfileBanner($slug: String!) { userProfile(slug: $slug) { __typename id "
    "bannerUrl bannerImage { __typename url } } }";
// cameraMake is not asked for here, and the library test checks that it stays out of the answer;
// adding it would defeat that check.
const char* libraryDocument =
    "query DesktopProfileLibrary($pagination: InputPagination!, $filter: ImageFilter) { images(pagination: "
    "$pagination, filter: $filter, orderBy: RATE_DESC) { __typename edges { __typename id filename url "
    "thumbnailUrl "
    "rotation originalRotation width height editedImages { __typename url thumbnailUrl width height "
    "createdAt } } "
    "pageInfo { __typename page totalCount totalPages hasNextPage } } }";
const char* sourceDocument =
    "query DesktopProfileSource($id: Int!) { image(id: $id) { __typename id filename url "
    "thumbnailUrl rotation originalRotation width height editedImages { __typename url "
    "thumbnailUrl width height createdAt } } }";

// Members are destroyed in reverse order: the client goes before the loop that runs its requests,
// and the service before the folder it was given. Keep that order when adding members.
struct ProfileTest : ::testing::Test {
    TemporaryDirectory folder;
    std::unique_ptr<LocalService> service;
    std::string token;
    TestLoop loop;
    HTTPClient http;

    void SetUp() override {
        // GTEST_SKIP returns from SetUp with service still null, and gtest then leaves out the
        // test body, which would dereference it.
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        // The library test depends on the seeded photos: it asks for a page of two and expects
        // another page after it, so at least three must be held.
        service =
            std::make_unique<LocalService>(LocalService::Options{.folder = folder.path(), .seeded = true});
        token = service->issueSignIn().first;
    }

    HTTPData send(std::string method, std::string url, std::string body,
                  std::vector<std::pair<std::string, std::string>> headers) {
        HTTPRequest request;
        request.method = std::move(method);
        request.url = std::move(url);
        for (auto& [name, value] : headers) {
            request.headers.add(name, value);
        }
        // An empty string means no body at all: request.body stays unset, as for the GET requests.
        if (!body.empty()) {
            request.body = std::move(body);
        }
        return loop.run(http.data(std::move(request)));
    }

    // gtest's ASSERT macros need a function returning void, so this one uses EXPECT: a bad answer
    // is recorded as a failure and the caller carries on with a JSON null.
    OrderedJSON query(const std::string& name, const std::string& document, OrderedJSON variables) {
        OrderedJSON::Object body{
            {"operationName", name}, {"query", document}, {"variables", std::move(variables)}};
        HTTPData answer = send("POST", service->apiURL() + "/api/v2/graphql", OrderedJSON::text(body, 0),
                               {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}});
        EXPECT_EQ(answer.head.status, 200) << answer.body;
        const OrderedJSON parsed = OrderedJSON::parse(std::string_view(answer.body));
        EXPECT_TRUE(parsed.member("data")) << answer.body;
        // Copied out, because member() points into parsed, which ends with this call.
        return parsed.member("data") ? *parsed.member("data") : OrderedJSON(nullptr);
    }

    // The boundary and the bearer are passed apart from the body, so a test can send a body that
    // does not match its header, or a wrong token.
    HTTPData upload(const std::string& kind, const std::string& body, const std::string& boundary,
                    const std::string& bearer) {
        return send("POST", service->apiURL() + "/api/v1/upload/" + kind, body,
                    {{"Authorization", "Bearer " + bearer},
                     {"Content-Type", "multipart/form-data; boundary=" + boundary}});
    }
};

// Builds a form with one file part. For boundary "B" the body opens with "--B", has a blank line
// after the part's headers, then the picture, and closes with "--B--". The CR LF before the
// closing delimiter belongs to the delimiter, so a parser must not count it as part of the
// picture.
std::string multipart(const std::string& boundary, const std::string& jpeg) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"crop.jpg\"\r\n" +
           "Content-Type: image/jpeg\r\n\r\n" + jpeg + "\r\n--" + boundary + "--\r\n";
}

// A missing member, a null and a value that is no string all become "", so comparing with ""
// cannot tell them apart.
std::string text(const OrderedJSON* value) {
    return value && value->stringValue() ? *value->stringValue() : "";
}

TEST_F(ProfileTest, AnUploadedPictureIsServedAndShownInTheProfile) {
    const std::string boundary = "korvane-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    // A nul among the bytes: they are kept as sent, not as a C string.
    static constexpr char bytes[] = "\xFF\xD8\xFF\xE0 an avatar \r\n-- \x00\xFF\xD9";
    // The explicit length keeps the bytes after the nul, and the 1 taken off is the terminator the
    // literal adds. The CR LF and two dashes inside look like the start of a delimiter, but
    // without the boundary after them they must be kept as content.
    const std::string jpeg(bytes, sizeof bytes - 1);
    const std::string body = multipart(boundary, jpeg);
    HTTPData answer = upload("avatar", body, boundary, token);
    ASSERT_EQ(answer.head.status, 200) << answer.body;
    const OrderedJSON envelope = OrderedJSON::parse(std::string_view(answer.body));
    ASSERT_TRUE(envelope.member("data"));
    const std::string url = text(envelope.member("data")->member("avatarUrl"));
    ASSERT_TRUE(url.starts_with(service->apiURL() + "/media/profile/")) << url;
    HTTPData picture = send("GET", url, "", {});
    EXPECT_EQ(picture.head.status, 200);
    EXPECT_EQ(picture.body, jpeg);
    EXPECT_EQ(picture.head.headers.value("Content-Type"), "image/jpeg");

    // The journal keeps the body byte for byte, in memory and in a file beside the journal.
    std::vector<LocalServiceEntry> posts;
    // Filtered by path, so entries for other requests do not affect the count.
    for (const auto& entry : service->journal()) {
        if (entry.path == "/api/v1/upload/avatar") {
            posts.push_back(entry);
        }
    }
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].status, 200);
    EXPECT_EQ(posts[0].body, body);
    EXPECT_EQ(readText(posts[0].storedPath), body);

    const OrderedJSON me = query("DesktopCurrentUser", currentUserDocument, OrderedJSON::Object{});
    EXPECT_EQ(text(me.member("me")->member("avatar")), url);
    EXPECT_EQ(text(me.member("me")->member("tier")), "pro");

    // The banner: none until one is uploaded, then the profile of the account's slug carries it.
    const std::string slug = text(me.member("me")->member("slug"));
    // Queries afresh at each call, so the same lambda shows the profile before and after the
    // upload.
    const auto bannerOf = [&] {
        return query("DesktopProfileBanner", bannerDocument, OrderedJSON::Object{{"slug", slug}});
    };
    EXPECT_TRUE(bannerOf().member("userProfile")->member("bannerUrl")->isNull());
    ASSERT_EQ(upload("banner", multipart(boundary, jpeg), boundary, token).head.status, 200);
    const std::string banner = text(bannerOf().member("userProfile")->member("bannerUrl"));
    EXPECT_TRUE(banner.starts_with(service->apiURL() + "/media/profile/banner-")) << banner;
    // An unknown slug is not an error: query() still expects status 200 and data, with userProfile
    // null inside it.
    EXPECT_TRUE(query("DesktopProfileBanner", bannerDocument, OrderedJSON::Object{{"slug", "someone-else"}})
                    .member("userProfile")
                    ->isNull());
}

TEST_F(ProfileTest, APictureChangedElsewhereIsServedAndNamedByTheProfile) {
    // Sets the picture by a direct call instead of a request, which is why no upload may appear in
    // the journal below.
    service->changeProfilePicture("avatar", "\xFF\xD8 from the web \xFF\xD9");
    const OrderedJSON me = query("DesktopCurrentUser", currentUserDocument, OrderedJSON::Object{});
    const std::string url = text(me.member("me")->member("avatar"));
    ASSERT_TRUE(url.starts_with(service->apiURL() + "/media/profile/avatar-")) << url;
    EXPECT_EQ(send("GET", url, "", {}).body, "\xFF\xD8 from the web \xFF\xD9");
    // Not an upload of the program's: the journal holds none.
    for (const auto& entry : service->journal()) {
        EXPECT_FALSE(entry.path.starts_with("/api/v1/upload/")) << entry.path;
    }
}

TEST_F(ProfileTest, UploadsWithoutTheBearerOrAFormAreRefused) {
    const std::string boundary = "korvane-X";
    // Each request breaks one thing: the token, then the form, then the picture. The last is a
    // proper form labelled image/jpeg whose content starts as a GIF, so the label alone does not
    // get it accepted.
    EXPECT_EQ(upload("avatar", multipart(boundary, "\xFF\xD8jpeg"), boundary, "wrong").head.status, 401);
    EXPECT_EQ(upload("avatar", "just bytes", boundary, token).head.status, 400);
    EXPECT_EQ(upload("avatar", multipart(boundary, "GIF89a"), boundary, token).head.status, 400);
    const OrderedJSON me = query("DesktopCurrentUser", currentUserDocument, OrderedJSON::Object{});
    // The refused uploads must leave the account without a picture; a null avatar also reads as ""
    // here.
    EXPECT_EQ(text(me.member("me")->member("avatar")), "");
}

TEST_F(ProfileTest, TheLibraryAndASourcePhotoComeFromWhatTheServiceHolds) {
    const OrderedJSON page =
        query("DesktopProfileLibrary", libraryDocument,
              OrderedJSON::Object{{"pagination", OrderedJSON::Object{{"page", 1}, {"pageSize", 2}}},
                                  {"filter", nullptr}});
    const OrderedJSON* images = page.member("images");
    ASSERT_TRUE(images);
    // A reference into page, which has to outlive every use of edges.
    const auto& edges = *images->member("edges")->arrayValue();
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(text(images->member("__typename")), "ImageConnection");
    EXPECT_TRUE(images->member("pageInfo")->member("hasNextPage")->boolValue().value_or(false));
    // Only the fields asked for.
    EXPECT_FALSE(edges[0].member("cameraMake"));
    const auto id = edges[0].member("id")->numberValue();
    ASSERT_TRUE(id);
    // The id is read as a number and cast to an integer, because the document declares $id as
    // Int!.
    const OrderedJSON source = query("DesktopProfileSource", sourceDocument,
                                     OrderedJSON::Object{{"id", static_cast<std::int64_t>(*id)}});
    const std::string url = text(source.member("image")->member("url"));
    HTTPData original = send("GET", url, "", {});
    EXPECT_EQ(original.head.status, 200);
    EXPECT_FALSE(original.body.empty());
    // Checks that the field is an array; an empty one passes, since the pointer is tested and not
    // the size.
    EXPECT_TRUE(source.member("image")->member("editedImages")->arrayValue());
    EXPECT_TRUE(query("DesktopProfileSource", sourceDocument, OrderedJSON::Object{{"id", 999999}})
                    .member("image")
                    ->isNull());
}

} // namespace
