#include "Concurrency/CancellationError.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/rest/AuthenticatedRESTClient.h"
#include "KorvaneClients/rest/ServerVersionService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/MultipartFormDataBuilder.h"
#include "KorvaneCore/client/NotificationCenter.h"
#include "Networking/URLError.h"
#include "testing/HTTPTestServer.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"

#include <gtest/gtest.h>
#include <mutex>
#include <regex>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::HTTPTestServer;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

namespace {

struct Session2FA {
    std::string sessionId;
    int attempts = 0;
};

} // namespace

template <> struct korvane::JSONCoder<Session2FA> {
    static Session2FA decode(const JSONValue& v) {
        return {v["sessionId"]->decode<std::string>(),
                v["attemptsLeft"] ? v["attemptsLeft"]->decode<int>() : 0};
    }
    static JSONValue encode(const Session2FA& s) {
        return JSONValue::object({{"sessionId", s.sessionId}, {"attemptsLeft", s.attempts}});
    }
};

namespace {

struct RESTClientTest : ::testing::Test {
    TestLoop loop;
    HTTPTestServer server;
    HTTPTestServer elsewhere;
    std::shared_ptr<korvane::testing::FakeAuthRecovery> recovery =
        std::make_shared<korvane::testing::FakeAuthRecovery>();

    void SetUp() override {
        KorvaneClientConfiguration c;
        c.source = "desktop";
        c.version = "1.2.3";
        c.userAgent = "korvane-desktop/1.2.3";
        c.endpoints = KorvaneEndpoints(server.baseURL(), "http://127.0.0.1:1");
        c.session = std::make_shared<korvane::testing::FakeSessionStore>();
        c.recovery = recovery;
        KorvaneClient::configure(c);
    }
    void TearDown() override { KorvaneClient::configure({}); }

    template <class T> T run(Async<T> work) {
        return loop.run([&]() -> Async<T> { co_return co_await std::move(work); });
    }
    // Runs the work and answers the error it ended with.
    template <class E, class T> std::optional<E> failure(Async<T> work) {
        return loop.run([&]() -> Async<std::optional<E>> {
            try {
                co_await std::move(work);
            } catch (const E& e) {
                co_return e;
            }
            co_return std::nullopt;
        });
    }
};

bool isTraceID(const std::optional<std::string>& id) {
    return id && std::regex_match(*id, std::regex("[0-9a-f]{32}"));
}

} // namespace

TEST(RESTMethod, IsMadeFromItsExactRawValueOnly) {
    struct Case {
        std::string_view raw;
        std::optional<RESTMethod> method;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"GET", RESTMethod::get},
             {"PATCH", RESTMethod::patch},
             {"POST", RESTMethod::post},
             {"PUT", RESTMethod::put},
             {"DELETE", RESTMethod::delete_},
             {"get", std::nullopt},
             {"Post", std::nullopt},
             {" PUT", std::nullopt},
             {"DELETE ", std::nullopt},
             {"HEAD", std::nullopt},
             {"", std::nullopt},
         }) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(restMethod(c.raw), c.method);
        if (c.method) {
            EXPECT_EQ(rawValue(*c.method), c.raw);
        }
    }
}

TEST_F(RESTClientTest, SendsIdentityHeadersAndTheBearerToTheServiceOnly) {
    server.route("/api/v1/thing",
                 ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"session_id":"s1"}})"));
    AuthenticatedRESTClient client;
    auto got = run(client.get<Session2FA>("/api/v1/thing"));
    EXPECT_EQ(got.sessionId, "s1");
    run(client.get<Session2FA>("/api/v1/thing"));

    auto requests = server.requests("/api/v1/thing");
    ASSERT_EQ(requests.size(), 2u);
    const RecordedRequest& r = requests[0];
    EXPECT_EQ(r.header("X-Korvane-Client-Source"), "desktop");
    EXPECT_EQ(r.header("X-Korvane-Client-Version"), "1.2.3");
    EXPECT_EQ(r.header("User-Agent"), "korvane-desktop/1.2.3");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("Authorization"), "Bearer old-token");
    EXPECT_FALSE(r.hasHeader("Content-Type")); // a GET has no body
    EXPECT_TRUE(isTraceID(r.header("X-Trace-ID")));
    EXPECT_NE(r.header("X-Trace-ID"), requests[1].header("X-Trace-ID"));

    // A complete URL to another origin is refused before anything is sent: no token leaves.
    elsewhere.route("/steal",
                    ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"session_id":"x"}})"));
    EXPECT_TRUE(failure<CancellationError>(client.get<Session2FA>(elsewhere.url("/steal"))));
    // The same for a client with its own token source.
    AuthenticatedRESTClient ownTokens(
        {.tokenProvider = [] { return std::optional<std::string>("own-token"); },
         .tokenRefresher = []() -> Async<std::string> { co_return "x"; }});
    EXPECT_TRUE(failure<CancellationError>(ownTokens.get<Session2FA>(elsewhere.url("/steal"))));
    EXPECT_EQ(elsewhere.requestCount(), 0u);
    run(ownTokens.get<Session2FA>("/api/v1/thing"));
    EXPECT_EQ(server.requests("/api/v1/thing").back().header("Authorization"), "Bearer own-token");
}

