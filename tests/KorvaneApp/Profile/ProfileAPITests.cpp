/*
 * Drives the profile's live operations over real HTTP against a scripted server on this machine,
 * then checks both the request that went out and the value or error text that came back. One
 * fixture covers upload and download, with a fake session and a fake token refresh set in the
 * process-wide client configuration. The other covers the GraphQL queries, answering by operation
 * name from a map that a test fills before it asks. Expected failures arrive as UploadErrorText,
 * and helpers turn them into strings to compare.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Profile/ProfileService.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "Networking/HTTPClient.h"
#include "testing/HTTPTestServer.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <gtest/gtest.h>
#include <regex>

using namespace korvane;
using korvane::testing::HTTPTestServer;
using korvane::testing::ScriptedResponse;

namespace {

// 100 × 1024 × 1024 bytes. A source of exactly this size is accepted; one byte more is refused.
constexpr std::uint64_t sourceLimit = 104'857'600;

// The profile's operations against a loopback server standing in for the service and its
// picture storage.
struct ProfileAPITest : ::testing::Test {
    TestLoop loop;
    HTTPTestServer server;
    // Kept by the fixture as well as handed to the configuration, so a test can read how many
    // refreshes took place.
    std::shared_ptr<korvane::testing::FakeAuthRecovery> recovery =
        std::make_shared<korvane::testing::FakeAuthRecovery>();
    ProfileAPI api;

    void SetUp() override {
        KorvaneClientConfiguration c;
        c.source = "desktop";
        c.version = "1.2.3";
        c.userAgent = "korvane-desktop/1.2.3";
        // The second endpoint points at port 1 rather than the test server, so a request that went
        // there by mistake would not be recorded as one of the expected ones.
        c.endpoints = KorvaneEndpoints(server.baseURL(), "http://127.0.0.1:1");
        c.session = std::make_shared<korvane::testing::FakeSessionStore>();
        c.recovery = recovery;
        KorvaneClient::configure(c);
        // No network service is passed because these tests use only upload and download; the query
        // fixture below supplies one.
        api = ProfileAPI::live(nullptr);
    }
    // The configuration is static and outlives the fixture, so it is replaced with an empty one to
    // keep this server and session out of the next test.
    void TearDown() override { KorvaneClient::configure({}); }

    // Runs the work to its end and returns the text of an UploadErrorText, or "(no failure)" when
    // it finishes normally. Another type of exception is not turned into text here. The task is
    // taken by value and moved into the await, so it can be run once.
    std::string failureOf(Async<std::optional<std::string>> work) {
        return loop.run([&]() -> Async<std::string> {
            try {
                co_await std::move(work);
            } catch (const UploadErrorText& error) {
                co_return error.what();
            }
            co_return "(no failure)";
        });
    }
    // Does the same for download, whose result has another type than the optional URL an upload
    // gives, so failureOf cannot take it.
    std::string downloadFailure(std::string url) {
        return loop.run([&]() -> Async<std::string> {
            try {
                co_await api.download(url);
            } catch (const UploadErrorText& error) {
                co_return error.what();
            }
            co_return "(no failure)";
        });
    }
};

TEST_F(ProfileAPITest, TheUploadBodyIsLaidOutByteForByte) {
    server.route(
        "/api/v1/upload/banner",
        ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"bannerUrl":"https://cdn/b.jpg"}})"));
    // The payload holds line breaks and a line starting with two dashes, much like a multipart
    // delimiter, so it shows that the picture's bytes go out unescaped and unsplit.
    static constexpr char bytes[] = "\xFF\xD8 pixels \r\n--not-a-boundary\r\n\xFF\xD9";
    // The length is given explicitly, less one for the terminator that sizeof counts.
    const std::string jpeg(bytes, sizeof bytes - 1);
    EXPECT_EQ(loop.run(api.upload(ProfileImageKind::banner, jpeg)), "https://cdn/b.jpg");
    auto sent = server.waitForRequest("/api/v1/upload/banner");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->header("Accept"), "application/json");
    EXPECT_EQ(sent->header("Authorization"), "Bearer old-token");
    // Held in a named string because the match below keeps iterators into it; matching against a
    // temporary would leave them dangling.
    const std::string contentType = sent->header("Content-Type").value_or("");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        contentType, match,
        std::regex("multipart/form-data; boundary=(korvane-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                   "[0-9A-F]{4}-[0-9A-F]{12})")))
        << contentType;
    const std::string boundary = match[1];
    const std::string disposition =
        "Content-Disposition: form-data; name=\"file\"; filename=\"crop.jpg\"\r\n";
    // Guards the expected header itself: 64 characters plus the line break. A change to the field
    // name or file name shows up here before the long body comparison.
    EXPECT_EQ(disposition.size(), 66u);
    // The whole body is compared, so a missing line break before the closing delimiter, or an
    // additional part, would fail as well.
    EXPECT_EQ(sent->body, "--" + boundary + "\r\n" + disposition + "Content-Type: image/jpeg\r\n\r\n" + jpeg +
                              "\r\n--" + boundary + "--\r\n");
    // Every body has a boundary of its own.
    loop.run(api.upload(ProfileImageKind::banner, jpeg));
    EXPECT_NE(server.requests("/api/v1/upload/banner").back().header("Content-Type"), contentType);
}

TEST_F(ProfileAPITest, A401GetsOneRefreshAndOneRetry) {
    // A queued answer is used up by one request, after which the standing route answers. So the
    // first try gets the 401 and the second gets the 200.
    server.enqueue("/api/v1/upload/avatar", ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})"));
    server.route(
        "/api/v1/upload/avatar",
        ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"avatarUrl":"https://cdn/a.jpg"}})"));
    EXPECT_EQ(loop.run(api.upload(ProfileImageKind::avatar, "\xFF\xD8jpeg")), "https://cdn/a.jpg");
    EXPECT_EQ(recovery->refreshes, 1);
    auto sent = server.requests("/api/v1/upload/avatar");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer new-token");
    // Equal bodies mean the retry sends the same bytes again, boundary included; only the token
    // differs.
    EXPECT_EQ(sent[1].body, sent[0].body);
}

TEST_F(ProfileAPITest, RefusalsAndBadAnswersReadAsTheProfileTexts) {
    struct Case {
        ScriptedResponse answer;
        std::string failure;
    };
    // The first two answers give the same sentence, so neither the server's own message nor its
    // status reaches the user. The last two have status 200 but no usable envelope, and get a
    // different sentence.
    const std::vector<Case> cases{
        {ScriptedResponse::json(413, R"({"code":413,"msg":"Request Entity Too Large"})"),
         "Unable to upload the image. Please try again."},
        {ScriptedResponse::json(500, "oops"), "Unable to upload the image. Please try again."},
        {ScriptedResponse::json(200, R"({"code":200,"msg":"ok"})"),
         "The server returned an invalid profile image"},
        {ScriptedResponse::json(200, "not json"), "The server returned an invalid profile image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        // Queued rather than routed, so each answer serves its own case and does not carry over
        // into the next.
        server.enqueue("/api/v1/upload/avatar", c.answer);
        EXPECT_EQ(failureOf(api.upload(ProfileImageKind::avatar, "\xFF\xD8jpeg")), c.failure);
    }
    // An envelope whose data names only the other kind's picture has no URL for this one.
    server.enqueue(
        "/api/v1/upload/avatar",
        ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"bannerUrl":"https://cdn/b.jpg"}})"));
    // The envelope is valid here, so the missing URL is an empty result and not an error, unlike
    // the 200 without data above.
    EXPECT_EQ(loop.run(api.upload(ProfileImageKind::avatar, "\xFF\xD8jpeg")), std::nullopt);
}

TEST_F(ProfileAPITest, TheDownloadIsAPlainGetWithTheTypeAsSent) {
    ScriptedResponse photo = ScriptedResponse::text(200, "jpeg bytes");
    // The parameter after the semicolon is there to show that the type comes back whole, not cut
    // down to "image/jpeg".
    photo.headers = {{"Content-Type", "image/jpeg; charset=x"}};
    server.route("/photo.jpg", photo);
    ProfileDownload got = loop.run(api.download(server.url("/photo.jpg")));
    EXPECT_EQ(got.data, "jpeg bytes");
    EXPECT_EQ(got.contentType, "image/jpeg; charset=x");
    auto sent = server.waitForRequest("/photo.jpg");
    // The session does hold a token, as the uploads show, but a picture's address must not receive
    // it.
    EXPECT_FALSE(sent->hasHeader("Authorization"));
    EXPECT_FALSE(sent->hasHeader("Cookie"));
    server.route("/missing.jpg", ScriptedResponse::text(404, "no"));
    EXPECT_EQ(downloadFailure(server.url("/missing.jpg")), "Unable to download this photo");
}

TEST_F(ProfileAPITest, ASourceOfExactlyTheLimitIsTaken) {
    ScriptedResponse photo;
    photo.generatedBodySize = sourceLimit;
    photo.headers = {{"Content-Type", "image/jpeg"}};
    server.route("/limit.jpg", photo);
    // The longer wait leaves time for the full 100 MiB to pass through the loopback connection.
    EXPECT_EQ(loop.run(api.download(server.url("/limit.jpg")), std::chrono::seconds(60)).data.size(),
              sourceLimit);
}

// A server sending more than the largest source is cut off as soon as the body passes it (or at
// once when its length is announced), rather than the whole answer being held first.
TEST_F(ProfileAPITest, ASourcePastTheLimitIsCutOffWhileItArrives) {
    struct Case {
        const char* path;
        std::uint64_t size;
        bool chunked;
    };
    // The first body is chunked and practically endless, so only counting the arriving bytes can
    // stop it. The second announces 4 GiB up front, which can be refused from the header alone.
    const std::vector<Case> cases{
        {"/endless.jpg", std::numeric_limits<std::uint64_t>::max(), true},
        {"/announced.jpg", 4ull << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Atomic because the server's callback sets it while the test's loop reads it.
        std::atomic<bool> left{false};
        ScriptedResponse photo;
        photo.generatedBodySize = c.size;
        photo.generatedChunked = c.chunked;
        photo.headers = {{"Content-Type", "image/jpeg"}};
        photo.clientLeft = [&left] { left = true; };
        server.route(c.path, photo);
        EXPECT_EQ(downloadFailure(server.url(c.path)), "The source photo must be smaller than 100 MB");
        // Fetched for its connection ID, so the wait below is for this download's connection and
        // not for one from the other case.
        auto sent = server.waitForRequest(c.path);
        ASSERT_TRUE(sent);
        EXPECT_TRUE(server.waitForDisconnect(sent->connectionID));
        // The callback writes through a reference to this pass's flag, so the pass waits for it
        // before the flag goes out of scope.
        loop.runUntil([&] { return left.load(); });
        EXPECT_TRUE(left);
    }
    // One byte more may well have arrived whole before it is counted: it is refused all the same.
    ScriptedResponse photo;
    photo.generatedBodySize = sourceLimit + 1;
    // Chunked, so no length announces the additional byte and the refusal has to come from the
    // count reaching 104857601.
    photo.generatedChunked = true;
    photo.headers = {{"Content-Type", "image/jpeg"}};
    server.route("/one-more.jpg", photo);
    EXPECT_EQ(downloadFailure(server.url("/one-more.jpg")), "The source photo must be smaller than 100 MB");
}

// The four queries as the live operations send them and read their answers.
struct ProfileQueriesTest : korvane::testing::SignedInServiceTest {
    // Response bodies by operation name. The route looks here at each request, so a test can
    // replace an answer between two calls.
    std::map<std::string, std::string> answers;
    ProfileAPI api;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        api = ProfileAPI::live(std::make_shared<NetworkService>(NetworkService::CacheLocation::memory()));
        server.route("/api/v2/graphql", [this](const korvane::testing::RecordedRequest& request) {
            const auto found = answers.find(korvane::testing::operationOf(request));
            if (found == answers.end()) {
                // An operation without an entry gets an error, so a renamed or unexpected query
                // fails visibly instead of reading an empty answer.
                return ScriptedResponse::json(400, R"({"errors":[{"message":"not scripted"}]})");
            }
            return ScriptedResponse::json(200, found->second);
        });
    }
    // Reads the newest recorded request, so it has to be called after the query it is about and
    // before the next one.
    std::string lastVariables() { return korvane::testing::variablesOf(server.requests().back()); }
};

TEST_F(ProfileQueriesTest, TheLibraryFiltersAnExplicitNullWithoutASearch) {
    // The adjacent raw strings join into one JSON text; the pieces carry no line breaks into the
    // body.
    answers["DesktopProfileLibrary"] =
        R"({"data":{"images":{"__typename":"ImageConnection","edges":[{"__typename":"Image","id":5,)"
        R"("filename":"a.jpg","url":"https://cdn/a.jpg","thumbnailUrl":null,"rotation":0,"originalRotation":0,)"
        R"("width":10,"height":20,"editedImages":[]}],"pageInfo":{"__typename":"PageInfo","page":2,)"
        R"("totalCount":30,"totalPages":3,"hasNextPage":true}}}})";
    const auto page = run(api.library(2, 12, std::nullopt));
    // Without a search the filter is still sent, as null; with one it becomes an object, as the
    // second call shows.
    EXPECT_EQ(lastVariables(), R"({"filter":null,"pagination":{"page":2,"pageSize":12}})");
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0].id, 5);
    EXPECT_EQ(page.page, 2);
    EXPECT_EQ(page.totalCount, 30);
    EXPECT_EQ(page.totalPages, 3);
    EXPECT_TRUE(page.hasNextPage);
    run(api.library(1, 12, "sea"));
    EXPECT_EQ(lastVariables(), R"({"filter":{"search":"sea"},"pagination":{"page":1,"pageSize":12}})");
}

TEST_F(ProfileQueriesTest, TheBannerAndTheSourcePhotoAreReadFromTheirAnswers) {
    answers["DesktopProfileBanner"] =
        R"({"data":{"userProfile":{"__typename":"UserProfile","id":7,)"
        R"("bannerUrl":null,"bannerImage":{"__typename":"Image","url":"https://cdn/b.jpg"}}}})";
    // The two URLs stay apart: a null bannerUrl is an empty optional, while the nested image's URL
    // fills the third member.
    EXPECT_EQ(run(api.banner("ann")), (ProfileBanner{7, std::nullopt, "https://cdn/b.jpg"}));
    EXPECT_EQ(lastVariables(), R"({"slug":"ann"})");
    // Same operation, same variables, new answer: the second call must reach the server again
    // rather than repeat a cached result. A null profile reads as an empty optional, not as an
    // error.
    answers["DesktopProfileBanner"] = R"({"data":{"userProfile":null}})";
    EXPECT_EQ(run(api.banner("ann")), std::nullopt);

    answers["DesktopProfileSource"] =
        R"({"data":{"image":{"__typename":"Image","id":9,"filename":"p.jpg","url":"https://cdn/p.jpg",)"
        R"("thumbnailUrl":null,"rotation":90,"originalRotation":0,"width":null,"height":null,"editedImages":[)"
        R"({"__typename":"EditedImage","url":"https://cdn/e.jpg","thumbnailUrl":null,"width":1,"height":1,)"
        R"("createdAt":12.5}]}}})";
    // Null width and height do not stop the photo from being read. The 90 comes from rotation, not
    // from originalRotation, and an edited image contributes its URL and creation time.
    EXPECT_EQ(run(api.image(9)),
              (ProfileSourcePhoto{9, "https://cdn/p.jpg", 90, {{"https://cdn/e.jpg", 12.5}}}));
    EXPECT_EQ(lastVariables(), R"({"id":9})");
    answers["DesktopProfileSource"] = R"({"data":{"image":null}})";
    EXPECT_EQ(run(api.image(9)), std::nullopt);
}

} // namespace