TEST_F(RESTClientTest, SendsSnakeCaseBodiesWithTheirContentType) {
    server.route("/api/v1/decide",
                 ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"sessionId":"s2"}})"));
    AuthenticatedRESTClient client;
    auto got = run(client.send<Session2FA>("/api/v1/decide", RESTMethod::patch, Session2FA{"abc", 3}));
    EXPECT_EQ(got.sessionId, "s2"); // a key already in camelCase matches too
    auto r = server.waitForRequest("/api/v1/decide");
    EXPECT_EQ(r->method, "PATCH");
    EXPECT_EQ(r->header("Content-Type"), "application/json");
    EXPECT_EQ(r->body, R"({"attempts_left":3,"session_id":"abc"})");
}

TEST_F(RESTClientTest, A401IsAnsweredByOneRefreshAndOneRetry) {
    const char* refused = R"({"code":401,"msg":"token expired"})";
    server.enqueue("/api/v1/me", ScriptedResponse::json(401, refused));
    server.route("/api/v1/me",
                 ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"session_id":"me"}})"));
    AuthenticatedRESTClient client;
    EXPECT_EQ(run(client.get<Session2FA>("/api/v1/me")).sessionId, "me");
    EXPECT_EQ(recovery->refreshes, 1);
    auto requests = server.requests("/api/v1/me");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer old-token");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer new-token");
    EXPECT_NE(requests[0].header("X-Trace-ID"), requests[1].header("X-Trace-ID"));

    // A second 401 is a refusal like any other: no third request.
    auto still = ScriptedResponse::json(401, refused);
    still.headers.emplace_back("X-Trace-ID", "4be2");
    server.route("/api/v1/locked", still);
    auto error = failure<AuthenticatedRESTError>(client.get<Session2FA>("/api/v1/locked"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AuthenticatedRESTError::Kind::server);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_STREQ(error->what(), "token expired (Trace ID: 4be2)");
    EXPECT_EQ(server.requests("/api/v1/locked").size(), 2u);
    EXPECT_EQ(recovery->refreshes, 2);

    // When the refresh fails, its error comes back and nothing is repeated.
    recovery->refuse();
    server.route("/api/v1/once", ScriptedResponse::json(401, refused));
    auto refreshError = failure<Error>(client.get<Session2FA>("/api/v1/once"));
    ASSERT_TRUE(refreshError);
    EXPECT_STREQ(refreshError->what(), "refresh refused");
    EXPECT_EQ(server.requests("/api/v1/once").size(), 1u);
}

TEST_F(RESTClientTest, MapsEnvelopeOutcomesToResultsAndErrors) {
    using Kind = AuthenticatedRESTError::Kind;
    struct Case {
        int status;
        const char* body;
        Kind kind;
        const char* message;
    };
    const Case cases[] = {
        {404, R"({"code":404})", Kind::server, "not found"}, // no msg: not an envelope
        {200, R"({"code":200})", Kind::invalidResponse, "Invalid server response"},
        {200, R"({"code":200,"msg":"ok"})", Kind::noData, "No data returned"},
        {200, R"({"code":200,"msg":"ok","data":null})", Kind::noData, "No data returned"},
        {500, R"({"code":200,"msg":"boom","data":{"session_id":"a"}})", Kind::server, "boom"},
        {200, R"({"code":403,"msg":"denied","reason":"nope"})", Kind::server, "denied"},
        {200, "not json", Kind::invalidResponse, "Invalid server response"},
    };
    AuthenticatedRESTClient client;
    for (const auto& c : cases) {
        server.route("/api/v1/case", ScriptedResponse::json(c.status, c.body));
        auto error = failure<AuthenticatedRESTError>(client.get<Session2FA>("/api/v1/case"));
        ASSERT_TRUE(error) << c.body;
        EXPECT_EQ(error->kind(), c.kind) << c.body;
        EXPECT_STREQ(error->what(), c.message) << c.body;
        if (c.kind == Kind::server) {
            EXPECT_EQ(error->statusCode(), c.status) << c.body; // the HTTP status, not the envelope's code
        }
    }
}

TEST_F(RESTClientTest, RefusalsRaiseTheAccountNotices) {
    std::vector<Notification> seen;
    auto& center = NotificationCenter::defaultCenter();
    auto a =
        center.addObserver("korvane.accountSuspended", [&](const Notification& n) { seen.push_back(n); });
    auto b = center.addObserver("korvane.emailVerificationRequired",
                                [&](const Notification& n) { seen.push_back(n); });
    AuthenticatedRESTClient client;
    for (const char* reason : {"account_suspended", "Account_Suspended", "email_verification_required"}) {
        server.route("/api/v1/gate",
                     ScriptedResponse::json(403, std::string(R"({"code":403,"msg":"Suspended.","reason":")") +
                                                     reason + "\"}"));
        auto error = failure<AuthenticatedRESTError>(client.get<Session2FA>("/api/v1/gate"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason(), reason);
    }
    center.removeObserver(a);
    center.removeObserver(b);
    ASSERT_EQ(seen.size(), 2u); // the letter-case variant posts nothing
    EXPECT_EQ(seen[0].name, "korvane.accountSuspended");
    EXPECT_EQ(seen[0].userInfo.at("message"), "Suspended.");
    EXPECT_EQ(seen[1].name, "korvane.emailVerificationRequired");
}

TEST_F(RESTClientTest, MultipartUploadResetsProgressBeforeItsRetry) {
    server.enqueue("/api/v1/ai/attachments", ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})"));
    server.route("/api/v1/ai/attachments",
                 ScriptedResponse::json(200, R"({"code":200,"msg":"ok","data":{"session_id":"up"}})"));
    std::string boundary = MultipartFormDataBuilder::newBoundary();
    std::string body = MultipartFormDataBuilder::build(
        {{"file", "a.jpg", "image/jpeg", std::string(200000, 'x')}}, boundary);
    std::mutex m;
    std::vector<double> progress;
    AuthenticatedRESTClient client;
    auto got = run(client.uploadMultipart<Session2FA>(
        "/api/v1/ai/attachments", body, MultipartFormDataBuilder::contentType(boundary), [&](double f) {
            std::lock_guard lock(m);
            progress.push_back(f);
        }));
    EXPECT_EQ(got.sessionId, "up");
    auto requests = server.requests("/api/v1/ai/attachments");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, body);
    EXPECT_EQ(requests[1].header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer new-token");
    std::lock_guard lock(m);
    auto reset = std::find(progress.begin(), progress.end(), 0.0);
    ASSERT_NE(reset, progress.end());
    EXPECT_GT(std::count(progress.begin(), reset, 1.0), 0); // the first upload had finished
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_EQ(AuthenticatedRESTClient::progressFraction(5, 0), std::nullopt);
    EXPECT_EQ(AuthenticatedRESTClient::progressFraction(7, 5), 1.0);
}

TEST_F(RESTClientTest, ServerVersionIsReadWhateverTheStatus) {
    server.enqueue("/api/v1/app/version",
                   ScriptedResponse::json(500,
                                          R"({"code":500,"data":{"version":"1.4.0","commit":"9f2c1e4ab77",)"
                                          R"("buildTime":"2024-05-01","goVersion":"go1.22"}})"));
    server.enqueue("/api/v1/app/version", ScriptedResponse::json(200, R"({"code":200,"data":null})"));
    auto version = run(ServerVersionService::fetch(5));
    EXPECT_EQ(version.displayVersion(), "1.4.0 (9f2c1e4)");
    auto r = server.waitForRequest("/api/v1/app/version");
    EXPECT_FALSE(r->hasHeader("Authorization"));
    EXPECT_TRUE(isTraceID(r->header("X-Trace-ID")));
    EXPECT_TRUE(failure<JSONValue::DecodingError>(ServerVersionService::fetch(5)));
    EXPECT_EQ((ServerVersion{"1.4.0", "", "", ""}).displayVersion(), "1.4.0");
    EXPECT_EQ((ServerVersion{"1.4.0", "abc", "", ""}).displayVersion(), "1.4.0 (abc)");

    server.route("/api/v1/app/version",
                 ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    auto timeout = failure<URLError>(ServerVersionService::fetch(0.2));
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->code(), URLError::Code::timedOut);
}
